// Table look-ups. Every member starts again at the first row on each call and never reads past the
// end row, whatever the key.
#include "core/table_lookups.h"

#include <cstring>

#include "core/preferences.h"

namespace {

// Null equals nothing, not even another null, so a null key runs to the end row and a row without
// a name is passed over.
bool Same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

}  // namespace

// The end row has code 0, so a row that stands for code 0 cannot be in such a table.
int32_t FindCodeByName(const char* name, const NameCodeRow* t) {
    for (; t->code != 0; ++t) {
        if (Same(t->name, name)) return t->code;
    }
    return kNotFound;
}

// For tables where 0 is a real code: the end is code -1 or a missing name.
int32_t FindCodeByNameToEnd(const char* name, const NameCodeRow* t) {
    for (; t->code != -1 && t->name; ++t) {
        if (Same(t->name, name)) return t->code;
    }
    return kNotFound;
}

int32_t FindCodeByNameMinusOne(const char* name, const CodeTextRow* t) {
    for (; t->code != -1; ++t) {
        if (!t->text) break;  // a table without the -1 row still ends
        if (Same(t->text, name)) return t->code;
    }
    return kNotFound;
}

// A value of 0 marks the end, so a result of 0 can only mean that the name is not there.
int32_t FindSecondByName(const char* name, const NameValueRow* t) {
    for (; t->value != 0; ++t) {
        if (Same(t->name, name)) return t->value;
    }
    return 0;
}

// Null means either no such row or a row without a text.
const char* LookupTextByName(const char* name, const NameTextRow* t) {
    for (; t->name; ++t) {
        if (Same(t->name, name)) return t->text;
    }
    return nullptr;
}

const char* LookupTextByName(const char* code, const CountryNameRow* t) {
    for (; t->code; ++t) {
        if (Same(t->code, code)) return t->name;
    }
    return nullptr;
}

// Unlike FindSecondByName, this ends at the missing name. A row with value 0 can be found, and its
// result looks the same as a name that is not there.
int32_t FindValueByName(const char* name, const NameValueRow* t) {
    for (; t->name; ++t) {
        if (Same(t->name, name)) return t->value;
    }
    return 0;
}

int32_t FindFirstByName(const char* name, const ValueNameRow* t) {
    for (; t->name; ++t) {
        if (Same(t->name, name)) return t->value;
    }
    return 0;
}

// A known name without a counter gives 0; only an unknown name gives kNotFound.
int32_t GetCountByName(const char* name, const CountRow* t) {
    for (; t->id != 0; ++t) {
        if (Same(t->name, name)) return t->counter ? *t->counter : 0;
    }
    return kNotFound;
}

// Ends at control 0. A stored value equal to kNotFound cannot be told from a missing key.
int32_t GetSettingByName(const char* key, const SettingsKeyRow* t, const Preferences& prefs) {
    for (; t->control != 0; ++t) {
        if (Same(t->key, key)) return prefs.GetInt(t->offset);
    }
    return kNotFound;
}

// Writes the first row with the key and returns the value written. The comparison is exact, so
// trailing blanks in the key count. An unknown key changes nothing.
int32_t SetSettingByName(const char* key, int32_t value, const SettingsKeyRow* t, Preferences& prefs) {
    for (; t->control != 0; ++t) {
        if (Same(t->key, key)) {
            prefs.SetInt(t->offset, value);
            return value;
        }
    }
    return kNotFound;
}

// The row points at the flag itself, so the write goes to the variable and not to the table. A
// null pointer ends the table.
int32_t SetFlagByName(const char* name, uint8_t value, const FlagRow* t) {
    for (; t->flag; ++t) {
        if (Same(t->name, name)) {
            *t->flag = value;
            return value;
        }
    }
    return kNotFound;
}

// The end row is empty in all three fields, so code 0 is a usable code as long as its row has a
// title or a file. The title is returned for a `wantFile` of 0, the file for any other value.
const char* FindChartNameByCode(int32_t code, const ChartTitleRow* t, int16_t wantFile) {
    for (; t->code != 0 || t->title || t->file; ++t) {
        if (t->code == code) return wantFile == 0 ? t->title : t->file;
    }
    return nullptr;
}

// Code 0 can be looked up when its row has a text; only 0 without a text ends the table.
const char* FindTextByCode(int32_t code, const CodeTextRow* t) {
    for (; t->code != 0 || t->text; ++t) {
        if (t->code == code) return t->text;
    }
    return nullptr;
}

const char* FindNameByCodeOrNull(int32_t code, const CodeTextRow* t) { return FindTextByCode(code, t); }

const char* FindPerformanceCounterName(int32_t index, const IndexNameRow* t) {
    for (; t->index != 0 || t->name; ++t) {
        if (t->index == index) return t->name;
    }
    return nullptr;
}

// Ends only where code and value are both 0. A row {0, 5} is therefore found and gives 5, while a
// result of 0 may mean a stored 0 or no row.
int32_t FindValueByCode(int32_t code, const CodeValueRow* t) {
    for (; t->code != 0 || t->value != 0; ++t) {
        if (t->code == code) return t->value;
    }
    return 0;
}

// Reads the same kind of row as FindValueByCode but stops at the first code 0, so the row {0, 5}
// would end the search here. In return a stored value of 0 differs from kNotFound.
int32_t FindIndexByCode(int32_t code, const CodeValueRow* t) {
    for (; t->code != 0; ++t) {
        if (t->code == code) return t->value;
    }
    return kNotFound;
}

// A result of 0 means no separator; only a row empty in all three fields ends the table.
char FindSeparatorByCode(int32_t code, const SeparatorRow* t) {
    for (; t->name || t->code != 0 || t->character != 0; ++t) {
        if (t->code == code) return static_cast<char>(t->character);
    }
    return 0;
}

const char* FindNameByCode16(int32_t code, const NameCodeRow* t) {
    // To the end row (no name): a table's first row may have code 0, as the event table's has.
    for (; t->code != -1 && t->name; ++t) {
        if (t->code == code) return t->name;
    }
    return nullptr;
}

// The reverse of FindSecondByName, over the same kind of table with the same end at value 0.
const char* FindNameBySecond(int32_t code, const NameValueRow* t) {
    for (; t->value != 0; ++t) {
        if (t->value == code) return t->name;
    }
    return nullptr;
}

int32_t FindFirstBySecond(int32_t code, const Row12* t) {
    for (; t->b != 0; ++t) {
        if (t->b == code) return t->a;
    }
    return 0;
}

// Field a is both the result and the end mark, so a found result is never 0. The two functions
// below walk the table in the same way and return b and c, which may be 0.
int32_t FindRow16Second(int32_t code, const Row16* t) {
    for (; t->a != 0; ++t) {
        if (t->code == code) return t->a;
    }
    return kNotFound;
}

int32_t FindRow16Third(int32_t code, const Row16* t) {
    for (; t->a != 0; ++t) {
        if (t->code == code) return t->b;
    }
    return kNotFound;
}

int32_t FindRow16Fourth(int32_t code, const Row16* t) {
    for (; t->a != 0; ++t) {
        if (t->code == code) return t->c;
    }
    return kNotFound;
}

// The first row that has the code in a or b wins, so the order of the rows decides when a code
// stands in two of them.
int32_t FindValueByEitherCode(int32_t code, const Row12* t) {
    for (; t->a != 0; ++t) {
        if (t->a == code || t->b == code) return t->c;
    }
    return kNotFound;
}

// Four fields of a row can lead to its group; only a ends the table, so b, d and e may be 0 in a
// valid row.
int32_t FindGroupByAnyCode(int32_t code, const Row20* t) {
    for (; t->a != 0; ++t) {
        if (t->a == code || t->b == code || t->d == code || t->e == code) return t->group;
    }
    return 0;
}

// Goes on after a match, so the last row with the code wins: of {5, 1, 1} and {5, 2, 2} the second
// is copied. The result is 0 in both cases; a caller learns of a miss from the -1 fields in `out`.
int32_t CopyLastRowByCode(int32_t code, const Row12* t, Row12* out) {
    *out = Row12{-1, -1, -1};
    for (; t->a != 0; ++t) {
        if (t->a == code) *out = *t;
    }
    return 0;
}

// Returns the code itself. For code 0 the result is 0 with or without a match, and only the
// outputs tell the difference.
int32_t CopyRowByCode(int32_t code, const Row12* t, int32_t* outA, int32_t* outB) {
    *outA = -1;
    *outB = -1;
    for (; t->a != 0 || t->b != 0 || t->c != 0; ++t) {
        if (t->a == code) {
            *outA = t->b;
            *outB = t->c;
            return t->a;
        }
    }
    return 0;
}

// On a miss `out` has -1 in the code and the first four fields, and f[4] keeps what it held.
int32_t CopyRow24ByCode(int32_t code, const Row24* t, Row24* out) {
    out->code = -1;
    for (int i = 0; i < 4; ++i) out->f[i] = -1;
    for (;; ++t) {
        // The end row needs a zero code and five zero fields, so a row with code 0 and any of
        // those fields set is still searched.
        bool end = t->code == 0;
        for (int i = 0; i < 5 && end; ++i) end = t->f[i] == 0;
        if (end) return 0;
        if (t->code == code) {
            *out = *t;
            return t->f[2];
        }
    }
}

int32_t CopyNamedRowByCode(int32_t code, const ComparisonProtocolRow* t, ComparisonProtocolRow* out) {
    *out = ComparisonProtocolRow{0, 0, 0, 0, nullptr};
    for (; t->code != 0 || t->name; ++t) {
        if (t->code == code) {
            *out = *t;
            return t->code;
        }
    }
    return 0;
}

// Returns a pointer into the table, not a copy, so it is valid as long as the table is.
const int32_t* FindEventLayout(int32_t variantId, const EventColumnRow* t) {
    for (; t->name || t->id != 0; ++t) {
        if (t->id == variantId) return t->column;
    }
    return nullptr;
}

int32_t CopyProtocolRecordById(int16_t id, const ProtocolRecord* t, ProtocolRecord* out) {
    *out = ProtocolRecord{};
    out->Id = -1;
    out->Usage = static_cast<FourCC>(-1);
    // Id 0 marks the end row and is answered at once, with the -1 values already in place.
    if (id == 0) return 0;
    for (; t->Id != 0; ++t) {
        if (t->Id == id) {
            out->Id = t->Id;
            out->Usage = t->Usage;
            std::memcpy(out->Key, t->Key, sizeof out->Key);
            out->Flag = t->Flag;
            return 1;
        }
    }
    return 0;
}

// Stores the list kind that HandleSpeedtallyLine reads from the preferences. When no row has the
// code, the former kind stays.
bool SelectByEitherCode(int32_t code, const Row12* t, Preferences& prefs) {
    for (; t->a != 0; ++t) {
        if (t->a == code || t->b == code) {
            prefs.SetInt(pref::SpeedtallySelection, t->c);
            return true;
        }
    }
    return false;
}

// Fills only a, b and c; the other two fields of `out` are left alone, and the code comes back as
// the result.
int32_t CopyRow12ByCode(int32_t code, const Row12Short* t, Row12Short* out) {
    out->a = -1;
    out->b = -1;
    out->c = -1;
    for (; t->code != 0 || t->zero != 0 || t->a != 0 || t->b != 0 || t->c != 0; ++t) {
        if (t->code == code) {
            out->a = t->a;
            out->b = t->b;
            out->c = t->c;
            return t->code;
        }
    }
    return 0;
}

// Returns field a and not the code, so a row whose a is 0 gives the same result as no row.
int32_t CopyRow16ByCode(int32_t code, const Row16Short* t, Row16Short* out) {
    *out = Row16Short{};
    for (; t->code != 0 || t->a != 0 || t->b != 0 || t->c != 0; ++t) {
        if (t->code == code) {
            out->a = t->a;
            out->b = t->b;
            out->c = t->c;
            return t->a;
        }
    }
    return 0;
}

// Only code, a and b are copied or set to -1; x and the f fields of `out` keep their contents.
int32_t CopyRow28BySecond(int32_t code, const Row28* t, Row28* out) {
    out->code = -1;
    out->a = -1;
    out->b = -1;
    for (;; ++t) {
        // Every field must be 0 to end the table, so a row with code 0 and anything else set can
        // still be found.
        bool end = t->x == 0 && t->code == 0 && t->a == 0 && t->b == 0;
        for (int i = 0; i < 3 && end; ++i) end = t->f[i] == 0;
        if (end) return 0;
        if (t->code == code) {
            out->code = t->code;
            out->a = t->a;
            out->b = t->b;
            return t->code;
        }
    }
}

int32_t FindStatPairFlags(int32_t firstId, const StatIdPairRow* t, StatPairFlags* out) {
    *out = StatPairFlags{};
    // A row may have a first id of 0 without being the end, so 0 is refused here or it could match
    // such a row.
    if (firstId == 0) return 0;
    for (; t->firstId != 0 || t->secondId != 0 || t->protocolId != 0 || t->counter; ++t) {
        if (t->firstId == firstId) {
            // The counter may be null in a matching row; the result of 1 says only that the pair
            // exists.
            out->counter = t->counter;
            return 1;
        }
    }
    return 0;
}

// ---- Rows of the comparison lists and of the web views

const int32_t* CopyProtocolRowByCode(int32_t code, const ProtocolListRow* t, ProtocolListRow* out) {
    *out = ProtocolListRow{};
    // This table ends at kNotFound, which leaves code 0 free for a real row.
    for (; t->code != kNotFound; ++t) {
        if (t->code != code) continue;
        out->tag = t->tag;
        out->columns = t->columns;
        out->list = t->list;
        std::memcpy(out->name, t->name, sizeof out->name);
        // A name that fills the whole array would otherwise have no end.
        out->name[sizeof out->name - 1] = 0;
        // The widths are not copied: the caller gets a pointer into the table, and null for an
        // unknown code.
        return t->widths;
    }
    return nullptr;
}

// A miss gives null and a list of 0; a match gives the items inside the table.
const int32_t* FindRowByCode(int32_t code, const ItemListRow* t, ItemListRow* out) {
    out->list = 0;
    for (; t->code != kNotFound; ++t) {
        if (t->code != code) continue;
        out->list = t->list;
        return t->items;
    }
    return nullptr;
}

namespace {

// Sets fields `first` to 7 and 18 to 20 to -1. Fields 8 to 17 are not touched, so after a miss
// they still hold what the caller had there.
void ClearWebViewOut(WebViewRow* out, int first) {
    for (int i = first; i <= 7; ++i) out->f[i] = -1;
    for (int i = 18; i <= 20; ++i) out->f[i] = -1;
}

// Field 3 is compared for a picture, fields 2 and 4 for a command. A match copies the whole row
// and returns field 5; a result of 0 can therefore also come from a found row.
int32_t FindWebViewBy(int32_t id, const WebViewRow* t, WebViewRow* out, bool byPicture) {
    ClearWebViewOut(out, 1);
    for (; t->f[0] != kNotFound; ++t) {
        const bool match = byPicture ? t->f[3] == id : (t->f[2] == id || t->f[4] == id);
        if (!match) continue;
        *out = *t;
        return t->f[5];
    }
    return 0;
}

}  // namespace

int32_t FindWebViewByCommand(int32_t id, const WebViewRow* t, WebViewRow* out) { return FindWebViewBy(id, t, out, false); }

int32_t FindWebViewByThird(int32_t picture, const WebViewRow* t, WebViewRow* out) {
    return FindWebViewBy(picture, t, out, true);
}

// Fields 0, 1 and 3 of `out` are never written, with or without a match, so a caller can keep its
// own values there.
int32_t CopyWebViewByCode(int32_t code, const WebViewRow* t, WebViewRow* out) {
    out->f[2] = -1;
    ClearWebViewOut(out, 4);
    for (; t->f[0] != kNotFound; ++t) {
        if (t->f[0] != code) continue;
        out->f[2] = t->f[2];
        for (int i = 4; i <= 20; ++i) out->f[i] = t->f[i];
        return t->f[5];
    }
    return 0;
}

// Copies four groups of four fields (2 to 5, 7 to 10, 12 to 15, 17 to 20) and then 22 and 23. The
// fields between them stay as they were, and without a match `out` is not changed at all.
int32_t CopyRow40ByCode(int32_t code, const Row40* t, Row40* out) {
    for (; t->f[0] != kNotFound; ++t) {
        if (t->f[0] != code) continue;
        for (int start : {2, 7, 12, 17})
            for (int i = start; i < start + 4; ++i) out->f[i] = t->f[i];
        out->f[22] = t->f[22];
        out->f[23] = t->f[23];
        return code;
    }
    return 0;
}
