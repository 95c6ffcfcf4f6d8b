// The page interface panes print through, and the hooks by which the printing layer (above this
// one) takes the window's Print and the Print Setup command.
#pragma once
#include "platform/win_types.h"

class CView;

class CPrintPages {
public:
    virtual ~CPrintPages() = default;
    // The free part of the current page in page units; a pane moves its top below what it drew.
    virtual RECT& ContentRect() = 0;
    // Makes logical (x, y) fall on the rectangle's top-left corner and clips to the rectangle.
    virtual void SetPageOrigin(const RECT& rect, int x, int y) = 0;
    // Ends the page and starts the next; 0 when the printing pass is past the last page asked for.
    virtual int NextPage() = 0;
    // True when the current page is sent to the printer (panes draw only then).
    virtual bool IsPageToPrint() = 0;
    virtual int CurrentPage() const = 0;
};

struct PrintHooks {
    void (*print)(CView* object, int modifier, int withDialog) = nullptr;
    void (*printSetup)() = nullptr;
    bool (*cancelled)() = nullptr;
};
void SetPrintHooks(const PrintHooks& hooks);
const PrintHooks& GetPrintHooks();
// The job in progress was cancelled (false when no printing layer is installed).
bool PrintCancelled();
