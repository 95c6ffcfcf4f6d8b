// Choice lists: the text "Name=Number;Name;-;..." that choice fields offer, read item by item with
// every count bounded by the text, and the integer formats a number field may show its value with.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/memhandle.h"

struct ChoiceItem {
    std::string name;    // empty when the name was longer than 255 bytes
    int32_t number = 0;  // every item, separators too, takes a number
    bool separator = false;
};

// The value that stands for "no choice".
constexpr int32_t kNoChoice = 0x7FFFFFFF;

// Reads the items of a choice list text. A final ";" adds no item; an item without "=" takes the
// previous item's number + 1 (the first one 0); after "=" digits accumulate, blanks are skipped, a
// "-" anywhere makes the number negative and any other byte ends the number and the item's rest.
std::vector<ChoiceItem> ParseChoiceList(const char* text, size_t length);
std::vector<ChoiceItem> ParseChoiceHandle(MemHandle list);

// Look-ups over the items: the first item whose number is the value (false when none); the first
// item whose name equals the text ignoring ASCII case (kNoChoice when none); the number of the
// row-th item that is not a separator (false when there is no such row); choices counted without
// separators.
bool ChoiceNameForValue(const std::vector<ChoiceItem>& items, int32_t value, std::string* name);
int32_t ChoiceValueForName(const std::vector<ChoiceItem>& items, const char* text, size_t length);
bool ChoiceValueForRow(const std::vector<ChoiceItem>& items, int32_t row, int32_t* value);
int32_t CountChoices(const std::vector<ChoiceItem>& items);
// The popup row of the first item whose number is the value (-1 when none, or a separator).
int32_t ChoiceRowForValue(const std::vector<ChoiceItem>& items, int32_t value);

bool EqualsIgnoringCase(const char* a, size_t aLength, const char* b, size_t bLength);

// Whether a format holds exactly one integer conversion (%d %i %u %x %X %o, with flags, width,
// precision and the h, l, ll sizes) beside any "%%": no %s, %n, "*" or second conversion.
bool IsSingleIntegerFormat(const char* format, size_t length);
// The number shown through the format when it is such a format (the result cut to 255 bytes),
// else in decimal.
std::string FormatChoiceNumber(const char* format, size_t length, int32_t number);
