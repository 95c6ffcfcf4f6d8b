// The property-table rows of the choice fields (box rows, the number field's, the choice field's),
// shared by the tables of the classes derived from CFieldWithChoices.
#pragma once

#include "windows/box.h"

// Expands to the rows a choice field's table has in common with its relatives, to be placed
// between the table's class row and its closing row. Offsets are taken in Class, so the argument
// must be the class that the table describes. A row's type has to agree with the width of its
// field: maxChars_ is an int32_t and uses propLong, choiceIconId_ an int16_t and uses propShort.
// The last row has no comma, so the table writes its own.
#define QN_CHOICE_FIELD_ROWS(Class)                                                            \
    QN_BOX_PROPERTY_ROWS(Class),                                                               \
    {"Value", propLong, QN_PROPERTY_OFFSET(Class, value_), 0, 11},                             \
    {"Multiplier", propLong, QN_PROPERTY_OFFSET(Class, multiplier_), 0, 20},                   \
    {"Min", propLong, QN_PROPERTY_OFFSET(Class, min_), 0, 21},                                 \
    {"Max", propLong, QN_PROPERTY_OFFSET(Class, max_), 0, 22},                                 \
    {"Increment", propLong, QN_PROPERTY_OFFSET(Class, increment_), 0, 23},                     \
    {"hSprintfFmt", propTextHandle, QN_PROPERTY_OFFSET(Class, hSprintfFmt_), 0, 27},           \
    {"hText", propTextHandle, QN_PROPERTY_OFFSET(Class, hText_), 0, 9},                        \
    {"MaxChars", propLong, QN_PROPERTY_OFFSET(Class, maxChars_), 0, 26},                       \
    {"ChoiceAttrs", propLong, QN_PROPERTY_OFFSET(Class, choiceAttrs_), 0, 86},                 \
    {"hEnums", propTextHandle, QN_PROPERTY_OFFSET(Class, hEnums_), 0, 10},                     \
    {"ChoiceIconID", propShort, QN_PROPERTY_OFFSET(Class, choiceIconId_), 0, 99}
