// The look-ups over the analyser's static tables: each walks the rows from the first, stops at the
// table's end row, and gives a column of the first (or last) matching row or the member's absent
// value. -9999 is the absent value of the integer look-ups.
#pragma once
#include <cstdint>

#include "core/code_tables.h"

struct Preferences;
struct SettingsKeyRow;

constexpr int32_t kNotFound = -9999;

// Small row shapes of the report windows' own tables.
struct CodeTextRow { int32_t code; const char* text; };       // {code, name}
struct NameTextRow { const char* name; const char* text; };   // {name, text}
struct NameValueRow { const char* name; int32_t value; };     // {name, value}
struct ValueNameRow { int32_t value; const char* name; };     // {value, name}
struct CodeValueRow { int32_t code; int32_t value; };         // {code, value}
struct Row12 { int32_t a; int32_t b; int32_t c; };            // {code, a, b} or {a, b, value}
struct Row16 { int32_t code; int32_t a; int32_t b; int32_t c; };
struct Row20 { int32_t a; int32_t b; int32_t group; int32_t d; int32_t e; };
struct Row24 { int32_t code; int32_t f[5]; };
struct FlagRow { const char* name; uint8_t* flag; };
// {int16 code, int16 0, int32 a, int16 b, int16 c}: the Speedtally window's control rows.
struct Row12Short { int16_t code; int16_t zero; int32_t a; int16_t b; int16_t c; };
// {code, int16 a, int32 b, int32 c}
struct Row16Short { int32_t code; int16_t a; int16_t pad; int32_t b; int32_t c; };
// {x, code, a, b, three more}
struct Row28 { int32_t x; int32_t code; int32_t a; int32_t b; int32_t f[3]; };
// The 48-byte record FindStatPairFlags fills: all zero but the row's counter, which sits in the
// slot the stored layout keeps at bytes 12 to 15.
struct StatPairFlags { int32_t head[3]; int32_t* counter; int32_t tail[6]; };
static_assert(sizeof(Row12Short) == 12 && sizeof(Row16Short) == 16 && sizeof(Row28) == 28 && sizeof(StatPairFlags) == 48);

int32_t FindCodeByName(const char* name, const NameCodeRow* table);
int32_t FindCodeByNameToEnd(const char* name, const NameCodeRow* table);
int32_t FindCodeByNameMinusOne(const char* name, const CodeTextRow* table);
int32_t FindSecondByName(const char* name, const NameValueRow* table);
const char* LookupTextByName(const char* name, const NameTextRow* table);
const char* LookupTextByName(const char* code, const CountryNameRow* table);
int32_t FindValueByName(const char* name, const NameValueRow* table);
int32_t FindFirstByName(const char* name, const ValueNameRow* table);
int32_t GetCountByName(const char* name, const CountRow* table);
int32_t GetSettingByName(const char* key, const SettingsKeyRow* table, const Preferences& prefs);
int32_t SetSettingByName(const char* key, int32_t value, const SettingsKeyRow* table, Preferences& prefs);
int32_t SetFlagByName(const char* name, uint8_t value, const FlagRow* table);
const char* FindChartNameByCode(int32_t code, const ChartTitleRow* table, int16_t wantFile);
const char* FindTextByCode(int32_t code, const CodeTextRow* table);
const char* FindNameByCodeOrNull(int32_t code, const CodeTextRow* table);
const char* FindPerformanceCounterName(int32_t index, const IndexNameRow* table);
int32_t FindValueByCode(int32_t code, const CodeValueRow* table);
int32_t FindIndexByCode(int32_t code, const CodeValueRow* table);
char FindSeparatorByCode(int32_t code, const SeparatorRow* table);
const char* FindNameByCode16(int32_t code, const NameCodeRow* table);
const char* FindNameBySecond(int32_t code, const NameValueRow* table);
int32_t FindFirstBySecond(int32_t code, const Row12* table);
int32_t FindRow16Second(int32_t code, const Row16* table);
int32_t FindRow16Third(int32_t code, const Row16* table);
int32_t FindRow16Fourth(int32_t code, const Row16* table);
int32_t FindValueByEitherCode(int32_t code, const Row12* table);
int32_t FindGroupByAnyCode(int32_t code, const Row20* table);
// Copy members: the output is first set to the absent values, so an absent key leaves them.
int32_t CopyLastRowByCode(int32_t code, const Row12* table, Row12* out);
int32_t CopyRowByCode(int32_t code, const Row12* table, int32_t* outA, int32_t* outB);
int32_t CopyRow24ByCode(int32_t code, const Row24* table, Row24* out);
int32_t CopyNamedRowByCode(int32_t code, const ComparisonProtocolRow* table, ComparisonProtocolRow* out);
const int32_t* FindEventLayout(int32_t variantId, const EventColumnRow* table);
int32_t CopyProtocolRecordById(int16_t id, const ProtocolRecord* table, ProtocolRecord* out);
// Rows {a, b, value} ending at a = 0: a row whose a or b is the code makes its value the current
// Speedtally selection; false (nothing changed) when no row has the code.
bool SelectByEitherCode(int32_t code, const Row12* table, Preferences& prefs);
// Copies a, b and c of the row with the code and returns the code; a, b, c = -1 and 0 when absent.
int32_t CopyRow12ByCode(int32_t code, const Row12Short* table, Row12Short* out);
// Copies a, b and c of the row with the code and returns a; the output zeroed and 0 when absent.
int32_t CopyRow16ByCode(int32_t code, const Row16Short* table, Row16Short* out);
// Keyed by the second column: copies code, a and b and returns the code; they are -1 and 0 when absent.
int32_t CopyRow28BySecond(int32_t code, const Row28* table, Row28* out);
// Rows of StatIdPairTable keyed by the first id: the output is zeroed, then given the row's
// counter; 1 when found, 0 when absent (an id of 0 is absent at once).
int32_t FindStatPairFlags(int32_t firstId, const StatIdPairRow* table, StatPairFlags* out);

// ---- Rows of the comparison lists and of the web views
// {code, tag, column count, icon, name, 12 column widths, string list}: 144 bytes.
struct ProtocolListRow {
    int32_t code;
    int32_t tag;
    int32_t columns;
    int32_t icon;
    char name[76];
    int32_t widths[12];
    int16_t list;
    int16_t pad;
};
// {code, string list, 6 item numbers}: 32 bytes.
struct ItemListRow {
    int32_t code;
    int16_t list;
    int16_t pad;
    int32_t items[6];
};
// One web view: 21 numbers (index, view, selector box, picture, label box, panel, column count,
// title list, 5 title items, 5 widths, table box, second table box, chart box) and the title.
struct WebViewRow {
    int32_t f[21];
    const char* title;
};
// 40 numbers: 160 bytes.
struct Row40 { int32_t f[40]; };
static_assert(sizeof(ProtocolListRow) == 144 && sizeof(ItemListRow) == 32 && sizeof(Row40) == 160);

// Tables end with a row whose code (first field) is -9999.
// Copies tag, column count, list and name of the row with the code and gives its widths; the
// output zeroed and null when absent.
const int32_t* CopyProtocolRowByCode(int32_t code, const ProtocolListRow* table, ProtocolListRow* out);
// Copies the list of the row with the code and gives its items; list 0 and null when absent.
const int32_t* FindRowByCode(int32_t code, const ItemListRow* table, ItemListRow* out);
// The first row whose selector box (field 2) or label box (field 4) is the id, copied whole; its
// panel (field 5). Absent: fields 1-7 and 18-20 of the output -1, and 0.
int32_t FindWebViewByCommand(int32_t id, const WebViewRow* table, WebViewRow* out);
// As above, matching the selector picture (field 3).
int32_t FindWebViewByThird(int32_t picture, const WebViewRow* table, WebViewRow* out);
// By the row index (field 0): copies fields 2 and 4-20, gives the panel. Absent: fields 2, 4-7 and
// 18-20 -1, and 0.
int32_t CopyWebViewByCode(int32_t code, const WebViewRow* table, WebViewRow* out);
// Copies fields 2-5, 7-10, 12-15, 17-20, 22 and 23 of the row with the code and gives the code; 0
// (the output untouched) when absent.
int32_t CopyRow40ByCode(int32_t code, const Row40* table, Row40* out);
