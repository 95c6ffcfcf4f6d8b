// The comparison's collectors over one side's loaded tables and the builders that merge two sides.
#include "compare/comparison_tables.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/code_tables.h"
#include "core/ip_country.h"

namespace {

bool HasActivity(const AnalysisDataSet& side) { return side.userEvents && !side.userEvents->Files().empty(); }

// Every name of a side's table, in index order.
void AllNames(const CKeyedTable* table, NameList* out) {
    if (!table) return;
    const int n = table->GetCount();
    out->reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) out->push_back(table->KeyAt(i));
}

// The names of one file's activity records: the address or unit index each record holds.
template <typename IndexOf>
void FileRecordNames(const AnalysisDataSet& side, const CKeyedTable* table, int32_t file, IndexOf indexOf,
                     NameList* out) {
    if (!table) return;
    const int count = table->GetCount();
    side.userEvents->ForEachList(file, [&](int32_t, int32_t, const UserEvent* events, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            const int32_t index = indexOf(events[i]);
            // A damaged saved analysis may point past its table: such a record names nothing.
            if (index >= 0 && index < count) out->push_back(table->KeyAt(index));
        }
    });
}

bool CollectRecordNames(const AnalysisDataSet& side, const CKeyedTable* table, NameList* out, int32_t file,
                        bool units) {
    out->clear();
    if (!HasActivity(side)) return false;
    if (file == -1) {
        AllNames(table, out);
    } else if (units) {
        FileRecordNames(side, table, file, [](const UserEvent& e) { return e.ouIndex; }, out);
    } else {
        FileRecordNames(side, table, file, [](const UserEvent& e) { return e.ipIndex; }, out);
    }
    return true;
}

void AddCounts(const FlatMap& from, CountMap* into) {
    for (const auto& [key, count] : from) (*into)[key] += count;
}

// The country's name of a two-letter code; empty when the country table lacks it.
std::string CountryNameOfCode(std::string_view code) {
    static const std::unordered_map<std::string_view, std::string_view> names = [] {
        std::unordered_map<std::string_view, std::string_view> m;
        for (const CountryNameRow& row : CountryTable)
            if (row.code && row.name) m.emplace(row.code, row.name);
        return m;
    }();
    const auto it = names.find(code);
    return it == names.end() ? std::string() : std::string(it->second);
}

}  // namespace

bool CollectUserNames(const AnalysisDataSet& side, NameList* out, int32_t flags, int32_t file) {
    out->clear();
    if (!HasActivity(side)) return false;
    if (file == -1) {
        AllNames(side.userIds, out);
        return true;
    }
    const int login = side.runActions ? side.runActions->Find("Login") : -1;
    if (login < 0 || !side.userIds) return true;
    const int users = side.userIds->GetCount();
    side.userEvents->ForEachListOf(file, login, [&](int32_t, int32_t user, const UserEvent* events, size_t n) {
        if (user < 0 || user >= users) return;
        for (size_t i = 0; i < n; ++i) {
            if ((events[i].flags & flags) == flags) {
                out->push_back(side.userIds->KeyAt(user));
                return;
            }
        }
    });
    return true;
}

bool CollectAddresses(const AnalysisDataSet& side, NameList* out, int32_t file) {
    return CollectRecordNames(side, side.ipAddresses, out, file, false);
}

bool CollectOrgUnitNames(const AnalysisDataSet& side, NameList* out, int32_t file) {
    return CollectRecordNames(side, side.orgUnits, out, file, true);
}

bool SumActionCounts(const AnalysisDataSet& side, CountMap* out, int32_t file) {
    out->clear();
    if (!side.actionCounts) return true;
    if (file == -1) {
        for (const auto& [index, counts] : *side.actionCounts) AddCounts(counts, out);
    } else if (const auto it = side.actionCounts->find(file); it != side.actionCounts->end()) {
        *out = CountMap(it->second.begin(), it->second.end());
    }
    return true;
}

bool SumContainerCounts(const AnalysisDataSet& side, CountMap* out, int32_t file, int kind) {
    out->clear();
    if (!side.containerOpens || kind < 0 || kind > 2) return true;
    if (file == -1) {
        // The files the side's activity names, in order.
        if (!side.userEvents) return true;
        for (int32_t f : side.userEvents->Files())
            if (const auto it = side.containerOpens->find(f); it != side.containerOpens->end())
                AddCounts(FlatMap(it->second[static_cast<size_t>(kind)].begin(), it->second[static_cast<size_t>(kind)].end()),
                          out);
    } else if (const auto it = side.containerOpens->find(file); it != side.containerOpens->end()) {
        const auto& counts = it->second[static_cast<size_t>(kind)];
        *out = CountMap(counts.begin(), counts.end());
    }
    return true;
}

namespace {

// The names of a list once each, in byte order.
std::vector<std::string_view> SortedNames(const NameList& names) {
    std::vector<std::string_view> v(names.begin(), names.end());
    // A name table's keys usually come in order already.
    if (!std::is_sorted(v.begin(), v.end())) std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

// Calls `row(name, onLeft, onRight)` for every name of either list once, in byte order: one merge
// of the two sorted lists (lists of a million names took seconds through tree sets and lookups).
template <typename Row>
void ForEachPresentName(const NameList& left, const NameList& right, Row row) {
    const std::vector<std::string_view> l = SortedNames(left), r = SortedNames(right);
    size_t i = 0, j = 0;
    while (i < l.size() || j < r.size()) {
        if (j == r.size() || (i < l.size() && l[i] < r[j])) {
            row(l[i++], true, false);
        } else if (i == l.size() || r[j] < l[i]) {
            row(r[j++], false, true);
        } else {
            row(l[i], true, true);
            ++i;
            ++j;
        }
    }
}

size_t NameBytes(const NameList& names) {
    size_t n = 0;
    for (const std::string& name : names) n += name.size();
    return n;
}

}  // namespace

std::string BuildNamePresenceTable(const NameList& left, const NameList& right) {
    std::string out;
    // At most every name twice with its separators: one allocation instead of a chain of growths.
    out.reserve(NameBytes(left) + NameBytes(right) + 2 * (left.size() + right.size()));
    ForEachPresentName(left, right, [&out](std::string_view name, bool onLeft, bool onRight) {
        if (onLeft) out += name;
        out += '\t';
        if (onRight) out += name;
        out += '\r';
    });
    return out;
}

std::string BuildAddressPresenceTable(const NameList& left, const NameList& right) {
    const bool countries = CountryLoader().Phase == 2;
    std::string out;
    ForEachPresentName(left, right, [&out, countries](std::string_view name, bool onLeft, bool onRight) {
        if (onLeft) out += name;
        out += '\t';
        if (onRight) out += name;
        out += '\t';
        if (countries) {
            // The address is the same text in whichever column holds it.
            out += CountryNameOfCode(LookUpCountryCode(name));
            out += '\t';
        }
        out += '\r';
    });
    return out;
}

std::string BuildCountComparisonTable(const CountMap& left, const CountMap& right, const CKeyedTable& leftNames,
                                      const CKeyedTable& rightNames) {
    // Name to count per side; a key outside its name table names nothing.
    auto named = [](const CountMap& counts, const CKeyedTable& names) {
        std::map<std::string, int32_t> m;
        const int n = names.GetCount();
        for (const auto& [key, count] : counts)
            if (key >= 0 && key < n) m.emplace(names.KeyAt(key), count);
        return m;
    };
    const std::map<std::string, int32_t> l = named(left, leftNames), r = named(right, rightNames);
    std::set<std::string_view> all;
    for (const auto& [name, count] : l) all.insert(name);
    for (const auto& [name, count] : r) all.insert(name);
    std::string out;
    for (std::string_view name : all) {
        const auto li = l.find(std::string(name));
        const auto ri = r.find(std::string(name));
        if (li != l.end()) out += name;
        out += '\t';
        out += std::to_string(li != l.end() ? li->second : 0);
        out += '\t';
        if (ri != r.end()) out += name;
        out += '\t';
        out += std::to_string(ri != r.end() ? ri->second : 0);
        out += '\r';
    }
    return out;
}

std::string BuildComparisonListTable(int32_t reportCode, const AnalysisDataSet& left, const AnalysisDataSet& right) {
    NameList l, r;
    CountMap lc, rc;
    static const CKeyedTable kNoNames;
    auto names = [](const CKeyedTable* t) -> const CKeyedTable& { return t ? *t : kNoNames; };
    switch (reportCode) {
        case 13500:
            CollectUserNames(left, &l, 0, -1);
            CollectUserNames(right, &r, 0, -1);
            return BuildNamePresenceTable(l, r);
        case 14213:
            CollectOrgUnitNames(left, &l, -1);
            CollectOrgUnitNames(right, &r, -1);
            return BuildNamePresenceTable(l, r);
        case 14212:
            CollectAddresses(left, &l, -1);
            CollectAddresses(right, &r, -1);
            return BuildAddressPresenceTable(l, r);
        case 14209:
            // Every file of each side, as its other lists and its summary count them.
            SumActionCounts(left, &lc, -1);
            SumActionCounts(right, &rc, -1);
            return BuildCountComparisonTable(lc, rc, names(left.runActions), names(right.runActions));
        case 13501:
        case 24051:
        case 23024: {
            const int kind = reportCode == 13501 ? 0 : reportCode == 24051 ? 1 : 2;
            SumContainerCounts(left, &lc, -1, kind);
            SumContainerCounts(right, &rc, -1, kind);
            return BuildCountComparisonTable(lc, rc, names(left.containers[kind]), names(right.containers[kind]));
        }
        default:
            return std::string();
    }
}
