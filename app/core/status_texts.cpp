// The run's texts, with the program's own wording where the resources give none.
#include "core/status_texts.h"

#include "runtime/resource_hooks.h"

namespace {

// One built-in text, found by the list and the item together, since item numbers repeat between
// lists.
struct ListText {
    int list;
    int item;
    const char* text;
};

// Used only when the hook gives no text. The rows may stand in any order because the search goes
// through them one by one.
const ListText kTexts[] = {
    {29970, 2, "Done....Click View to see Report."},
    {29970, 5, "Click Process to Select File..."},
    {29970, 7, "Creating Html Report..."},
    {29970, 11, "Quillane Statistics File...Click Process to Continue..."},
    {29970, 12, "Creating Text  Report..."},
    {29970, 13, "Wrong File Format...Click Process  to Select File..."},
    {29970, 14, "Wrong File Format..."},
    {29970, 15, "No Log Files Found in this Folder."},
    {29970, 16, "Click Process to Continue..."},
    {29980, 1, "Quillane DiskUse File.......Click Process to Continue......"},
    {29982, 9, "Quillane Voice Stat File.......Click Process to Continue......"},
    {29984, 4, "Process Quillane Statistics File to view the Report."},
    {29986, 1, "Quillane Web Stat File.......Click Process to Continue......"},
    {29979, 6, "Date Range Filtered. No Results to Display."},
    {1586, 4, "Server Stats Log (8 Format)"},
    {1586, 5, "Server Stats Log (7 Format)"},
    {1586, 6, "Voice Stats Log"},
    {1586, 7, "Web Stats Log (Quillane Format)"},
    {1586, 8, "DiskUse"},
};

}  // namespace

// Asks the hook first and falls back to the built-in row when the hook has nothing or only an
// empty text. A hooked text is cut to 256 bytes, counted in bytes and not in characters.
std::string RunListText(int listId, int item) {
    std::string text;
    if (HookedListString(static_cast<int16_t>(listId), item, &text) && !text.empty()) {
        return text.size() > 256 ? text.substr(0, 256) : text;
    }
    for (const ListText& row : kTexts) {
        if (row.list == listId && row.item == item) return row.text;
    }
    return {};
}

// These questions are fixed here and do not pass through the hook that RunListText asks. An
// unknown number gives an empty text.
std::string RunQuestionText(int stringId) {
    switch (stringId) {
        case 1: return "You have previously processed the Files in the selected folder.\r\nDo you want to process them again?";
        case 2: return "Do you want to Terminate File  Processing?";
        case 3: return "Do you want to Restart File  Processing?";
        default: return {};
    }
}
