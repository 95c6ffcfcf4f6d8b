// The web log's date parser and the web reader: pages, static files, home pages, visits, agents
// and the lines it skips.
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/web_date.h"
#include "core/web_reader.h"
#include "files/textfile.h"
#include "reader_fixture.h"

using readertest::ReaderTest;

namespace {

// Checks the web log from its time stamps up to the tables built from it. The date tests run
// ParseWebLogDateTime over a table of stamps, where a case with parsed false expects a null result
// and its other numbers are not looked at. The reader tests build lines with Line, read them with
// Prepare and ReadAll, and look at the requests, pages, visits and addresses that result. They
// depend on the switches set in SetUp, which fix the date layout and turn the client addresses on.
// The WebRequestList tests fill the list directly, without a log.
struct DateCase {
    const char* stamp;
    int dateFormat, timeFormat;
    bool parsed;
    int year, month, day, hour, minute, second;
};

class WebReader : public ReaderTest {
protected:
    // Date format 3 reads 03/04/2024 as 4 March, and time format 0 reads a clock with AM or PM,
    // which is how the tests write their stamps. The filter patterns are shared, so they are
    // cleared here and again in TearDown.
    void SetUp() override {
        ReaderTest::SetUp();
        WebFilterPatterns().clear();
        SetSwitch(pref::WebIP);
        SetSwitch(pref::WebDateFormat, 3);
        SetSwitch(pref::WebTimeFormat, 0);
    }
    void TearDown() override {
        WebFilterPatterns().clear();
        ReaderTest::TearDown();
    }
    // Seven fields parted by tabs. The first one holds both the stamp in brackets and the client's
    // address, and the address then stands once more as the second.
    static std::string Line(const std::string& stamp, const std::string& host, const std::string& method,
                            const std::string& url, const std::string& agent = "TestBrowser/1.0",
                            const std::string& referrer = "-", const std::string& site = "www.example.org") {
        return "[" + stamp + "] " + host + "\t" + host + "\t" + method + "\t" + site + "\t" + url + "\t" + agent + "\t" +
               referrer + "\n";
    }
    // Gives -1 for a URL that has no page.
    int Page(const char* url) { return Web().WebPages.Find(std::string_view(url)); }
};

}  // namespace

TEST(WebDate, TableOfStamps) {
    // Formats 0, 1 and 3 put the month first, 4 the day and 7 the year. A year below 100 becomes
    // 20xx up to 80 and 19xx from 81, and a year after 2050 is refused: 50 gives 2050, 51 and 80
    // give 2051 and 2080 and fail, 81 gives 1981. PM adds 12 only to hours below 12, so 01 becomes
    // 13 while 12 and 13 stay, and 12 AM becomes 0. A marker in small letters changes nothing, and
    // time format 7 leaves the time at 0.
    const DateCase cases[] = {
        {"[12/31/2008 11:05:09 PM]", 0, 0, true, 2008, 12, 31, 23, 5, 9},
        {"[31/12/08 11:05:09 AM]", 4, 0, true, 2008, 12, 31, 11, 5, 9},
        {"[2008/12/31 23:05:09]", 7, 1, true, 2008, 12, 31, 23, 5, 9},
        {"[12/31/50 11:05:09 AM]", 1, 0, true, 2050, 12, 31, 11, 5, 9},
        {"[12/31/51 11:05:09 AM]", 1, 0, false, 0, 0, 0, 0, 0, 0},
        {"[12/31/80 11:05:09 AM]", 1, 0, false, 0, 0, 0, 0, 0, 0},
        {"[12/31/81 11:05:09 AM]", 1, 0, true, 1981, 12, 31, 11, 5, 9},
        {"[12/31/2051 11:05:09 AM]", 3, 0, false, 0, 0, 0, 0, 0, 0},
        {"[03/04/2024 12:10:00 AM]", 3, 0, true, 2024, 3, 4, 0, 10, 0},
        {"[03/04/2024 12:10:00 PM]", 3, 0, true, 2024, 3, 4, 12, 10, 0},
        {"[03/04/2024 01:10:00 PM]", 3, 0, true, 2024, 3, 4, 13, 10, 0},
        {"[03/04/2024 13:10:00 PM]", 3, 0, true, 2024, 3, 4, 13, 10, 0},
        {"[03/04/2024 01:10:00 pm]", 3, 0, true, 2024, 3, 4, 1, 10, 0},
        {"[03/04/2024 11:05:09 +0100]", 3, 0, true, 2024, 3, 4, 11, 5, 9},
        {"[03/04/2024 11:05:09 PM]", 3, 7, true, 2024, 3, 4, 0, 0, 0},
        {"[02/30/2024 11:05:09 AM]", 3, 0, true, 2024, 3, 1, 11, 5, 9},  // the day rolls over
        // The usual layout and its near misses read alike: a marker read by its first two bytes,
        // a year of four digits below 100, blanks and single digits where the layout has others.
        {"[03/04/2024 01:10:00 PMX]", 3, 0, true, 2024, 3, 4, 13, 10, 0},
        {"[03/04/2024 01:10:00 PM", 3, 0, true, 2024, 3, 4, 13, 10, 0},
        {"[03/04/0024 01:10:00 PM] x", 3, 0, true, 2024, 3, 4, 13, 10, 0},
        {"[03/04/2024  1:10:00 PM]", 3, 0, true, 2024, 3, 4, 13, 10, 0},
        {"[3/4/2024 01:10:00 AM]", 3, 0, true, 2024, 3, 4, 1, 10, 0},
        {"[03/04/2024 01:10:00 AP]", 3, 0, true, 2024, 3, 4, 1, 10, 0},
        {"[-0855555555555555555555555555-08::", 7, 0, false, 0, 0, 0, 0, 0, 0},           // no year that fits
    };
    for (const DateCase& c : cases) {
        const DateRecord* d = ParseWebLogDateTime(c.stamp, c.dateFormat, c.timeFormat);
        // An ASSERT, since a null result for a stamp that should parse would be followed by reads
        // through it.
        ASSERT_EQ(d != nullptr, c.parsed) << c.stamp;
        if (!d) continue;
        EXPECT_EQ(d->year, c.year) << c.stamp;
        EXPECT_EQ(d->month, c.month) << c.stamp;
        EXPECT_EQ(d->day, c.day) << c.stamp;
        EXPECT_EQ(d->hour, c.hour) << c.stamp;
        EXPECT_EQ(d->minute, c.minute) << c.stamp;
        EXPECT_EQ(d->second, c.second) << c.stamp;
    }
    // 31 December 2008 was a Wednesday, so this field counts from Sunday as 1. The weekday
    // counters of a site count from Sunday as 0.
    EXPECT_EQ(ParseWebLogDateTime("[12/31/2008 11:05:09 PM]", 0, 0)->dayOfWeek, 4);
}

TEST(WebDate, JunkNeverReadsPastItsText) {
    // The results are not compared: the texts end early, lack a bracket or hold numbers out of
    // range, and the loop only has to get through them.
    for (const char* text : {"", "[", "[99999999999999999999/1/1 1:1:1 PM]", "[1/1/1", "no bracket", "[-5/-5/-5 -1:-1:-1 x]"}) {
        ParseWebLogDateTime(text, 3, 0);
    }
    // A null text gives a record with hour 0, unlike a refused stamp, which gives a null pointer.
    EXPECT_EQ(ParseWebLogDateTime(nullptr, 3, 0)->hour, 0);
}

// Of five requests the DELETE is skipped and four are counted, two in hour 10 and two in hour 13.
// Three of them have pages, as the image keeps none.
TEST_F(WebReader, StaticFilesPagesAndHomePages) {
    InputFile& file = Prepare(Line("03/04/2024 10:15:30 AM", "192.0.2.10", "GET", "/index") +
                              Line("03/04/2024 10:15:31 AM", "192.0.2.10", "GET", "/images/logo.GIF") +
                              Line("03/04/2024 01:02:03 PM", "198.51.100.7", "GET", "/~anna/index") +
                              Line("03/04/2024 01:02:04 PM", "198.51.100.7", "GET", "/~anna/index.html") +
                              Line("03/04/2024 01:05:00 PM", "198.51.100.7", "DELETE", "/x"));
    ASSERT_EQ(file.record.Kind, kKindWebLog);
    EXPECT_EQ(ReadAll(file), 1);
    const WebData& w = Web();
    const WebRequestList& requests = w.WebRequestsBySite.at(0);
    ASSERT_EQ(requests.size(), 4u);
    // The static file keeps no page, but is listed and counted for its site.
    EXPECT_EQ(requests[1].page, -1);
    EXPECT_EQ(w.WebSiteHits.at(0).hours[10], 2);
    EXPECT_EQ(w.WebSiteHits.at(0).hours[13], 2);
    EXPECT_EQ(w.WebSiteHits.at(0).weekdays[1], 4);  // Monday
    // Months count from 0 here, so March is 2.
    EXPECT_EQ(w.WebSiteHits.at(0).months[2], 4);
    // Looked up in small letters, so that the -1 does not come merely from the capitals of
    // logo.GIF.
    EXPECT_EQ(Page("/images/logo.gif"), -1);
    EXPECT_GE(Page("/~anna/index.html"), 0);
    ASSERT_EQ(w.WebHomePageNames.Find(std::string_view("anna")), 0);
    EXPECT_EQ(w.WebHomePageHits.at(0).at(0), 1);  // not for the URL with a point
    EXPECT_EQ(app_.SkippedLines(), 1);
    EXPECT_FALSE(file.file && file.file->IsOpen());  // closed at its end
    EXPECT_EQ(Summary("web.requests"), "4");
    EXPECT_EQ(Summary("web.sites"), "1");
    EXPECT_EQ(Summary("web.pages"), "3");
    // A request holds indexes into the shared tables for its client and its method, not their
    // text.
    EXPECT_EQ(requests[2].host, Analysis().IpAddressTable.Find(std::string_view("198.51.100.7")));
    EXPECT_EQ(requests[2].method, w.WebMethods.Find(std::string_view("GET")));
}

TEST_F(WebReader, ARefusedMethodsClientIsStillMet) {
    // The client's address is added before the method is checked, so the client of a refused line
    // is in the address table (and has no visit, as no request was counted).
    InputFile& file = Prepare(Line("03/04/2024 10:00:00 AM", "192.0.2.10", "GET", "/a") +
                              Line("03/04/2024 10:00:01 AM", "192.0.2.20", "DELETE", "/a") +
                              Line("03/04/2024 10:00:02 AM", "192.0.2.30", "get", "/a") +
                              Line("03/04/2024 10:00:03 AM", "192.0.2.40", "POST", "/b"));
    ReadAll(file);
    const CKeyedTable& addresses = Analysis().IpAddressTable;
    EXPECT_EQ(addresses.Find(std::string_view("192.0.2.10")), 0);
    EXPECT_EQ(addresses.Find(std::string_view("192.0.2.20")), 1);
    EXPECT_EQ(addresses.Find(std::string_view("192.0.2.30")), 2);
    EXPECT_EQ(addresses.Find(std::string_view("192.0.2.40")), 3);
    EXPECT_EQ(app_.SkippedLines(), 2);
    EXPECT_EQ(Web().WebRequestsBySite.at(0).size(), 2u);
    // Visits are kept by the client's address index, so 1 and 2 are the two refused clients.
    EXPECT_EQ(Web().WebVisits.count(1), 0u);
    EXPECT_EQ(Web().WebVisits.count(2), 0u);
    // The second request has host 3, the index of its address, which differs from its place in the
    // list because of the refused lines.
    EXPECT_EQ(Web().WebRequestsBySite.at(0)[1].host, 3);
}

TEST_F(WebReader, ClientLinesKeepEachCountedRequestsClientSiteFileAndLineOffset) {
    const std::string first = Line("03/04/2024 10:15:30 AM", "192.0.2.10", "GET", "/index");
    const std::string refused = Line("03/04/2024 10:15:31 AM", "192.0.2.10", "DELETE", "/x");
    const std::string third = Line("03/04/2024 01:02:03 PM", "198.51.100.7", "GET", "/images/logo.gif");
    InputFile& file = Prepare(first + refused + third);
    ReadAll(file);
    std::vector<std::pair<std::string, int64_t>> seen;
    ForEachWebClientLine([&](const WebLineRef& ref) {
        EXPECT_EQ(ref.site, 0);
        EXPECT_EQ(ref.file, file.record.Index);
        seen.emplace_back(Analysis().IpAddressTable.KeyAt(ref.client), int64_t{ref.offset});
    });
    // The refused method's line names its client but is no counted request.
    const std::vector<std::pair<std::string, int64_t>> expected = {
        {"192.0.2.10", 0}, {"198.51.100.7", static_cast<int64_t>(first.size() + refused.size())}};
    EXPECT_EQ(seen, expected);
}

TEST(WebRequestList, HoldsRequestsInOrderAcrossBlocks) {
    WebRequestList list;
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.begin(), list.end());
    constexpr int kCount = 100000;  // several blocks, the last one part full
    // Each field gets a different value made from i, so a record read from the wrong place shows
    // up in the checks below.
    for (int i = 0; i < kCount; ++i) list.push_back(WebRequest{i, i % 5, -1, i * 2, i + 1});
    ASSERT_EQ(list.size(), static_cast<size_t>(kCount));
    int expected = 0;
    for (const WebRequest& r : list) {
        ASSERT_EQ(r.host, expected);
        ASSERT_EQ(r.referrer, expected + 1);
        ++expected;
    }
    // Makes sure that the loop went through all the records and did not stop at the end of a
    // block.
    EXPECT_EQ(expected, kCount);
    EXPECT_EQ(list[0].host, 0);
    EXPECT_EQ(list[255].host, 255);
    EXPECT_EQ(list[256].host, 256);
    EXPECT_EQ(list[kCount - 1].agent, (kCount - 1) * 2);
    EXPECT_THROW(list.at(kCount), std::out_of_range);
    // The blocks hold little more than the requests: at most the last block's room is unused.
    EXPECT_GE(list.Bytes(), kCount * sizeof(WebRequest));
    // Allows one block of 32768 records to be unused, so the list may not grow by doubling its
    // whole size.
    EXPECT_LE(list.Bytes(), kCount * sizeof(WebRequest) + 32768 * sizeof(WebRequest));
    WebRequestList moved = std::move(list);
    EXPECT_EQ(moved.size(), static_cast<size_t>(kCount));
    EXPECT_EQ(moved[kCount / 2].host, kCount / 2);
}

// The list keeps all twelve requests, but ForEachLine gives only the eight whose line can be found
// again. Left out are the cases with file -1, with a file number above INT16_MAX, with an offset
// at the limit and with a negative offset.
TEST(WebRequestList, KeepsEachRequestsMethodAndLineAcrossFilesAndLongGaps) {
    WebRequestList list;
    struct Case {
        int32_t method, file;
        int64_t offset;
    };
    // Lines of two files, a gap wider than a record's distance holds, lines of no file or past the
    // offsets kept, and methods outside the kept range (kept as -1).
    const Case cases[] = {{0, 3, 0},
                          {4, 3, 120},
                          {1, 3, int64_t{1} << 29},
                          {2, 4, 10},
                          {3, -1, 50},
                          {0, 4, int64_t{5} << 32},
                          {6, 4, (int64_t{5} << 32) + 7},
                          {7, 4, (int64_t{5} << 32) + 9},
                          {-1, 3, 5},
                          {2, INT16_MAX + 1, 8},
                          {1, 4, kWebLineOffsetLimit},
                          {1, 4, -1}};
    int32_t host = 0;
    // The host is the number of the case, so the hosts missing from the expected lines (4, 9, 10
    // and 11) show which requests have no line.
    for (const Case& c : cases) list.push_back(WebRequest{host++, c.method, -1, 2, 1}, c.file, c.offset);
    ASSERT_EQ(list.size(), std::size(cases));
    std::vector<std::tuple<int32_t, int32_t, int32_t, int64_t>> lines;
    list.ForEachLine([&](const WebRequest& r, int32_t file, int64_t offset) {
        lines.emplace_back(r.host, r.method, file, offset);
    });
    // Methods 0 to 6 come back as they were, and 7 comes back as -1. The last line returns to file
    // 3 at offset 5, so neither the files nor the offsets have to rise.
    const std::vector<std::tuple<int32_t, int32_t, int32_t, int64_t>> expected = {
        {0, 0, 3, 0},
        {1, 4, 3, 120},
        {2, 1, 3, int64_t{1} << 29},
        {3, 2, 4, 10},
        {5, 0, 4, int64_t{5} << 32},
        {6, 6, 4, (int64_t{5} << 32) + 7},
        {7, -1, 4, (int64_t{5} << 32) + 9},
        {8, -1, 3, 5}};
    EXPECT_EQ(lines, expected);
    // A request without a line is still in the list with its other fields: number 4 keeps method 3
    // and number 9 keeps method 2.
    EXPECT_EQ(list[4].method, 3);
    EXPECT_EQ(list.at(9).method, 2);
    EXPECT_EQ(list[7].method, -1);
    EXPECT_EQ(list[11].agent, 2);
}

TEST_F(WebReader, VisitsStartAgainAfterAStaticEntryAndEndWithLaterPages) {
    InputFile& file = Prepare(Line("03/04/2024 10:00:00 AM", "192.0.2.10", "GET", "/a.png") +
                              Line("03/04/2024 10:00:10 AM", "192.0.2.10", "GET", "/start") +
                              Line("03/04/2024 10:00:20 AM", "192.0.2.10", "GET", "/b.png") +
                              Line("03/04/2024 10:00:30 AM", "192.0.2.10", "GET", "/end") +
                              Line("03/04/2024 11:00:00 AM", "198.51.100.7", "GET", "/only"));
    ReadAll(file);
    const WebData& w = Web();
    const WebVisit& v = w.WebVisits.at(0);
    // The first request is an image at 10:00:00, which is no page to enter by, so the visit starts
    // again with /start at 10:00:10. The image at 10:00:20 does not become the exit page, and /end
    // at 10:00:30 makes the visit 20 seconds long.
    EXPECT_EQ(v.entryPage, Page("/start"));
    EXPECT_EQ(v.exitPage, Page("/end"));
    EXPECT_EQ(v.lastTime - v.firstTime, 20u);
    // A visit of one request ends where it starts.
    const WebVisit& single = w.WebVisits.at(1);
    EXPECT_EQ(single.lastTime, single.firstTime);
    // Rules out that the two times are equal only because neither was set.
    EXPECT_NE(single.firstTime, 0u);
}

// The request itself is still counted. Visits are kept by client, so without an address there is
// nothing to keep one under.
TEST_F(WebReader, WithoutWebIpNoHostAndNoVisit) {
    SetSwitch(pref::WebIP, 0);
    InputFile& file = Prepare(Line("03/04/2024 10:00:00 AM", "192.0.2.10", "GET", "/a"));
    ReadAll(file);
    EXPECT_EQ(Web().WebRequestsBySite.at(0).at(0).host, -1);
    EXPECT_TRUE(Web().WebVisits.empty());
    EXPECT_EQ(Analysis().IpAddressTable.GetCount(), 0);
}

TEST_F(WebReader, RefusedDatesShortLinesAndFilteredLinesAreSkipped) {
    // This pattern is looked for inside the agent, the sixth field of a line, so "bot" also
    // catches googlebot/2.1.
    WebFilterPatterns()[6] = {"bot"};
    InputFile& file = Prepare(Line("03/04/2024 10:00:00 AM", "192.0.2.10", "GET", "/a") +
                              Line("03/04/2051 10:00:00 AM", "192.0.2.11", "GET", "/b") +
                              Line("03/04/2024 10:00:00 AM", "192.0.2.12", "GET", "/c", "googlebot/2.1") +
                              "[03/04/2024 10:00:00 AM] 192.0.2.13\tx\tGET\tsite\t/d\tagent\n" +
                              Line("03/04/2024 10:00:00 AM", "fe80::1", "POST", "/e"));
    ReadAll(file);
    // The three are the year 2051, the filtered agent and the line with six fields instead of
    // seven.
    EXPECT_EQ(app_.SkippedLines(), 3);
    EXPECT_EQ(Web().WebRequestsBySite.at(0).size(), 2u);
    // Nothing of a skipped line is counted: its address is not met.
    EXPECT_EQ(Analysis().IpAddressTable.Find(std::string_view("192.0.2.11")), -1);
    // The second address met, index 1, is that of the last line: unlike a refused method, these
    // three lines are dropped before their address is added.
    EXPECT_EQ(Analysis().IpAddressTable.Find(std::string_view("fe80::1")), 1);
}

TEST_F(WebReader, LongAgentsKeepTheReferrerAndAgentsAreLowerCased) {
    // The agent is 612 characters long. It has to come back whole in small letters, and the
    // referrer after it must still be read.
    const std::string agent = "Mozilla/5.0 " + std::string(600, 'X');
    InputFile& file = Prepare(Line("03/04/2024 10:00:00 AM", "192.0.2.10", "GET", "/a", agent, "http://ref.example/"));
    ReadAll(file);
    const WebData& w = Web();
    ASSERT_EQ(w.WebReferrers.GetCount(), 1);
    EXPECT_EQ(w.WebReferrers.KeyAt(0), "http://ref.example/");
    const int index = w.WebRequestsBySite.at(0).at(0).agent;
    EXPECT_EQ(w.WebAgents.KeyAt(index), "mozilla/5.0 " + std::string(600, 'x'));
    WebAgentRecord record;
    // The agent's record is found by its text in a table of its own, and after reading it still
    // holds index -1 and no flags.
    ASSERT_NE(w.WebAgentRecords.CopyRecordAt(&record, w.WebAgentRecords.Find(w.WebAgents.KeyAt(index))), nullptr);
    EXPECT_EQ(record.index, -1);
    EXPECT_EQ(record.flags, 0);
}
