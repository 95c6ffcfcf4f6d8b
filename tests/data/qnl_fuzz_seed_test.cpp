// The seeds of the saved-analysis fuzz target (tests/fuzz/corpus-qnl): minimal valid analyses of a
// few hundred bytes (no file) and a few kilobytes (one file), so that the fuzzer's inputs stay
// small and many. The committed files are what this generator makes, and they load; with
// QN_WRITE_FUZZ_SEEDS=1 the test writes them instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/keyed_table.h"
#include "qnl_test_support.h"

using namespace qnltest;

namespace {

std::string NameList(std::initializer_list<const char*> names) {
    CKeyedTable table;
    for (const char* name : names) table.AddKey(std::string_view(name));
    return WriteNameList(table);
}

// One user event record as the loader reads it.
std::string Event(uint16_t file, uint16_t user, uint16_t action, uint32_t flags, uint32_t offset) {
    std::string out;
    auto put16 = [&out](uint16_t v) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>(v >> 8));
    };
    put16(file);
    put16(user);
    put16(0xFFFF);
    put16(action);
    out += LE32(flags);
    put16(0);
    out += LE32(offset);
    return out;
}

std::string MinimalAnalysis(int32_t files) {
    AnalysisState state{};
    state.OtherFileCount = files;
    std::vector<uint8_t> stateBytes = SerializeAnalysisState(state);
    // The record up to the file count: the loader fills what a short record holds.
    stateBytes.resize(offsetof(AnalysisState, OtherFileCount) + 4);
    std::string names, records;
    for (int32_t i = 0; i < files; ++i) {
        InputFileRecord r{};
        std::snprintf(r.Name, sizeof r.Name, "%c.log", 'a' + i);
        r.Index = static_cast<int16_t>(i);
        r.Kind = kKindStatsFormat7;
        const std::vector<uint8_t> n = SerializeInputFile(r);
        names.append(n.begin(), n.end());
        const std::vector<uint8_t> d = SerializeFileAnalysis(FileAnalysis{});
        records.append(d.begin(), d.end());
    }
    return Container({{"Verh", 0, "QNLA"},
                      {"Vers", 0, "1100"},
                      {"QNla", 0, std::string(stateBytes.begin(), stateBytes.end())},
                      {"QNfn", 0, names},
                      {"FNum", 0, std::to_string(files)},
                      {"QNdt", 0, records},
                      {"UAct", 0, NameList({"Login", "Logout"})},
                      {"QNip", 0, NameList({"192.0.2.10"})},
                      {"FUid", 0, NameList({"anna", "bob"})},
                      {"sfmk", 0, Event(0, 0, 0, 3, 0) + Event(0, 1, 1, 0, 40)}});
}

}  // namespace

TEST(QnlFuzzSeeds, AreTheGeneratorsMinimalAnalysesAndLoad) {
    const bool write = std::getenv("QN_WRITE_FUZZ_SEEDS") != nullptr;
    for (const int32_t files : {0, 1}) {
        SCOPED_TRACE(files);
        const std::string bytes = MinimalAnalysis(files);
        EXPECT_LE(bytes.size(), files == 0 ? 1024u : 4096u);
        QnlSource source;
        ASSERT_EQ(source.OpenMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
        EXPECT_EQ(CheckVersionHeader(source), 2);
        int32_t count = -1;
        std::string reason;
        EXPECT_TRUE(CheckAnalysedDataContents(source, &count, &reason)) << reason;
        EXPECT_EQ(count, files);
        const std::string path = qntest::FixturePath("../fuzz/corpus-qnl/minimal-" + std::to_string(files) + ".qnl");
        if (write) qntest::WriteFileBytes(path, bytes);
        EXPECT_EQ(qntest::ReadFileBytes(path), bytes) << path;
    }
}
