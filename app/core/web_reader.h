// The reader of the web service's access logs: sites, pages, home pages, agents, referrers,
// visits and the list of requests of each site.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/analysis_data.h"
#include "core/input_file.h"
#include "core/keyed_table.h"

class CVozevevaApp;
struct SplitLine;

constexpr int kWebLinesPerStep = 1500;

// One counted request, as the web statistics read it: its site is the list it is kept in.
struct WebRequest {
    int32_t host;      // IpAddressTable, -1 without a host
    int32_t method;    // WebMethods
    int32_t page;      // WebPages, -1 for a static file
    int32_t agent;     // WebAgents, -1 without an agent
    int32_t referrer;  // WebReferrers
};
static_assert(sizeof(WebRequest) == 20);

// Blocks of the lists below: the largest ones (kHugeRecordBlock bytes) aligned so that the system
// can back them with huge pages (one fault where small pages take 512), the others from the heap.
constexpr size_t kHugeRecordBlock = size_t(2) << 20;
void* AllocateRecordBlock(size_t bytes);
struct RecordBlockFree {
    void operator()(void* block) const;
};

// Records in reading order, in blocks that double in size up to a limit (an arena that grows
// without ever copying what it holds, so that no idle step copies a list whole, and whose pages
// are first touched in order).
template <class T>
class BlockList {
public:
    BlockList() = default;
    BlockList(BlockList&&) noexcept = default;
    BlockList& operator=(BlockList&&) noexcept = default;

    void push_back(const T& record) {
        if (used_ == room_) NewBlock();
        blocks_.back()[used_++] = record;
        ++size_;
    }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() { *this = BlockList(); }
    const T& operator[](size_t i) const {
        size_t block = 0;
        while (i >= sizes_[block]) i -= sizes_[block++];
        return blocks_[block][i];
    }
    // The record at i; throws std::out_of_range past the end.
    const T& at(size_t i) const {
        if (i >= size_) throw std::out_of_range("BlockList::at");
        return (*this)[i];
    }
    // The bytes the list holds (its blocks, used or not).
    size_t Bytes() const { return bytes_; }

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;
        const T& operator*() const { return *at_; }
        const T* operator->() const { return at_; }
        const_iterator& operator++() {
            if (++at_ == end_) Enter(block_ + 1);
            return *this;
        }
        bool operator==(const const_iterator& other) const { return at_ == other.at_; }
        bool operator!=(const const_iterator& other) const { return at_ != other.at_; }

    private:
        friend class BlockList;
        const_iterator(const BlockList* list, size_t block) : list_(list) { Enter(block); }
        void Enter(size_t block) {
            // Past the last block (or an empty one, only ever the last) the iterator is the end: null.
            block_ = block;
            if (block < list_->blocks_.size() && list_->Held(block) > 0) {
                at_ = list_->blocks_[block].get();
                end_ = at_ + list_->Held(block);
            } else {
                at_ = end_ = nullptr;
            }
        }
        const BlockList* list_ = nullptr;
        size_t block_ = 0;
        const T* at_ = nullptr;
        const T* end_ = nullptr;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, blocks_.size()); }

private:
    static constexpr size_t kFirstBlock = 256;  // records
    static constexpr size_t kLargestBlock = kHugeRecordBlock / sizeof(T);
    static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= alignof(std::max_align_t));
    [[gnu::cold]] void NewBlock() {
        const size_t room = blocks_.empty() ? kFirstBlock : std::min(kLargestBlock, sizes_.back() * 2);
        // Not value-initialised: each record is written before it is read, and the pages are
        // first touched as the records fill them.
        void* block = AllocateRecordBlock(room * sizeof(T));
        if (!block) throw std::bad_alloc();
        blocks_.push_back(std::unique_ptr<T[], RecordBlockFree>(static_cast<T*>(block)));
        sizes_.push_back(room);
        used_ = 0;
        room_ = room;
        bytes_ += room * sizeof(T);
    }
    // The records a block holds.
    size_t Held(size_t block) const { return block + 1 == blocks_.size() ? used_ : sizes_[block]; }
    std::vector<std::unique_ptr<T[], RecordBlockFree>> blocks_;
    std::vector<size_t> sizes_;  // by block: its room
    size_t used_ = 0, room_ = 0;  // of the last block
    size_t size_ = 0;
    size_t bytes_ = 0;
};

// Where a client's request stands in the logs: its site, the input file's index and the line's
// offset, so that the address's raw lines can be read back.
struct WebLineRef {
    int32_t client;
    int32_t site;
    int64_t file : 16;    // input file indexes are 16-bit
    int64_t offset : 48;  // lines past 128 TiB are not kept
};
static_assert(sizeof(WebLineRef) == 16);
constexpr int64_t kWebLineOffsetLimit = int64_t(1) << 47;

// The requests of one site in reading order, each with where its line stands when it came from a
// file. A record is 20 bytes: the request's method shares a word with its line's offset, which is
// kept as the distance from the start of a run of records of one file (a new run starts when the
// file changes or the distance would not fit), so that the line needs no list of its own.
class WebRequestList {
    struct Record {
        int32_t host, page, agent, referrer;
        uint32_t line;  // the method in the top kMethodBits, the offset's distance below (kNoLine: none)
    };
    static_assert(sizeof(Record) == 20);
    static constexpr unsigned kMethodBits = 3;
    static constexpr uint32_t kNoLine = (uint32_t{1} << (32 - kMethodBits)) - 1;
    static constexpr int32_t kMethodLimit = int32_t{1} << kMethodBits;
    // Records from `first` on whose line lies in `file`, at `base` + their distance.
    struct Run {
        size_t first;
        int32_t file;
        int64_t base;
    };
    static WebRequest Decode(const Record& r) {
        const uint32_t method = r.line >> (32 - kMethodBits);
        return WebRequest{r.host, method + 1 == kMethodLimit ? -1 : static_cast<int32_t>(method), r.page, r.agent,
                          r.referrer};
    }

public:
    // A method index outside 0 to 6 is kept as -1 (the reader's methods are five).
    void push_back(const WebRequest& request, int32_t file = -1, int64_t offset = -1) {
        uint32_t line = kNoLine;
        if (file >= 0 && file <= INT16_MAX && offset >= 0 && offset < kWebLineOffsetLimit) {
            if (runs_.empty() || runs_.back().file != file || offset < runs_.back().base ||
                offset - runs_.back().base >= int64_t{kNoLine}) {
                runs_.push_back(Run{records_.size(), file, offset});
            }
            line = static_cast<uint32_t>(offset - runs_.back().base);
        }
        const uint32_t method = request.method >= 0 && request.method < kMethodLimit - 1
                                    ? static_cast<uint32_t>(request.method)
                                    : static_cast<uint32_t>(kMethodLimit - 1);
        records_.push_back(Record{request.host, request.page, request.agent, request.referrer,
                                  method << (32 - kMethodBits) | line});
    }
    size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    void clear() { *this = WebRequestList(); }
    WebRequest operator[](size_t i) const { return Decode(records_[i]); }
    // The request at i; throws std::out_of_range past the end.
    WebRequest at(size_t i) const { return Decode(records_.at(i)); }
    // The bytes the list holds (its blocks, used or not, and its runs).
    size_t Bytes() const { return records_.Bytes() + runs_.capacity() * sizeof(Run); }
    // Calls f(request, file, offset) for each request whose line is kept, in reading order.
    template <class F>
    void ForEachLine(F&& f) const {
        size_t index = 0, run = 0;
        for (const Record& r : records_) {
            while (run + 1 < runs_.size() && runs_[run + 1].first <= index) ++run;
            if ((r.line & kNoLine) != kNoLine) f(Decode(r), runs_[run].file, runs_[run].base + (r.line & kNoLine));
            ++index;
        }
    }

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = WebRequest;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = WebRequest;
        WebRequest operator*() const { return Decode(*at_); }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return at_ == other.at_; }
        bool operator!=(const const_iterator& other) const { return at_ != other.at_; }

    private:
        friend class WebRequestList;
        explicit const_iterator(BlockList<Record>::const_iterator at) : at_(at) {}
        BlockList<Record>::const_iterator at_;
    };
    const_iterator begin() const { return const_iterator(records_.begin()); }
    const_iterator end() const { return const_iterator(records_.end()); }

private:
    BlockList<Record> records_;
    std::vector<Run> runs_;
};

// Entry and exit of one client host; times in seconds since 1904.
struct WebVisit {
    int32_t entrySite = -1, entryPage = -1, exitSite = -1, exitPage = -1, agent = -1;
    uint32_t firstTime = 0, lastTime = 0;
};
static_assert(sizeof(WebVisit) == 28);

// What the web statistics learn of an agent (filled there).
struct WebAgentRecord {
    int32_t index = -1, flags = 0, item = -1, os = -1;
};
static_assert(sizeof(WebAgentRecord) == 16);

struct WebData {
    CKeyedTable WebMethods;
    std::set<std::string, std::less<>> WebStaticNames;
    CKeyedTable WebSites;
    std::map<int32_t, HitCounts> WebSiteHits;
    CKeyedTable WebPages;
    CKeyedTable WebHomePageNames;  // kept across runs
    std::map<int32_t, std::map<int32_t, int32_t>> WebHomePageHits;
    CKeyedTable WebAgents;  // kept across runs
    CKeyedTable WebAgentRecords{CKeyedTable::KeyKind::Text, sizeof(WebAgentRecord)};  // kept across runs
    CKeyedTable WebReferrers;
    std::map<int32_t, WebVisit> WebVisits;
    std::map<int32_t, WebRequestList> WebRequestsBySite;
    // One entry per input file of the run, for the web statistics' per-file copies.
    std::map<int32_t, std::vector<WebRequest>> WebRequestsByFile;
    std::map<int32_t, std::map<int32_t, HitCounts>> WebSiteHitsByFile;
    std::map<int32_t, std::map<int32_t, WebVisit>> WebVisitsByFile;
    // The match keys of the agent tables (filled by the web statistics through the hook below).
    CKeyedTable WebBrowserKeys, WebRobotKeys, WebPdaBrowserKeys, WebOsKeys;
};

WebData& Web();
// Empties the run's web tables (the agent and home-page names stay).
void ClearWebTables();
// The web statistics add the keys of their agent tables here, once per run.
using WebAgentKeysProc = void (*)(WebData& web);
void SetWebAgentKeysHook(WebAgentKeysProc proc);

// Sets the web tables up for a run's first web log.
void PrepareWebTables();
// One call of the reader: 1 more to read, 2 the file has ended (and is closed).
int ReadWebLogChunk(CVozevevaApp& app, InputFile& file);
// One request line (writable, NUL-terminated); true when the request was counted. `fields`, when
// given, are the line's fields already split at the delimiter.
// `fileIndex` and `offset` say where the line stands (-1 when it comes from no file).
bool HandleWebLine(char* line, size_t length, char delimiter, const SplitLine* fields = nullptr,
                   int32_t fileIndex = -1, int64_t offset = -1);
// The bytes the per-site request lists hold, all sites together.
size_t WebRequestBytes();
// Calls f(ref) for every counted request with a client address whose line is kept: site by site,
// each site's in reading order.
template <class F>
void ForEachWebClientLine(F&& f) {
    for (const auto& entry : Web().WebRequestsBySite) {
        // Named, not a structured binding: older compilers cannot capture those.
        const auto& site = entry.first;
        entry.second.ForEachLine([&](const WebRequest& request, int32_t file, int64_t offset) {
            if (request.host >= 0) f(WebLineRef{request.host, site, file, offset});
        });
    }
}
