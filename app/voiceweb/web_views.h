// The views of the web windows: the static table of the 17 views (selector, picture, panel,
// columns, boxes, title) and the selector strips of the five view groups.
#pragma once
#include <cstdint>

#include "core/table_lookups.h"

// Fields of a web view row.
enum WebViewField : int {
    kViewIndex = 0, kViewNumber = 1, kViewSelector = 2, kViewPicture = 3, kViewLabel = 4, kViewPanel = 5,
    kViewColumns = 6, kViewTitleList = 7, kViewTitleItems = 8, kViewWidths = 13, kViewTableBox = 18,
    kViewSecondBox = 19, kViewChartBox = 20
};
constexpr int kWebViewCount = 17;
// The 17 views and the end row (-9999).
extern const WebViewRow WebViewTable[kWebViewCount + 1];
// The 17 selector pictures, in view order.
bool IsWebSelectorPicture(int32_t picture);
// The Location view's own picture: its selector id (14252) is the voice windows' "Calls In/Out"
// icon, so its selector draws this one while its value stays the id that names the view.
constexpr int32_t kWebLocationPicture = 23066;

// One slot of a selector strip: icon box, caption box, picture (the selector's value, which names
// the view), caption item, enabling setting (-1: never filled), and the picture drawn when it is
// not the value's own (0).
struct WebStripSlot {
    int16_t iconBox;
    int16_t captionBox;
    int32_t picture;
    int32_t captionItem;
    int32_t setting;
    int32_t drawnPicture = 0;
};
struct WebViewStripRow {
    int32_t command;
    int32_t captionList;
    int32_t used;
    WebStripSlot slots[5];
};
extern const WebViewStripRow WebViewStripTable[5];
// The strip of a view group command (7082, 7083, 7084, 7085, 7090); null for another.
const WebViewStripRow* FindWebViewStrip(int32_t command);
