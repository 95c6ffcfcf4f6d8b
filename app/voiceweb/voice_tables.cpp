// The voice report tables and charts over the voice reader's tables.
#include "voiceweb/voice_tables.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "core/analysis_data.h"
#include "core/preferences.h"
#include "core/voice_reader.h"
#include "data/report_text.h"
#include "files/resources/resource_file.h"
#include "output/chart.h"
#include "voiceweb/text_rows.h"
#include "voiceweb/web_tables.h"

namespace {

using voiceweb::AppendRow;
using voiceweb::Clamp32;

constexpr FourCC kVoiceViewType = MakeFourCC('Q', 'N', 'v', 'l');
// Serves both as item 0 of the choice list and as the current file name that
// FillVoiceStatsFileChooser hands back, so both uses must keep the same text.
constexpr const char* kAllFiles = "All Files";

// The selected elements of a per-file map: all in file order for -1, else the one file's.
template <typename Map>
std::vector<const typename Map::mapped_type*> SelectedFiles(const Map& byFile, int32_t file) {
    // Holds pointers into the map rather than copies, so the result is good only while the map is
    // not changed. A file number with no entry gives an empty vector, and the callers' loops then
    // simply do nothing.
    std::vector<const typename Map::mapped_type*> out;
    if (file == -1) {
        for (const auto& entry : byFile) out.push_back(&entry.second);
    } else {
        auto found = byFile.find(file);
        if (found != byFile.end()) out.push_back(&found->second);
    }
    return out;
}

// Each port that takes part: its 24 counts of the direction, by port number, file by file.
template <typename Visit>
void WalkPorts(int32_t file, int32_t port, int32_t direction, Visit visit) {
    // Direction doubles as a bit of the channel mask, so only 1 and 2 make sense here. Any other
    // value visits nothing, and the callers end up with zero counts.
    if (direction != 1 && direction != 2) return;
    for (const auto* ports : SelectedFiles(Voice().VoiceChannelsByFile, file)) {
        auto take = [&](int32_t number, const ChannelRecord& channel) {
            // A channel with mask 3 takes part in both directions, one with mask 1 only in the
            // inbound walk. A channel whose bit is set is visited even if its 24 counts are all
            // zero, so it still gets a row in the port table.
            if (channel.mask & direction) visit(number, direction == 1 ? channel.inbound : channel.outbound);
        };
        if (port == -1) {
            for (const auto& [number, channel] : *ports) take(number, channel);
        } else {
            auto found = ports->find(port);
            if (found != ports->end()) take(found->first, found->second);
        }
    }
}

// The reason of a call: the call kind of its reason bit (bits 2 to 8 give positions 0 to 6, two
// after the two call styles); a value that is no single bit reads as position 0.
const std::string& ReasonText(int32_t typeBits) {
    // Worked example: typeBits 16 shifts down to 4, the third reason bit, which is position 2;
    // adding the two styles that lead the list gives name 4.
    const AnalysisData& d = Analysis();
    const int32_t bit = (typeBits >> 2) & 0x7F;
    auto found = d.CallKindByBit.find(bit);
    const int32_t position = found == d.CallKindByBit.end() ? 0 : found->second;
    return d.CallKindNames.KeyAt(position + 2);
}

// The style of a call: the call kind of its style bit (bit 0 "Extended", bit 1 "Transferred").
// Only outbound lines carry one; a call without a single style bit has none.
std::string StyleText(int32_t typeBits) {
    const AnalysisData& d = Analysis();
    auto found = d.CallKindByBit.find(typeBits & 3);
    // The kind map also holds the positions of the reasons, so the range check lets through just
    // the first two names. With both style bits set the key is 3, which is no single bit, and the
    // style stays empty.
    if (found == d.CallKindByBit.end() || found->second < 0 || found->second > 1) return std::string();
    return d.CallKindNames.KeyAt(found->second);
}

// With two files a and b the text is "All Files=0;a=1;b=2;". The numbers are the file's index plus
// one, the same numbering that FillVoiceFileChooser uses for its selected item.
std::string ChoiceListText() {
    std::string text;
    AppendRow(text, "%s%s%d%s", kAllFiles, "=", 0, ";");
    const std::vector<VoiceFileAnalysis>& files = Voice().VoiceFiles;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string name(files[i].name, strnlen(files[i].name, sizeof files[i].name));
        AppendRow(text, "%s%s%d%s", name.c_str(), "=", static_cast<int>(i + 1), ";");
    }
    return text;
}

// The name is a fixed-size array that may be filled to its last byte without a terminator, hence
// the bounded length.
std::string FileName(const VoiceFileAnalysis& file) { return std::string(file.name, strnlen(file.name, sizeof file.name)); }

void PrepareChart(CChart& chart, int32_t width, int32_t height, const std::string& title, const VoiceChartOptions& options) {
    chart.title = title;
    chart.xCaption = "Time";
    chart.yCaption = "Hits";
    chart.labelHeading = "Time";
    chart.valueHeading = "Hits";
    chart.requestedYScaleKind = options.yScaleKind;
    chart.requestedXAxisKind = options.xAxisKind;
    chart.valueTableFlag = options.legend;
    (void)width;
    (void)height;
}

// Lets callers pass null for the default store. The result can still be null, so both callers test
// it before use.
CResourceFile* Store(CResourceFile* store) { return store ? store : GetPreferencesStore(); }

}  // namespace

namespace {

// The port table's rows and, when `hours` is given, the ports' hourly counts, in one walk.
TextTable PortTable(int32_t file, int32_t port, int32_t direction, std::array<int32_t, 24>* hours) {
    // Sums are kept in 64 bits and narrowed once at the end. Two files with 1,500,000,000 calls
    // each on one port add up to 3,000,000,000, which a 32-bit sum could not hold.
    std::map<int32_t, int64_t> calls;
    int64_t total = 0;
    std::array<int64_t, 24> sums{};
    WalkPorts(file, port, direction, [&](int32_t number, const int32_t* counts) {
        int64_t sum = 0;
        for (int h = 0; h < 24; ++h) sum += counts[h];
        if (hours)
            for (int h = 0; h < 24; ++h) sums[static_cast<size_t>(h)] += counts[h];
        // WalkPorts visits a port once for each selected file that has it, so the counts are added
        // up here, giving one row per port. The ordered map also yields the ascending port order
        // of the rows.
        calls[number] += sum;
        total += sum;
    });
    // The caller's array is overwritten, not added to; when no port takes part it receives 24
    // zeros.
    if (hours)
        for (size_t h = 0; h < 24; ++h) (*hours)[h] = Clamp32(sums[h]);
    std::string out;
    // The total is narrowed from its own 64-bit sum, not built from the narrowed rows. This line
    // is written even when no port matched, so the table is never empty.
    AppendRow(out, "All Ports\t%d\r", Clamp32(total));
    for (const auto& [number, count] : calls) AppendRow(out, "%d\t%d\r", number, Clamp32(count));
    return out;
}

}  // namespace

TextTable BuildVoicePortTable(int32_t file, int32_t port, int32_t direction) {
    return PortTable(file, port, direction, nullptr);
}

TextTable BuildVoicePortTableAndHours(int32_t file, int32_t port, int32_t direction, std::array<int32_t, 24>* hours) {
    return PortTable(file, port, direction, hours);
}

std::array<int32_t, 24> SumVoicePortHours(int32_t file, int32_t port, int32_t direction) {
    std::array<int64_t, 24> sums{};
    WalkPorts(file, port, direction, [&](int32_t, const int32_t* counts) {
        for (int h = 0; h < 24; ++h) sums[static_cast<size_t>(h)] += counts[h];
    });
    std::array<int32_t, 24> out{};
    for (size_t h = 0; h < 24; ++h) out[h] = Clamp32(sums[h]);
    return out;
}

TextTable BuildVoiceCallTable(int32_t direction, int32_t file) {
    std::string out;
    // The call directions are 0 and 1, unlike the 1 and 2 of the port functions; a port direction
    // of 2 passed here gives an empty table.
    if (direction != 0 && direction != 1) return out;
    const AnalysisData& d = Analysis();
    // Rows come out file by file, then user by user. A user with calls in several files therefore
    // has separate runs of rows when all files are selected, and the table relies on its viewer
    // for grouping.
    for (const auto* directions : SelectedFiles(Voice().CallSeriesByUser, file)) {
        auto users = directions->find(direction);
        if (users == directions->end()) continue;
        for (const auto& [user, series] : users->second) {
            const std::string& id = d.CallTable.KeyAt(user);
            for (const VoiceCall& call : series.calls) {
                const std::string& first = d.VoiceNumbers.KeyAt(call.party1);
                const std::string& second = d.VoiceNumbers.KeyAt(call.party2);
                const std::string& reason = ReasonText(call.typeBits);
                // "%s\t%s\t%s\t%s\t%s\t\r" inbound, "%s\t%s\t%s\t%s\t%s\t%s\t\r" outbound with the
                // call's style after the user id (inbound lines carry none), the duration as the
                // login tables show one; written piece by piece: a million calls make a million rows.
                // As "%s" prints them: up to a first NUL byte.
                out.append(id.c_str());
                out += '\t';
                // The style adds a column even when its text is empty, so outbound rows have six
                // columns throughout and inbound rows five. The column lists of the details
                // window's two panes must match this.
                if (direction == 1) {
                    out += StyleText(call.typeBits);
                    out += '\t';
                }
                out.append(reason.c_str());
                out += '\t';
                out.append(first.c_str());
                out += '\t';
                out.append(second.c_str());
                out += '\t';
                out += report::DurationClockText(call.duration);
                out += "\t\r";
            }
        }
    }
    return out;
}

TextTable BuildVoiceUserDnTable(int32_t file) {
    CKeyedTable users(CKeyedTable::KeyKind::Text, sizeof(CallRecord));
    for (const CKeyedTable* table : SelectedFiles(Analysis().FileCallTables, file)) {
        // The record bytes are later read as a CallRecord, so a table with another record size is
        // skipped whole.
        if (table->recordSize() != sizeof(CallRecord)) continue;
        // Storing under a user id that is already present replaces its record, so the file order
        // decides which name and DN a user ends up with.
        for (int i = 0; i < table->GetCount(); ++i) users.SetRecord(table->KeyAt(i), table->RecordAt(i));
    }
    std::string out;
    for (int i = 0; i < users.GetCount(); ++i) {
        CallRecord record;
        if (!users.CopyRecordAt(&record, i)) continue;
        // Both fields are fixed-size arrays printed with "%s", so the last byte is forced to zero
        // to stop the print inside the field. This changes the local copy only, not the stored
        // record.
        record.name[sizeof record.name - 1] = '\0';
        record.dn[sizeof record.dn - 1] = '\0';
        AppendRow(out, "%s\t%s\t%s\r", users.KeyAt(i).c_str(), record.name, record.dn);
    }
    return out;
}

TextTable BuildVoicePortHourlyTable(int32_t file, int32_t port, int32_t direction) {
    const std::array<int32_t, 24> counts = SumVoicePortHours(file, port, direction);
    int64_t total = 0;
    for (int32_t c : counts) total += c;
    std::string out;
    for (int h = 0; h < 24; ++h) {
        const int32_t c = counts[static_cast<size_t>(h)];
        // The test on the total avoids a division by zero when there are no calls. With 30 calls
        // in an hour out of 120, the share is 25.00.
        const double share = total > 0 && c != 0 ? static_cast<double>(c) * 100.0 / static_cast<double>(total) : 0.0;
        // Hour 8 with those numbers prints "08:09", 30 and "25.00%". The percent sign is passed as
        // character code 37 through "%c", so it needs no escaping in the format.
        AppendRow(out, "%.2d:%.2d\t%d\t%.02f%c\r", h, h + 1, c, share, 37);
    }
    return out;
}

MemHandle DrawVoiceHourlyChartOn(CChart& chart, int32_t width, int32_t height, const std::string& title,
                                 const std::array<int32_t, 24>& counts, const VoiceChartOptions& options) {
    ChartLabels labels(WebHourLabels, WebHourLabels + 24);
    ChartValues values(counts.begin(), counts.end());
    // Without an image nothing can be drawn, and 0 tells the caller that there is no PNG.
    if (!chart.CreateImage(width, height, options.legend != 0)) return 0;
    PrepareChart(chart, width, height, title, options);
    return chart.DrawSeriesChart(labels, values);
}

MemHandle ShowVoiceHourlyChart(int32_t width, int32_t height, const std::string& title,
                               const std::array<int32_t, 24>& counts, const VoiceChartOptions& options) {
    CChart chart;
    MemHandle png = DrawVoiceHourlyChartOn(chart, width, height, title, counts, options);
    // The chart is local and only its PNG handle goes back to the caller, so the image is freed
    // here whether or not the drawing succeeded.
    chart.FreeImage();
    return png;
}

MemHandle ShowVoicePortChart(int32_t width, int32_t height, int32_t file, int32_t port, int32_t direction,
                             const std::string& title, const VoiceChartOptions& options) {
    return ShowVoiceHourlyChart(width, height, title, SumVoicePortHours(file, port, direction), options);
}

MemHandle DrawVoiceInOutChartOn(CChart& chart, int32_t width, int32_t height, const std::vector<std::string>& labels,
                                const std::vector<int32_t>& inbound, const std::vector<int32_t>& outbound,
                                const std::string& title, const VoiceChartOptions& options, uint32_t inboundColour,
                                uint32_t outboundColour) {
    if (!chart.CreateImage(width, height, options.legend != 0)) return 0;
    PrepareChart(chart, width, height, title, options);
    chart.labels = labels;
    chart.series[0] = inbound;
    // The outbound counts reach the drawing only through this field, since the draw call is passed
    // just the labels and the inbound counts. The series and their colours must therefore be set
    // before it.
    chart.series[1] = outbound;
    chart.seriesColours[0] = inboundColour;
    chart.seriesColours[1] = outboundColour;
    return chart.DrawVoiceTimeChart(labels, inbound);
}

MemHandle ShowVoiceInOutChart(int32_t width, int32_t height, const std::vector<std::string>& labels,
                              const std::vector<int32_t>& inbound, const std::vector<int32_t>& outbound,
                              const std::string& title, const VoiceChartOptions& options, uint32_t inboundColour,
                              uint32_t outboundColour) {
    CChart chart;
    MemHandle png = DrawVoiceInOutChartOn(chart, width, height, labels, inbound, outbound, title, options,
                                          inboundColour, outboundColour);
    chart.FreeImage();
    return png;
}

VoiceFileChoice FillVoiceFileChooser(const std::string& currentFile) {
    VoiceFileChoice choice;
    choice.currentFile = currentFile;
    const std::vector<VoiceFileAnalysis>& files = Voice().VoiceFiles;
    // With no files `changes` stays false, and the caller leaves its boxes alone.
    if (files.empty()) return choice;
    choice.changes = true;
    if (files.size() > 1) {
        choice.showList = true;
        choice.listText = ChoiceListText();
        // The last file of that name when several have it.
        for (size_t i = 0; i < files.size(); ++i) {
            // Item 0 is "All Files", so file i is item i + 1. A current name that matches no file
            // leaves the selection at 0.
            if (FileName(files[i]) == currentFile) choice.selected = static_cast<int32_t>(i + 1);
        }
    } else {
        choice.fileName = FileName(files[0]);
    }
    return choice;
}

VoiceFileChoice FillVoiceStatsFileChooser() {
    VoiceFileChoice choice = FillVoiceFileChooser(std::string());
    if (choice.changes) choice.currentFile = choice.showList ? std::string(kAllFiles) : choice.fileName;
    // The statistics window starts on the run-wide totals, so the list stands on item 0, in step
    // with the current file name set above.
    choice.selected = 0;
    return choice;
}

VoiceViewState& GetVoiceViewState() {
    // One state shared by the whole program, created on first use; saving and loading both work on
    // this instance.
    static VoiceViewState state;
    return state;
}

bool SaveVoiceViewState(CResourceFile* store) {
    store = Store(store);
    if (!store) return false;
    const VoiceViewState& state = GetVoiceViewState();
    uint8_t bytes[8];
    // The record is the resource id in bytes 0 to 3 and the legend option in bytes 4 to 7, in the
    // machine's own byte order. LoadVoiceViewState reads the same layout, so the two must change
    // together.
    std::memcpy(bytes, &state.resourceId, 4);
    std::memcpy(bytes + 4, &state.legend, 4);
    bool ok = false;
    MemHandle h = store->GetResource(kVoiceViewType, state.resourceId);
    if (h) {
        // Found: replaced in place, never added a second time.
        ok = SetHandleBytes(bytes, h, sizeof bytes) == kNoErr &&
             store->ChangedResource(kVoiceViewType, state.resourceId) == kNoErr;
    } else {
        MemHandle fresh = 0;
        if (HandleFromBytes(bytes, &fresh, sizeof bytes) == kNoErr) {
            ok = store->AddResource(fresh, kVoiceViewType, state.resourceId, nullptr) == kNoErr;
            // The new handle is freed only when adding it failed; after a successful add it
            // belongs to the store and must not be freed here.
            if (!ok) FreeHandle(&fresh);
        }
    }
    // The file is written only if the steps before it succeeded, and a failed write is reported as
    // false as well.
    return ok && store->UpdateFile() == kNoErr;
}

bool LoadVoiceViewState(CResourceFile* store) {
    store = Store(store);
    if (!store) return false;
    MemHandle h = store->GetResource(kVoiceViewType, 0);
    if (!h) return false;
    uint8_t bytes[8] = {};
    uint32_t count = std::min<uint32_t>(GetHandleLength(h), sizeof bytes);
    // An empty record counts as read: nothing is copied, the state keeps its values and the result
    // is true.
    const bool ok = count == 0 || CopyHandleBytes(h, bytes, &count) == kNoErr;
    // Released before the result is tested, so a failed copy gives the resource back too.
    store->ReleaseResource(&h);
    if (!ok) return false;
    // At most 8 bytes; a shorter record leaves the rest of the state as it was.
    VoiceViewState& state = GetVoiceViewState();
    uint8_t current[8];
    std::memcpy(current, &state.resourceId, 4);
    std::memcpy(current + 4, &state.legend, 4);
    // The stored bytes are laid over the current ones, so a 4-byte record replaces the resource id
    // and keeps the legend option.
    std::memcpy(current, bytes, std::min<uint32_t>(count, 8));
    std::memcpy(&state.resourceId, current, 4);
    std::memcpy(&state.legend, current + 4, 4);
    return true;
}
