// The Format 7 reader's line taking: every kind of line end, empty lines, long lines and lines
// across the read cache's blocks give the records at the offsets a plain walk over the bytes finds.
#include <random>

#include "engine_fixture.h"

using enginetest::EngineTest;
using enginetest::Header7;

namespace {

class Format7LineEnds : public EngineTest {};

}  // namespace

TEST_F(Format7LineEnds, EveryLineEndAndLengthGivesItsRecordAtItsOffset) {
    // A line ends at its first CR or LF; a CR and an LF in either order make one end, so an empty
    // line follows an end only as a repeat of the end's last byte.
    const char* const kEnds[] = {"\n", "\r\n", "\n\r", "\r"};
    std::mt19937 random(13);
    std::string text = Header7(false, false);
    std::vector<int32_t> offsets;
    int emptyLines = 0;
    while (text.size() < 600 * 1024) {
        offsets.push_back(static_cast<int32_t>(text.size()));
        // Mostly short lines; one in fifty over the kibibyte that is searched for a line end.
        const size_t padding = random() % 50 == 0 ? 1000 + random() % 3000 : random() % 120;
        text += "Upload\tu\t20240304\t083000\t" + std::string(padding, 'x');
        if (random() % 40 == 0) text += std::string(1, '\0') + "after a NUL";
        const std::string end = kEnds[random() % 4];
        text += end;
        if (random() % 10 == 0) {
            text += end.back();
            ++emptyLines;
        }
    }
    // The last line without its end.
    offsets.push_back(static_cast<int32_t>(text.size()));
    text += "Upload\tu\t20240304\t083000\tlast";

    Write("f.log", text);
    ASSERT_EQ(app_.CollectInputFiles(dir_.path(), 0), 1);
    app_.InitRunTables();
    InputFile& file = Analysis().InputFiles.at("f.log");
    file.record.ReaderStatus = 0;
    int calls = 0;
    do {
        file.record.ReaderStatus = app_.ReadFormat7Chunk(file);
    } while (file.record.ReaderStatus == 1 && ++calls < 10000);

    const int action = Analysis().RunActionTable.Find(std::string_view("Upload"));
    const int user = Analysis().UserIdTable.Find(std::string_view("u"));
    const std::vector<UserEvent> events = Analysis().ActionUserEvents.Events(0, action, user);
    ASSERT_EQ(events.size(), offsets.size());
    for (size_t i = 0; i < offsets.size(); ++i) ASSERT_EQ(events[i].lineOffset, offsets[i]) << "record " << i;
    EXPECT_EQ(GetAnalysisState().LinesRead, static_cast<int64_t>(1 + offsets.size() + emptyLines));
    EXPECT_EQ(app_.SkippedLines(), emptyLines);
    EXPECT_EQ(app_.BytesRead(), static_cast<int64_t>(text.size()));
}
