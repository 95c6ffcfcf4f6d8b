// A set of small fixed-size keys in one open-addressed array: an insertion is a probe or two, and
// emptying the set frees one block where a node-based set allocates and frees every key (a run
// with a million users met this on every load of a saved analysis).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

template <typename Key, typename Hash>
class CFlatKeySet {
public:
    // True when the key was not in the set; it is in it afterwards.
    bool insert(const Key& key) {
        if ((count_ + 1) * 2 > keys_.size()) Grow();
        const size_t mask = keys_.size() - 1;
        for (size_t i = SlotOf(key, mask);; i = (i + 1) & mask) {
            if (!used_[i]) {
                keys_[i] = key;
                used_[i] = 1;
                ++count_;
                return true;
            }
            if (keys_[i] == key) return false;
        }
    }
    size_t size() const { return count_; }
    void clear() {
        std::vector<Key>().swap(keys_);
        std::vector<uint8_t>().swap(used_);
        count_ = 0;
    }

private:
    // The hash's bits folded and mixed, so that the low bits that pick the slot depend on all of it.
    static size_t SlotOf(const Key& key, size_t mask) {
        uint64_t h = static_cast<uint64_t>(Hash{}(key));
        h ^= h >> 31;
        h *= 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
        return static_cast<size_t>(h) & mask;
    }
    // Kept at most half full, so that probes stay short.
    void Grow() {
        std::vector<Key> keys(keys_.empty() ? 64 : keys_.size() * 2);
        std::vector<uint8_t> used(keys.size(), 0);
        const size_t mask = keys.size() - 1;
        for (size_t j = 0; j < keys_.size(); ++j) {
            if (!used_[j]) continue;
            size_t i = SlotOf(keys_[j], mask);
            while (used[i]) i = (i + 1) & mask;
            keys[i] = keys_[j];
            used[i] = 1;
        }
        keys_.swap(keys);
        used_.swap(used);
    }

    std::vector<Key> keys_;
    std::vector<uint8_t> used_;
    size_t count_ = 0;
};
