// CField, the base of every field: inset rectangles, the cursor, Copy and Clear and the enabling
// of the clipboard commands, whether a key opens the editor, the one-line text rectangle; and
// CVariableDataField, the field whose data is a byte string in a memory handle.
#pragma once
#include <cstdint>

#include "windows/box.h"

class CField : public CBox {
public:
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    void UpdateAbsoluteRects() override;
    int WantsEditor(int character, int keyCode) override;
    void AdjustCursor() override;
    void UpdateMenus() override;
    int DoCommand(int32_t command) override;

    // Where one line of the field's text is drawn and edited.
    void GetTextRect(RECT* rect);
};

class CVariableDataField : public CField {
public:
    CVariableDataField();
    ~CVariableDataField() override;

    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    StatusCode SetData(const void* bytes, int32_t count) override;
    int32_t GetData(void* buffer, int32_t capacity) override;
    int32_t GetDataLength() override;
    void GetValueProperty(int32_t* id, int32_t* type) override;
    void Draw(int how) override;

    MemHandle h_ = 0;
};

// Copy puts a field's bytes on the clipboard through this hook (installed by the data-transfer
// layer; none: Copy copies nothing and still counts as handled). Paste is offered when the hook's
// query answers true or when there is no hook.
struct FieldClipboardHooks {
    bool (*copy)(const void* bytes, int32_t count) = nullptr;
    bool (*canPaste)() = nullptr;
};
void SetFieldClipboardHooks(const FieldClipboardHooks& hooks);

// The factories of the field classes: 14 and 15, and the catalogue's other field classes served by
// the nearest of them (installed by InstallBoxClassFactories).
void InstallFieldClassFactories();
