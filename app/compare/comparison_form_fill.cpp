// The Data Comparison form's summary rows, per-file values and navigation column.
#include "compare/comparison_form_fill.h"

#include <cstdlib>

#include "core/preferences.h"
#include "data/data_set.h"
#include "files/resources/resource_chain.h"
#include "fields/button.h"
#include "runtime/objects/property_root.h"
#include "compare/comparison_files.h"
#include "windows/box.h"
#include "windows/form.h"

namespace {

// Fills the comparison form from two sets of row counts and lays out its navigation column. Counts
// arrive from the caller or are read back from the form's own boxes; each row is then compared and
// its difference, percentage and indicator written. One file's values can replace a side's counts,
// after which the rows are worked out again from what is shown. Choosing a category hides the
// whole column, shows only what the computed layout names, and hands the caller the report code
// behind each slot. Boxes absent from the form are skipped.
void SetText(CForm* form, int16_t id, const std::string& text) {
    if (CBox* box = form->FindBox(id)) form->SetBoxText(box, text.data(), static_cast<int32_t>(text.size()));
}

void SetLong(CBox* box, int32_t property, uint32_t value) {
    int32_t v = static_cast<int32_t>(value);
    box->SetProperty(property, &v, 4, propLong);
}

// Reads a count the way a user's text would be read: leading digits, else 0.
int32_t CountOf(const std::string& text) { return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10)); }

// Moves a box only vertically and keeps its left and right edges: top 100 with height 25 gives
// bottom 125.
void PlaceBox(CBox* box, int32_t top, int32_t height) {
    RECT r = box->Bounds();
    r.top = top;
    r.bottom = top + height;
    box->SetBounds(r);
}

// Enabling and visibility change together, so a box hidden this way is disabled as well.
void Show(CForm* form, int16_t id, bool on) {
    form->EnableBoxByID(id, on);
    form->ShowBoxByID(id, on);
}

}  // namespace

// The first byte of the buffer is the length and the text follows it, so at most 255 characters
// come back. The buffer starts zeroed, which makes an unwritten one read as empty. A null form or
// missing box also gives an empty string.
std::string ComparisonBoxText(CForm* form, int16_t id) {
    unsigned char text[256] = {0};
    if (!form || !form->FindBox(id)) return std::string();
    form->GetBoxPString(id, text);
    return std::string(reinterpret_cast<char*>(text + 1), text[0]);
}

// Pass writeCounts as false when the counts were read from the count boxes themselves; the derived
// boxes are written either way.
void ShowSummaryRows(CForm* form, const RowCounts& left, const RowCounts& right, const Preferences& leftPrefs,
                     const Preferences& rightPrefs, bool writeCounts) {
    if (!form) return;
    for (int i = 0; i < kComparisonRows; ++i) {
        const ComparisonRowValues v = CompareCounts(left[static_cast<size_t>(i)], right[static_cast<size_t>(i)]);
        // Only a non-zero indicator is written. Setting indicators back to 0 is the work of
        // ClearComparisonFields.
        if (v.indicator != 0) form->SetValueByID(IndicatorBox(i), v.indicator);
        // The detail icon is only ever switched on here, and the decision uses both sides'
        // preferences as well as their counts.
        if (ComparisonRowDetailEnabled(i, v.left, v.right, leftPrefs, rightPrefs)) form->EnableBoxByID(DetailIconBox(i), true);
        if (writeCounts) {
            SetText(form, LeftCountBox(i), std::to_string(v.left));
            SetText(form, RightCountBox(i), std::to_string(v.right));
        }
        SetText(form, DifferenceBox(i), std::to_string(v.difference));
        // The percentage carries its own colours, chosen again for each row from the comparison
        // result, so they are set before the text and the box is then invalidated.
        if (CBox* percent = form->FindBox(PercentBox(i))) {
            percent->SetAttrs(percent->Attrs() | kBoxOwnColours);
            SetLong(percent, 40, v.green ? kPercentGreen : kPercentRed);
            SetLong(percent, 41, kPercentBack);
            percent->SetAttrs2(percent->Attrs2() | kBoxBackSet);
            const std::string text = v.PercentText();
            form->SetBoxText(percent, text.data(), static_cast<int32_t>(text.size()));
            percent->Invalidate(7);
        }
    }
}

// Treats the form as the source of the counts: "12 x" reads as 12, and an empty or non-numeric box
// as 0. Both output pointers must be valid.
void ShownRowCounts(CForm* form, RowCounts* left, RowCounts* right) {
    for (int i = 0; i < kComparisonRows; ++i) {
        (*left)[static_cast<size_t>(i)] = CountOf(ComparisonBoxText(form, LeftCountBox(i)));
        (*right)[static_cast<size_t>(i)] = CountOf(ComparisonBoxText(form, RightCountBox(i)));
    }
}

// Works out the rows again after ShowFileValues has changed one side's counts, since that method
// leaves differences and percentages alone.
void ShowSummaryRowsFromFields(CForm* form, const Preferences& leftPrefs, const Preferences& rightPrefs) {
    RowCounts left{}, right{};
    ShownRowCounts(form, &left, &right);
    ShowSummaryRows(form, left, right, leftPrefs, rightPrefs, false);
}

// True means that the title was set, not that counts were found: when the side has no analysis of
// that name, the count boxes keep their text.
bool ShowFileValues(CForm* form, const std::string& name, bool leftSide) {
    if (!form || name.empty()) return false;
    SetGroupTitle(form, leftSide ? kLeftDataGroup : kRightDataGroup, name);
    RowCounts counts{};
    if (FileRowCountsByName(GetComparisonDataSet(leftSide ? kLeftSide : kRightSide).Bundle(), name, &counts))
        for (int i = 0; i < kComparisonRows; ++i)
            SetText(form, leftSide ? LeftCountBox(i) : RightCountBox(i), std::to_string(counts[static_cast<size_t>(i)]));
    return true;
}

void ClearComparisonFields(CForm* form) {
    if (!form) return;
    for (int i = 0; i < kComparisonRows; ++i) form->SetValueByID(IndicatorBox(i), 0);
}

void ClearSummaryRows(CForm* form) {
    if (!form) return;
    // An empty comparison counts nothing: a count of 0 would read as a file without logins.
    for (int i = 0; i < kComparisonRows; ++i) {
        SetText(form, LeftCountBox(i), "");
        SetText(form, RightCountBox(i), "");
        SetText(form, DifferenceBox(i), "");
        SetText(form, PercentBox(i), "");
    }
    ClearComparisonFields(form);
}

// The title lives in a text box of its own, and the group is invalidated so that it redraws with
// it. Any group other than the left one uses the right title box, and GroupTitle reads back by the
// same rule.
void SetGroupTitle(CForm* form, int16_t group, const std::string& title) {
    if (!form) return;
    SetText(form, group == kLeftDataGroup ? kLeftTitleBox : kRightTitleBox, title);
    if (CBox* box = form->FindBox(group)) box->Invalidate(7);
}

std::string GroupTitle(CForm* form, int16_t group) {
    return ComparisonBoxText(form, group == kLeftDataGroup ? kLeftTitleBox : kRightTitleBox);
}

void SelectComparisonCategory(CForm* form, const ComparisonNavigation& nav, int32_t command,
                              std::array<int32_t, kNavigationSlots>* codes) {
    // Cleared before the form is tested, so the caller gets 0 for every slot without a report,
    // even when there is no form.
    codes->fill(0);
    if (!form) return;
    // Everything in the column is hidden first. The layout lists only what should be visible, so
    // icons of the category opened before would otherwise remain.
    for (int p = 0; p < kNavigationSlots; ++p) {
        Show(form, NavigationIconBox(p), false);
        Show(form, NavigationLabelBox(p), false);
    }
    // Buttons of categories that are not shown stay out of sight.
    for (const NavigationRow& row : kNavigationTable) Show(form, row.button, false);
    const NavigationLayout layout = LayOutCategories(nav, command);
    for (const auto& [button, top] : layout.buttonTops) {
        if (CBox* box = form->FindBox(button)) {
            PlaceBox(box, top, 25);
            Show(form, button, true);
        }
    }
    // No category is open: the buttons stay visible, no icons follow and the codes remain 0.
    if (layout.openedRow < 0) {
        form->Invalidate();
        return;
    }
    const NavigationRow& row = kNavigationTable[layout.openedRow];
    // An icon is 36 high and its label starts 1 below it: top 200 gives an icon from 200 to 236
    // and a label from 237 to 254. The slot's report code is stored even when the form lacks those
    // boxes.
    for (const auto& [slot, top] : layout.iconTops) {
        const NavigationItem& item = row.item[slot];
        if (CBox* icon = form->FindBox(NavigationIconBox(slot))) {
            PlaceBox(icon, top, 36);
            // Only a CButton has an image to set; any other kind of box is just placed and shown.
            if (auto* button = dynamic_cast<CButton*>(icon)) button->resourceId_ = static_cast<int16_t>(item.image);
            Show(form, icon->ID(), true);
        }
        if (CBox* label = form->FindBox(NavigationLabelBox(slot))) {
            PlaceBox(label, top + 37, 17);
            std::string text;
            // A failed lookup empties the label, so it cannot keep the text of another category.
            if (!GetListText(kNavigationLabels, item.labelIndex, &text)) text.clear();
            form->SetBoxText(label, text.data(), static_cast<int32_t>(text.size()));
            // Shown without the Show helper, which would also enable it: a label is visible but
            // stays disabled.
            form->ShowBoxByID(label->ID(), true);
            label->SetAttrs(label->Attrs() | kBoxDisabled);
        }
        (*codes)[static_cast<size_t>(slot)] = item.reportCode;
    }
    form->Invalidate();
}
