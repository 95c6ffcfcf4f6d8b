// The Settings window's one-walk look-up of the boxes its settings rows bind: for every row the
// same box FindBox gives, with and without filter entries (duplication list items) in the form.
#include <string>
#include <vector>

#include "core/preferences.h"
#include "settings_fixture.h"
#include "viewer/report_windows.h"
#include "windows/form.h"

namespace {

using settingstest::SettingsTest;

class SettingsBoxes : public SettingsTest {
protected:
    // Every row's box as the walk finds it, against FindBox on the same form; the number of rows
    // whose form holds a box.
    size_t ExpectSameAsFindBox() {
        CSettingsWindow* window = TheSettingsWindow();
        EXPECT_NE(window, nullptr);
        if (!window) return 0;
        const std::vector<CBox*> boxes = window->SettingsBoxes();
        size_t rows = 0, present = 0;
        for (; SettingsKeyTable[rows].key; ++rows) {
            const auto id = static_cast<int16_t>(SettingsKeyTable[rows].control);
            CBox* expected = window->GetForm()->FindBox(id);
            if (rows < boxes.size()) {
                EXPECT_EQ(boxes[rows], expected) << SettingsKeyTable[rows].key << " " << id;
            }
            if (expected) ++present;
        }
        EXPECT_EQ(boxes.size(), rows);
        return present;
    }

    // `count` statistics filters, one of each kind in turn; filtering on when there are any.
    static void SetFilters(int count) {
        Preferences& p = GetPreferences();
        p.SetInt(pref::EnableFiltering, count ? 1 : 0);
        p.SetShort(pref::FilterCount, static_cast<int16_t>(count));
        for (int i = 0; i < count; ++i) {
            p.SetInt(pref::FilterCriteria + 4 * static_cast<size_t>(i), i);
            p.SetText(pref::FilterPatterns + 256 * static_cast<size_t>(i), "user" + std::to_string(i));
            p.SetShort(pref::FilterModes + 2 * static_cast<size_t>(i), 1);
        }
    }
};

TEST_F(SettingsBoxes, EveryRowFindsTheBoxFindBoxFinds) {
    struct Case {
        const char* name;
        int filters;
        int tab;
    };
    const Case cases[] = {{"no filters, statistics page", 0, 0},
                          {"eight filters of every kind, report page", 8, 1},
                          {"three filters, schedule tab", 3, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetFilters(c.filters);
        CReportWindows::OpenSettingsWindow(c.tab);
        // Most rows bind a box of the form; the few it lacks stay null in both look-ups.
        EXPECT_GT(ExpectSameAsFindBox(), 80u);
        if (CSettingsWindow* w = TheSettingsWindow()) w->Dispose();
    }
}

TEST_F(SettingsBoxes, FilterEntryBoxesAreTheBoxesFindBoxFinds) {
    SetFilters(8);
    CReportWindows::OpenSettingsWindow(0);
    CSettingsWindow* window = TheSettingsWindow();
    ASSERT_NE(window, nullptr);
    size_t present = 0;
    for (int32_t entry = 0; entry < 9; ++entry) {
        for (int16_t id : {1111, 1112, 1113}) {
            CBox* expected = window->GetForm()->FindBox(id, entry);
            EXPECT_EQ(window->FilterEntryBox(id, entry), expected) << id << " entry " << entry;
            if (expected) ++present;
        }
    }
    // Every kind's entry has its kind box and its two value boxes; there is no ninth entry.
    EXPECT_EQ(present, 24u);
    window->Dispose();
}

}  // namespace
