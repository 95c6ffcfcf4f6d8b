// CControlButton, the button that steps through a list of states (caption, icon and a value
// written into another box of its form), and ButtonDropDown, the button that opens a popup menu
// of a string list's menu lines, with an arrow part when it also has a command of its own.
#pragma once
#include <cstdint>
#include <string>

#include "fields/button.h"
#include "platform/ui/messages.h"

class CControlButton : public CButton {
public:
    ~CControlButton() override;
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    StatusCode SetProperty(int32_t id, const void* data, int32_t length, int32_t sourceType) override;
    void Activate() override;

    int32_t StateIndex() const { return stateIndex_; }
    int32_t StateCount() const { return stateCount_; }

    int16_t wrapAtEnd_ = 0;
    int16_t idToSet_ = 0;
    MemHandle hBtnTxtAndIDs_ = 0;
    MemHandle hValuesToSet_ = 0;

private:
    void CountStates();
    int32_t stateIndex_ = 0;
    int32_t stateCount_ = 0;
};

class ButtonDropDown : public CButton {
public:
    ButtonDropDown();
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    bool GetBestSize(RECT* rect, int extraWidth, int extraHeight) override;
    void Click(int x, int y) override;
    void DrawPressed(int pressed, int state) override;
    void UpdateAbsoluteRects() override;

    // Shows the button, hidden from a tool bar that is too short, in that bar's overflow popup:
    // as an item with the command -position when the drop-down part is a command, else as a
    // submenu titled with the caption holding the string list's menu lines.
    void AppendToOverflowMenu(HMENU popup, int position);

    const RECT& ArrowRect() const { return arrowRect_; }
    bool MenuOpen() const { return menuOpen_; }

    int16_t dropDownMenuId_ = 0;
    int16_t useAsCommand_ = 0;

private:
    std::string Caption();
    RECT arrowRect_ = {0, 0, 0, 0};
    LONG faceRight_ = 0;
    int32_t arrowWidth_ = 0;
    int32_t arrowHeight_ = 0;
    bool menuOpen_ = false;
};

// For the tool bar's overflow menu: appends the box when it is a drop-down button (true), else
// leaves the popup alone (false).
bool AppendDropDownToOverflowMenu(CBox* box, HMENU popup, int position);

void InstallControlButtonFactories();
