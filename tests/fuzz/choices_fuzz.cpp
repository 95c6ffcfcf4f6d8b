// Fuzzes the choice lists that templates and localisation files bring: the list text read item by
// item, its look-ups, and the integer formats a number field shows its value with. Nothing may
// read past the bytes, and a format is used only when it holds one integer conversion.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <string>
#include <vector>

#include "fields/choice_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 65536) return 0;
    // The first byte splits the input into a list and a format.
    const size_t split = std::min<size_t>(data[0], size - 1);
    const char* text = reinterpret_cast<const char*>(data + 1);
    const std::vector<ChoiceItem> items = ParseChoiceList(text, split);
    std::string name;
    for (const ChoiceItem& item : items) {
        ChoiceNameForValue(items, item.number, &name);
        ChoiceValueForName(items, item.name.data(), item.name.size());
    }
    int32_t value = 0;
    ChoiceValueForRow(items, static_cast<int32_t>(data[0]) - 3, &value);
    ChoiceRowForValue(items, value);
    CountChoices(items);
    const char* format = text + split;
    const size_t formatLength = size - 1 - split;
    const std::string shown = FormatChoiceNumber(format, formatLength, static_cast<int32_t>(size * 2654435761u));
    if (shown.size() > 255) __builtin_trap();
    return 0;
}
