// The input files of a run: listing the source, telling each file's kind from its first line,
// parsing the statistics header, registering the files and handing them to the readers in turn.
#include <climits>
#include <fcntl.h>
#include <unistd.h>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "core/record_filters.h"
#include "core/status_texts.h"
#include "core/vozeveva_app.h"
#include "files/folderlist.h"
#include "platform/os/folders.h"
#include "platform/os/regular_file.h"
#include "files/textfile.h"
#include "runtime/debuglog.h"

namespace {

// The folder listing and the text file's ReadLine both report their end with this code:
// CollectInputFiles takes it as an empty folder, IdentifyInputFile as no further line.
constexpr StatusCode kEndOfFile = 4107;
constexpr StatusCode kNotAFolder = 4105;
// Identification reads at most this many characters of a line.
constexpr int32_t kIdentifyLineBytes = 399;

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The one character at an index of a field, as a text ("" past the field's end).
std::string CharAt(std::string_view field, size_t index) {
    return index < field.size() ? std::string(1, field[index]) : std::string();
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal number after the first '=' of a field: 1 to 255, else 0.
int DelimiterCode(std::string_view text) {
    if (text.empty() || text.size() > 3) return 0;
    int value = 0;
    for (char c : text) {
        if (!IsDigit(c)) return 0;
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= 255 ? value : 0;
}

// Counts every delimiter, also past the kMaxRecordFields where SplitFields stops, so a line with
// too many fields still fails an exact count. "a,b," has 3 fields, the last one empty.
size_t CountFieldsIn(std::string_view line, char delimiter) {
    if (line.empty()) return 0;
    size_t count = 1;
    for (char c : line) count += c == delimiter;
    return count;
}

// The disk-use check of a first line: 6 or 7 fields, fields 2 to 5 numbers not below 0.
bool LooksLikeDiskUse(const SplitLine& fields, size_t count) {
    if (count != 6 && count != 7) return false;
    for (int i = 2; i <= 5; ++i) {
        const std::string_view f = fields[i];
        // Only the first character is tested: an empty field and "-5" are refused, while "12ab"
        // passes.
        if (f.empty() || !IsDigit(f[0])) return false;
    }
    return true;
}

// ": <the system's reason>" for an error number, "" for none.
std::string ReasonOf(int error) { return error ? std::string(": ") + std::strerror(error) : std::string(); }

// The callers cast the result to uint32_t, which turns -1 into 4294967295. A length of 5000000000
// is stored as that limit; 3000000000 passes through a negative int32_t and comes out unchanged.
int32_t SaturateSize(int64_t size) { return size > UINT32_MAX ? -1 : static_cast<int32_t>(size); }

}  // namespace

// Finds the fields in one pass and stores only where each one ends; no text is copied, so the line
// must outlive the split. "ab,c" gives ends[1] = 2, ends[2] = 4 and a count of 2.
void SplitFields(std::string_view line, char delimiter, SplitLine* out) {
    out->count = 0;
    out->field.text = line.data();
    // One added to this value wraps to 0, so the start of field 0 can be worked out like the
    // others, as the end before it plus one.
    out->field.ends[0] = UINT32_MAX;
    if (line.empty()) return;
    const char* p = line.data();
    const char* end = p + line.size();
    // Fields beyond kMaxRecordFields are dropped, and the text after the last kept delimiter
    // belongs to no field.
    while (out->count < kMaxRecordFields) {
        const void* hit = std::memchr(p, delimiter, static_cast<size_t>(end - p));
        const char* stop = hit ? static_cast<const char*>(hit) : end;
        out->field.ends[++out->count] = static_cast<uint32_t>(stop - line.data());
        if (!hit) break;
        p = stop + 1;  // a delimiter at the very end gives a last, empty field
    }
}

void SplitFieldsInPlace(char* text, size_t length, char delimiter, SplitLine* out) {
    SplitFields(std::string_view(text, length), delimiter, out);
    // Each delimiter that ended a field becomes a NUL, so every field is a C string too.
    for (int i = 1; i <= out->count; ++i) {
        const size_t end = out->field.ends[i];
        // The last field of a line ends at length itself, where there is no delimiter to replace;
        // the test keeps the write inside the text.
        if (end < length) text[end] = '\0';
    }
}

// Gives the number of bytes to skip at the start of a text, 0 when no mark is there. The length is
// tested before the bytes, so a text shorter than a mark is never read past its end.
int GetBomLength(const uint8_t* b, size_t n) {
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return 3;
    if (n >= 4 && b[0] == 0x00 && b[1] == 0x00 && b[2] == 0xFE && b[3] == 0xFF) return 4;
    if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) return 2;
    if (n >= 3 && b[0] == 0x2B && b[1] == 0x2F && b[2] == 0x76) return 3;
    return 0;
}

void CVozevevaApp::NoteUnreadable(const InputFile& file, int error) {
    // The system's own reason, asked again: the file layer's steps may have changed errno since.
    const int fd = ::open(file.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
    } else {
        char byte;
        // Opening can succeed where reading fails, as with a folder, so one byte is read as well.
        // An empty file returns 0 here, which is no error; if both steps succeed, the caller's
        // error number stands.
        if (::read(fd, &byte, 1) < 0) error = errno;
        ::close(fd);
    }
    unreadable_ = "The log file " + file.path + " cannot be read" + ReasonOf(error) + ".";
    DebugPrint("%s\n", unreadable_.c_str());
}

// The text file object is made on the first call and kept in the InputFile, so a later call opens
// it again without setting the path anew. A file already open is left as it is.
bool CVozevevaApp::OpenFile(InputFile& file) {
    if (!file.file) {
        file.file.reset(NewTextFile());
        if (!file.file || file.file->SetPathC(file.path.c_str()) != 0) return false;
    }
    if (file.file->IsOpen()) return true;
    return file.file->Open(1, 0) == 0;
}

void CVozevevaApp::RefuseOverLimit(const std::string& reason) {
    // A run read in part would be shown as if it were whole: none of it is read, and nothing of it
    // stays registered to be counted.
    AnalysisData& d = Analysis();
    d.InputFiles.clear();
    d.InputFileNames.clear();
    d.DiskUseFiles.clear();
    d.DiskUseFileNames.clear();
    // These counts mirror the sizes of the maps, and OpenNextInputFile compares FilesOpened with
    // OtherFileCount, so they are cleared together with the maps.
    GetAnalysisState().OtherFileCount = 0;
    GetAnalysisState().DiskUseFileCount = 0;
    unreadable_ = reason;
    DebugPrint("%s\n", unreadable_.c_str());
}

// Takes a folder or a single file. Each candidate passes through makeFile, IdentifyInputFile and
// RegisterInputFile, and is closed again before it is registered. A folder gives kCollectAccepted
// as soon as one entry was accepted or had an odd header; a single file gives its own result.
int CVozevevaApp::CollectInputFiles(const std::string& path, int kindHint) {
    auto identifyAndRegister = [&](InputFile&& file, int64_t size) {
        const int result = IdentifyInputFile(file, kindHint);
        file.Close();
        // A file left out by its date is neither counted as rejected nor registered.
        if (result == kCollectNothing) ++rejectedFiles_;
        if (result == kCollectAccepted || result == kCollectOddHeader) {
            // The sizes are set after identification because IdentifyInputFile sets record.Size to
            // 0.
            file.size = size;
            file.record.Size = static_cast<uint32_t>(SaturateSize(size));
            RegisterInputFile(std::move(file));
        }
        return result;
    };
    auto makeFile = [&](const std::string& name, const std::string& fullPath) {
        InputFile file;
        // The hint is only a starting value: DetectFileType replaces it once a line has been read.
        // A file that cannot be opened keeps it.
        file.record.Kind = kindHint;
        file.name = name;
        file.path = fullPath;
        std::strncpy(file.record.Name, name.c_str(), sizeof(file.record.Name) - 1);
        if (name.size() >= sizeof(file.record.Name)) {
            DebugPrint("Input file name cut to 63 bytes in its record: %s\n", name.c_str());
        }
        return file;
    };

    if (IsFolderPath(path.c_str())) {
        FindHandlePair pair;
        FolderEntry entry;
        const std::string pattern = JoinPath(path, "*");
        StatusCode status = FindFirstEntry(pattern.c_str(), false, &pair, &entry, 0);
        if (status == kEndOfFile || status == kNotAFolder) {
            noFilesFound_ = true;
            ShowStatusText(29970, 15);
            if (GetPreferences().IsOn(pref::PlayErrorSound)) PlayRunSound(5);
            return kCollectNothing;
        }
        if (status != 0) {
            // Taken before the message is built, since the allocations for the text could change
            // errno.
            const int error = errno;
            unreadable_ = "The log folder " + path + " cannot be read" + ReasonOf(error) + ".";
            DebugPrint("%s\n", unreadable_.c_str());
            return kCollectNothing;
        }
        int result = kCollectNothing;
        bool anyFile = false;
        do {
            // RegisterInputFile sets this flag when the count is full; the rest of the folder need
            // not be looked at, as the whole run is refused below.
            if (filesOverLimit_) break;
            // In a do-while loop, continue jumps to the condition, so FindNextEntry still moves on
            // to the next entry.
            if (entry.attributes & kFileAttrFolder) continue;
            const std::string name = entry.name;
            // Pipes, devices, links to them, link loops and dangling links are no log files, and
            // opening one could wait for ever: counted as rejected, and named in the debug log.
            std::string what;
            if (InspectFileName(JoinPath(path, name), &what) != FileNameKind::kRegular) {
                ++rejectedFiles_;
                DebugPrint("Log folder entry %s skipped: %s\n", JoinPath(path, name).c_str(),
                           what.empty() ? "not a regular file" : what.c_str());
                continue;
            }
            anyFile = true;
            const int r = identifyAndRegister(makeFile(name, JoinPath(path, name)), entry.dataLength);
            // An odd header counts as accepted for the folder as a whole, and later rejected files
            // do not take the result back.
            if (r == kCollectAccepted || r == kCollectOddHeader) result = kCollectAccepted;
        } while (FindNextEntry(&pair, &entry, false) == 0);
        // The listing is ended here, ahead of the returns below, so that each way out of the loop
        // releases it.
        FindEnd(&pair, false);
        if (filesOverLimit_) {
            RefuseOverLimit("The log folder " + path + " holds more than " + std::to_string(kMaxInputFiles) +
                            " log files, the most one analysis can take.");
            return kCollectNothing;
        }
        // True also for a folder holding nothing but subfolders and skipped entries. A folder
        // whose regular files were all rejected does not come here; it only returns
        // kCollectNothing.
        if (!anyFile) {
            noFilesFound_ = true;
            ShowStatusText(29970, 15);
            if (GetPreferences().IsOn(pref::PlayErrorSound)) PlayRunSound(5);
        }
        return result;
    }

    FolderEntry entry;
    std::error_code error;
    // The check for a regular file comes before the open, which could wait for ever on a pipe. It
    // follows links, and the form with an error code does not throw.
    if (GetPathFindData(path.c_str(), &entry, false) != 0 || !std::filesystem::is_regular_file(path, error)) {
        ++rejectedFiles_;
        return kCollectNothing;
    }
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    InputFile file = makeFile(name, path);
    const int result = IdentifyInputFile(file, kindHint);
    file.Close();
    // The Speedtally search and Live Stats read Format 8 files only: any other file would be read
    // as a run of the main window's, counting nothing where their windows look.
    if (kindHint == kKindSpeedtally && file.record.Kind != kKindSpeedtally) return kCollectNothing;
    if (kindHint == kKindLiveCounters && file.record.Kind != kKindLiveCounters) return kCollectNothing;
    if (result == kCollectNothing) ++rejectedFiles_;
    if (result == kCollectAccepted || result == kCollectOddHeader) {
        file.size = entry.dataLength;
        file.record.Size = static_cast<uint32_t>(SaturateSize(entry.dataLength));
        // Registration also gives 0 for a second disk-use file or a kind out of range; these leave
        // the result as it is. Only the passed limit discards the run.
        if (!RegisterInputFile(std::move(file)) && filesOverLimit_) {
            RefuseOverLimit("A run takes at most " + std::to_string(kMaxInputFiles) + " log files; " + path +
                            " is one more.");
            return kCollectNothing;
        }
    }
    return result;
}

// Sets the file's kind and delimiter from one line and returns the number of fields expected,
// which the caller checks for Format 7 only. The tests are case-sensitive searches anywhere in the
// line and the first match wins: statistics header, voice, web, then disk use for whatever is
// left.
int CVozevevaApp::DetectFileType(InputFile& file, std::string_view line, int kindHint) {
    Preferences& prefs = GetPreferences();
    InputFileRecord& r = file.record;
    if (Contains(line, "StatsFormat")) {
        char version = 0;
        const size_t format = line.find("Format=");
        // "Format=" has 7 characters, so the version is the one right after it; a line ending at
        // the '=' leaves version at 0.
        if (format != std::string_view::npos && format + 7 < line.size()) version = line[format + 7];
        if (version == '7') {
            r.Kind = kKindStatsFormat7;
            // The all-files frequent-user rows follow the statistics format identified last.
            prefs.SetInt(pref::LogFormat, kKindStatsFormat7);
            // "StatsFormat" fills characters 0 to 10 of a Format 7 header, so character 11 is the
            // delimiter itself.
            const char delimiter = line.size() > 11 ? line[11] : '\t';
            r.Delimiter[0] = delimiter;
            r.Delimiter[1] = 0;
            prefs.SetChar(pref::FieldSeparator, delimiter);
            if (Contains(line, "Dates=Variable")) {
                // The date is looked for at character 20, where it stands when the second field
                // has 7 characters (12 to 18) and a delimiter follows at 19. "31.12.2024" then
                // gives '.' at character 22.
                for (size_t i = 20; i < 24 && i < line.size(); ++i) {
                    if (!IsDigit(line[i])) {
                        prefs.SetChar(pref::DateSeparator, line[i]);
                        break;
                    }
                }
                // The first delimiter after the date starts the time field, whose first non-digit
                // is the time separator: "14:05:00" gives ':'.
                const size_t end = line.size() > 20 ? line.find(delimiter, 20) : std::string_view::npos;
                if (end != std::string_view::npos) {
                    for (size_t i = end + 1; i < line.size(); ++i) {
                        if (!IsDigit(line[i])) {
                            prefs.SetChar(pref::TimeSeparator, line[i]);
                            break;
                        }
                    }
                }
            }
            // A header with both columns is expected to have 13 fields, one with neither 11.
            return 11 + (Contains(line, "IP=Y") ? 1 : 0) + (Contains(line, "OU=Y") ? 1 : 0);
        }
        if (Contains(line, "Format=8")) {
            // The same header serves three kinds, and only the caller's hint tells them apart. The
            // preference below is changed for the main kind alone, so the other two leave the log
            // format as it was.
            r.Kind = kindHint == kKindSpeedtally ? kKindSpeedtally
                     : kindHint == kKindLiveCounters ? kKindLiveCounters : kKindStatsFormat8;
            if (r.Kind == kKindStatsFormat8) prefs.SetInt(pref::LogFormat, kKindStatsFormat8);
            r.Delimiter[0] = '\t';
            r.Delimiter[1] = 0;
        } else {
            // With this kind IdentifyInputFile goes on to the next line instead of rejecting the
            // file.
            r.Kind = kKindUnknown;
        }
        return 11;
    }
    if (Contains(line, "INBOUND") || Contains(line, "OUTBOUND")) {
        r.Kind = kKindVoice;
        r.Delimiter[0] = '\t';
        r.Delimiter[1] = 0;
        prefs.SetInt(pref::LogFormat, 7);
        GetAnalysisState().AnalysisKind = 7;
        return 1;
    }
    if (Contains(line, "GET") || Contains(line, "POST") || Contains(line, "HEAD") || Contains(line, "PUT")) {
        if (Contains(line, "[") && Contains(line, "]")) {
            // A passing kind: IdentifyInputFile turns it into kKindWebLog and sets the log format
            // again before the file is registered.
            r.Kind = kKindWebBeforeRetag;
            prefs.SetInt(pref::LogFormat, 2);
            GetAnalysisState().AnalysisKind = 2;
            r.Delimiter[0] = '\t';
            r.Delimiter[1] = 0;
            return 1;
        }
        // A request word without both brackets is not taken for disk use; the next line gets its
        // chance.
        r.Kind = kKindUnknown;
        return 0;
    }
    // Any line without a known mark ends here, an empty one included. The real test is
    // LooksLikeDiskUse in IdentifyInputFile, and a line failing it rejects the file at once, with
    // no further line tried.
    r.Kind = kKindDiskUse;
    prefs.SetInt(pref::LogFormat, 3);
    r.Delimiter[0] = '\t';
    r.Delimiter[1] = 0;
    return 11;
}

// The header keys of a split statistics header line into the file's record. 1 when they were
// applied; 3 when the line has no "OU=" field late enough for the five key fields before it, in
// which case the keys and the file stay as they were.
static int ApplyHeaderFields(CVozevevaApp& app, InputFile& file, bool format7, const SplitLine& f, bool identifying,
                             int kindHint) {
    // Format 7 starts with action, user, date, time; the other layouts start with date and time
    // and have action and user in fields 3 and 4.
    const int action = format7 ? 0 : 3, user = format7 ? 1 : 4, date = format7 ? 2 : 0, time = format7 ? 3 : 1;
    int p = -1;
    // Searched from the end, so the last "OU=" field counts. The other keys are found by their
    // distance from it, whatever number of columns stands before them.
    for (int i = f.count - 1; i >= 0; --i) {
        if (f[i].substr(0, 3) == "OU=") {
            p = i;
            break;
        }
    }
    if (p < 5) return kCollectOddHeader;
    Preferences& prefs = GetPreferences();
    auto& keys = app.HeaderKeys;
    keys["Date"] = std::string(f[date]);
    keys["Time"] = std::string(f[time]);
    keys["Action"] = std::string(f[action]);
    keys["UserID"] = std::string(f[user]);
    if (prefs.GetInt(pref::LogFormat) == 4) keys["SessionID"] = std::string(f[2]);
    // The index is the length of the key with its '=': 3 for "OU=" and "IP=", 7 for "Period=" and
    // "Format=", 6 for "Dates=". "Period=M" thus gives "M", and a field that is too short gives
    // "".
    keys["OU"] = CharAt(f[p], 3);
    keys["IP"] = CharAt(f[p - 1], 3);
    keys["Period"] = CharAt(f[p - 2], 7);
    keys["Dates"] = CharAt(f[p - 3], 6);
    const std::string_view delimiterField = f[p - 4];
    const size_t equals = delimiterField.find('=');
    keys["Delimiter"] = equals == std::string_view::npos ? std::string() : std::string(delimiterField.substr(equals + 1));
    keys["Format"] = CharAt(f[p - 5], 7);

    InputFileRecord& r = file.record;
    AnalysisState& a = GetAnalysisState();
    if (identifying) {
        // Files found under one of these two hints keep the kind DetectFileType gave them, on
        // which their own windows depend.
        if (kindHint != kKindSpeedtally && kindHint != kKindLiveCounters) {
            r.Kind = keys["Format"] == "8" ? kKindStatsFormat8 : kKindStatsFormat7;
        }
    }
    // A header repeated inside a file keeps the file's kind: the reader already reading it stays
    // the one that finishes it.
    r.DatesVariable = keys["Dates"] == "V" ? 1 : 0;
    r.MonthlyPeriod = keys["Period"] == "M" ? 1 : 0;
    r.HasIpColumn = keys["IP"] == "Y" ? 1 : 0;
    // The shared state takes over the columns of the header parsed last, while the record keeps
    // those of its own file.
    a.HasIpColumn = r.HasIpColumn;
    r.HasOuColumn = keys["OU"] == "Y" ? 1 : 0;
    a.HasOuColumn = r.HasOuColumn;
    r.ReaderStatus = 0;
    // The whole number after "Delimiter="; a bad or missing one keeps the delimiter found before.
    if (const int code = DelimiterCode(keys["Delimiter"])) {
        // The header gives the character's code, not the character: "Delimiter=9" becomes a tab.
        // "Delimiter=300" yields 0 and does not come here.
        r.Delimiter[0] = static_cast<char>(code);
        r.Delimiter[1] = 0;
    }
    if (r.DatesVariable != 1) {
        // The header's date is in the layout's date field (field 2 in Format 7).
        const std::string dateText(f[date]);
        file.fileDate = ParseDateDigits(dateText.c_str());
        // The date is empty when the text could not be parsed, so it is normalized only when there
        // is one.
        if (file.fileDate) NormalizeDate(&*file.fileDate);
        r.TimeMode = 1;
    } else {
        r.TimeMode = app.IsOptionSet() ? 1 : 0;
    }
    return kCollectAccepted;
}

int CVozevevaApp::ParseHeaderKeys(int layoutKind, const SplitLine& fields) {
    return current_ ? ParseHeaderKeysOf(*current_, layoutKind, fields) : 0;
}

int CVozevevaApp::ParseHeaderKeysOf(InputFile& file, int layoutKind, const SplitLine& fields) {
    // A header without its key fields changes nothing; the reading goes on as before.
    if (ApplyHeaderFields(*this, file, layoutKind == kKindStatsFormat7, fields, false, 0) != kCollectAccepted) {
        file.record.ReaderStatus = 1;
        return kCollectOddHeader;
    }
    // Set again because ApplyHeaderFields puts the status to 0 when it succeeds; both ways out of
    // this method leave it at 1.
    file.record.ReaderStatus = 1;
    return 1;
}

// Reads up to kIdentifyLines lines until one gives a known kind, and that line alone decides. Only
// an unknown kind leads to another line; a wrong field count, a failed check or a read error ends
// the search with kCollectNothing.
int CVozevevaApp::IdentifyInputFile(InputFile& file, int kindHint) {
    InputFileRecord& r = file.record;
    r.HasIpColumn = 0;
    r.HasOuColumn = 0;
    r.Size = 0;
    if (!OpenFile(file)) {
        NoteUnreadable(file, errno);
        return kCollectNothing;
    }
    // The file closes on every way out.
    struct Closer {
        InputFile& f;
        ~Closer() { f.Close(); }
    } closer{file};
    Preferences& prefs = GetPreferences();
    char line[kIdentifyLineBytes + 1];
    for (int attempt = 0; attempt < kIdentifyLines; ++attempt) {
        // ReadLine gets the room in the buffer through this variable and may change it, so it is
        // set afresh for each line.
        int32_t length = kIdentifyLineBytes;
        const StatusCode status = file.file->ReadLine(line, &length);
        if (status == kEndOfFile) {
            ShowStatusText(29970, 13);
            return kCollectNothing;
        }
        if (status != 0) {
            NoteUnreadable(file, errno);
            return kCollectNothing;
        }
        char* text = line;
        size_t textLength = std::strlen(line);
        const int bom = GetBomLength(reinterpret_cast<const uint8_t*>(line), textLength);
        text += bom;
        textLength -= static_cast<size_t>(bom);
        const std::string_view view(text, textLength);
        // Must come before the counting and splitting, which use the delimiter it stores in the
        // record.
        const int expected = DetectFileType(file, view, kindHint);
        // Counted before the split: view shares the buffer in which SplitFieldsInPlace overwrites
        // the delimiters with NULs.
        const size_t count = CountFieldsIn(view, r.Delimiter[0]);
        SplitLine fields;
        SplitFieldsInPlace(text, textLength, r.Delimiter[0], &fields);
        if (r.Kind == kKindStatsFormat7 && count != static_cast<size_t>(expected)) return kCollectNothing;
        // The Speedtally and live counter kinds are not held to a field count, though their header
        // is of Format 8 too.
        if (r.Kind == kKindStatsFormat8 && count != 14) return kCollectNothing;
        switch (r.Kind) {
            case kKindStatsFormat7:
            case kKindStatsFormat8:
            case kKindSpeedtally:
            case kKindLiveCounters: {
                const bool f7 = r.Kind == kKindStatsFormat7;
                const std::string_view action = fields[f7 ? 0 : 3];
                // A header whose action field is not exactly this word, or whose word the action
                // table does not know, is odd but not refused: CollectInputFiles still registers
                // the file.
                if (action != "StatsFormat" || Analysis().ActionNames.Find(action) < 0) return kCollectOddHeader;
                if (ApplyHeaderFields(*this, file, f7, fields, true, kindHint) != kCollectAccepted) {
                    return kCollectOddHeader;
                }
                const std::string dateText(fields[f7 ? 2 : 0]);
                // Comes after ApplyHeaderFields, which has set the file's date and its date mode
                // in the record by now. A file left out here is not registered at all.
                if (prefs.IsOn(pref::EnableFiltering) && FilterSettings()[kColDate] == 1 &&
                    prefs.GetInt(pref::FileDateCheckOff) == 0 && IsDateInFilterRanges(dateText.c_str(), file)) {
                    return kCollectDateFiltered;
                }
                ShowStatusText(29970, 11);
                return kCollectAccepted;
            }
            case kKindWebBeforeRetag:
                r.Kind = kKindWebLog;
                prefs.SetInt(pref::LogFormat, 8);
                ShowStatusText(29986, 1);
                return kCollectAccepted;
            case kKindDiskUse:
                if (!LooksLikeDiskUse(fields, count)) return kCollectNothing;
                ShowStatusText(29980, 1);
                return kCollectAccepted;
            case kKindVoice:
                ShowStatusText(29982, 9);
                return kCollectAccepted;
            default:
                break;  // not recognised: the next line is tried
        }
    }
    return kCollectNothing;
}

// Keeps two maps in step: names leads from index to name, files from name to the file itself, and
// OpenNextInputFile goes through both. Returns 1 when the file was taken, 0 when not.
int CVozevevaApp::RegisterInputFile(InputFile&& file) {
    const int kind = file.record.Kind;
    if (kind < 1 || kind > 10) return 0;
    AnalysisData& d = Analysis();
    AnalysisState& a = GetAnalysisState();
    const bool diskUse = kind == kKindDiskUse;
    auto& files = diskUse ? d.DiskUseFiles : d.InputFiles;
    auto& names = diskUse ? d.DiskUseFileNames : d.InputFileNames;
    // A run takes one disk-use file; the first one stays and later ones are turned down.
    if (diskUse && !files.empty()) return 0;
    // A copy, because the name is still needed as a key while the file is moved away.
    const std::string name = file.name;
    auto existing = files.find(name);
    if (existing != files.end()) {
        // A second file of the same name takes the first one's place and index.
        file.record.Index = existing->second.record.Index;
        existing->second = std::move(file);
    } else {
        // Tested for new names only, as a replaced file does not add to the count.
        if (!diskUse && files.size() >= static_cast<size_t>(kMaxInputFiles)) {
            filesOverLimit_ = true;
            return 0;
        }
        // The index is the count before the insertion: the first file gets 0, and the last one
        // allowed gets 32766, which still fits 16 bits.
        file.record.Index = static_cast<int16_t>(files.size());
        names[file.record.Index] = name;
        files.emplace(name, std::move(file));
    }
    if (diskUse) {
        a.DiskUseFileCount = static_cast<int32_t>(files.size());
    } else {
        a.OtherFileCount = static_cast<int32_t>(files.size());
    }
    AnalysisLoadedFromFile = 0;
    return 1;
}

// Runs after the files are registered and before OpenNextInputFile, which takes FileCount as the
// number of files to finish.
void CVozevevaApp::InitRunTables() {
    AnalysisData& d = Analysis();
    AnalysisState& a = GetAnalysisState();
    FileChoiceList.clear();
    totalBytes_ = 0;
    for (const auto* files : {&d.InputFiles, &d.DiskUseFiles}) {
        // Adds the whole lengths rather than the saturated ones in the records, so files above 4
        // GB count in full; only the shared total below is capped at 32 bits.
        for (const auto& entry : *files) totalBytes_ += entry.second.size;
    }
    a.TotalBytes = totalBytes_ > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(totalBytes_);
    a.FileCount = static_cast<int32_t>(d.InputFiles.size() + d.DiskUseFiles.size());
}

// Moves the cursor on by one file, in index order, with the disk-use file after all others, and
// hands the file to its reader. Gives kStateFilesRead when all files are done or none is left.
int CVozevevaApp::OpenNextInputFile() {
    AnalysisData& d = Analysis();
    AnalysisState& a = GetAnalysisState();
    if (a.FilesDone == a.FileCount) {
        SetState(kStateFilesRead);
        return kStateFilesRead;
    }
    bool pastEnd = false;
    if (!a.InputStarted) {
        a.InputStarted = 1;
        cursorInDiskUse_ = d.InputFileNames.empty();
        const auto& names = cursorInDiskUse_ ? d.DiskUseFileNames : d.InputFileNames;
        if (names.empty()) {
            pastEnd = true;
        } else {
            cursorIndex_ = names.begin()->first;
        }
    } else if (!cursorInDiskUse_ && a.FilesOpened == a.OtherFileCount && !d.DiskUseFileNames.empty()) {
        // With three other files this is reached on the fourth call, when FilesOpened is 3.
        cursorInDiskUse_ = true;
        cursorIndex_ = d.DiskUseFileNames.begin()->first;
    } else {
        const auto& names = cursorInDiskUse_ ? d.DiskUseFileNames : d.InputFileNames;
        // Finds the next larger index, so the walk does not depend on the indexes being without
        // gaps.
        auto next = names.upper_bound(static_cast<int16_t>(cursorIndex_));
        if (next == names.end()) {
            pastEnd = true;
        } else {
            cursorIndex_ = next->first;
        }
    }
    ++a.FilesOpened;
    current_ = nullptr;
    if (!pastEnd) {
        const auto& names = cursorInDiskUse_ ? d.DiskUseFileNames : d.InputFileNames;
        auto& files = cursorInDiskUse_ ? d.DiskUseFiles : d.InputFiles;
        auto name = names.find(static_cast<int16_t>(cursorIndex_));
        if (name != names.end()) {
            auto file = files.find(name->second);
            if (file != files.end()) current_ = &file->second;
        }
    }
    if (!current_) {
        SetState(kStateFilesRead);
        return kStateFilesRead;
    }
    // In any other state the file becomes the current one without being read.
    if (State() == kStateStartReading || State() == kStateReading) {
        // Cleared first so that the reader starts with status 0, whatever an earlier header or run
        // left there; its result then replaces it.
        current_->record.ReaderStatus = 0;
        current_->record.ReaderStatus = CallReader(*current_);
    }
    return kStateReading;
}
