// The selection count texts, from the table status list as the resources hold it.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "fields/selection_count.h"
#include "runtime/resource_hooks.h"

namespace {

// Items of list 608 as written in the program's string resources.
std::map<int, std::string>& Items() {
    static std::map<int, std::string> items;
    return items;
}

// Stands in for the string resources and answers only for kSelectionCountList and an index that
// was read from the file. The count check comes before the lookup because operator[] would insert
// an empty text for a missing index.
bool ListString(int16_t list, int index, std::string* out) {
    if (list != kSelectionCountList || !Items().count(index)) return false;
    *out = Items()[index];
    return true;
}

}  // namespace

TEST(SelectionCount, TextsFromListSixHundredEight) {
    std::ifstream in(QN_FIXTURES_DIR "/../../resources/strings/tables.txt");
    ASSERT_TRUE(in.good());
    std::string line;
    bool inList = false;
    while (std::getline(in, line)) {
        // Each header line switches reading on or off, so the next "[list" header ends the
        // section.
        if (line.rfind("[list", 0) == 0) inList = line == "[list 608]";
        else if (inList && !line.empty() && line[0] != '#') {
            const size_t eq = line.find('=');
            // Only the first '=' splits the line, so a text may contain more of them; std::stoi
            // throws if no number leads.
            Items()[std::stoi(line.substr(0, eq))] = line.substr(eq + 1);
        }
    }
    ResourceHooks hooks;
    hooks.getListString = &ListString;
    const ResourceHooks saved = SetResourceHooks(hooks);
    struct Case {
        int32_t selected, rows;
        const char* text;
    } cases[] = {
        {0, 0, ""},
        {0, 1, "1 Item."},
        {0, 7, "7 Items."},
        {1, 1, "1 Item selected."},
        {1, 9, "1 Item selected."},
        {3, 9, "3 Items selected."},
    };
    for (const Case& c : cases) EXPECT_EQ(SelectionCountText(c.selected, c.rows), c.text) << c.selected << "/" << c.rows;
    // The loop uses EXPECT, not ASSERT, so a failed case still reaches this restore.
    SetResourceHooks(saved);
}
