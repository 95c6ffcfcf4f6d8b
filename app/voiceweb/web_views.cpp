// The web windows' view table and selector strips.
#include "voiceweb/web_views.h"

#include "core/preferences.h"

namespace {

// Widths for the views from Home Pages on. Those views have three columns, so the last two entries
// stay 0.
constexpr int32_t kAgentWidths[5] = {200, 300, 75, 0, 0};

// Builds one view row from the values that differ between views. The index goes into both
// kViewIndex and kViewNumber, and fields not set here stay 0 from the empty initialiser.
WebViewRow Row(int32_t index, int32_t selector, int32_t picture, int32_t panel, int32_t columns, int32_t list,
               int32_t i0, int32_t i1, int32_t i2, const int32_t* widths, int32_t table, int32_t second,
               int32_t chart, const char* title) {
    WebViewRow r{};
    r.f[kViewIndex] = index;
    r.f[kViewNumber] = index;
    r.f[kViewSelector] = selector;
    r.f[kViewPicture] = picture;
    // The caption box id is derived, not passed: selector 6014 gives label 6015, the pair that the
    // Operating System slot in WebViewStripTable also uses. A new selector therefore needs the id
    // after it free for its caption.
    r.f[kViewLabel] = selector + 1;
    r.f[kViewPanel] = panel;
    r.f[kViewColumns] = columns;
    r.f[kViewTitleList] = list;
    // Five fields lie between kViewTitleItems (8) and kViewWidths (13), but only three are filled
    // here. Fields 11 and 12 remain 0, so a view with a fourth column would need more parameters.
    r.f[kViewTitleItems] = i0;
    r.f[kViewTitleItems + 1] = i1;
    r.f[kViewTitleItems + 2] = i2;
    // A null widths pointer, as the Summary row passes, gives five zero widths.
    for (int i = 0; i < 5; ++i) r.f[kViewWidths + i] = widths ? widths[i] : 0;
    r.f[kViewTableBox] = table;
    r.f[kViewSecondBox] = second;
    r.f[kViewChartBox] = chart;
    r.title = title;
    return r;
}

constexpr int32_t kHostWidths[5] = {375, 100, 100, 0, 0};
constexpr int32_t kTimeWidths[5] = {200, 200, 200, 0, 0};

// Closes the table for code that scans it by index instead of by kWebViewCount. The title is an
// empty string, not null.
WebViewRow EndRow() {
    WebViewRow r{};
    r.f[0] = kNotFound;
    r.title = "";
    return r;
}

}  // namespace

// The agent views title their columns by what the agent tables hold: the kind, hits, share.
const WebViewRow WebViewTable[kWebViewCount + 1] = {
    Row(0, 6000, 23004, 2003, 0, 0, 0, 0, 0, nullptr, 0, 0, 0, "Summary"),
    Row(1, 6002, 23064, 2000, 3, 179, 3, 4, 5, kHostWidths, 1065, 1068, 1069, "Host Sites"),
    Row(2, 6004, 23042, 2001, 3, 163, 1, 2, 3, kTimeWidths, 1074, 1074, 1150, "Daily"),
    Row(3, 6006, 23055, 2001, 3, 163, 5, 2, 3, kTimeWidths, 1074, 1074, 1150, "Weekly"),
    Row(4, 6008, 14248, 2001, 3, 163, 6, 2, 3, kTimeWidths, 1074, 1074, 1150, "Monthly"),
    Row(5, 6010, 23056, 2002, 3, 179, 3, 6, 4, kAgentWidths, 1074, 1130, 0, "Home Pages"),
    Row(6, 6012, 14212, 2002, 3, 179, 3, 10, 4, kAgentWidths, 1074, 0, 0, "IP Address"),
    Row(7, 6014, 13518, 2001, 3, 179, 7, 4, 5, kAgentWidths, 1074, 1074, 1150, "Operating System"),
    Row(8, 6016, 13516, 2001, 3, 179, 8, 4, 5, kAgentWidths, 1074, 1074, 1150, "Browsers"),
    Row(9, 6018, 14208, 2002, 3, 180, 8, 5, 9, kAgentWidths, 1074, 1074, 1150, "Referrals"),
    Row(10, 6020, 14338, 2002, 3, 179, 3, 14, 4, kAgentWidths, 1074, 1074, 1150, "UserInfo."),
    Row(11, 6022, 14252, 2004, 3, 179, 3, 12, 4, kAgentWidths, 1100, 1100, 0, "Location"),
    Row(12, 6024, 23025, 2002, 3, 180, 8, 6, 9, kAgentWidths, 1074, 1074, 1150, "Entry Pages"),
    Row(13, 6026, 13401, 2002, 3, 180, 8, 7, 9, kAgentWidths, 1074, 1074, 1150, "Exit Pages"),
    Row(14, 6028, 69, 2002, 3, 180, 8, 4, 9, kAgentWidths, 1074, 1074, 1150, "URLs"),
    Row(15, 6030, 24086, 2001, 3, 179, 2, 4, 5, kAgentWidths, 1074, 1074, 1150, "PDA Browsers"),
    Row(16, 6032, 23065, 2001, 3, 179, 14, 4, 5, kAgentWidths, 1074, 1074, 1150, "Robots"),
    EndRow(),
};

// Compares with the kViewPicture field and stops before the end row, whose picture 0 would
// otherwise match. kWebLocationPicture is only drawn and is in no row, so it gives false; pass the
// selector's value instead.
bool IsWebSelectorPicture(int32_t picture) {
    for (int i = 0; i < kWebViewCount; ++i)
        if (WebViewTable[i].f[kViewPicture] == picture) return true;
    return false;
}

// Each filled slot repeats the selector, label and picture of one row of WebViewTable, so the two
// tables must change together. `used` counts the leading slots that are looked at, and the rest
// are padding with setting -1. UserInfo lies within `used` but also has -1, so it is never
// offered.
const WebViewStripRow WebViewStripTable[5] = {
    {7082, 179, 5,
     {{6000, 6001, 23004, 1, pref::WebSummary},
      {6002, 6003, 23064, 3, pref::WebHostSites},
      {6014, 6015, 13518, 7, pref::WebOS},
      {6012, 6013, 14212, 10, pref::WebIP},
      {6022, 6023, 14252, 12, pref::WebByLocation, kWebLocationPicture}}},
    {7090, 179, 3,
     {{6016, 6017, 13516, 8, pref::WebBrowserInfo},
      {6030, 6031, 24086, 2, pref::WebPdaBrowsers},
      {6032, 6033, 23065, 14, pref::WebRobots},
      {0, 0, 0, 0, -1},
      {0, 0, 0, 0, -1}}},
    {7085, 180, 4,
     {{6028, 6029, 69, 4, pref::WebURLs},
      {6018, 6019, 14208, 5, pref::WebLinkRef},
      {6024, 6025, 23025, 6, pref::WebEntryPages},
      {6026, 6027, 13401, 7, pref::WebExitPages},
      {0, 0, 0, 0, -1}}},
    {7083, 180, 3,
     {{6004, 6005, 23042, 1, pref::WebDay},
      {6006, 6007, 23055, 2, pref::WebWeek},
      {6008, 6009, 14248, 3, pref::WebMonth},
      {0, 0, 0, 0, -1},
      {0, 0, 0, 0, -1}}},
    {7084, 179, 2,
     {{6010, 6011, 23056, 6, pref::WebHomePages},
      {6020, 6021, 14338, 9, -1},
      {0, 0, 0, 0, -1},
      {0, 0, 0, 0, -1},
      {0, 0, 0, 0, -1}}},
};

// The result points into the static table, so it stays valid and must not be freed.
const WebViewStripRow* FindWebViewStrip(int32_t command) {
    for (const WebViewStripRow& row : WebViewStripTable)
        if (row.command == command) return &row;
    return nullptr;
}
