// The disk-use reader: user, volume, four numbers and a short text per line, stored in file
// order, by volume, and summed.
#include "core/diskuse_reader.h"

#include <cstring>

#include "core/reader_tables.h"
#include "core/vozeveva_app.h"
#include "files/textfile.h"

namespace {

CReaderLines& Lines() {
    static CReaderLines lines;
    return lines;
}

}  // namespace

void HandleDiskUseLine(std::string_view line, char delimiter) {
    ReaderData& r = Readers();
    // The user and the volume are the first two fields; a line without a second delimiter has
    // its remaining text as both the volume and the text scanned for numbers.
    const size_t first = line.find(delimiter);
    const std::string_view user = line.substr(0, first);
    std::string_view rest = first == std::string_view::npos ? std::string_view() : line.substr(first + 1);
    const size_t second = rest.find(delimiter);
    const std::string_view volume = rest.substr(0, second);
    std::string_view scan = second == std::string_view::npos ? rest : rest.substr(second + 1);
    DiskUseRecord record{};
    record.user = Analysis().UserIdTable.AddKey(user);
    // "%d\t%d\t%d\t%d\t%s": the numbers until one does not scan, then the text up to a blank.
    int field = 0;
    bool scanning = true;
    while (field < 4 && scanning) {
        size_t i = 0;
        while (i < scan.size() && (scan[i] == ' ' || scan[i] == '\t' || scan[i] == '\n' || scan[i] == '\r')) ++i;
        size_t j = i;
        if (j < scan.size() && (scan[j] == '-' || scan[j] == '+')) ++j;
        const size_t digits = j;
        while (j < scan.size() && scan[j] >= '0' && scan[j] <= '9') ++j;
        if (j == digits) {
            scanning = false;
            break;
        }
        record.numbers[field++] = ParseDecimal(scan.substr(i, j - i));
        scan = scan.substr(j);
        // The delimiter of the format matches any run of white space.
        size_t k = 0;
        while (k < scan.size() && (scan[k] == ' ' || scan[k] == '\t')) ++k;
        if (k == 0 && !scan.empty()) scanning = false;
        scan = scan.substr(k);
    }
    if (field == 4 && scanning) {
        size_t end = 0;
        while (end < scan.size() && scan[end] != ' ' && scan[end] != '\t') ++end;
        CopyCut(record.text, sizeof record.text, scan.substr(0, end));
    }
    r.DiskUseRecords.push_back(record);
    for (int i = 0; i < 4; ++i) r.DiskUseTotals.numbers[i] = SaturatingAdd(r.DiskUseTotals.numbers[i], record.numbers[i]);
    r.DiskUseByVolume[std::string(volume)].push_back(record);
}

int ReadTabbedChunk(CVozevevaApp& app, InputFile& file) {
    AnalysisState& a = GetAnalysisState();
    if (a.DiskUseFileCount != 0 && a.FilesOpened == 1 && app.GetRunDisplay()) app.GetRunDisplay()->SetWorking(true);
    bool ended = false;
    // Opened read-only, once: an open file stays open at its position.
    if (file.record.ReaderStatus == 0) Lines().Reset();
    if (!CReaderLines::Open(file)) ended = true;
    const size_t nameLength = std::min<size_t>(file.name.size(), 255);
    a.SingleFileName[0] = static_cast<uint8_t>(nameLength);
    std::memcpy(a.SingleFileName + 1, file.name.data(), nameLength);
    app.ShowProcessingFile(file);
    int lines = 0;
    if (!ended) {
        ended = Lines().Read(app, file, kBytesPerStep, [&](char* line, size_t length, int64_t) {
            file.record.ReaderStatus = 1;
            if (!line) {
                app.CountSkippedLine();
            } else if (length > 0) {
                HandleDiskUseLine(std::string_view(line, length), file.delimiter() ? file.delimiter() : '\t');
            }
            return ++lines % kDiskUseLinesPerStep != 0;
        });
    }
    if (!ended) return ContinueReading(app);
    if (app.GetRunDisplay()) app.GetRunDisplay()->SetWorking(false);
    a.DiskUseDone = 1;
    return FinishInputFile(file);
}
