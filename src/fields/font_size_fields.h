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

// What the tool-bar editors share: a target view for their command and the owner form whose
// editing they end (255) once, through the queue and only while they live; a key of their filter
// activates the target view, whose menus are theirs.
template <class Base>
class CToolbarEditor : public Base {
public:
    void DoKey(int character, int keyCode) override;
    void UpdateMenus() override;
    int DoCommand(int32_t command) override;

    HandlerRef target_{};
    HandlerRef ownerForm_{};

protected:
    void EndOnce();
    bool ended_ = false;
};

// The size editor: on losing the focus with a size above 0 it posts 5000 + the size.
class CSizeEditPane : public CToolbarEditor<CNumberEditPane> {
public:
    void FocusLost() override;
    static constexpr int32_t kCmdSizeBase = 5000;
};

// The font editor: on losing the focus it posts 4000 + the number of the font it names (nothing
// for a font the table does not know).
class CFontEditPane : public CToolbarEditor<CEditPane> {
public:
    void FocusLost() override;
    static constexpr int32_t kCmdFontBase = 4000;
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
