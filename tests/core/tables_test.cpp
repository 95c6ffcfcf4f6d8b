// Keyed tables, code tables and the table look-ups.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/analysis_data.h"
#include "core/analysis_records.h"
#include "core/code_tables.h"
#include "core/keyed_table.h"
#include "core/table_lookups.h"

namespace {

// Tests the tables that turn names and keys into numbers and back. Keyed tables hand out indexes
// in order of arrival, and a small index placed in front of one must give the same answers as the
// table itself. The fixed code tables are walked to an end row, so the tests pin their lengths,
// chosen rows and what a miss returns. Some of those tables read the global analysis counters,
// which the tests set and then put back to zero.
std::vector<int32_t> Columns(const int32_t* list) {
    std::vector<int32_t> out;
    // A zero ends the list early, but a layout that uses all 15 places has no zero, so the count
    // has to stop the loop as well.
    for (int i = 0; i < 15 && list[i] != 0; ++i) out.push_back(list[i]);
    return out;
}

// The end row is not counted. The loop has no other limit, so the test passed in must match how
// that table ends, or the walk runs past it.
template <typename Row, typename EndTest>
int CountRows(const Row* t, EndTest end) {
    int n = 0;
    while (!end(t[n])) ++n;
    return n;
}

}  // namespace

TEST(KeyedTable, NumbersKeysInOrderOfFirstMeeting) {
    CKeyedTable t;
    EXPECT_EQ(t.AddKey("a"), 0);
    EXPECT_EQ(t.AddKey("b"), 1);
    // Adding a known key returns its old index and leaves the count at 2.
    EXPECT_EQ(t.AddKey("a"), 0);
    EXPECT_EQ(t.GetCount(), 2);
    EXPECT_EQ(t.Keys()[1], "b");
    EXPECT_EQ(t.Find("c"), -1);
    EXPECT_EQ(t.Find("A"), -1);  // case-sensitive
    // Clearing also restarts the numbering, so indexes kept from before no longer mean anything.
    t.Clear();
    EXPECT_EQ(t.Find("a"), -1);
    EXPECT_EQ(t.AddKey("z"), 0);
}

TEST(KeyedTable, RecordsAreReplacedInPlaceAndCopiedOutSafely) {
    CKeyedTable t(CKeyedTable::KeyKind::Text, 8);
    // Seven characters and the terminator fill the eight bytes of a record exactly, which lets the
    // copy be compared as a C string.
    const char first[8] = "1234567", second[8] = "abcdefg";
    EXPECT_EQ(t.SetRecord("k", first), 0);
    EXPECT_EQ(t.SetRecord("m", first), 1);
    // Writing to a known key keeps index 0 and replaces the bytes there; no third row appears.
    EXPECT_EQ(t.SetRecord("k", second), 0);
    char out[8] = {};
    ASSERT_NE(t.CopyRecordAt(out, 0), nullptr);
    EXPECT_STREQ(out, "abcdefg");
    // With two records the valid indexes are 0 and 1. Both sides of that range give null.
    EXPECT_EQ(t.CopyRecordAt(out, 2), nullptr);
    EXPECT_EQ(t.CopyRecordAt(out, -1), nullptr);

    CKeyedTable ints(CKeyedTable::KeyKind::Integer, 4);
    const int32_t v = 42;
    // The explicit int64_t picks the integer form of the call; the texts further down go to the
    // text form.
    EXPECT_EQ(ints.SetRecord(int64_t{2102}, &v), 0);
    EXPECT_EQ(ints.Find(int64_t{2102}), 0);
    EXPECT_EQ(ints.Find(int64_t{2}), -1);
    // A text is no key of an integer table, the empty one included (whose length matches a slot's).
    EXPECT_EQ(ints.AddKey(std::string_view()), -1);
    // Digits in a text are not converted, even though the number 2102 is a key here. Both refused
    // keys leave the count at 1.
    EXPECT_EQ(ints.AddKey("2102"), -1);
    EXPECT_EQ(ints.GetCount(), 1);
}

TEST(KeyedTable, KeysStayValidAsTheTableGrows) {
    CKeyedTable t;
    // An assertion, so one wrong index ends the test at once and does not report thousands of
    // followers.
    for (int i = 0; i < 20000; ++i) ASSERT_EQ(t.AddKey("user" + std::to_string(i)), i);
    for (int i = 0; i < 20000; i += 997) EXPECT_EQ(t.Find("user" + std::to_string(i)), i);
    // Keys met again, short (found in their slots) and long (found through their text), keep their
    // numbers and add nothing.
    for (int i = 0; i < 20000; i += 7) ASSERT_EQ(t.AddKey("user" + std::to_string(i)), i);
    const std::string longKey = "a-user-id-longer-than-a-slot-holds";
    const int longIndex = t.AddKey(longKey);
    EXPECT_EQ(t.AddKey(longKey), longIndex);
    // A caller may bring the hash along. It has to lead to the same entry as the call that works
    // it out for itself.
    EXPECT_EQ(t.AddKey(longKey, CKeyedTable::HashKey(longKey)), longIndex);
    EXPECT_EQ(t.GetCount(), 20001);
    EXPECT_EQ(t.KeyAt(19999), "user19999");
    EXPECT_EQ(t.KeyAt(20000), longKey);
    // An index past the last key gives an empty text, which the result alone cannot tell from a
    // stored empty key.
    EXPECT_EQ(t.KeyAt(20001), "");
}

TEST(KeyedTable, RoomMadeAheadKeepsKeysAndNumbering) {
    // Reserving on a table that already holds keys, for more or fewer keys than it will get, and
    // for integer keys with records: every key keeps its index and is found.
    CKeyedTable t;
    ASSERT_EQ(t.AddKey("anna"), 0);
    // Room for 5000 is asked for, but 6000 keys arrive in the end, so the table must also grow
    // after a reservation.
    t.Reserve(5000);
    for (int i = 1; i < 6000; ++i) ASSERT_EQ(t.AddKey("user" + std::to_string(i)), i);
    // Asking for less room than the keys already take must not drop any of them.
    t.Reserve(10);
    EXPECT_EQ(t.Find("anna"), 0);
    for (int i = 1; i < 6000; i += 599) EXPECT_EQ(t.Find("user" + std::to_string(i)), i);
    EXPECT_EQ(t.Find("nobody"), -1);
    CKeyedTable ints(CKeyedTable::KeyKind::Integer, sizeof(int32_t));
    ints.Reserve(300);
    // Keys run 0, 7, 14 up to 2093 while the records hold the plain index. Key 0 is an ordinary
    // key, and key 1050 is found at 150.
    for (int32_t i = 0; i < 300; ++i) ASSERT_EQ(ints.SetRecord(int64_t{i} * 7, &i), i);
    int32_t v = -1;
    ASSERT_NE(ints.CopyRecordAt(&v, 299), nullptr);
    EXPECT_EQ(v, 299);
    EXPECT_EQ(ints.Find(int64_t{7 * 150}), 150);
}

TEST(KeyedTable, KeysThatDifferInOneByteAtAnyPlace) {
    // Keys of every length up to 40 bytes, and for each a copy changed at its first, middle and
    // last byte: all distinct, each found at its own index (short keys compare in overlapping words).
    CKeyedTable t;
    std::vector<std::string> keys;
    // Length 0 is included, so the empty text is a key like the others. With the changed copies
    // this makes 158 keys: 1 + 2 + 3 for lengths 0 to 2, then 4 for each of the 38 longer ones.
    for (size_t n = 0; n <= 40; ++n) {
        std::string key(n, 'k');
        // Steps of 7 through 26 letters repeat only after 26 places, so neighbouring bytes differ
        // and a comparison at the wrong place would be noticed.
        for (size_t i = 0; i < n; ++i) key[i] = static_cast<char>('a' + (i * 7 + n) % 26);
        keys.push_back(key);
        // A set, because the places coincide in short keys: length 1 has only place 0, length 2
        // only 0 and 1. A duplicate would be the same key again and spoil the expected numbering.
        for (size_t at : std::set<size_t>{0, n / 2, n - 1}) {
            // For an empty key n - 1 wraps to a huge number and there is no byte to change, so
            // this leaves before the text is indexed.
            if (n == 0) break;
            std::string other = key;
            // Flipping this bit turns a lower-case letter into its capital, so the copy differs in
            // one bit of one byte.
            other[at] = static_cast<char>(other[at] ^ 0x20);
            keys.push_back(other);
        }
    }
    // Getting i back also proves the keys distinct, as a key taken for an earlier one would return
    // that one's index.
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(t.AddKey(keys[i]), static_cast<int>(i)) << keys[i].size();
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(t.Find(keys[i]), static_cast<int>(i));
        EXPECT_TRUE(t.KeyEquals(static_cast<int>(i), keys[i]));
    }
    EXPECT_EQ(t.Find(std::string(41, 'k')), -1);
}

// The small-table index answers exactly as its table: every key, keys that differ from one in
// a byte or in length, long keys, and keys added after it was built.
void ExpectIndexAnswersAsTable(CSmallTableIndex& index, const CKeyedTable& table) {
    // Near misses that belong to no single table: the empty text, a trailing space, another case
    // and long texts.
    std::vector<std::string> asked = {"", "x", "Login ", "login", std::string(16, 'a'), "ConfPermissionsX"};
    for (const std::string& key : table.Keys()) {
        asked.push_back(key);
        // An empty key has no byte to drop or change, and size() - 1 would wrap.
        if (key.empty()) continue;
        asked.push_back(key.substr(1));
        asked.push_back(key.substr(0, key.size() - 1));
        std::string changed = key;
        changed[key.size() / 2] = static_cast<char>(changed[key.size() / 2] ^ 1);
        asked.push_back(changed);
    }
    // The expected answer comes from the table and is not fixed at -1, since a shortened or
    // changed key may happen to be another real one.
    for (const std::string& key : asked) EXPECT_EQ(index.Find(table, key), table.Find(key)) << key;
}

TEST(KeyedTable, SmallTableIndexAnswersAsTheTable) {
    AnalysisData d;
    FillNameTables(d);
    for (CKeyedTable* table : {&d.ActionNames, &d.AccessMethodNames, &d.PlatformNames}) {
        CSmallTableIndex index;
        // Each table gets a fresh index, which is built without a separate call: the first look-up
        // is enough.
        ExpectIndexAnswersAsTable(index, *table);
        // The analyser's own names are placed apart, so its readers take the short way.
        EXPECT_TRUE(index.PlacedApart()) << table->KeyAt(1);
        table->AddKey("Added later");
        // Nothing tells the index about the new key, so the look-up has to notice that the table
        // has grown.
        EXPECT_EQ(index.Find(*table, "Added later"), table->GetCount() - 1);
        ExpectIndexAnswersAsTable(index, *table);
    }
    // Keys alike in length and in their first and last four bytes cannot be placed apart: the
    // table answers.
    CKeyedTable alike;
    alike.AddKey("abcdXXwxyz");
    alike.AddKey("abcdYYwxyz");
    CSmallTableIndex index;
    // The two keys differ only in bytes 4 and 5, outside the first and last four. The right answer
    // must still come back, only by the longer way.
    EXPECT_EQ(index.Find(alike, "abcdYYwxyz"), 1);
    EXPECT_FALSE(index.PlacedApart());
    ExpectIndexAnswersAsTable(index, alike);
    // An emptied and refilled table is built again.
    alike.Clear();
    alike.AddKey("abcdYYwxyz");
    // The key moved from index 1 to 0 with the refill. An index left from the old contents would
    // answer 1 here and still find the removed key below.
    EXPECT_EQ(index.Find(alike, "abcdYYwxyz"), 0);
    EXPECT_EQ(index.Find(alike, "abcdXXwxyz"), -1);
    EXPECT_TRUE(index.PlacedApart());
}

TEST(CodeTables, SizesOfTheTables) {
    // The end test looks at the name, because the first row of this table has code 0 and a test on
    // the code would count no rows.
    EXPECT_EQ(CountRows(EventNameTable, [](const NameCodeRow& r) { return r.name == nullptr; }), 43);
    EXPECT_EQ(CountRows(EventIndexTable, [](const NameCodeRow& r) { return r.name == nullptr; }), 42);
    EXPECT_EQ(CountRows(AccessMethodTable, [](const NameCodeRow& r) { return r.name == nullptr; }), 13);
    EXPECT_EQ(CountRows(EventColumnTable(), [](const EventColumnRow& r) { return r.name == nullptr; }), 172);
    EXPECT_EQ(CountRows(EventColumnTable2(), [](const EventColumnRow& r) { return r.name == nullptr; }), 173);
    EXPECT_EQ(CountRows(CountryTable, [](const CountryNameRow& r) { return r.code == nullptr; }), 232);
    // The last of these 245 rows is UN, which stands outside the alphabetical run of the 244
    // before it.
    EXPECT_EQ(CountRows(CountryFlagRows, [](const CountryRecord& r) { return r.code[0] == 0; }), 245);
    EXPECT_EQ(CountRows(CountryPictureRows, [](const CountryRecord& r) { return r.code[0] == 0; }), 245);
    EXPECT_EQ(CountRows(PerformanceTable, [](const PerformanceRow& r) { return r.statCode == 0; }), 14);
}

TEST(CodeTables, EventLookUps) {
    EXPECT_EQ(FindCodeByNameToEnd("Logout", EventNameTable), 2);
    EXPECT_EQ(FindCodeByNameToEnd("StatsFormat", EventNameTable), 0);
    EXPECT_EQ(FindCodeByNameToEnd("Performance", EventNameTable), 42);
    EXPECT_EQ(FindCodeByNameToEnd("logout", EventNameTable), kNotFound);
    // The zero-code end test stops at the first row of the event table.
    EXPECT_EQ(FindCodeByName("Logout", EventNameTable), kNotFound);
    EXPECT_EQ(FindCodeByName("PublicChat", EventIndexTable), 170);
}

TEST(CodeTables, EveryEventCodeFindsItsName) {
    // The event table starts with code 0: the look-up walks to the end row, not to the first 0.
    for (const NameCodeRow* row = EventNameTable; row->name; ++row) {
        EXPECT_STREQ(FindNameByCode16(row->code, EventNameTable), row->name) << row->code;
    }
    EXPECT_STREQ(FindNameByCode16(0, EventNameTable), "StatsFormat");
    EXPECT_STREQ(FindNameByCode16(42, EventNameTable), "Performance");
    // Codes just outside the range, 43 and -1, give null, so a caller must check before using the
    // name.
    EXPECT_EQ(FindNameByCode16(43, EventNameTable), nullptr);
    EXPECT_EQ(FindNameByCode16(-1, EventNameTable), nullptr);
    EXPECT_STREQ(FindNameByCode16(13, AccessMethodTable), "CIFS");
}

TEST(CodeTables, TheAllServicesHourlyChartIsTheOneThePagesLink) {
    // The last argument picks the column: 1 gives the picture's file name, 0 the title shown with
    // it.
    EXPECT_STREQ(FindChartNameByCode(20, ChartTitleTable, 1), "hourly.png");
    EXPECT_STREQ(FindChartNameByCode(20, ChartTitleTable, 0), "Hourly Chart");
    EXPECT_STREQ(FindChartNameByCode(20, WeeklyChartTitleTable, 1), "Wkly.png");
    EXPECT_STREQ(FindChartNameByCode(20, MonthlyChartTitleTable, 1), "Mtly.png");
    EXPECT_STREQ(FindChartNameByCode(1, ChartTitleTable, 1), "qnhly.png");
}

TEST(CodeTables, ProtocolsAndTheirFlags) {
    EXPECT_EQ(FindCodeByName("Finger", AccessMethodTable), 11);
    EXPECT_EQ(FindCodeByName("LDAP", AccessMethodTable), 12);
    ProtocolRecord r;
    // The copy reports 1 for a match and 0 for a miss, so the fields are read only after this has
    // been asserted.
    ASSERT_EQ(CopyProtocolRecordById(11, ProtocolRecordTable(), &r), 1);
    EXPECT_EQ(r.Flag, 0x2000000u);
    EXPECT_STREQ(r.Key, "FINGER");
    ASSERT_EQ(CopyProtocolRecordById(12, ProtocolRecordTable(), &r), 1);
    EXPECT_EQ(r.Flag, 0x4000000u);
    EXPECT_EQ(r.Usage, MakeFourCC("Luse"));
    ASSERT_EQ(CopyProtocolRecordById(5, ProtocolRecordTable(), &r), 1);
    ASSERT_EQ(CopyProtocolRecordById(1, ProtocolRecordTable(), &r), 1);
    EXPECT_STREQ(r.Key, "QUILLANE");
    EXPECT_EQ(CopyProtocolRecordById(0, ProtocolRecordTable(), &r), 0);
    // r still held protocol 1 from the call before. A miss overwrites the Id with -1, so the old
    // record cannot pass for a result.
    EXPECT_EQ(r.Id, -1);
    // Id 4 is a gap: 5 exists, yet 4 has no protocol.
    EXPECT_EQ(CopyProtocolRecordById(4, ProtocolRecordTable(), &r), 0);

    // The counters point at the protocol's hourly block of the run-wide record.
    EXPECT_EQ(ProtocolRecordTable()[11].Counters, GetAnalysisState().HourlyLogins[kHbGateway]);
    GetAnalysisState().ProtocolLogins[kCntLdap] = 17;
    EXPECT_EQ(GetCountByName("LDAP", ProtocolSummaryTable()), 17);
    // The counter belongs to the global record, so it goes back to zero or later tests in the same
    // process would see 17.
    GetAnalysisState().ProtocolLogins[kCntLdap] = 0;
    GetAnalysisState().PlatformLogins[6] = 3;  // the dos field
    EXPECT_EQ(GetCountByName("Dos", PlatformTitleTable()), 3);
    EXPECT_EQ(GetCountByName("dos", PlatformIconTable()), 3);
    GetAnalysisState().PlatformLogins[6] = 0;
    // An unknown name gives kNotFound and not 0, which keeps it apart from a platform that has no
    // logins.
    EXPECT_EQ(GetCountByName("Amiga", PlatformIconTable()), kNotFound);
}

TEST(CodeTables, LabelsAndChartNames) {
    EXPECT_STREQ(HourLabelTable[23].name, "11 PM to MidNight");
    EXPECT_STREQ(HourLabelTable[12].name, "Noon AM to 1 PM");
    EXPECT_STREQ(FindChartNameByCode(19, ChartTitleTable, 1), "cifshly.png");
    EXPECT_STREQ(FindChartNameByCode(19, ChartTitleTable, 0), "CIFS Hourly Chart");
    // The same CIFS title is reached by two numberings, chart code 19 here and protocol code 13 in
    // the next table.
    EXPECT_STREQ(FindChartNameByCode(13, ChartTitleByProtocol, 0), "CIFS Hourly Chart");
    EXPECT_STREQ(FindChartNameByCode(20, WeeklyChartTitleTable, 1), "Wkly.png");
    EXPECT_STREQ(FindChartNameByCode(1, MonthlyChartTitleTable, 1), "qnMtly.png");
    EXPECT_EQ(FindChartNameByCode(4, ChartTitleByProtocol, 0), nullptr);
    EXPECT_EQ(FindSeparatorByCode(6, SeparatorTable), '/');
    // Code 0 is a real separator, the tab, so a zero code cannot serve as this table's end. An
    // unknown code gives the character 0.
    EXPECT_EQ(FindSeparatorByCode(0, SeparatorTable), '\t');
    EXPECT_EQ(FindSeparatorByCode(10, SeparatorTable), 0);
    EXPECT_STREQ(FindPerformanceCounterName(99, PerformanceCounterNames), "Multi Performance Chart");
    EXPECT_STREQ(FindPerformanceCounterName(0, PerformanceCounterNames), "Number of Network Connections");
}

TEST(CodeTables, EventColumnLayouts) {
    const EventColumnRow* t1 = EventColumnTable();
    const EventColumnRow* t2 = EventColumnTable2();
    // Layouts are compared as ordered lists, since the order of the numbers is part of a layout.
    EXPECT_EQ(Columns(FindEventLayout(2, t1)), (std::vector<int32_t>{1, 41, 42, 43, 52, 44, 45, 46, 47, 48, 49, 50, 51}));
    EXPECT_EQ(Columns(FindEventLayout(1, t2)), (std::vector<int32_t>{42, 43, 47, 1, 41, 44, 45, 46, 48, 49, 50, 51}));
    EXPECT_EQ(Columns(FindEventLayout(5, t2)), (std::vector<int32_t>{42, 43, 47, 2, 41, 53}));
    EXPECT_EQ(Columns(FindEventLayout(34, t2)), (std::vector<int32_t>{42, 43, 47, 9, 66, 52, 41, 67, 68, 69, 70}));
    // Column 50 appears twice, and the next layout repeats 93 nine times, so a layout must not be
    // treated as a set.
    EXPECT_EQ(Columns(FindEventLayout(161, t2)), (std::vector<int32_t>{42, 43, 47, 1, 41, 44, 50, 46, 48, 98, 50, 51}));
    EXPECT_EQ(Columns(FindEventLayout(165, t2)), (std::vector<int32_t>{42, 43, 47, 96, 41, 93, 93, 93, 93, 93, 93, 93, 93, 93}));
    // A full layout: all 15 places are used and no zero follows inside the list.
    EXPECT_EQ(Columns(FindEventLayout(166, t1)).size(), 15u);
    EXPECT_EQ(Columns(FindEventLayout(173, t2)), (std::vector<int32_t>{42, 43, 47, 97, 41, 52, 91, 83, 83, 92}));
    // The second table has one row more than the first, and event 173 has a layout only there.
    EXPECT_EQ(FindEventLayout(173, t1), nullptr);
    EXPECT_STREQ(t1[1].name, "LoginIP");
    EXPECT_STREQ(t1[3].name, "LoginIPOU");
}

TEST(CodeTables, Countries) {
    // GB and UK are separate rows with separate names; neither stands in for the other.
    EXPECT_STREQ(LookupTextByName("GB", CountryTable), "GREAT BRITAIN");
    EXPECT_STREQ(LookupTextByName("UK", CountryTable), "UNITED KINGDOM");
    EXPECT_STREQ(LookupTextByName("TP", CountryTable), "EAST TIMOR");
    // TP is listed but TL is not, and a code without a row gives null.
    EXPECT_EQ(LookupTextByName("TL", CountryTable), nullptr);
    EXPECT_STREQ(CountryFlagRows[0].code, "AD");
    EXPECT_EQ(CountryFlagRows[0].pictureId, 29151);
    EXPECT_STREQ(CountryFlagRows[243].code, "ZW");
    // Picture ids cannot be worked out from the row: 29151 + 243 would be 29394, not 29391.
    EXPECT_EQ(CountryFlagRows[243].pictureId, 29391);
    EXPECT_STREQ(CountryFlagRows[244].code, "UN");
    EXPECT_EQ(CountryFlagRows[244].pictureId, 29393);
    // The two picture tables spell this code differently, so an exact comparison made for one
    // fails on the other.
    EXPECT_STREQ(CountryPictureRows[244].code, "Un");
    // ap starts at -1 because its expected picture id is 0; a missing AP row would otherwise look
    // like a pass.
    int fr = 0, fx = 0, bh = 0, ap = -1;
    for (int i = 0; i < 244; ++i) {
        const std::string code = CountryFlagRows[i].code;
        if (code == "FR") fr = CountryFlagRows[i].pictureId;
        if (code == "FX") fx = CountryFlagRows[i].pictureId;
        if (code == "BH") bh = CountryFlagRows[i].pictureId;
        if (code == "AP") ap = CountryFlagRows[i].pictureId;
        if (i > 0) {
            // Strictly smaller, so the 244 codes are sorted and free of duplicates.
            EXPECT_LT(std::strcmp(CountryFlagRows[i - 1].code, CountryFlagRows[i].code), 0);
        }
    }
    EXPECT_EQ(fx, fr);
    EXPECT_EQ(bh, 29392);
    EXPECT_EQ(ap, 0);
}

TEST(TableLookUps, CopyMembersStartFromAbsentValues) {
    // Code 7 stands twice before the end row and once after it. The last match before the end
    // gives 5; reading on would give 9.
    const Row12 rows[] = {{7, 1, 2}, {8, 3, 4}, {7, 5, 6}, {0, 0, 0}, {7, 9, 9}};
    Row12 out;
    CopyLastRowByCode(7, rows, &out);
    EXPECT_EQ(out.b, 5);  // the last match wins; the row past the end row is never read
    CopyLastRowByCode(9, rows, &out);
    // A miss fills the output with -1, so nothing of the row copied before survives.
    EXPECT_EQ(out.a, -1);
    EXPECT_EQ(out.c, -1);
    int32_t a = 0, b = 0;
    EXPECT_EQ(CopyRowByCode(8, rows, &a, &b), 8);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 4);
    // A miss returns 0 in place of the code and still writes the outputs, which takes a from 3 to
    // -1.
    EXPECT_EQ(CopyRowByCode(9, rows, &a, &b), 0);
    EXPECT_EQ(a, -1);
    // 6001 matches in the second column, and the third is returned. The temporary vector lives
    // until the end of the whole expression, so the pointer stays valid during the call.
    EXPECT_EQ(FindValueByEitherCode(6001, std::vector<Row12>{{6000, 6001, 1502}, {0, 0, 0}}.data()), 1502);
    const Row20 live[] = {{2000, 2013, 1, 3000, 3025}, {2001, 2014, 5, 3001, 3026}, {0, 0, 0, 0, 0}};
    // 3026 is the last code of the second row; the value in the middle of that row, 5, is the
    // group. No match gives 0.
    EXPECT_EQ(FindGroupByAnyCode(3026, live), 5);
    EXPECT_EQ(FindGroupByAnyCode(4000, live), 0);
    const CodeValueRow tabs[] = {{6000, 1}, {6002, 2}, {0, 0}};
    // The answer is the value stored with the code, not the row's position, which would be 1.
    EXPECT_EQ(FindIndexByCode(6002, tabs), 2);
    EXPECT_EQ(FindIndexByCode(6004, tabs), kNotFound);
    // The same missing code gives 0 here but kNotFound above, so the two look-ups cannot be
    // swapped without changing the caller's check.
    EXPECT_EQ(FindValueByCode(6004, tabs), 0);
}
