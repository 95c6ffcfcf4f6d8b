// The IP-to-country loader and look-up.
#include "core/ip_country.h"

#include <algorithm>
#include <cstring>

#include "core/preferences.h"
#include "core/analysis_data.h"
#include "files/folderlist.h"
#include "runtime/debuglog.h"
#include "files/textfile.h"
#include "platform/os/folders.h"

namespace {

// The longest data line read; a longer one is skipped.
constexpr int32_t kMaxCountryLine = 4096;

// Empty until ResetCountryLoader sets it; OpenCountryFile then falls back on the program folder.
std::string& DataFolder() {
    static std::string folder;
    return folder;
}

// An unsigned 32-bit decimal number, all of the text.
bool ParseUint32(std::string_view text, uint32_t* value) {
    // Ten digits are enough for 4294967295 and cannot overflow the 64-bit sum; a value such as
    // 9999999999 is refused by the range check below.
    if (text.empty() || text.size() > 10) return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v > UINT32_MAX) return false;
    *value = static_cast<uint32_t>(v);
    return true;
}

std::string_view Unquote(std::string_view field, bool quoted) {
    if (!quoted) return field;
    // A missing quote gives an empty text, which ParseUint32 refuses, so the whole line is
    // skipped. The size test keeps a lone quote from serving as both ends.
    if (field.size() < 2 || field.front() != '"' || field.back() != '"') return std::string_view();
    return field.substr(1, field.size() - 2);
}

// Reads on from where the last batch stopped, the file staying open in between. Returns 1 when a
// batch is full and more may follow, 2 when the file has ended or is not open.
int ReadBatch() {
    IpCountryLoader& l = CountryLoader();
    l.Phase = 1;
    if (!l.File || !l.File->IsOpen()) {
        l.Phase = 2;
        return 2;
    }
    std::vector<char> buffer(static_cast<size_t>(kMaxCountryLine) + 1);
    const int64_t length = l.File->GetLength();
    int counted = 0;
    bool skipping = false;
    for (;;) {
        const int64_t offset = l.File->Sense();
        if (offset < 0 || offset >= length) break;
        int32_t got = kMaxCountryLine;
        if (l.File->ReadLine(buffer.data(), &got) != 0 || got <= 0) break;
        const bool complete = got < kMaxCountryLine || buffer[static_cast<size_t>(got) - 1] == '\0' || offset + got >= length;
        if (skipping || !complete) {
            // An over-long line is no range; it is skipped as one line.
            if (!skipping) ++l.LinesSkipped;
            // An over-long line comes in pieces: the first adds one to LinesSkipped, the others
            // are dropped silently, including the last, which ends the skipping. A batch ends only
            // after a complete line, so this local flag need not outlive the call.
            skipping = !complete;
            continue;
        }
        const std::string_view line(buffer.data(), std::strlen(buffer.data()));
        if (line.empty()) continue;
        ++counted;
        IpCountryRange range;
        // LastFrom is kept in the loader, so the ascending order holds from one batch to the next.
        // An equal start is let in.
        if (ParseCountryLine(line, l.Quoted == 1, &range) && range.From >= l.LastFrom) {
            l.LastFrom = range.From;
            IpCountryRanges().push_back(range);
        } else {
            // Kept out so that the halving search over ascending ranges stays right.
            ++l.LinesSkipped;
            DebugPrint("ip-to-country.csv: line at %lld skipped\n", static_cast<long long>(offset));
        }
        // Refused lines count towards the batch too, which bounds the work of one call even in a
        // file full of bad lines; empty lines do not count.
        if (counted % kCountryLinesPerBatch == 0) return 1;
    }
    l.File->Close();
    l.Phase = 2;
    return 2;
}

// The first call opens the file and reads a batch, then reads a second one below if the file has
// not ended. Later calls read one batch each.
int OpenCountryFile(const char* name) {
    IpCountryLoader& l = CountryLoader();
    if (l.Phase == 0) {
        l.File.reset(NewTextFile());
        l.Spare = 0;
        const std::string folder = DataFolder().empty() ? GetProgramFolder() : DataFolder();
        const std::string path = folder + "/" + name;
        if (!l.File || l.File->SetPathC(path.c_str()) != 0 || !FileExists(path.c_str(), false)) {
            // The phase stays 0, but CountryLoaderStep does nothing while Enabled is 0, so the
            // open is not tried again at each step.
            l.Enabled = 0;
            return 0;
        }
        l.Quoted = static_cast<int16_t>(DetectCsvQuoting(*l.File));
        // DetectCsvQuoting closes the file after looking at its first line, so it is opened again
        // here for the batches.
        if (!l.File->IsOpen() && l.File->Open(1, 0) != 0) {
            l.Enabled = 0;
            return 0;
        }
        l.Phase = 1;
        l.Phase = ReadBatch();
    }
    if (l.Phase == 1) l.Phase = ReadBatch();
    return l.Phase;
}

}  // namespace

IpCountryLoader& CountryLoader() {
    static IpCountryLoader loader;
    return loader;
}

std::vector<IpCountryRange>& IpCountryRanges() {
    static std::vector<IpCountryRange> ranges;
    return ranges;
}

void ResetCountryLoader(const std::string& folder) {
    IpCountryLoader& l = CountryLoader();
    if (l.File) l.File->Close();
    l = IpCountryLoader{};
    // Cleared together with LastFrom: new ranges added behind old ones would break the ascending
    // order the look-up needs.
    IpCountryRanges().clear();
    DataFolder() = folder;
}

// With quotes, the line "16777216","16777471","AU" gives those two numbers and the code AU. Text
// after a third comma is ignored, and range is written only once all checks have passed.
bool ParseCountryLine(std::string_view line, bool quoted, IpCountryRange* range) {
    std::string_view fields[3];
    for (int i = 0; i < 3; ++i) {
        const size_t comma = line.find(',');
        fields[i] = line.substr(0, comma);
        line = comma == std::string_view::npos ? std::string_view() : line.substr(comma + 1);
        if (comma == std::string_view::npos && i < 2) return false;
    }
    uint32_t from = 0, to = 0;
    if (!ParseUint32(Unquote(fields[0], quoted), &from) || !ParseUint32(Unquote(fields[1], quoted), &to)) return false;
    std::string_view code = fields[2];
    if (quoted) {
        if (code.empty() || code.front() != '"') return false;
        code.remove_prefix(1);
    }
    if (code.size() < 2 || to < from) return false;
    range->From = from;
    range->To = to;
    range->Code[0] = code[0];
    range->Code[1] = code[1];
    return true;
}

// Looks for a quote in the first 400 characters of the first line and leaves the file closed. A
// file that cannot be read counts as unquoted.
int DetectCsvQuoting(CTextFile& file) {
    if (!file.IsOpen() && file.Open(1, 0) != 0) return 0;
    char line[401] = {};
    int32_t got = 400;
    const bool read = file.ReadLine(line, &got) == 0 && got > 0;
    file.Close();
    return read && line[0] != '\0' && std::strchr(line, '"') ? 1 : 0;
}

int OpenIp4CountryFile(CVozevevaApp&) { return OpenCountryFile("ip-to-country.csv"); }
int ReadIp4CountryLines(CVozevevaApp&) { return ReadBatch(); }
// Works on the same loader and file as the IPv4 open, so it just reads a further batch.
int OpenIp6CountryFile(CVozevevaApp&) {
    // Phase 0 only happens before the IPv4 open, which always moves it on first.
    IpCountryLoader& l = CountryLoader();
    if (l.Phase == 1) l.Phase = ReadBatch();
    return l.Phase;
}
int ReadIp6CountryLines(CVozevevaApp&) { return ReadBatch(); }

void CountryLoaderStep(CVozevevaApp& app) {
    IpCountryLoader& l = CountryLoader();
    if (!l.Enabled || l.Phase == 2 || GetPreferences().GetInt(pref::Loadiptocountry) == 0) return;
    OpenIp4CountryFile(app);
    // Tested again, as the call above may have disabled the loader or finished the file. One step
    // can so read two batches, the very first one three.
    if (l.Enabled && l.Phase == 1) OpenIp6CountryFile(app);
}

bool CountriesLoading() {
    const IpCountryLoader& l = CountryLoader();
    return l.Enabled && l.Phase == 1 && GetPreferences().GetInt(pref::Loadiptocountry) != 0;
}

bool ParseIp4Address(std::string_view text, uint32_t* value) {
    uint32_t v = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (text.empty() || text[0] != '.') return false;
            text.remove_prefix(1);
        }
        size_t n = 0;
        uint32_t number = 0;
        while (n < text.size() && n < 4 && text[n] >= '0' && text[n] <= '9') number = number * 10 + static_cast<uint32_t>(text[n++] - '0');
        // The loop takes up to four digits, so "1234" is seen as too long and number cannot
        // overflow.
        if (n == 0 || n > 3 || number > 255) return false;
        v = v * 256 + number;
        text.remove_prefix(n);
    }
    if (!text.empty()) return false;
    *value = v;
    return true;
}

const char* CountryCodeOfAddress(std::string_view address) {
    static const char kUnknown[] = "Unknown";
    uint32_t n = 0;
    if (!ParseIp4Address(address, &n)) return kUnknown;
    const std::vector<IpCountryRange>& ranges = IpCountryRanges();
    // The last range whose From is at most n.
    auto it = std::upper_bound(ranges.begin(), ranges.end(), n,
                               [](uint32_t value, const IpCountryRange& r) { return value < r.From; });
    // The address lies below the first range, or no ranges are loaded yet; stepping back would
    // leave the vector.
    if (it == ranges.begin()) return kUnknown;
    --it;
    // Ranges may have gaps between them, so the end must be checked too.
    if (n > it->To) return kUnknown;
    const int index = Analysis().CountryCodes.Find(std::string_view(it->Code, 2));
    if (index < 0) return kUnknown;
    return Analysis().CountryCodes.KeyAt(index).c_str();
}

const char* LookUpCountryCode(std::string_view address) { return CountryCodeOfAddress(address); }
