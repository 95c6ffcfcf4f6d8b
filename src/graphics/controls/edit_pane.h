// Edit panes: CEditPane wraps one native EDIT control as a framework pane (styles from the pane's
// attributes, text conversion, keys and edit commands through the command chain, the first-change
// report); CNumberEditPane holds a 32-bit value with a range, a display multiplier and a step.
#pragma once
#include <cstdint>

#include "platform/gdi/gdi.h"
#include "windows/pane.h"

class CTextWriter;

class CEditPane : public CInputPane {
public:
    CEditPane();
    ~CEditPane() override;

    void UpdateMenus() override;
    int DoCommand(int32_t command) override;
    void DoKey(int character, int keyCode) override;
    void Activate() override;
    void Deactivate() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    int32_t SetText(const char* text, int32_t length) override;
    int32_t GetText(char* buffer, int32_t maximum) override;
    int32_t GetTextLength() override;
    void SetEditable(bool on) override;
    bool IsModified() override;
    void ClearModified() override;
    void SetModified() override;
    void SetSelection(int32_t start, int32_t end) override;
    void GetSelection(int32_t* start, int32_t* end) override;

    // Line modes
    static constexpr int32_t kSingleLine = 0, kWrapped = 1, kUnwrapped = 2;
    // Attribute bits that choose the alignment
    static constexpr uint32_t kAttrRight = 0x80000, kAttrLeft = 0x100000, kAttrCentre = 0x800000;

    virtual int CreateControl(int16_t paneId, uint32_t attrs, const RECT* rect, CView* parent,
                              CCommandHandler* sibling);
    virtual void AppendText(const char* text, int32_t length);
    void ReplaceSelection(const char* text, int32_t length);
    void SetTextLimit(int32_t count);
    // The control's whole text in the framework's form (UTF-8, CR line ends).
    std::string WholeText();
    // Exports the whole text through a text writer; nothing for an empty control.
    virtual StatusCode WriteText(CTextWriter* writer);

    void SetPassword(bool on) { password_ = on ? 1 : 0; }
    void SetLineMode(int32_t mode) { lineMode_ = mode; }
    int32_t LineMode() const { return lineMode_; }
    int32_t Alignment() const { return alignment_; }
    bool IsNarrowArial() const { return narrowArial_ != 0; }
    bool ChangeNotified() const { return changeNotified_ != 0; }
    HFONT ControlFont() const { return font_; }
    void SetActivateOnClick(bool on) { activateOnClick_ = on; }

protected:
    // The first change after ClearModified (the pane's changed notification; once).
    virtual void ChangedOnce() { changed_ = 1; }
    void AfterEdit();
    void ApplyMarginRule();
    LRESULT ControlProc(UINT message, WPARAM wParam, LPARAM lParam);

    int32_t password_ = 0;
    int32_t lineMode_ = kWrapped;
    int32_t alignment_ = 0;  // 0 default, -1 right, 1 centre, 2 left
    int32_t parentData_[2] = {0, 0};
    RECT controlRect_ = {0, 0, 0, 0};
    uint8_t changeNotified_ = 0;
    uint8_t narrowArial_ = 0;
    HFONT font_ = nullptr;
    bool activateOnClick_ = true;
    bool tabKeyTaken_ = false;  // a Tab key went in as its character; its translated WM_CHAR is a repeat
};

class CNumberEditPane : public CEditPane {
public:
    CNumberEditPane() = default;
    ~CNumberEditPane() override = default;

    int DoCommand(int32_t command) override;
    void DoKey(int character, int keyCode) override;
    int32_t SetText(const char* data, int32_t size) override;
    int32_t GetText(char* out, int32_t maximum) override;
    int32_t GetTextLength() override { return 4; }
    int Validate() override;

    int CreateNumberControl(int16_t paneId, CView* linked, uint32_t attrs, const RECT* rect, CView* parent,
                            CCommandHandler* sibling);
    void SetRange(int32_t minimum, int32_t maximum) {
        minimum_ = minimum;
        maximum_ = maximum;
    }
    void SetMultiplier(int32_t multiplier, int32_t step) {
        multiplier_ = multiplier;
        step_ = step;
    }
    int32_t GetValue();
    int32_t GetDisplayedNumber();
    void SetValue(int32_t value);
    CView* LinkedPane() const { return linked_; }

    static constexpr int32_t kStepUp = 103, kStepDown = 104;

protected:
    int32_t value_ = 0;
    int32_t minimum_ = INT32_MIN;
    int32_t maximum_ = INT32_MAX;
    int32_t multiplier_ = 1;
    int32_t step_ = 1;
    CView* linked_ = nullptr;
};
