// The client versions of a run: one entry per (user, version, file) in the order first met, and
// the order the reports list them in, the byte order of their texts "<user ID>_<version>_<file>\r".
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/flat_key_set.h"
#include "core/keyed_table.h"

struct ClientVersionEntry {
    int32_t user;  // index in the run's user ID table
    int32_t version;
    int32_t file;
    bool operator==(const ClientVersionEntry&) const = default;
};

class CClientVersionStore {
public:
    // Adds the triple unless it is there; true when it was new.
    bool Add(int32_t user, int32_t version, int32_t file);
    size_t Size() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }
    // In the order first met.
    const std::vector<ClientVersionEntry>& Entries() const { return entries_; }
    // Indexes of Entries() in the byte order of the entries' texts (KeyText, with the user ID as
    // `users` holds it): the version and file compare as decimal text, so "10" comes before "9",
    // and a user ID that goes on with '_' may fall among another's entries. Kept until the next
    // new entry or Clear.
    const std::vector<uint32_t>& KeyOrder(const CKeyedTable& users) const;
    void Clear();

    // "<user ID>_<version>_<file>\r".
    static std::string KeyText(std::string_view userId, int32_t version, int32_t file);

private:
    struct Hash {
        size_t operator()(const ClientVersionEntry& k) const {
            return (static_cast<size_t>(static_cast<uint32_t>(k.user)) * 0x9E3779B97F4A7C15ull) ^
                   (static_cast<size_t>(static_cast<uint32_t>(k.version)) * 0xC2B2AE3D27D4EB4Full) ^
                   static_cast<uint32_t>(k.file);
        }
    };
    // Orders by whole texts: right for any user IDs, used when one ID followed by '_' begins
    // another.
    void OrderByWholeTexts(const CKeyedTable& users) const;

    std::vector<ClientVersionEntry> entries_;
    CFlatKeySet<ClientVersionEntry, Hash> index_;
    mutable std::vector<uint32_t> order_;
    mutable bool ordered_ = false;
    mutable const CKeyedTable* orderedUsers_ = nullptr;
    mutable int orderedUserCount_ = 0;
};
