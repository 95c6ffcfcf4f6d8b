// The seven side-by-side comparison lists (users, conferences, folders, documents, actions,
// addresses, organisational units): each list's name, heading icon and columns.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/base_types.h"

// One row of the list code table.
struct ComparisonListRow {
    int32_t code;
    FourCC tag;
    int32_t columnCount;
    int32_t icon;
    const char* name;     // also the window's "Data Comparison - %s"
    int32_t widths[4];
    int16_t titleList;    // string list of the column titles
    int16_t titleItems[4];
};

// The row of a list code; null for any other code.
const ComparisonListRow* FindComparisonListRow(int32_t code);
bool IsComparisonListCode(int32_t code);

// Whether a list holds counts (columns 1 and 3) rather than names only.
bool ComparisonListHasCounts(int32_t code);
// The address list's country data: present once the IP-to-country data has loaded, and then
// the builder's third column holds the country and the fourth the host name.
bool ComparisonListHasCountries();
// The data-source column of the address list that a look-up writes the host name into.
int32_t ComparisonHostNameColumn(bool countries);

struct ComparisonListColumn {
    std::string title;
    int32_t width = 0;
    int16_t justification = 0;
};
// The titled columns of a list's pane (after the group column); none for another code.
std::vector<ComparisonListColumn> ComparisonListColumns(int32_t code, bool countries);
