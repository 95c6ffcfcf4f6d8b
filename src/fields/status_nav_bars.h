// StatusBarForm, the status bar of position 3 (message, menu help, progress gauge and an
// optional third box), and NavBarForm, the navigation bar of position 2 (full-width rows with
// captions and a strip of small icons for the buttons that do not fit). Also the factories of
// the bar forms and the maker the tool-bar windows use.
#pragma once
#include <cstdint>

#include "fields/toolbar_form.h"

class StatusBarForm : public ToolBarForm {
public:
    StatusBarForm(BarSlot* holder = nullptr, intptr_t target = 0);
    ~StatusBarForm() override;

    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    void UpdateMenus() override;
    void MouseDown(int x, int y) override;
    void AdjustCursor(int x, int y) override;
    void Draw(const RECT& rect) override;
    void ResizeBy(int dx, int dy) override;
    int DropFiles(int, int, int, intptr_t, intptr_t) override { return 0; }
    void ClearBoxes() override;
    void RebuildBar(int wrapWidth, bool labels) override;
    void GetFirstBoxOffset(int* x, int* y) override;
    void GetExtraMargin(int* dx, int* dy) override;
    void SetPart(int part, const void* data) override;

    CBox* MessageField() const { return messageBox_; }
    CBox* ProgressField() const { return progressBox_; }
    CBox* ThirdField() const { return thirdBox_; }
    // The gauge's value and maximum (its properties 11 and 22).
    int32_t ProgressValue() const;
    int32_t ProgressMaximum() const;
    // The stored message (what part 2 last set).
    std::string Message() const;

private:
    CBox* messageBox_ = nullptr;
    CBox* progressBox_ = nullptr;
    CBox* thirdBox_ = nullptr;
    unsigned char message_[256] = {0};
};

// The root of a navigation bar: rows divided by orange lines, the bar gradient below the last
// row that fits, and the strip's overflow button.
class NavBarPaneBox : public ToolBarPaneBox {
public:
    void Draw(int how) override;
};

class NavBarForm : public ToolBarForm {
public:
    NavBarForm(BarSlot* holder = nullptr, intptr_t target = 0);

    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    void UpdateMenus() override;
    void AdjustScrollBars() override;
    CPaneBox* CreateRootBox() override;
    void GetLayoutHints(int32_t* mode, int32_t* preferred, int32_t* minimum, int32_t* maximum) const override;
    void LayoutButtons(int wrapWidth) override;
    void RebuildBar(int wrapWidth, bool labels) override;
    void GetFirstBoxOffset(int* x, int* y) override;
    bool IsVertical(int x, int y) override;
    bool IsPressed(int32_t command) override { return command != 0 && command == selectedCommand_; }
    void UpdateOverflow() override;
    void MarkBarMenus() override;

    // The index of the first button in the small-icon strip, -1 when every button has a row.
    int32_t StripIndex() const { return stripIndex_; }
    int32_t ContentHeight() const { return contentHeight_; }
    // The caret band for a drop at a point (local coordinates).
    RECT CaretRect(POINT point);

private:
    bool relayingOut_ = false;
    bool heightKnown_ = false;
    int32_t selectedCommand_ = 0;
    int32_t stripIndex_ = -1;
    int32_t contentHeight_ = 0;
};

// The bar forms' factories and the maker the tool-bar windows use.
void InstallBarFormFactories();
