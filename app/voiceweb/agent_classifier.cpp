// The agent classifier: one automaton over the keys of all four tables finds, in a single pass
// over an agent text, the lowest row of each table whose key occurs in it, which is what trying
// the rows one by one in order and stopping at the first hit gives.
#include "voiceweb/agent_classifier.h"

#include <algorithm>
#include <array>
#include <deque>
#include <vector>

#include "voiceweb/agent_tables.h"

namespace {

constexpr int kTables = 4;  // browsers, operating systems, PDA browsers, robots
constexpr int32_t kNoRow = INT32_MAX;

// Keys of several tables in one Aho-Corasick automaton over the bytes that occur in some key
// (every other byte is one class that leads back to the root). Each state holds, per table, the
// lowest row of a key that ends at that point of the text.
class KeyAutomaton {
public:
    void Build(const std::array<const CKeyedTable*, kTables>& pools) {
        classOf_.fill(0);
        classes_ = 1;
        for (const CKeyedTable* pool : pools) {
            for (const std::string& key : pool->Keys()) {
                for (unsigned char c : key) {
                    if (classOf_[c] == 0) classOf_[c] = static_cast<uint8_t>(classes_++);
                }
            }
        }
        next_.assign(static_cast<size_t>(classes_), -1);
        best_.assign(1, Empty());
        for (int t = 0; t < kTables; ++t) {
            const std::deque<std::string>& keys = pools[static_cast<size_t>(t)]->Keys();
            for (size_t row = 0; row < keys.size(); ++row) Insert(keys[row], t, static_cast<int32_t>(row));
        }
        // Breadth first: each state's failure target is complete before the state itself, so its
        // missing moves and its rows can be taken from there.
        std::vector<int32_t> fail(best_.size(), 0), queue;
        for (int c = 0; c < classes_; ++c) {
            int32_t& to = next_[static_cast<size_t>(c)];
            if (to < 0) {
                to = 0;
            } else {
                fail[static_cast<size_t>(to)] = 0;
                queue.push_back(to);
            }
        }
        for (size_t head = 0; head < queue.size(); ++head) {
            const int32_t s = queue[head];
            const int32_t f = fail[static_cast<size_t>(s)];
            for (int t = 0; t < kTables; ++t) {
                int32_t& own = best_[static_cast<size_t>(s)][static_cast<size_t>(t)];
                own = std::min(own, best_[static_cast<size_t>(f)][static_cast<size_t>(t)]);
            }
            for (int c = 0; c < classes_; ++c) {
                int32_t& to = next_[Slot(s, c)];
                if (to < 0) {
                    to = next_[Slot(f, c)];
                } else {
                    fail[static_cast<size_t>(to)] = next_[Slot(f, c)];
                    queue.push_back(to);
                }
            }
        }
        for (size_t t = 0; t < kTables; ++t) builtCounts_[t] = pools[t]->GetCount();
        built_ = true;
    }

    bool BuiltFor(const std::array<const CKeyedTable*, kTables>& pools) const {
        if (!built_) return false;
        for (size_t t = 0; t < kTables; ++t) {
            if (builtCounts_[t] != pools[t]->GetCount()) return false;
        }
        return true;
    }

    // The lowest row per table of a key found in the text (kNoRow when none).
    std::array<int32_t, kTables> Match(std::string_view text) const {
        std::array<int32_t, kTables> rows = Empty();
        int32_t s = 0;
        for (unsigned char c : text) {
            s = next_[Slot(s, classOf_[c])];
            const std::array<int32_t, kTables>& found = best_[static_cast<size_t>(s)];
            for (size_t t = 0; t < kTables; ++t) rows[t] = std::min(rows[t], found[t]);
        }
        return rows;
    }

private:
    static std::array<int32_t, kTables> Empty() { return {kNoRow, kNoRow, kNoRow, kNoRow}; }
    size_t Slot(int32_t state, int c) const {
        return static_cast<size_t>(state) * static_cast<size_t>(classes_) + static_cast<size_t>(c);
    }
    void Insert(const std::string& key, int table, int32_t row) {
        if (key.empty()) return;  // an empty key would match every agent; the tables have none
        int32_t s = 0;
        for (unsigned char c : key) {
            int32_t to = next_[Slot(s, classOf_[c])];
            if (to < 0) {
                to = static_cast<int32_t>(best_.size());
                best_.push_back(Empty());
                next_.resize(next_.size() + static_cast<size_t>(classes_), -1);
                next_[Slot(s, classOf_[c])] = to;
            }
            s = to;
        }
        int32_t& own = best_[static_cast<size_t>(s)][static_cast<size_t>(table)];
        own = std::min(own, row);
    }

    std::array<uint8_t, 256> classOf_{};
    int classes_ = 1;
    std::vector<int32_t> next_;
    std::vector<std::array<int32_t, kTables>> best_;
    std::array<int, kTables> builtCounts_{};
    bool built_ = false;
};

const KeyAutomaton& Automaton() {
    static KeyAutomaton automaton;
    const WebData& w = Web();
    const std::array<const CKeyedTable*, kTables> pools = {&w.WebBrowserKeys, &w.WebOsKeys, &w.WebPdaBrowserKeys,
                                                           &w.WebRobotKeys};
    if (!automaton.BuiltFor(pools)) automaton.Build(pools);
    return automaton;
}

// Rows 15 ("win 9x 4.90") and 14 ("win98") repeat the names of rows 6 and 7; agents found by them
// are counted under those rows.
int32_t FoldOs(int32_t row) {
    if (row == 15) return 6;
    if (row == 14) return 7;
    return row;
}

}  // namespace

void ClassifyAgentText(std::string_view text, int32_t ownIndex, int32_t* flags, int32_t* item, int32_t* os) {
    *flags = 0;
    *item = -1;
    *os = -1;
    const std::array<int32_t, kTables> rows = Automaton().Match(text);
    if (rows[0] != kNoRow) {
        *flags = kAgentBrowser;
        *item = rows[0];
        if (rows[1] != kNoRow) {
            *flags |= kAgentOs;
            *os = FoldOs(rows[1]);
        }
    } else if (rows[2] != kNoRow) {
        *flags = kAgentPda;
        *item = rows[2];
    } else if (rows[3] != kNoRow) {
        *flags = kAgentRobot;
        *item = rows[3];
    } else {
        *flags = kAgentUnknown;
        *item = ownIndex;
    }
}

int ClassifyUserAgent(int32_t agentIndex, int32_t* flags, int32_t* item, int32_t* os) {
    ClassifyAgentText(Web().WebAgents.KeyAt(agentIndex), agentIndex, flags, item, os);
    return 0;
}

void ClassifyUserAgents() {
    WebData& w = Web();
    const int count = w.WebAgentRecords.GetCount();
    for (int i = 0; i < count; ++i) {
        const std::string& text = w.WebAgentRecords.KeyAt(i);
        WebAgentRecord record;
        record.index = i;
        ClassifyAgentText(text, i, &record.flags, &record.item, &record.os);
        w.WebAgentRecords.SetRecord(text, &record);
    }
}

WebAgentRecord& WebCurrentAgentClass() {
    static WebAgentRecord record;
    return record;
}

WebVisit& WebScratchVisit() {
    static WebVisit visit;
    return visit;
}
