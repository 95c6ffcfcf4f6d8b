// Window tree walks, the live-window check, mouse-state queries, short rectangles, the embedding
// parent and the table of saved window placements.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/utf16_text.h"
#include "windows/view.h"

int IsDescendantOrSelf(CView* view, CView* target);
// The end of a view's chain of active children (the view itself when it has none): where the
// commands of the view's window start, whether the window is in front or not.
CView* DeepestActiveChild(CView* view);
using ViewWalkProc = int (*)(CView* view, void* data);
// Pre-order; a callback result of 0 stops the walk and is the result.
int ForEachDescendant(CView* view, ViewWalkProc callback, void* data);
// 1 when the view is one of the application's windows or lies in one.
int IsWindowAlive(CView* view);
// The same for a stored reference: the very object must still be alive.
int IsWindowAlive(const HandlerRef& ref);

// Framework windows in the application's order (MDI children, then top-level windows in z-order);
// the callback stops the walk by giving 1. Gives the number visited.
using AppWindowProc = int (*)(CWin* window, void* data);
int ForEachAppWindow(AppWindowProc callback, void* data);
int PointInRect(int x, int y, const RECT& rect);

bool GetStandardMessage(int n, std::string* out, int max);

// Mouse state.
POINT GetMousePos();
int32_t GetDoubleClickTicks();
bool IsMouseDown();
inline bool StillDown() { return IsMouseDown(); }
bool WaitMouseMoved();

// Short rectangles: top, left, bottom, right as 16-bit values.
struct ShortRect {
    int16_t top, left, bottom, right;
};
ShortRect RectToShortRect(const RECT& rect);
RECT ShortRectToRect(const ShortRect& rect);

// Placements ('Wpla' 129 of the settings document: 250 entries of 18 bytes).
constexpr int kPlacementEntries = 250;
constexpr int kPlacementEntrySize = 18;
constexpr int kPlacementBytes = kPlacementEntries * kPlacementEntrySize;
void LoadWindowPlacements();
// Loads the table from resource bytes (at most 4500 are used; the rest of the table stays free).
void LoadWindowPlacementsFromBytes(const uint8_t* bytes, size_t length);
int SaveWindowRect(int16_t key, const RECT& rect, int32_t value);
int GetSavedWindowRect(int16_t key, RECT* rect, int32_t* value);
int IsSavedMaximized(int16_t key);
int IsSavedMinimized(int16_t key);
// Set while a framed window is being destroyed: placements are not recorded meanwhile.
extern bool gDestroyingFramedWindow;

// The holder of the framework in another program's window; none is attached in this system.
class CEmbeddingParent : public CWin {
public:
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override { return classId == 102 || CWin::IsClass(classId); }
    virtual void SetChildWindow(int32_t value) { first_ = value; }
    virtual int32_t GetChildWindow() { return first_; }
    virtual void ChildShown() {}
    virtual void TitleChanged() {}
    virtual void Embed0() {}
    virtual void Embed1() {}
    virtual void Embed2() {}
    virtual void Embed3() {}
    virtual void Embed4() {}
    virtual void Embed5() {}
    virtual void Embed6() {}
    virtual void Embed7() {}
    virtual void Embed8() {}
    virtual int EmbedQuery() { return 0; }
    virtual int32_t GetSecond() { return second_; }

private:
    int32_t first_ = 0;
    int32_t second_ = 0;
};

// UTF-8 framework text as UTF-16 for the window system's calls; malformed bytes become U+FFFD.
using qnos::Utf8ToUtf16;
