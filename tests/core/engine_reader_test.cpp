// The Format 7 reader: chunks, what a record counts, and the lines it skips.
#include "engine_fixture.h"

using enginetest::EngineTest;
using enginetest::Header7;

namespace {

// Each test writes one small log, has Prepare register it, then drives the reader itself and looks
// at the tables it filled. Nothing here goes through the run's state machine, so the tests must do
// the caller's part and store each returned status before the next call.
class Format7Reader : public EngineTest {
protected:
    // Registers one file and makes the run ready to read it.
    InputFile& Prepare(const std::string& bytes) {
        Write("f.log", bytes);
        // The folder must hold exactly one recognised log: the tests below look up its counts and
        // events under file index 0.
        EXPECT_EQ(app_.CollectInputFiles(dir_.path(), 0), 1);
        app_.InitRunTables();
        InputFile& file = Analysis().InputFiles.at("f.log");
        // Status 0 tells the reader that the file has not been started. A call returns 1 while
        // more is to come and 2 at the end of the file, and the caller stores that value for the
        // next call.
        file.record.ReaderStatus = 0;
        return file;
    }
    // Reads the file to its end; the number of calls.
    int ReadAll(InputFile& file) {
        // The limit of 10000 calls turns a reader that never reaches its end into a failed test
        // instead of a hanging one.
        int calls = 0;
        do {
            file.record.ReaderStatus = app_.ReadFormat7Chunk(file);
            ++calls;
        } while (file.record.ReaderStatus == 1 && calls < 10000);
        return calls;
    }
    // Turns an action name into its table index, by which counts and events are stored. The
    // indexes depend on the order of the records, so the tests look them up after reading.
    int Action(const char* name) { return Analysis().RunActionTable.Find(std::string_view(name)); }
    int User(const char* name) { return Analysis().UserIdTable.Find(std::string_view(name)); }
};

}  // namespace

TEST_F(Format7Reader, ChunksEndAfterFifteenHundredCountedLines) {
    std::string text = Header7(false, false);
    for (int i = 0; i < 3000; ++i) text += "Download\tu" + std::to_string(i % 7) + "\t20240304\t083000\tx\n";
    InputFile& file = Prepare(text);
    EXPECT_EQ(app_.ReadFormat7Chunk(file), 1);
    // The header is read as a line but is not one of the 1500 counted records, hence 1501. The
    // second chunk adds another 1500 and gives 3001.
    EXPECT_EQ(GetAnalysisState().LinesRead, 1501);
    file.record.ReaderStatus = 1;
    EXPECT_EQ(app_.ReadFormat7Chunk(file), 1);
    EXPECT_EQ(GetAnalysisState().LinesRead, 3001);
    // All 3001 lines were read by the second call, yet that one stopped on its record count and
    // returned 1. A third call is needed to meet the end of the file, return 2 and count the file
    // as done.
    EXPECT_EQ(app_.ReadFormat7Chunk(file), 2);
    EXPECT_EQ(GetAnalysisState().FilesDone, 1);
    EXPECT_EQ(Analysis().ActionCountsByFile[0][Action("Download")], 3000);
    EXPECT_EQ(app_.BytesRead(), static_cast<int64_t>(text.size()));
}

TEST_F(Format7Reader, SkippedLinesStillEndAStepAfterOneMebibyte) {
    std::string text = Header7(false, false);
    // The action is unknown, so no line counts towards the 1500 records. Each line is 132 bytes,
    // so one mebibyte holds more than 7900 of them, and without a byte limit a single call would
    // run through the whole file.
    const std::string junk = "NoSuchAction\tu\t20240304\t083000\t" + std::string(100, 'j') + "\n";
    while (text.size() < 2 * 1024 * 1024 + 1000) text += junk;
    InputFile& file = Prepare(text);
    EXPECT_EQ(app_.ReadFormat7Chunk(file), 1);
    // The limit is checked between lines, so a step may pass one mebibyte by at most one line:
    // 1048576 + 132 = 1048708 bytes.
    EXPECT_LE(app_.BytesRead(), (1 << 20) + static_cast<int64_t>(junk.size()));
    file.record.ReaderStatus = 1;
    // Two steps cover at most 2097416 bytes and the text has at least 2098152, so two more calls
    // are needed after the first one.
    EXPECT_GE(ReadAll(file), 2);
    EXPECT_EQ(app_.BytesRead(), static_cast<int64_t>(text.size()));
    // The header is the one line that is read and not skipped.
    EXPECT_EQ(app_.SkippedLines(), GetAnalysisState().LinesRead - 1);
}

TEST_F(Format7Reader, AddressesAndUnitsBelongToTheirOwnRecord) {
    SetSwitch(pref::ActivityByIp);
    SetSwitch(pref::OuActivity);
    // Both optional columns are present and stand between the time and the remaining fields. The
    // empty ones follow filled ones on purpose: a value left over from the record before would
    // show up in the next user's event.
    InputFile& file = Prepare(Header7(true, true) +
                              "Login\tanna\t20240304\t081502\t10.1.2.3:1234\tSales\tGUI\tWindows\n"
                              "Download\tbob\t20240304\t083000\tfe80::1\t\tx\n"
                              "Download\tcarl\t20240304\t083000\t\t\tx\n"
                              "Login\tdora\t20240304\t090000\t10.9.9.9\t\tVoice\n");
    ReadAll(file);
    const CKeyedTable& ips = Analysis().IpAddressTable;
    ASSERT_EQ(ips.GetCount(), 3);
    EXPECT_EQ(ips.KeyAt(0), "10.1.2.3");
    EXPECT_EQ(ips.KeyAt(1), "fe80::1");
    const CUserEventLog& events = Analysis().ActionUserEvents;
    const UserEvent carl = events.Events(0, Action("Download"), User("carl")).at(0);
    // Carl follows bob, who has an address. An empty field must give -1, not bob's index 1, and
    // must add no key to the table, which is why dora gets index 2.
    EXPECT_EQ(carl.ipIndex, -1);
    EXPECT_EQ(carl.ouIndex, -1);
    const UserEvent dora = events.Events(0, Action("Login"), User("dora")).at(0);
    EXPECT_EQ(dora.ipIndex, 2);
    EXPECT_EQ(dora.ouIndex, -1);  // an empty unit is none
    EXPECT_EQ(events.Events(0, Action("Login"), User("anna")).at(0).ouIndex, 0);
    EXPECT_EQ(Analysis().OrgUnitTable.GetCount(), 1);
}

TEST_F(Format7Reader, InternetProtocolsLandInTheirSlotsAndBlocks) {
    SetSwitch(pref::Ldap);
    SetSwitch(pref::Finger);
    InputFile& file = Prepare(Header7(false, false) + "Login\tu\t20240304\t101500\tInternet\tLDAP\n" +
                              "Login\tv\t20240304\t091500\tInternet\tFinger\n");
    ReadAll(file);
    ASSERT_EQ(GetFileAnalyses().size(), 1u);
    const FileAnalysis& fa = GetFileAnalyses().back();
    // LDAP at 10:15 and Finger at 09:15 use different hours so that a mix-up shows. In the file's
    // analysis the two orders differ: LDAP has login slot 10 but hourly block 11, Finger has slot
    // 11 but block 10.
    EXPECT_EQ(fa.AccessLogins[10], 1);
    EXPECT_EQ(fa.HourlyLogins[11][10], 1);
    EXPECT_EQ(fa.AccessLogins[11], 1);
    EXPECT_EQ(fa.HourlyLogins[10][9], 1);
    const AnalysisState& a = GetAnalysisState();
    // In the run's totals one number serves both arrays: 10 for LDAP and 9 for Finger. The file's
    // indexes can't be used here.
    EXPECT_EQ(a.ProtocolLogins[10], 1);
    EXPECT_EQ(a.HourlyLogins[10][10], 1);
    EXPECT_EQ(a.ProtocolLogins[9], 1);
    EXPECT_EQ(a.HourlyLogins[9][9], 1);
    const CUserEventLog& events = Analysis().ActionUserEvents;
    // The two events share the bits 1 and 0x8000 and differ in the bit of their protocol.
    EXPECT_EQ(events.Events(0, Action("Login"), User("u")).at(0).flags, 1 | 0x8000 | 0x4000000);
    EXPECT_EQ(events.Events(0, Action("Login"), User("v")).at(0).flags, 1 | 0x8000 | 0x2000000);
}

TEST_F(Format7Reader, RecordsNeedTheirFixedFourFields) {
    InputFile& file = Prepare(Header7(false, false) + "Logout\tanna\t20240304\t092502\t4200\n" +
                              "Logout\tanna\t20240304\n" + "\n");
    ReadAll(file);
    EXPECT_EQ(Analysis().ActionCountsByFile[0][Action("Logout")], 1);
    // The line with three fields and the empty line are both skipped, and both still count as
    // read: header, one record and two skipped lines make 4.
    EXPECT_EQ(app_.SkippedLines(), 2);
    EXPECT_EQ(GetAnalysisState().LinesRead, 4);
}

TEST_F(Format7Reader, ImpossibleDatesAndHoursAreSkipped) {
    // In turn: month 13, day 32, hour 24, a date of seven digits, day 0, and last a valid record
    // in hour 23. The user table then holds one name, so a rejected line must not add its user
    // before its date and hour are checked.
    InputFile& file = Prepare(Header7(false, false) + "Download\ta\t20241304\t083000\tx\n" +
                              "Download\tb\t20240332\t083000\tx\n" + "Download\tc\t20240304\t243000\tx\n" +
                              "Download\td\t2024034\t083000\tx\n" + "Download\te\t20240300\t083000\tx\n" +
                              "Download\tf\t20240304\t233000\tx\n");
    ReadAll(file);
    EXPECT_EQ(Analysis().UserIdTable.GetCount(), 1);
    EXPECT_EQ(app_.SkippedLines(), 5);
}

TEST_F(Format7Reader, ARepeatedDateStillHasItsHourCheckedAndItsOwnWeekday) {
    // A record on the previous record's date takes its month and weekday from that record; its
    // hour is checked all the same, and another date in between is worked out anew.
    InputFile& file = Prepare(Header7(false, false));
    // This refers to the analysis being filled, so after each handled line it shows the fields of
    // the latest accepted record.
    const FileAnalysis& fa = GetCurrentFileAnalysis();
    // The line is taken by value because the handler gets a writable buffer. Calling it directly
    // leaves out the chunk reading and gives its result for each single line.
    auto handle = [&](std::string line) {
        return app_.HandleFormat7Line(file, line.data(), line.size(), 100, 0);
    };
    ASSERT_TRUE(handle("Download	a	20240304	083000	x"));
    const int monday = fa.RecordWeekday;
    EXPECT_EQ(fa.RecordMonth, 3);
    EXPECT_EQ(fa.RecordHour, 8);
    // The date equals that of the line before, so only the hour can reject this one. The next two
    // have a time that is too short and one with a letter in its hour.
    EXPECT_FALSE(handle("Download	b	20240304	243000	x"));
    EXPECT_FALSE(handle("Download	c	20240304	7"));
    EXPECT_FALSE(handle("Download	d	20240304	7a0000	x"));
    ASSERT_TRUE(handle("Download	e	20240305	230000	x"));
    EXPECT_EQ(fa.RecordWeekday, monday + 1);
    EXPECT_EQ(fa.RecordHour, 23);
    // Back to 4 March after 5 March: the weekday must return to the Monday value and not stay at
    // the neighbour's. Hour 0 is the lowest valid one.
    ASSERT_TRUE(handle("Download	f	20240304	000000	x"));
    EXPECT_EQ(fa.RecordWeekday, monday);
    EXPECT_EQ(fa.RecordHour, 0);
    ASSERT_TRUE(handle("Download	g	20240304	120000	x"));
    EXPECT_EQ(fa.RecordWeekday, monday);
    EXPECT_EQ(fa.RecordMonth, 3);
    EXPECT_EQ(fa.RecordHour, 12);
    EXPECT_EQ(app_.SkippedLines(), 3);
    // Users a, e, f and g; the rejected b, c and d leave no entry.
    EXPECT_EQ(Analysis().UserIdTable.GetCount(), 4);
}

TEST_F(Format7Reader, AnOverlongLineIsOneSkippedLine) {
    // The tail behind the 70000 characters looks like a login of user w. If the reader cut the
    // line and took the rest as a new one, the line count would rise and w could enter the user
    // table.
    const std::string longLine = "Download\tu\t20240304\t083000\t" + std::string(70000, 'x') + "\tLogin\tw\t20240304\t083000\n";
    InputFile& file = Prepare(Header7(false, false) + longLine + "Login\tv\t20240304\t083000\tGUI\tMac\n");
    ReadAll(file);
    EXPECT_EQ(GetAnalysisState().LinesRead, 3);
    EXPECT_EQ(app_.SkippedLines(), 1);
    EXPECT_EQ(Analysis().UserIdTable.GetCount(), 1);
    EXPECT_EQ(Analysis().UserIdTable.KeyAt(0), "v");
}

TEST_F(Format7Reader, RepeatedHeaderChangesTheDelimiterAndIsNoRecord) {
    // The second header is itself written with tabs but names 44, the character code of the comma,
    // so the record after it must be split at commas. Were it taken as a record, it would add an
    // action or a skipped line.
    InputFile& file = Prepare(Header7(false, false) + "Download\ta\t20240304\t083000\tx\n" +
                              Header7(false, false, "\t", "44") + "Download,b,20240304,083000,x\n");
    ReadAll(file);
    EXPECT_EQ(Analysis().ActionCountsByFile[0][Action("Download")], 2);
    EXPECT_EQ(Analysis().RunActionTable.GetCount(), 1);
    EXPECT_EQ(app_.SkippedLines(), 0);
}

TEST_F(Format7Reader, CommaFileWithItsDelimiterNumber) {
    InputFile& file = Prepare(Header7(true, false, ",", "44") + "Login,anna,20240304,081502,10.0.0.1,GUI,Windows\n");
    ReadAll(file);
    EXPECT_EQ(GetFileAnalyses().back().AccessLogins[0], 1);
    EXPECT_EQ(GetFileAnalyses().back().PlatformLogins[0], 1);
}

TEST_F(Format7Reader, OnlyAHeaderGivesAnEmptyNamedAnalysis) {
    InputFile& file = Prepare(Header7(false, false));
    // One call is enough, since the file ends before either limit of a step. An analysis with name
    // and path is stored even when there was no record to count.
    EXPECT_EQ(app_.ReadFormat7Chunk(file), 2);
    ASSERT_EQ(GetFileAnalyses().size(), 1u);
    EXPECT_STREQ(GetFileAnalyses()[0].Name, "f.log");
    EXPECT_EQ(std::string(GetFileAnalyses()[0].Path), dir_.file("f.log"));
    EXPECT_EQ(GetFileAnalyses()[0].AccessLogins[0], 0);
}

TEST_F(Format7Reader, FarOffsetsAreStoredAsMinusOne) {
    InputFile& file = Prepare(Header7(false, false));
    char line[] = "Upload\tu\t20240304\t083000\tx";
    // 3 GiB is 3221225472, above the signed 32-bit maximum of 2147483647. The record is still
    // kept; just its offset is given up.
    ASSERT_TRUE(app_.HandleFormat7Line(file, line, sizeof line - 1, int64_t{3} << 30, 0));
    char near[] = "Upload\tu\t20240304\t083000\tx";
    ASSERT_TRUE(app_.HandleFormat7Line(file, near, sizeof near - 1, 1234, 0));
    const auto list = Analysis().ActionUserEvents.Events(0, Action("Upload"), User("u"));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].lineOffset, -1);
    EXPECT_EQ(list[1].lineOffset, 1234);
}

TEST_F(Format7Reader, FilteredRecordsAddNothing) {
    Preferences& prefs = GetPreferences();
    prefs.SetInt(pref::EnableFiltering, 1);
    prefs.SetInt(pref::FilterCriteria, 0);  // user ID
    prefs.SetText(pref::FilterPatterns, "adm");
    prefs.SetShort(pref::FilterModes, 1);
    prefs.SetShort(pref::FilterCount, 1);
    // The patterns are built from the preferences, so this has to come after all of them are set.
    BuildFilterPatterns(prefs);
    InputFile& file = Prepare(Header7(false, false) + "Login\tadm\t20240304\t081502\tGUI\tMac\n" +
                              "Login\tsysadm\t20240304\t081502\tGUI\tMac\n");
    ReadAll(file);
    // The pattern must match the whole user ID: adm is dropped, while sysadm, which merely
    // contains it, stays. The filtered line counts as skipped.
    EXPECT_EQ(Analysis().UserIdTable.GetCount(), 1);
    EXPECT_EQ(Analysis().UserIdTable.KeyAt(0), "sysadm");
    EXPECT_EQ(GetFileAnalyses().back().AccessLogins[0], 1);
    EXPECT_EQ(app_.SkippedLines(), 1);
}

TEST_F(Format7Reader, ByteCountersGoPastFourGigabytes) {
    // 5 GiB is 5368709120, more than the 4294967295 that the stored counter can hold, so the exact
    // number has to come from BytesRead().
    app_.AddBytesRead(int64_t{5} << 30);
    EXPECT_EQ(app_.BytesRead(), int64_t{5} << 30);
    EXPECT_EQ(GetAnalysisState().BytesRead, UINT32_MAX);  // the stored counter saturates
}

TEST_F(Format7Reader, ClientVersionsOfMainProtocolLogins) {
    SetSwitch(pref::CliVer);
    InputFile& file = Prepare(Header7(false, false) + "Login\tanna\t20240304\t081502\tGUI\tWindows\t\t\t\t1100\n" +
                              "Login\tanna\t20240304\t091502\tGUI\tWindows\t\t\t\t1100\n" +
                              "Login\tbob\t20240304\t091502\tGUI\tMac\t\t\t\t1200\n" +
                              "Login\tcarl\t20240304\t091502\tVoice\t\t\t\t\t1300\n");
    ReadAll(file);
    const AnalysisData& d = Analysis();
    const int anna = d.UserIdTable.Find("anna"), bob = d.UserIdTable.Find("bob");
    ASSERT_GE(anna, 0);
    ASSERT_GE(bob, 0);
    // anna's second 1100 login in the file adds no entry; carl's voice login none at all.
    EXPECT_EQ(d.ClientVersions.Entries(),
              (std::vector<ClientVersionEntry>{{anna, 1100, 0}, {bob, 1200, 0}}));
    // The counts go by login and the entries by user, version and file: anna's two logins count 2
    // here but make one entry above. This map is keyed by the version as text, the one per file by
    // its number.
    EXPECT_EQ(d.ClientVersionCounts.at("1100"), 2);
    EXPECT_EQ(d.ClientVersionCounts.at("1200"), 1);
    EXPECT_EQ(d.ClientVersionCounts.count("1300"), 0u);
    EXPECT_EQ(d.FileClientVersionCounts.at(0).at(1100), 2);
    EXPECT_EQ(GetFileAnalyses().back().PlatformLogins[0], 2);
    EXPECT_EQ(GetFileAnalyses().back().PlatformLogins[1], 1);
}

TEST_F(Format7Reader, HugeVersionNumbersAreHeldWithinRange) {
    SetSwitch(pref::CliVer);
    InputFile& file = Prepare(Header7(false, false) + "Login\tanna\t20240304\t081502\tGUI\tWindows\t\t\t\t99999999999999\n" +
                              "Login\tbob\t20240304\t081502\tGUI\tWindows\t\t\t\t-99999999999999\n");
    ReadAll(file);
    // The value is clamped to the signed 32-bit range before it becomes a key, so a huge number
    // neither wraps round nor drops the login.
    EXPECT_EQ(Analysis().ClientVersionCounts.at("2147483647"), 1);
    EXPECT_EQ(Analysis().ClientVersionCounts.at("-2147483648"), 1);
}

TEST_F(Format7Reader, VariableDatesInTheUsersFormat) {
    InputFile& file = Prepare(
        "StatsFormat\tQNSERV7\t03/04/2024\t12:00:00 AM\tFormat=7\tDelimiter=9\tDates=Variable\tPeriod=D\tIP=N\tOU=N\t\n"
        "Login\tanna\t03/04/2024\t08:15:02 PM\tGUI\tMac\n"
        "Login\tbob\t12/31/1899\t08:15:02 PM\tGUI\tMac\n"
        "Login\tcarl\t2024-03-05\t08:15:02 AM\tGUI\tMac\n");
    // Preparing the run has already taken this from the header, before the first chunk is read.
    ASSERT_EQ(file.record.DatesVariable, 1);
    ReadAll(file);
    const FileAnalysis& fa = GetFileAnalyses().back();
    // 08:15 PM is hour 20. The date is read month first, as 4 March; read day first it would be 3
    // April, a Wednesday, and both the weekday and the month below would fail.
    EXPECT_EQ(fa.HourlyLogins[kFbQuillane][20], 1);
    EXPECT_EQ(fa.WeekdayLogins[kFbQuillane][2], 1);  // a Monday
    EXPECT_EQ(fa.MonthlyLogins[kFbQuillane][3], 1);
    EXPECT_EQ(fa.AccessLogins[0], 1);
    // Bob's year 1899 and carl's date, which is not in the user's format, are both skipped.
    EXPECT_EQ(app_.SkippedLines(), 2);
}
