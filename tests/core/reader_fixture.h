// The engine fixture with the readers of the other log kinds installed, and helpers that register
// one file and read it call by call.
#pragma once
#include <string>

#include "core/reader_tables.h"
#include "engine_fixture.h"

namespace readertest {

// The header of a Format 8 file: 14 fields, the file date first.
inline std::string Header8(bool ip, bool ou, const std::string& dates = "Fixed", const std::string& date = "20240304") {
    return date + "\t000000\t0\tStatsFormat\tQNSERVER\t\t\tFormat=8\tDelimiter=9\tDates=" + dates +
           "\tPeriod=D\tIP=" + (ip ? "Y" : "N") + "\tOU=" + (ou ? "Y" : "N") + "\t\n";
}

class ReaderTest : public enginetest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        InstallReaderHooks();
    }
    // Registers one file (kind from its first lines, or the hint) for reading.
    InputFile& Prepare(const std::string& bytes, int hint = 0, const std::string& name = "f.log") {
        Write(name, bytes);
        EXPECT_EQ(app_.CollectInputFiles(dir_.file(name), hint), 1);
        app_.InitRunTables();
        auto found = Analysis().InputFiles.find(name);
        if (found == Analysis().InputFiles.end()) found = Analysis().DiskUseFiles.find(name);
        InputFile& file = found->second;
        file.record.ReaderStatus = 0;
        return file;
    }
    // Calls the file's reader until it ends; the number of calls.
    int ReadAll(InputFile& file) {
        int calls = 0;
        do {
            file.record.ReaderStatus = app_.CallReader(file);
            ++calls;
        } while (file.record.ReaderStatus == 1 && calls < 100000);
        return calls;
    }
    int Action(const char* name) { return Analysis().RunActionTable.Find(std::string_view(name)); }
    int User(const char* name) { return Analysis().UserIdTable.Find(std::string_view(name)); }
};

}  // namespace readertest
