// The program's window layouts as the form templates give them: every box lies inside the box that
// holds it, and a tab page's boxes inside the page's frame, so that no control is cut by a frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fields/choice_setup.h"
#include "fields/date_res_setup.h"
#include "fields/display_fields_setup.h"
#include "fields/duplication_list.h"
#include "fields/form_layout_setup.h"
#include "fields/tab_group.h"
#include "viewer_fixture.h"
#include "windows/form.h"
#include "windows/form_wind.h"
#include "windows/group.h"
#include "windows/pane_box.h"

namespace {

using viewertest::ViewerTest;

class FormLayout : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        // Every box as the program builds it: tab groups, choices and the other field classes.
        InstallChoiceClassFactories();
        InstallFormLayoutFactories();
        InstallDisplayFieldFactories();
        InstallDateAndResourceFieldFactories();
    }
};

// The width of the bevel a tab page's frame is drawn with.
constexpr int kPageFrame = 2;

bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

std::string Show(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// Every box of the group (at any depth) against the room its holder leaves it.
void CheckGroup(CGroup* group, int32_t templateId, std::vector<std::string>* faults) {
    RECT room = group->AbsoluteRect();
    if (dynamic_cast<CSingleTabGroup*>(group)) {
        room.left += kPageFrame;
        room.top += kPageFrame;
        room.right -= kPageFrame;
        room.bottom -= kPageFrame;
    }
    // The form's own area is the window's, which fits itself to what it shows (a details panel
    // below the form grows the window); a tab group's children are its pages, which it places.
    const bool checked = !dynamic_cast<CMainTabGroup*>(group) && !dynamic_cast<CPaneBox*>(group);
    for (int32_t i = 0; i < group->CountChildren(); ++i) {
        CBox* child = group->GetChild(i);
        // Hidden boxes hold values only (a page behind another is hidden, and checked all the
        // same); a list's rows are laid out by the list.
        if (!child || dynamic_cast<CDuplicationList*>(child)) continue;
        if (child->IsHidden() && !dynamic_cast<CSingleTabGroup*>(child)) continue;
        if (checked && !Inside(child->AbsoluteRect(), room))
            faults->push_back("form " + std::to_string(templateId) + ": box " + std::to_string(child->ID()) + " at " +
                              Show(child->AbsoluteRect()) + " outside " + std::to_string(group->ID()) + "'s " +
                              Show(room));
        if (auto* inner = dynamic_cast<CGroup*>(child)) CheckGroup(inner, templateId, faults);
    }
}

std::vector<int32_t> FormTemplateIds() {
    std::vector<int32_t> ids;
    const std::filesystem::path folder = std::filesystem::path(QN_FIXTURES_DIR) / ".." / ".." / "resources" / "forms";
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".qnft") ids.push_back(std::stoi(entry.path().stem().string()));
    return ids;
}

TEST_F(FormLayout, EveryBoxLiesInsideTheBoxOrTabPageHoldingIt) {
    const std::vector<int32_t> ids = FormTemplateIds();
    ASSERT_GT(ids.size(), 50u);
    std::vector<std::string> faults;
    int opened = 0;
    for (int32_t id : ids) {
        auto* window = new CFormWind();
        if (window->Open(id) == 0 && window->GetForm()) {
            ++opened;
            CForm* form = window->GetForm();
            if (CPaneBox* root = form->FormRootBox()) {
                // Laid out as the shown window lays it out: the pages below their tab headers (a
                // tab group places its pages once its own place is known, so a second pass
                // places what the pages hold).
                root->UpdateAbsoluteRects();
                root->UpdateAbsoluteRects();
                CheckGroup(root, id, &faults);
            }
        }
        window->Dispose();
    }
    EXPECT_GT(opened, 50);
    std::string all;
    for (const std::string& f : faults) all += f + "\n";
    EXPECT_TRUE(faults.empty()) << all;
}

}  // namespace
