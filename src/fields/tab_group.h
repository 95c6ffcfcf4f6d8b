// Tab groups: CMainTabGroup shows one of its CSingleTabGroup pages under a row of headers; the
// page-background stack that lets the boxes of a page blend into it.
#pragma once
#include <cstdint>
#include <vector>

#include "graphics/drawing/classic_controls.h"
#include "windows/group.h"

class CSingleTabGroup;

// Header drawing flags: the classic tab's (kTabFirst, kTabLast, kTabHot, kTabDisabled); the
// current header is drawn as the selected one.
constexpr int kTabCurrent = kTabSelected;
// The event kind a tab with SendClickToServer reports at every selection.
constexpr int kTabSelectedEvent = 12;

// Narrows header rectangles that run beyond right: each keeps percent of its width, percent being
// (right - left) * 100 / (last right - first left) - 1 in integer arithmetic; the first keeps its
// left edge and each other begins one pixel after the one before.
void NarrowTabHeaders(std::vector<RECT>* headers, int left, int right);

class CMainTabGroup : public CGroup {
public:
    CMainTabGroup() = default;
    ~CMainTabGroup() override = default;

    StatusCode SetProperty(int32_t id, const void* data, int32_t length, int32_t sourceType) override;
    StatusCode WriteProperties(CPropListStream* stream) override;
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    void SetBounds(const RECT& rect) override;
    StatusCode GetValue(int32_t* value) override;
    StatusCode SetValue(int32_t value) override;
    void Draw(int how) override;
    void Click(int x, int y) override;
    bool PreviewKey(int keyCode) override;
    bool IsVisibleInChain() const override { return false; }
    void UpdateAbsoluteRects() override;
    CBox* FindBoxAt(int x, int y, BoxFilterProc filter, void* userData, int flags) override;
    CBox* GetEdgeChild(bool last) const override;
    CBox* GetAdjacentChild(CBox* child, bool previous) override;
    bool AddChild(CBox* child, int32_t where, bool grow) override;
    bool DeleteChild(CBox* child) override;
    void Relayout(int, int, int, int) override {}
    // The current tab's title editor, in the design state only.
    CInputPane* CreateEditor() override;
    int EndEdit(CInputPane* editor) override;

    CSingleTabGroup* GetCurrentTab() const { return current_; }
    int16_t GetCurrentIndex() const { return currentIndex_; }
    // The tab current before, or the current tab when the selection was refused.
    CSingleTabGroup* SelectTab(int index, bool redraw);
    CSingleTabGroup* SelectTabBox(CSingleTabGroup* tab);
    void SelectNextEnabledTab(int index, bool redraw);
    void EnableTab(int index, bool redraw);
    void DisableTab(int index, bool redraw);
    // Hiding a tab disables it: its page stays hidden unless it is current, which it stops being
    // when another tab can take its place.
    void HideTab(int index, bool redraw) { DisableTab(index, redraw); }
    CSingleTabGroup* TabAtPoint(int x, int y, int* index) const;
    bool GetTabHeaderRect(int index, RECT* rect) const;
    // The part of a header its caption is drawn in: the header without its slanted edge.
    bool GetTabCaptionRect(int index, RECT* rect) const;
    void GetPageRect(RECT* rect) const;
    void LayoutTabs();
    CSingleTabGroup* AddTab(bool append);
    int32_t SetCurrentTabTitle(const void* bytes, int32_t length);
    void DeleteCurrentTab();
    int HeaderHeight() const { return headerHeight_; }
    int HeaderCount() const { return headerCount_; }
    CSingleTabGroup* TabAt(int index) const;
    // The flags the header of the tab at index is drawn with.
    int HeaderFlags(int index) const;

    int16_t originalTab_ = 0;

private:
    void DrawTabHeader(const RECT& rect, int flags, CSingleTabGroup* tab);
    // The width the plain look's slanted right edge takes from a header of that height.
    int HeaderSlant(int height) const;

    CSingleTabGroup* current_ = nullptr;
    CSingleTabGroup* edited_ = nullptr;
    CInputPane* titleEditor_ = nullptr;
    int32_t headerCount_ = 0;
    int32_t headerHeight_ = 0;
    int16_t currentIndex_ = -1;
    std::vector<RECT> headers_;
};

class CSingleTabGroup : public CGroup {
public:
    CSingleTabGroup();
    ~CSingleTabGroup() override;

    StatusCode SetProperty(int32_t id, const void* data, int32_t length, int32_t sourceType) override;
    StatusCode AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) override;
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    StatusCode SetValue(int32_t value) override;
    StatusCode GetValue(int32_t* value) override {
        *value = iconId_;
        return 1;
    }
    StatusCode SetData(const void* bytes, int32_t length) override;
    int32_t GetData(void* buffer, int32_t capacity) override;
    int32_t GetDataLength() override;
    void SetDisabled(bool on) override;
    void Draw(int how) override;
    bool IsVisibleInChain() const override { return false; }
    void UpdateAbsoluteRects() override;
    void Relayout(int, int, int, int) override {}
    // Stores the edited title.
    int EndEdit(CInputPane* editor) override;

    int16_t GetIconID() const { return iconId_; }
    bool SendsClickToServer() const { return sendClickToServer_ != 0; }
    void SetSendClickToServer(bool on) { sendClickToServer_ = on ? 1 : 0; }
    bool IsShown() const { return shown_ != 0; }
    void SetShown(bool on) { shown_ = on ? 1 : 0; }
    CSingleTabGroup* SelectInParent();
    // An edit pane over the rectangle holding the title; none when it cannot be made.
    CInputPane* CreateTitleEditor(const RECT& rect);

    MemHandle hTabTitle_ = 0;
    int16_t iconId_ = 0;
    int16_t sendClickToServer_ = 0;

private:
    CMainTabGroup* TabParent() const;
    int32_t shown_ = 1;
};

// The page background: while set, box backgrounds are painted as the page's.
void PushTabPageBackground(CBox* box);
void PopTabPageBackground();
// False while no page background is set.
bool GetTabPageBackground(RECT* rect);
// How many levels are pushed (stored or only counted).
int TabPageBackgroundDepth();

void InstallTabGroupFactories();
