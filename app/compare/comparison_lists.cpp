// The comparison lists' code table and the columns each list's pane shows.
#include "compare/comparison_lists.h"

#include <utility>

#include "core/ip_country.h"
#include "files/resources/resource_chain.h"

namespace {

// Each side's column stands under a title of what it holds: the user and unit lists name their
// users and units on both sides ("UserID", "Organizational Unit" of lists 1589 and 1575); the count
// lists each side's names and counts (the container's name, "Statistics Control" and "Counts" of
// list 1575); the address list "IP Address" twice, "Host Name" and "Country" of list 1581.
constexpr ComparisonListRow kListRows[] = {
    {13500, MakeFourCC("FUid"), 2, 11233, "UsersActivity", {150, 150, 0, 0}, 1589, {2, 2, 0, 0}},
    {13501, MakeFourCC("xcon"), 4, 11171, "Conference", {150, 85, 150, 85}, 1575, {8, 5, 8, 5}},
    {24051, MakeFourCC("xfol"), 4, 11140, "Folder", {150, 85, 150, 85}, 1575, {9, 5, 9, 5}},
    {23024, MakeFourCC("xdoc"), 4, 11128, "Document", {150, 85, 150, 85}, 1575, {10, 5, 10, 5}},
    {14209, MakeFourCC("Acti"), 4, 11232, "Statistics", {150, 85, 150, 85}, 1575, {4, 5, 4, 5}},
    {14212, MakeFourCC("QNip"), 4, 11234, "IPActivity", {85, 85, 150, 100}, 1581, {2, 2, 3, 4}},
    {14213, MakeFourCC("QNou"), 2, 14246, "OUActivity", {150, 150, 0, 0}, 1575, {6, 6, 0, 0}},
};

std::string ListItem(int16_t list, int16_t item) {
    std::string text;
    if (!GetListText(list, item, &text)) return {};
    return text;
}

}  // namespace

const ComparisonListRow* FindComparisonListRow(int32_t code) {
    for (const ComparisonListRow& row : kListRows)
        if (row.code == code) return &row;
    return nullptr;
}

bool IsComparisonListCode(int32_t code) { return FindComparisonListRow(code) != nullptr; }

bool ComparisonListHasCounts(int32_t code) { return code == 14209 || code == 13501 || code == 24051 || code == 23024; }

bool ComparisonListHasCountries() { return CountryLoader().Phase == 2; }

int32_t ComparisonHostNameColumn(bool countries) { return countries ? 3 : 2; }

std::vector<ComparisonListColumn> ComparisonListColumns(int32_t code, bool countries) {
    std::vector<ComparisonListColumn> columns;
    const ComparisonListRow* row = FindComparisonListRow(code);
    if (!row) return columns;
    for (int i = 0; i < row->columnCount && i < 4; ++i) {
        ComparisonListColumn c;
        c.title = ListItem(row->titleList, row->titleItems[i]);
        c.width = row->widths[i];
        // Names and addresses read from the left, counts and the second side's column from the right.
        c.justification = static_cast<int16_t>(i % 2 == 0 ? 0 : 8);
        columns.push_back(std::move(c));
    }
    // With country data the builder puts the country before the host name: the titles (and their
    // widths) follow the data.
    if (code == 14212 && countries && columns.size() == 4) std::swap(columns[2], columns[3]);
    return columns;
}
