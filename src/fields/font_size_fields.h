// The tool-bar choices of a font size and a font name: CSizeSelector and CFontPicker, combo
// fields whose editors send a size (5000 + points) or font (4000 + font number) command to the
// active document view when the user leaves them.
#pragma once
#include <cstdint>

#include "fields/combo_field.h"
#include "graphics/controls/edit_pane.h"

class CView;

// The document view that size and font commands go to: the deepest active pane of the active
// document window, or none.
CView* ActiveDocumentView();

// The size editor: a number editor that, on losing the focus with a size above 0, posts 5000 +
// the size to its target view; it then ends its owner form's editing (255).
class CSizeEditPane : public CNumberEditPane {
public:
    void FocusLost() override;
    void DoKey(int character, int keyCode) override;
    void UpdateMenus() override;
    int DoCommand(int32_t command) override;

    HandlerRef target_{};
    HandlerRef ownerForm_{};
    static constexpr int32_t kCmdSizeBase = 5000;

private:
    bool ended_ = false;
};

// The font editor: a text editor that, on losing the focus, posts 4000 + the number of the font it
// names to its target view (nothing for a font the table does not know); it then ends its owner
// form's editing (255).
class CFontEditPane : public CEditPane {
public:
    void FocusLost() override;
    void DoKey(int character, int keyCode) override;
    void UpdateMenus() override;
    int DoCommand(int32_t command) override;

    HandlerRef target_{};
    HandlerRef ownerForm_{};
    static constexpr int32_t kCmdFontBase = 4000;

private:
    bool ended_ = false;
};

class CSizeSelector : public CComboBoxField {
public:
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    int32_t GetToolTipText(char* buffer, int32_t capacity) override;
    int EndEdit(CInputPane* editor) override;
    CInputPane* CreateTextEditor() override;
    int GetMinPopupWidth() override { return 40; }
};

class CFontPicker : public CComboBoxField {
public:
    ~CFontPicker() override;
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    StatusCode AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) override;
    StatusCode Init(uint32_t attrs, int16_t id, const RECT& bounds) override;
    int32_t GetToolTipText(char* buffer, int32_t capacity) override;
    bool GetValueText(StringPtr text) override;
    MemHandle GetChoices() override;
    CInputPane* CreateTextEditor() override;
    int GetMinPopupWidth() override { return 150; }
    void GetDropDownRect(RECT* rect) override;

    // The names of the font table's fonts, each followed by ";".
    void RebuildFontList();
    MemHandle FontList() const { return fontList_; }

private:
    MemHandle fontList_ = 0;
};

void InstallFontSizeFactories();
