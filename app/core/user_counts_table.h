// The Format 8 session accounting of a run: each user's session time by access method in each
// file, and the session IDs of the file being read with the method of their login.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// One user's session accounting in one file: 64 bytes, one cache line, so that a login or logout
// touches nothing else of the user's in the common case (it closes the user's newest session).
struct alignas(64) UserCounts {
    // 0 the user's total session time; m the sessions whose login had access method m (1 GUI,
    // 2 Voice, 3 Gateway, 5 to 12 the Internet protocols).
    int32_t durations[13] = {};
    // Kept by UserCountsTable: the user's session of the highest ID in the file and its method
    // slot (0 total only), the lowest ID, and whether sessions other than the newest are held
    // (open or ended).
    int32_t newestId = 0;
    int32_t lowestId = 0;
    int8_t newestMethod = 0;
    uint8_t hasSessions = 0;
    uint8_t hasOlder = 0;
    // The newest session has been logged out: it is not kept once a newer one starts.
    uint8_t newestEnded = 0;
};
static_assert(sizeof(UserCounts) == 64);

// (file index, user index) to UserCounts. The file being read keeps its users' counts in dense
// slots found through a user-indexed vector (one for the run, reused from file to file); a file
// left behind keeps its slots and a list of them in user order for look-ups. A user has counts in
// a file once the user has logged in or out there; a file has a table once any of its records is
// counted, which is what empty() answers for.
class UserCountsTable {
public:
    UserCountsTable();
    ~UserCountsTable();
    UserCountsTable(const UserCountsTable&) = delete;
    UserCountsTable& operator=(const UserCountsTable&) = delete;

    // Makes `file` the file that Login and Logout count in (its table made when missing).
    void UseFile(int32_t file) {
        if (file != currentFile_ || !current_) SwitchTo(file);
    }
    // Asks for a user's counts in the file in use (UseFile) before a login or logout of the user
    // needs them: they are mostly not in the processor's cache.
    void Prefetch(int32_t user) const {
        const size_t u = static_cast<size_t>(user);
        if (current_ && u < slotOfUser_.size() && slotOfUser_[u] >= 0) {
            const UserCounts* counts = current_->Slot(slotOfUser_[u]);
#if defined(__x86_64__) || defined(__i386__)
            // The instruction itself: the compiler, free to drop a prefetch builtin, left this one
            // out of the Format 8 reader's loop, and each login and logout then waited for memory.
            asm volatile("prefetcht0 %0" : : "m"(*reinterpret_cast<const char*>(counts)));
#else
            __builtin_prefetch(counts, 1);
#endif
        }
    }
    // A login of session `id` with access method `method` (any number; those without a slot of
    // their own count in the total only); a later login of the same ID replaces the method.
    void Login(int32_t file, int32_t user, int32_t id, int32_t method);
    // A logout of session `id` after `seconds`: added to the user's total and to the slot of the
    // session's method (none for a session without a login in the file), both held within 32 bits.
    void Logout(int32_t file, int32_t user, int32_t id, int32_t seconds);

    // The counts of a user in a file; nullptr when the user has none there.
    const UserCounts* Find(int32_t file, int32_t user) const;
    // The counts of a user in a file, made with zeros when missing (a negative user index has
    // none: its counts are a spare that no look-up finds).
    UserCounts& At(int32_t file, int32_t user);
    bool empty() const { return files_.empty(); }
    void clear();
    // Calls f(file, user, counts) for every user with counts, by file, then by user.
    template <class F>
    void ForEach(F&& f) const {
        std::vector<int32_t> order;
        for (const auto& [file, table] : files_) {
            const std::vector<int32_t>& slots = SlotsByUser(file, table, order);
            for (int32_t slot : slots) f(file, table.userOfSlot[static_cast<size_t>(slot)], *table.Slot(slot));
        }
    }

private:
    static constexpr size_t kChunkBits = 8;  // 256 slots, 16 KiB, per chunk
    static constexpr size_t kChunk = size_t{1} << kChunkBits;

public:
    // Sessions other than a user's newest, keyed by (slot, ID): appended to a log as they are met,
    // and moved into a hash table only when a look-up asks for one (most never are, as a logout
    // mostly closes the newest session). Two of these serve a file: the open sessions, which a
    // logout takes out, so that their table holds the sessions that can still end rather than
    // every session of the file; and the ended ones, which keep their method for a second logout
    // of the same session (it counts for that method again) and are asked for only then, so
    // that they mostly stay in the log at some five bytes a session.
    class OlderSessions {
    public:
        void Put(int32_t slot, int32_t id, int8_t method);
        // The method of a session, -1 when it is not held; `end` takes it out of the table.
        int Get(int32_t slot, int32_t id, bool end = false);
        size_t LogSize() const { return logCount_; }
        // Sessions held: in the log and in the table.
        size_t Held() const { return logCount_ + used_; }

    private:
        static uint64_t Key(int32_t slot, int32_t id) {
            return uint64_t{static_cast<uint32_t>(slot)} << 32 | static_cast<uint32_t>(id);
        }
        void Insert(uint64_t key, int8_t method);
        void Erase(size_t at);
        void Grow(size_t slots);
        // The log: packed entries in blocks that are never copied as it grows (a file's ended
        // sessions mostly stay here until the run ends: a growing array copied them whole at each
        // doubling and touched twice their memory). A file's log grows with its logins, and each
        // first touch of fresh memory costs more than the packing: an entry is a byte of the
        // method and the two lengths, then the slot and the ID's zigzagged step from the entry
        // before, each in as many low bytes as it needs (some five bytes in all, where the three
        // fields whole took twelve).
        static constexpr size_t kMaxEntryBytes = 10;  // a head, a method byte, two 4-byte values
        struct LogBlock {
            std::unique_ptr<uint8_t[]> data;
            size_t used = 0;
        };
        std::vector<LogBlock> blocks_;
        uint8_t* cursor_ = nullptr;  // the next entry's place in the last block
        uint8_t* end_ = nullptr;     // the last block's end
        size_t logCount_ = 0;
        int32_t lastId_ = 0;  // the ID of the log's last entry
        [[gnu::cold]] void NewBlock();
        void ClearLog();
        // Open addressing with linear probing; kEmpty never is a key (slots are below 2^31).
        static constexpr uint64_t kEmpty = ~uint64_t{0};
        std::vector<uint64_t> keys_;
        std::vector<int8_t> methods_;
        size_t used_ = 0;
    };

    // The open older sessions held for the file in use (a bound the tests check), and the ended
    // sessions held in its log and in its table.
    size_t OlderSessionsHeld() const { return current_ ? current_->older.Held() : 0; }
    size_t EndedSessionsHeld() const { return current_ ? current_->ended.Held() : 0; }
    size_t EndedSessionsInLog() const { return current_ ? current_->ended.LogSize() : 0; }

private:
    struct FileTable {
        std::vector<std::unique_ptr<UserCounts[]>> chunks;
        std::vector<int32_t> userOfSlot;
        // Slot numbers in user order, for a file no longer in use; made on the first look-up
        // after that (not when the reader moves on, which would hold up one idle step as long as
        // the sort of a file's users takes).
        mutable std::vector<int32_t> byUser;
        mutable bool sorted = false;
        OlderSessions older;
        OlderSessions ended;
        UserCounts* Slot(int32_t slot) const {
            const size_t s = static_cast<size_t>(slot);
            return &chunks[s >> kChunkBits][s & (kChunk - 1)];
        }
        int32_t Add(int32_t user);
    };

    [[gnu::cold]] void SwitchTo(int32_t file);
    // The slot of a user in the file in use, made when missing. Inline: every login and logout
    // asks, and the user mostly has one.
    int32_t SlotOf(int32_t user) {
        const size_t u = static_cast<size_t>(user);
        if (u < slotOfUser_.size() && slotOfUser_[u] >= 0) return slotOfUser_[u];
        return AddSlot(user);
    }
    [[gnu::cold]] int32_t AddSlot(int32_t user);
    // The slots of a file in user order (made into `scratch` for the file in use).
    const std::vector<int32_t>& SlotsByUser(int32_t file, const FileTable& table, std::vector<int32_t>& scratch) const;
    static const std::vector<int32_t>& SortedSlots(const FileTable& table);
    static void SortByUser(const FileTable& table, std::vector<int32_t>& slots);

    std::map<int32_t, FileTable> files_;
    int32_t currentFile_ = 0;
    FileTable* current_ = nullptr;
    // By user index: the user's slot in the file in use, -1 none.
    std::vector<int32_t> slotOfUser_;
    UserCounts spare_;
};
