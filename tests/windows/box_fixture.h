// Shared pieces of the box tests: a pane that answers as a form for the boxes in it, a box with a
// value, and builders of small trees.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/input.h"
#include "windows/box_classes.h"
#include "windows/group.h"
#include "windows/pane.h"
#include "windows/pane_box.h"
#include "windows_fixture.h"

namespace qnwtest {

// A pane standing for the form: state, focus box, rule deferral and what the boxes told it.
class FormPane : public CInputPane, public CBoxFormLink {
public:
    FormPane() { root.SetPane(this); }
    CBoxFormLink* FormLink() override { return this; }
    int FormState() override { return state; }
    CPaneBox* FormRootBox() override { return &root; }
    CBox* FormFocusBox() override { return focus; }
    void DropFormFocus() override {
        focus = nullptr;
        ++focusDrops;
    }
    bool FormDefersRules() override { return defersRules; }
    void NotifyBoxChanged(CBox* box) override { changed.push_back(box); }
    void ClearRenumberTabOrder() override { ++renumberClears; }
    void FormMousePosition(POINT* point) override { GetCursorPos(point); }

    CPaneBox root;
    int state = 0;
    CBox* focus = nullptr;
    bool defersRules = false;
    int focusDrops = 0;
    int renumberClears = 0;
    std::vector<CBox*> changed;
};

// A field with a value, counting how often it was set.
class ValueBox : public CBox {
public:
    StatusCode GetValue(int32_t* v) override {
        *v = value;
        return 0;
    }
    StatusCode SetValue(int32_t v) override {
        value = v;
        ++sets;
        RunOtherFieldsRules(v);
        return 0;
    }
    int32_t value = 0;
    int sets = 0;
};

inline void SetRules(CBox* box, const std::string& text) {
    box->SetProperty(119, text.data(), static_cast<int32_t>(text.size()), propTextHandle);
}

template <typename T = CBox>
T* AddBox(CGroup* group, int16_t id, RECT bounds, uint32_t attrs = 0) {
    T* box = new T();
    box->Init(attrs, id, bounds);
    group->AddChild(box, -1, true);
    return box;
}

class BoxTest : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        InstallBoxClassFactories();
        pane.root.AttachToPane(&pane, true);
    }
    FormPane pane;
};

}  // namespace qnwtest
