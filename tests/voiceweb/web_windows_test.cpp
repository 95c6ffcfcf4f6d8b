// The web windows' look-ups and texts: the view table, the comparison list rows, the visit's
// times and length, and which domains become links.
#include <gtest/gtest.h>

#include <cstring>

#include "core/table_lookups.h"
#include "fields/button.h"
#include "runtime/time/dates.h"
#include "voiceweb/web_ip_details_window.h"
#include "voiceweb/web_views.h"

namespace {

// Checks look-ups and text functions by comparing their results with fixed values. The look-ups
// copy the row they find into the caller's buffer and report the hit through their return value; a
// miss resets the buffer, so the tests reuse a filled one or check for values it did not start
// with. Seconds turns calendar fields into the unsigned second counts that the visit texts take,
// and fails the running test if the conversion is refused. The tests share no state, as each
// builds its own rows and buffers.
uint32_t Seconds(int year, int month, int day, int hour, int minute, int second) {
    DateRecord d{static_cast<int16_t>(year), static_cast<int16_t>(month), static_cast<int16_t>(day),
                 static_cast<int16_t>(hour), static_cast<int16_t>(minute), static_cast<int16_t>(second), 0};
    uint32_t out = 0;
    EXPECT_TRUE(DateRecordToSeconds(&d, &out));
    return out;
}

}  // namespace

// Different keys can lead to one result: commands 6002 and 6003 and picture 23064 all return 2000.
// A miss returns 0, so a caller can test the result directly.
TEST(TableLookups, WebViewsBySelectorLabelAndPicture) {
    WebViewRow row{};
    EXPECT_EQ(FindWebViewByCommand(6002, WebViewTable, &row), 2000);
    EXPECT_STREQ(row.title, "Host Sites");
    EXPECT_EQ(FindWebViewByCommand(6003, WebViewTable, &row), 2000);
    EXPECT_EQ(row.f[kViewNumber], 1);
    WebViewRow byPicture{};
    EXPECT_EQ(FindWebViewByThird(23064, WebViewTable, &byPicture), 2000);
    // The row still holds what command 6003 copied, so this shows that the picture look-up ends at
    // the same row. Only the numeric fields are compared.
    EXPECT_EQ(std::memcmp(byPicture.f, row.f, sizeof row.f), 0);
    WebViewRow absent{};
    EXPECT_EQ(FindWebViewByCommand(5999, WebViewTable, &absent), 0);
    EXPECT_EQ(absent.f[0], 0);
    // The buffer started as all zeros, so each -1 must have been written by the failed look-up.
    for (int i : {1, 2, 3, 4, 5, 6, 7, 18, 19, 20}) EXPECT_EQ(absent.f[i], -1) << i;
    EXPECT_EQ(FindWebViewByThird(12345, WebViewTable, &absent), 0);
}

// The Location selector draws its own picture while its value stays the id that names its view,
// and a click on it (its value) names the Location view; every other selector draws its value.
TEST(WebSelectors, TheLocationSelectorDrawsItsOwnPictureAndItsValueNamesItsView) {
    // Counts the slots visited. Without the total at the end, a strip whose used count dropped to
    // zero would pass with nothing checked.
    int slots = 0;
    for (int32_t command : {7082, 7083, 7084, 7085, 7090}) {
        const WebViewStripRow* row = FindWebViewStrip(command);
        ASSERT_NE(row, nullptr) << command;
        for (int i = 0; i < row->used; ++i) {
            const WebStripSlot& slot = row->slots[i];
            ++slots;
            CButton button;
            button.SetValue(slot.picture);
            // Set after the value, so that reading the value back shows this call leaves it alone.
            button.SetDrawnPicture(static_cast<int16_t>(slot.drawnPicture));
            int32_t value = 0;
            button.GetValue(&value);
            EXPECT_EQ(value, slot.picture) << command << " " << i;
            EXPECT_EQ(button.DrawnPicture(), slot.picture == 14252 ? kWebLocationPicture : slot.picture) << slot.picture;
            WebViewRow view{};
            if (slot.picture == 14252) {
                // Looks up with the value read back from the button. A drawn picture that replaced
                // the value would miss view 2004 here.
                EXPECT_EQ(FindWebViewByThird(value, WebViewTable, &view), 2004);
                EXPECT_STREQ(view.title, "Location");
            }
        }
    }
    EXPECT_EQ(slots, 17);
}

TEST(TableLookups, ComparisonListRows) {
    ProtocolListRow rows[2] = {};
    rows[0].code = 14212;
    rows[0].tag = 7;
    rows[0].columns = 4;
    rows[0].icon = 9;
    std::strcpy(rows[0].name, "IPActivity");
    const int32_t widths[4] = {85, 85, 150, 100};
    std::memcpy(rows[0].widths, widths, sizeof widths);
    rows[0].list = 1581;
    // Marks the end of the table: the look-up is given no length.
    rows[1].code = kNotFound;
    ProtocolListRow out{};
    const int32_t* got = CopyProtocolRowByCode(14212, rows, &out);
    ASSERT_NE(got, nullptr);
    EXPECT_STREQ(out.name, "IPActivity");
    EXPECT_EQ(out.columns, 4);
    EXPECT_EQ(out.list, 1581);
    EXPECT_EQ(std::memcmp(got, widths, sizeof widths), 0);
    // The buffer still holds the hit from above, with 4 columns and a name, so the zeros checked
    // next show that a miss clears it.
    EXPECT_EQ(CopyProtocolRowByCode(1, rows, &out), nullptr);
    EXPECT_EQ(out.columns, 0);
    EXPECT_EQ(out.name[0], 0);

    ItemListRow items[2] = {{14212, 1581, 0, {1, 2, 3, 4, 0, 0}}, {kNotFound, 0, 0, {}}};
    ItemListRow item{};
    ASSERT_NE(FindRowByCode(14212, items, &item), nullptr);
    EXPECT_EQ(item.list, 1581);
    EXPECT_EQ(FindRowByCode(5, items, &item), nullptr);
    EXPECT_EQ(item.list, 0);
}

TEST(WebIpDetailsWindow, VisitTimesAndLengths) {
    EXPECT_EQ(WebVisitTimeText(Seconds(2009, 1, 5, 13, 4, 7)), "Monday,January 5, 2009-13:04:07");
    // Minutes and seconds are padded to two digits but the hour and the day are not: 0:16:03, and
    // December 1.
    EXPECT_EQ(WebVisitTimeText(Seconds(2026, 12, 1, 0, 16, 3)), "Tuesday,December 1, 2026-0:16:03");
    // The counts are unsigned, so a plain subtraction of a reversed pair would wrap: 10:00 less
    // 12:00 is -7200, or 4294960096 in 32 bits. In the first row 23:58:10 to 0:01:15 is 185
    // seconds, which gives 3 minutes and 5 seconds.
    const struct {
        uint32_t first, last;
        const char* text;
    } cases[] = {
        {Seconds(2009, 1, 5, 23, 58, 10), Seconds(2009, 1, 6, 0, 1, 15), "0 Hours - 3 Min - 5 Sec"},
        {Seconds(2009, 1, 5, 10, 0, 0), Seconds(2009, 1, 5, 10, 0, 0), "0 Hours - 0 Min - 0 Sec"},
        {Seconds(2009, 1, 5, 10, 0, 0), Seconds(2009, 1, 5, 12, 30, 1), "2 Hours - 30 Min - 1 Sec"},
        // A visit over days counts the days' hours: 2 days, 23 hours and 39 minutes.
        {Seconds(2009, 1, 5, 0, 10, 0), Seconds(2009, 1, 7, 23, 49, 0), "71 Hours - 39 Min - 0 Sec"},
        {Seconds(2009, 1, 5, 0, 0, 0), Seconds(2009, 2, 5, 0, 0, 1), "744 Hours - 0 Min - 1 Sec"},
        // A last time before the first (a log out of order) is no visit length.
        {Seconds(2009, 1, 5, 12, 0, 0), Seconds(2009, 1, 5, 10, 0, 0), "0 Hours - 0 Min - 0 Sec"},
    };
    for (const auto& c : cases) EXPECT_EQ(WebVisitLengthText(c.first, c.last), c.text);
}

// The two long names lie on either side of the DNS limit of 63 characters a label: 64 letters give
// no link, 63 give one.
TEST(WebIpDetailsWindow, OnlyPlainHostNamesBecomeLinks) {
    const struct {
        std::string host;
        // An empty text means that no link is expected. A null pointer means that the address is
        // built from the host in the loop below.
        const char* link;
    } cases[] = {
        {"www.example.org", "http://www.example.org/"},
        {"a b;c", ""},
        {"x/../y", ""},
        {"", ""},
        {std::string(64, 'a') + ".org", ""},
        {std::string(63, 'a') + ".org", nullptr},
        {"a..b", ""},
    };
    for (const auto& c : cases) {
        const std::string expected = c.link ? c.link : "http://" + c.host + "/";
        EXPECT_EQ(WebDomainLink(c.host), expected) << c.host;
    }
}
