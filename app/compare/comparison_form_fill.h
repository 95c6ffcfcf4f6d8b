// What the Data Comparison form shows of the two sides: the twelve summary rows (counts, difference,
// change in percent with its colour, indicator, detail icon), one analysed file's counts on one side,
// the per-file choice boxes, and the navigation column laid out from the enabling rule.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "compare/comparison_navigation.h"
#include "compare/comparison_values.h"

class CForm;
struct Preferences;

// Fields of summary row i.
constexpr int16_t LeftCountBox(int i) { return static_cast<int16_t>(1500 + i); }
constexpr int16_t RightCountBox(int i) { return static_cast<int16_t>(1600 + i); }
constexpr int16_t DifferenceBox(int i) { return static_cast<int16_t>(1700 + i); }
constexpr int16_t PercentBox(int i) { return static_cast<int16_t>(1800 + i); }
constexpr int16_t IndicatorBox(int i) { return static_cast<int16_t>(1550 + i); }
constexpr int16_t DetailIconBox(int i) { return static_cast<int16_t>(1900 + i); }
// The groups of the two sides' counts and the titled boxes that carry their titles.
constexpr int16_t kLeftDataGroup = 1008, kRightDataGroup = 1009;
constexpr int16_t kLeftTitleBox = 1108, kRightTitleBox = 1109;
// The per-file choice boxes of the left and right side.
constexpr int16_t kLeftChoiceBox = 2550, kRightChoiceBox = 2551;
// The percentage's colours (packed r, g, b in the top three bytes).
constexpr uint32_t kPercentRed = 0xFF000000u, kPercentGreen = 0x00950000u, kPercentBack = 0xECE9D800u;

using RowCounts = std::array<int32_t, kComparisonRows>;

// Fills the twelve rows from the two sides' counts: indicator (left alone when the counts are
// equal), detail icon (enabled with counts and the option on both sides, never disabled here),
// counts (unless `writeCounts` is false), difference and coloured percentage.
void ShowSummaryRows(CForm* form, const RowCounts& left, const RowCounts& right, const Preferences& leftPrefs,
                     const Preferences& rightPrefs, bool writeCounts = true);
// The counts shown in 1500-1511 and 1600-1611 (a text that is no number reads as 0).
void ShownRowCounts(CForm* form, RowCounts* left, RowCounts* right);
// The rows again from the counts the form shows now (after one side's file was chosen): as
// ShowSummaryRows, the count fields themselves left as they are.
void ShowSummaryRowsFromFields(CForm* form, const Preferences& leftPrefs, const Preferences& rightPrefs);
// Titles the side's group with `name` and writes the counts of the side's files of that name into
// its count fields; false without a name.
bool ShowFileValues(CForm* form, const std::string& name, bool leftSide);
// Indicators 1550-1561 show no picture.
void ClearComparisonFields(CForm* form);
// Empty rows: counts "0", difference and percentage empty, indicators cleared.
void ClearSummaryRows(CForm* form);
// The title of a side's count group.
void SetGroupTitle(CForm* form, int16_t group, const std::string& title);
std::string GroupTitle(CForm* form, int16_t group);

// Lays out the navigation column for `command` (a command that names no shown category opens
// none); the report code of each opened slot goes to codes[p] (0 for an empty slot).
void SelectComparisonCategory(CForm* form, const ComparisonNavigation& nav, int32_t command,
                              std::array<int32_t, kNavigationSlots>* codes);

// A box's text as a string (empty for a missing box).
std::string ComparisonBoxText(CForm* form, int16_t id);
