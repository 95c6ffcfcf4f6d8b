// The voice tables and charts over the voice reader's tables, the file choosers and the stored
// view state.
#include "files/resources/rez_fmt.h"
#include "files/zwfile.h"
#include "support/test_support.h"
#include "voiceweb/voice_tables.h"
#include "voiceweb_fixture.h"

using vwtest::StoreTest;

namespace {

// The helpers fill the shared Analysis() and Voice() stores directly, so the table builders are
// tested without running the reader. A file is only a number here, and it need not follow on from
// the others.
class VoiceTables : public StoreTest {
protected:
    // A port of a file with `count` calls in one hour of a direction (1 inbound, 2 outbound).
    static void Port(int32_t file, int32_t port, int32_t direction, int hour, int32_t count) {
        // Only a newly added port is zeroed. A second call for the same file and port adds to its
        // counts, which lets a test fill hours 23 and 0 of one port in two calls.
        auto [slot, added] = Voice().VoiceChannelsByFile[file].try_emplace(port);
        if (added) std::memset(&slot->second, 0, sizeof slot->second);
        slot->second.mask |= direction;
        (direction == 1 ? slot->second.inbound : slot->second.outbound)[hour] += count;
    }
    // A call of a user as the reader appends it.
    static void Call(int32_t file, int32_t direction, const char* user, const char* first, const char* second,
                     int32_t typeBits, int32_t seconds) {
        // Direction is 0 for inbound and 1 for outbound here, unlike the 1 and 2 of Port. The
        // user's index in VoiceUserTable is the key of the call series, so it must be taken first.
        AnalysisData& d = Analysis();
        const int index = d.VoiceUserTable.AddKey(std::string_view(user));
        CallRecord record;
        // Every user gets this same name and number. Bert's rows still read 4002, because the call
        // table prints the numbers of the call and not those of the record.
        std::strcpy(record.name, "Name of user");
        std::strcpy(record.dn, "4001");
        d.CallTable.SetRecord(std::string_view(user), &record);
        CallSeries& series = Voice().CallSeriesByUser[file][direction][index];
        // The count is kept equal to the length of the calls list, and calls stay in the order
        // they were added.
        series.count++;
        series.calls.push_back({0, seconds, d.VoiceNumbers.AddKey(std::string_view(first)),
                                d.VoiceNumbers.AddKey(std::string_view(second)), typeBits});
    }
    static void FileUser(int32_t file, const char* user, const char* name, const char* dn) {
        CallRecord record;
        std::strcpy(record.name, name);
        std::strcpy(record.dn, dn);
        // The first user of a file creates its table; later users of that file find it and are
        // added to it.
        auto table = Analysis().FileCallTables.try_emplace(file, CKeyedTable::KeyKind::Text, sizeof(CallRecord)).first;
        table->second.SetRecord(std::string_view(user), &record);
    }
    static void VoiceFile(const char* name) {
        VoiceFileAnalysis f{};
        // The struct starts zeroed and the last byte is never written, so a long name is cut but
        // still terminated.
        std::strncpy(f.name, name, sizeof f.name - 1);
        Voice().VoiceFiles.push_back(f);
    }
    // A kind's index in CallKindNames is its bit number, so index 3 gives 8. The name must be in
    // that list, or the shift has no meaning.
    static int32_t Bit(const char* kind) { return 1 << Analysis().CallKindNames.Find(std::string_view(kind)); }
};

// A resource file in a scratch folder.
struct ScratchStore {
    // The destructor's body disposes of the resource file before the members go, so the scratch
    // folder still exists at that point.
    qntest::PrivateHome home;
    qntest::TempDir dir;
    CRezFmt* rez = nullptr;
    ScratchStore() { Open(true); }
    void Open(bool create) {
        ZWFile* file = ZWFile::New();
        EXPECT_EQ(file->SetPathC(dir.file("lang.rez").c_str()), kNoErr);
        rez = new CRezFmt;
        EXPECT_EQ(create ? rez->Create(&file, MakeFourCC("rsrc"), MakeFourCC("QNLV")) : rez->Open(&file, false), kNoErr);
    }
    // Closing and opening again without creating makes later reads come from what was stored in
    // the file.
    void Reopen() {
        rez->Dispose();
        Open(false);
    }
    ~ScratchStore() { rez->Dispose(); }
};

// The callback captures nothing, so the counter reaches it through the untyped last argument.
int CountResources(CResourceFile* file, FourCC type) {
    int n = 0;
    file->ForEachResource(type, [](FourCC, int32_t, ConstStringPtr, uint16_t, void* count) {
        ++*static_cast<int*>(count);
        return 0;
    }, &n);
    return n;
}

}  // namespace

// The selectors are file, port and direction, with -1 for any file or port. The four misses are a
// direction without calls, an unknown file, an unknown port, and direction 3, which matches
// nothing although it shares a bit with the port's mask of 1.
TEST_F(VoiceTables, NoPortInTheDirectionIsAnEmptyTotal) {
    Port(0, 3, 1, 9, 2);
    EXPECT_EQ(*BuildVoicePortTable(-1, -1, 2), "All Ports\t0\r");
    EXPECT_EQ(*BuildVoicePortTable(5, -1, 1), "All Ports\t0\r");
    EXPECT_EQ(*BuildVoicePortTable(0, 4, 1), "All Ports\t0\r");
    EXPECT_EQ(*BuildVoicePortTable(0, -1, 3), "All Ports\t0\r");
    for (int32_t c : SumVoicePortHours(-1, -1, 2)) EXPECT_EQ(c, 0);
}

TEST_F(VoiceTables, OnePortInTwoFilesIsOneSummedRow) {
    Port(0, 3, 1, 9, 2);
    Port(1, 3, 1, 10, 5);
    Port(1, 1, 1, 10, 1);
    Port(1, 7, 2, 10, 4);
    // Port 3 has 2 calls in file 0 and 5 in file 1, so its row says 7; port 1 adds 1 for a total
    // of 8. Rows come in port order, and port 7 is left out as it has only outbound calls.
    EXPECT_EQ(*BuildVoicePortTable(-1, -1, 1), "All Ports\t8\r1\t1\r3\t7\r");
    EXPECT_EQ(*BuildVoicePortTable(0, -1, 1), "All Ports\t2\r3\t2\r");
    EXPECT_EQ(*BuildVoicePortTable(-1, 7, 2), "All Ports\t4\r7\t4\r");
    const std::array<int32_t, 24> hours = SumVoicePortHours(-1, 3, 1);
    EXPECT_EQ(hours[9], 2);
    EXPECT_EQ(hours[10], 5);
}

// The combined call must agree with the two separate ones for each mix of file, port and
// direction, including file 5, which does not exist, and direction 3.
TEST_F(VoiceTables, PortTableWithHoursIsBothFromOneWalk) {
    Port(0, 3, 1, 9, 2);
    Port(1, 3, 1, 10, 5);
    Port(1, 1, 1, 23, 1);
    Port(1, 7, 2, 10, 4);
    Port(2, 1, 2, 0, 6);
    for (int32_t file : {-1, 0, 1, 2, 5}) {
        for (int32_t port : {-1, 1, 3, 7}) {
            for (int32_t direction : {1, 2, 3}) {
                std::array<int32_t, 24> hours{};
                // Starting from -1 shows up an hour that is never written, since the separate sum
                // gives 0 there.
                hours.fill(-1);
                EXPECT_EQ(BuildVoicePortTableAndHours(file, port, direction, &hours), BuildVoicePortTable(file, port, direction));
                EXPECT_EQ(hours, SumVoicePortHours(file, port, direction)) << file << " " << port << " " << direction;
            }
        }
    }
}

TEST_F(VoiceTables, PortHourlyRowsRunFromZeroOneToTwentyThreeTwentyFour) {
    Port(0, 3, 1, 23, 1);
    Port(0, 3, 1, 0, 3);
    // The shares are of the day's total: 3 of 4 calls is 75.00% and 1 of 4 is 25.00%.
    const std::string table = *BuildVoicePortHourlyTable(-1, -1, 1);
    EXPECT_EQ(std::count(table.begin(), table.end(), '\r'), 24);
    EXPECT_EQ(table.substr(0, 18), "00:01\t3\t75.00%\r01:");
    EXPECT_NE(table.find("\r01:02\t0\t0.00%\r"), std::string::npos);
    EXPECT_EQ(table.substr(table.size() - 15), "23:24\t1\t25.00%\r");
    // With no outbound calls the total is 0, and each share must read 0.00% instead of being
    // divided.
    const std::string none = *BuildVoicePortHourlyTable(-1, -1, 2);
    EXPECT_EQ(none.substr(0, 14), "00:01\t0\t0.00%\r");
}

// Inbound rows: user, reason, parties, duration; outbound rows carry the call's style after the
// user. Durations read as hours, minutes and seconds.
TEST_F(VoiceTables, CallRowsOfBothDirections) {
    Call(0, 0, "anna", "4001", "0301", Bit("Call Answer"), 120);
    // An outbound call carries two bits, one for the style and one for the reason, and each gets
    // its own cell.
    Call(0, 1, "anna", "0302", "0303", Bit("Transferred") | Bit("Voice Menu Transfer"), 45);
    // 90061 seconds is 25 hours, 1 minute and 1 second: hours run on past 24 and do not become
    // days.
    Call(0, 1, "anna", "0302", "0305", Bit("Extended") | Bit("Through Dial"), 90061);
    // Without a style bit the style cell stays empty, so the reason keeps its column.
    Call(0, 1, "anna", "0302", "0306", Bit("Call Answer"), 3600);
    Call(2, 0, "bert", "4002", "0304", Bit("System Revert"), 60);
    EXPECT_EQ(*BuildVoiceCallTable(0, -1),
              "anna\tCall Answer\t4001\t0301\t00:02:00\t\rbert\tSystem Revert\t4002\t0304\t00:01:00\t\r");
    EXPECT_EQ(*BuildVoiceCallTable(1, -1),
              "anna\tTransferred\tVoice Menu Transfer\t0302\t0303\t00:00:45\t\r"
              "anna\tExtended\tThrough Dial\t0302\t0305\t25:01:01\t\r"
              "anna\t\tCall Answer\t0302\t0306\t01:00:00\t\r");
    EXPECT_EQ(*BuildVoiceCallTable(0, 2), "bert\tSystem Revert\t4002\t0304\t00:01:00\t\r");
    EXPECT_EQ(*BuildVoiceCallTable(1, 2), "");
    EXPECT_EQ(*BuildVoiceCallTable(2, -1), "");
}

// The highest bit and no bit at all both lie outside the known kinds, and both must give the same
// fallback reason.
TEST_F(VoiceTables, TypeOutsideTheListReadsAsCallSender) {
    Call(0, 0, "anna", "4001", "0301", static_cast<int32_t>(0x80000000u), 10);
    Call(0, 0, "anna", "4001", "0301", 0, 11);
    const size_t before = Analysis().CallKindByBit.size();
    EXPECT_EQ(*BuildVoiceCallTable(0, 0), "anna\tCall Sender\t4001\t0301\t00:00:10\t\ranna\tCall Sender\t4001\t0301\t00:00:11\t\r");
    // Reading the reason adds nothing to the bit map.
    EXPECT_EQ(Analysis().CallKindByBit.size(), before);
}

TEST_F(VoiceTables, UserInTwoFilesIsOneDnRowWithTheLastRecord) {
    FileUser(1, "anna", "Anna Adler", "4001");
    FileUser(1, "bert", "Bert Brown", "4002");
    FileUser(3, "anna", "Anna Adler-Lee", "4011");
    // Over all files the record of the highest file wins, so anna shows file 3's name and number;
    // asking for file 1 still gives its own.
    EXPECT_EQ(*BuildVoiceUserDnTable(-1), "anna\tAnna Adler-Lee\t4011\rbert\tBert Brown\t4002\r");
    EXPECT_EQ(*BuildVoiceUserDnTable(1), "anna\tAnna Adler\t4001\rbert\tBert Brown\t4002\r");
    EXPECT_EQ(*BuildVoiceUserDnTable(2), "");
}

TEST_F(VoiceTables, FileChoosers) {
    VoiceFileChoice none = FillVoiceStatsFileChooser();
    EXPECT_FALSE(none.changes);
    VoiceFile("voice-1.txt");
    // A single file needs no list: its name is shown directly and becomes the current file.
    VoiceFileChoice one = FillVoiceStatsFileChooser();
    EXPECT_TRUE(one.changes);
    EXPECT_FALSE(one.showList);
    EXPECT_EQ(one.fileName, "voice-1.txt");
    EXPECT_EQ(one.currentFile, "voice-1.txt");
    EXPECT_EQ(FillVoiceFileChooser("All Files").currentFile, "All Files");
    VoiceFile("voice-2.txt");
    VoiceFile("voice-2.txt");
    VoiceFileChoice many = FillVoiceStatsFileChooser();
    EXPECT_TRUE(many.showList);
    // Entry 0 is all files, so a file's number is its position plus one.
    EXPECT_EQ(many.listText, "All Files=0;voice-1.txt=1;voice-2.txt=2;voice-2.txt=3;");
    EXPECT_EQ(many.currentFile, "All Files");
    // Two files share this name, and the later one, entry 3, is selected. A name that is not
    // listed falls back to entry 0.
    EXPECT_EQ(FillVoiceFileChooser("voice-2.txt").selected, 3);
    EXPECT_EQ(FillVoiceFileChooser("voice-1.txt").selected, 1);
    EXPECT_EQ(FillVoiceFileChooser("All Files").selected, 0);
    EXPECT_EQ(FillVoiceFileChooser("other.txt").selected, 0);
}

TEST_F(VoiceTables, ViewStateIsAddedOnceAndReplaced) {
    ScratchStore store;
    // The view state is shared by the whole process, so it is cleared before the test and again at
    // its end.
    GetVoiceViewState() = {};
    EXPECT_FALSE(LoadVoiceViewState(store.rez));
    GetVoiceViewState().legend = 1;
    ASSERT_TRUE(SaveVoiceViewState(store.rez));
    GetVoiceViewState().legend = 0;
    ASSERT_TRUE(SaveVoiceViewState(store.rez));
    // The third save differs from the second, so the value read back below proves that the last
    // one replaced the others.
    GetVoiceViewState().legend = 1;
    ASSERT_TRUE(SaveVoiceViewState(store.rez));
    store.Reopen();
    EXPECT_EQ(CountResources(store.rez, MakeFourCC("QNvl")), 1);
    EXPECT_EQ(store.rez->GetResourceSize(MakeFourCC("QNvl"), 0), 8);
    // Clearing the state first means the legend of 1 can only have come from the store.
    GetVoiceViewState() = {};
    ASSERT_TRUE(LoadVoiceViewState(store.rez));
    EXPECT_EQ(GetVoiceViewState().legend, 1);
    EXPECT_EQ(GetVoiceViewState().resourceId, 0);
    // The bytes are the two values in order.
    MemHandle h = store.rez->GetResource(MakeFourCC("QNvl"), 0);
    ASSERT_NE(h, 0u);
    uint8_t bytes[8] = {};
    uint32_t n = 8;
    ASSERT_EQ(CopyHandleBytes(h, bytes, &n), kNoErr);
    store.rez->ReleaseResource(&h);
    // The resource id 0 comes first, then the legend 1, each in four bytes with the lowest first.
    const uint8_t expected[8] = {0, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(bytes, expected, 8));
    GetVoiceViewState() = {};
}

TEST_F(VoiceTables, ViewStateWithoutAStoreIsNotSaved) {
    SetPreferencesStoreHook([]() -> CResourceFile* { return nullptr; });
    EXPECT_FALSE(SaveVoiceViewState());
    EXPECT_FALSE(LoadVoiceViewState());
    // The hook stays set after the test unless it is removed, and the checks above do not stop the
    // test, so this line is reached even when one fails.
    SetPreferencesStoreHook(nullptr);
}

TEST_F(VoiceTables, ChartsAreImagesOfTheAskedSize) {
    Port(0, 3, 1, 9, 2);
    const VoiceChartOptions options{0, 4, 1};
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(vwtest::PngSize(Take(ShowVoicePortChart(400, 250, -1, -1, 1, "Port Chart", options)), &w, &h));
    EXPECT_EQ(w, 400u);
    EXPECT_EQ(h, 250u);
    std::vector<std::string> labels;
    for (int i = 0; i < 24; ++i) labels.push_back(std::to_string(i));
    // Both series have 24 values, one for each label.
    std::vector<int32_t> in(24, 1), out(24, 2);
    ASSERT_TRUE(vwtest::PngSize(Take(ShowVoiceInOutChart(500, 300, labels, in, out, "In/Out", options, 0xFF000000u,
                                                         0x0000FF00u)), &w, &h));
    EXPECT_EQ(w, 500u);
    // A size the chart refuses gives no image.
    EXPECT_EQ(ShowVoiceHourlyChart(0, 300, "x", {}, options), 0u);
    // A width of 0 and one of 100000 are both refused, and the result is a null handle.
    EXPECT_EQ(ShowVoiceHourlyChart(100000, 300, "x", {}, options), 0u);
}
