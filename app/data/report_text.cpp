// Shared pieces of the report table builders.
#include "data/report_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/vozeveva_app.h"

namespace report {

// Formats into a stack buffer first; only text of 128 characters or more is formatted a second
// time, straight into the string. A format error leaves the string as it was.
void AppendFormat(std::string& out, const char* format, ...) {
    char buffer[128];
    va_list args;
    va_start(args, format);
    // The first vsnprintf uses up args, so the second pass needs its own copy. Each way out of the
    // function must end it.
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) {
        va_end(copy);
        return;
    }
    // The returned length leaves out the terminator: 127 characters still fit, 128 do not.
    if (static_cast<size_t>(n) < sizeof buffer) {
        out.append(buffer, static_cast<size_t>(n));
    } else {
        const size_t old = out.size();
        // The extra byte is for the terminator vsnprintf writes; the last resize cuts it off
        // again.
        out.resize(old + static_cast<size_t>(n) + 1);
        std::vsnprintf(out.data() + old, static_cast<size_t>(n) + 1, format, copy);
        out.resize(old + static_cast<size_t>(n));
    }
    va_end(copy);
}

// Takes the text up to its first NUL, or all of it when there is none, so a fixed-size field
// filled to its last byte is read no further than its end.
void AppendCText(std::string& out, std::string_view text) {
    const void* nul = std::memchr(text.data(), '\0', text.size());
    out.append(text.data(), nul ? static_cast<size_t>(static_cast<const char*>(nul) - text.data()) : text.size());
}

// Hours are not folded into days and may take more than two digits: 3725 gives 01:02:05, 360000
// gives 100:00:00. Negative durations show as zero.
std::string DurationClockText(int64_t seconds) {
    if (seconds < 0) seconds = 0;
    std::string out;
    AppendFormat(out, "%.02lld:%.02d:%.02d", static_cast<long long>(seconds / 3600), static_cast<int>(seconds % 3600 / 60),
                 static_cast<int>(seconds % 60));
    return out;
}

void AppendDecimal(std::string& out, int64_t value) {
    // The longest 64-bit value takes 20 characters with its sign, so the conversion cannot run out
    // of room and its error code is not looked at.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// Returns a reference in every case: a null table or an index out of range gives one shared empty
// string that outlives the call.
const std::string& KeyText(const CKeyedTable* table, int32_t index) {
    static const std::string empty;
    if (!table || index < 0 || index >= table->GetCount()) return empty;
    return table->KeyAt(index);
}

const InputFile* InputOfFile(const AnalysisDataSet& ds, int32_t fileIndex) {
    // The map's keys are 16 bits wide. Without this check the cast would turn 65536 into 0 and
    // find another file's entry.
    if (fileIndex < INT16_MIN || fileIndex > INT16_MAX) return nullptr;
    auto name = ds.inputFileNames->find(static_cast<int16_t>(fileIndex));
    if (name == ds.inputFileNames->end()) return nullptr;
    auto file = ds.inputFiles->find(name->second);
    return file == ds.inputFiles->end() ? nullptr : &file->second;
}

// A result of 0 can mean an unknown file as well as a record whose kind is 0.
int32_t KindOfFile(const AnalysisDataSet& ds, int32_t fileIndex) {
    const InputFile* file = InputOfFile(ds, fileIndex);
    return file ? file->record.Kind : 0;
}

// A preference that already names one of the two statistics formats is final. Otherwise the files
// are searched and the last one of such a format, in the map's order, decides; with none, the
// preference stands.
int32_t AllFilesRowKind(const AnalysisDataSet& ds) {
    const int32_t format = ds.prefs ? ds.prefs->GetInt(pref::LogFormat) : 0;
    if (format == kKindStatsFormat7 || format == kKindStatsFormat8 || !ds.inputFileNames) return format;
    int32_t kind = format;
    for (const auto& entry : *ds.inputFileNames) {
        const int32_t k = KindOfFile(ds, entry.first);
        if (k == kKindStatsFormat7 || k == kKindStatsFormat8) kind = k;
    }
    return kind;
}

const FileAnalysis* FileRecordNamed(const AnalysisDataSet& ds, std::string_view name) {
    for (const FileAnalysis& f : *ds.fileAnalyses) {
        if (std::string_view(f.Name, strnlen(f.Name, sizeof f.Name)) == name) return &f;
    }
    return nullptr;
}

std::string SelectedFileOf(const AnalysisDataSet& ds) {
    const char* s = ds.state->SelectedFile;
    return std::string(s, strnlen(s, sizeof ds.state->SelectedFile));
}

bool LoadedFromFile(const AnalysisDataSet& ds) {
    // A comparison side is always a saved analysis.
    return AnalysisLoadedFromFile == 1 || ds.state != &GetAnalysisState();
}

// The table is indexed by the protocol index itself, hence the placeholder rows at 0 and 4. Index
// 9, for example, gives kHbNntp and kCntNntp, followed by the file's own slot and block for that
// kind.
ProtocolSlots SlotsOf(int32_t protocolIndex) {
    // Run-wide hour blocks and login counts keep their own orders; the file record's slots and
    // blocks follow the access-method kind.
    static const std::array<std::array<int, 2>, 14> kRun = {{
        {-1, -1}, {kHbQuillane, kCntQuillane}, {kHbVoice, kCntVoice}, {kHbGateway, kCntGateway}, {-1, -1},
        {kHbHttp, kCntHttp}, {kHbPop3, kCntPop3}, {kHbImap4, kCntImap4}, {kHbSmtp, kCntSmtp},
        {kHbNntp, kCntNntp}, {kHbFtp, kCntFtp}, {kHbFinger, kCntFinger}, {kHbLdap, kCntLdap}, {kHbCifs, kCntCifs},
    }};
    if (protocolIndex < 1 || protocolIndex > 13 || protocolIndex == 4) return {-1, -1, -1, -1};
    const auto& run = kRun[static_cast<size_t>(protocolIndex)];
    return {run[0], run[1], FileCountSlotOfKind(protocolIndex), FileBlockOfKind(protocolIndex)};
}

// Counts each user's logins by flag word once per file and keeps the result in the side's cache.
// The entry is made before the early returns, so a file without logins is remembered too, and
// events logged after the first call are not counted while the entry stays.
const FileLoginFlags& LoginFlagsOf(const AnalysisDataSet& ds, int32_t fileIndex) {
    auto found = ds.side->LoginFlags.find(fileIndex);
    if (found != ds.side->LoginFlags.end()) return found->second;
    FileLoginFlags& list = ds.side->LoginFlags[fileIndex];
    const int login = ds.runActions->Find("Login");
    if (login < 0) return list;
    const CUserEventLog::ActionSpan span = ds.userEvents->SpanOf(fileIndex, login);
    if (span.events == 0) return list;
    // The search starts at the current user's first entry. From the list's start it would add to
    // an earlier user's count of the same word.
    auto addCount = [&list](size_t first, int32_t flags) {
        auto it = std::find_if(list.flagCounts.begin() + static_cast<ptrdiff_t>(first), list.flagCounts.end(),
                               [&](const auto& fc) { return fc.first == flags; });
        if (it == list.flagCounts.end()) {
            list.flagCounts.emplace_back(flags, 1);
        } else {
            ++it->second;
        }
    };
    const uint32_t low = static_cast<uint32_t>(span.lowUser);
    // The difference is taken in unsigned 32 bits and widened before the 1 is added, so even the
    // full span of user numbers does not overflow to 0.
    const uint64_t range = uint64_t{static_cast<uint32_t>(span.highUser) - low} + 1;
    // This bounds the slot array by the number of events: with 10 logins it may have up to 65696
    // slots, and a wider span takes the sorted way.
    if (range > 16 * uint64_t{span.events} + 65536) {
        // A few logins of far-apart users: the login lists sorted by user.
        ds.userEvents->ForEachListOf(fileIndex, login, [&](int32_t, int32_t user, const UserEvent* events, size_t count) {
            const size_t first = list.flagCounts.size();
            for (size_t i = 0; i < count; ++i) addCount(first, events[i].flags);
            list.users.push_back({user, static_cast<uint32_t>(first), static_cast<uint32_t>(list.flagCounts.size() - first)});
        });
        return list;
    }
    // Else no sort: each user's distinct flag words, in the order met, are counted in a slot of
    // the user's place in an array over the span of users, which then gives them by user. A slot
    // holds a user's first four words (one or two cache lines for each event, which comes for a
    // user in no order); further words are a chain of links from it.
    struct Link {
        // Links refer to each other by index, as the vector may move its elements when it grows.
        // With 0 as the end mark, a zeroed slot is a valid empty one.
        int32_t flags;
        int32_t count;
        uint32_t next;  // the next link's index + 1, 0 at the chain's end
    };
    struct Slot {
        int32_t flags[4];
        int32_t count[4];
        uint32_t used;  // words in the slot
        uint32_t more;  // the first link's index + 1, 0 for none
    };
    std::vector<Slot> slots(static_cast<size_t>(range), Slot{});
    std::vector<Link> links;
    ds.userEvents->ForEachEventOf(fileIndex, login, [&](int32_t user, const UserEvent& e) {
        // A user below the span wraps round to a large number, so the one comparison covers both
        // ends.
        const size_t u = static_cast<uint32_t>(user) - low;
        if (u >= slots.size()) return;  // outside the span the log gave: none are
        Slot& slot = slots[u];
        for (uint32_t k = 0; k < slot.used; ++k) {
            if (slot.flags[k] == e.flags) {
                ++slot.count[k];
                return;
            }
        }
        if (slot.used < 4) {
            slot.flags[slot.used] = e.flags;
            slot.count[slot.used++] = 1;
            return;
        }
        uint32_t last = 0;  // the chain's last link's index + 1
        for (uint32_t k = slot.more; k != 0; k = links[k - 1].next) {
            if (links[k - 1].flags == e.flags) {
                ++links[k - 1].count;
                return;
            }
            last = k;
        }
        // The link is added before anything points to it: the vector's new size is then its index
        // + 1, and no reference into the vector is held across the growth. A user's fifth distinct
        // word, first in an empty vector, sets more to 1.
        links.push_back({e.flags, 1, 0});
        (last == 0 ? slot.more : links[last - 1].next) = static_cast<uint32_t>(links.size());
    });
    // Going through the slots in order gives ascending users without a sort, and slot words before
    // chain words keeps the order met.
    for (size_t u = 0; u < slots.size(); ++u) {
        const Slot& slot = slots[u];
        if (slot.used == 0) continue;
        const size_t first = list.flagCounts.size();
        for (uint32_t k = 0; k < slot.used; ++k) list.flagCounts.emplace_back(slot.flags[k], slot.count[k]);
        for (uint32_t k = slot.more; k != 0; k = links[k - 1].next) list.flagCounts.emplace_back(links[k - 1].flags, links[k - 1].count);
        list.users.push_back({static_cast<int32_t>(low + static_cast<uint32_t>(u)), static_cast<uint32_t>(first),
                              static_cast<uint32_t>(list.flagCounts.size() - first)});
    }
    return list;
}

// Turns the per-user counts into 32 lists, one for each flag bit, on the first call for a file.
// LoginFlagsOf must run first, as it fills the entry that is then fetched again for writing. The
// lists are sized even without logins, so an empty byBit means not built yet.
const std::vector<UserBitLogins>& LoginsWithBit(const AnalysisDataSet& ds, int32_t fileIndex, int bit) {
    const FileLoginFlags& flags = LoginFlagsOf(ds, fileIndex);
    FileLoginFlags& list = ds.side->LoginFlags[fileIndex];
    if (list.byBit.empty()) {
        list.byBit.resize(32);
        uint64_t sums[32] = {};
        for (const UserLoginFlags& entry : flags.users) {
            uint32_t seen = 0;
            for (const auto& [word, count] : flags.CountsOf(entry)) {
                // Each round clears the lowest set bit. Words 5 (three logins) and 4 (two) give 3
                // for bit 0 and 5 for bit 2.
                for (uint32_t bits = static_cast<uint32_t>(word); bits != 0; bits &= bits - 1) {
                    sums[std::countr_zero(bits)] += static_cast<uint32_t>(count);
                }
                seen |= static_cast<uint32_t>(word);
            }
            for (; seen != 0; seen &= seen - 1) {
                const int b = std::countr_zero(seen);
                list.byBit[static_cast<size_t>(b)].push_back({entry.user, static_cast<uint32_t>(sums[b])});
                // The sums are shared by all users; clearing just the bits seen readies them for
                // the next one.
                sums[b] = 0;
            }
        }
    }
    // The mask keeps the index within the 32 lists: 33 reads list 1.
    return list.byBit[static_cast<size_t>(bit & 31)];
}

// Closes the row whose text was appended since start_. Its first eight bytes are packed with the
// first one highest, so comparing keys as numbers orders them as bytes; "AB" gives
// 0x4142000000000000.
void RowSet::EndRow() {
    const size_t length = text_.size() - start_;
    uint64_t key = 0;
    for (size_t i = 0; i < 8; ++i) {
        key = (key << 8) | (i < length ? static_cast<uint8_t>(text_[start_ + i]) : 0u);
    }
    rows_.push_back({key, start_, static_cast<uint32_t>(length)});
}

// Whole texts are compared only when the keys tie, which also settles rows that differ just in
// trailing zero bytes. Only the spans move; the text stays in place.
void RowSet::Sort() {
    const char* base = text_.data();
    std::stable_sort(rows_.begin(), rows_.end(), [base](const Span& a, const Span& b) {
        if (a.key != b.key) return a.key < b.key;
        return std::string_view(base + a.start, a.length) < std::string_view(base + b.start, b.length);
    });
}

// Rows come out in their current order with nothing put between them, so any line end must be part
// of the row's text.
void RowSet::AppendTo(std::string& out, std::string_view prefix) const {
    for (const Span& s : rows_) {
        out.append(prefix);
        out.append(text_, s.start, s.length);
    }
}

// Gives the rows, each behind its group's prefix, in the order of a sort of the full lines. Where
// possible each group is sorted alone, which reorders the caller's row sets.
std::string JoinSortedGroups(std::vector<std::pair<std::string, RowSet>>& groups) {
    std::vector<size_t> order(groups.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return groups[a].first < groups[b].first; });
    // The prefixes order whole groups unless one is the start of another (a name holding a tab).
    bool nested = false;
    // Comparing neighbours is enough: in sorted order, whatever lies between a prefix and a longer
    // one starting with it starts with it too. Equal prefixes also count as nested, so their rows
    // are merged.
    for (size_t i = 1; i < order.size(); ++i) {
        const std::string& a = groups[order[i - 1]].first;
        if (groups[order[i]].first.compare(0, a.size(), a) == 0) nested = true;
    }
    std::string out;
    if (nested) {
        RowSet all;
        for (auto& [prefix, rows] : groups) {
            for (size_t i = 0; i < rows.size(); ++i) {
                all.BeginRow();
                all.text() += prefix;
                all.text() += rows.Row(i);
                all.EndRow();
            }
        }
        all.Sort();
        all.AppendTo(out);
        return out;
    }
    for (size_t i : order) {
        groups[i].second.Sort();
        groups[i].second.AppendTo(out, groups[i].first);
    }
    return out;
}

}  // namespace report
