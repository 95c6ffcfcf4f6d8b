// The selection count of lists.
#include "fields/selection_count.h"

#include "runtime/resource_hooks.h"

namespace {

// Builds the count text by choosing a list string and replacing its first ^0 with the number. A
// selection wins over the row total: 3 selected of 10 rows uses string 4 with 3.
std::string ListItemWithCount(int index, int32_t count) {
    std::string text;
    HookedListString(kSelectionCountList, index, &text);
    const size_t at = text.find("^0");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(count));
    return text;
}

}  // namespace

std::string SelectionCountText(int32_t selected, int32_t rows) {
    if (selected == 1) return ListItemWithCount(3, selected);
    if (selected > 1) return ListItemWithCount(4, selected);
    if (rows <= 0) return std::string();
    if (rows == 1) return ListItemWithCount(2, rows);
    return ListItemWithCount(1, rows);
}
