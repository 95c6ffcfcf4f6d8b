// Shared set-up of the bar tests: a started framework application, the program's resources on
// the chain (the bar templates), fake string lists for command and help texts, and a tool-bar
// window of a chosen client size whose one pane fills it.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bar_drawing_fixture.h"
#include "fields/status_nav_bars.h"
#include "fields/text_fields.h"
#include "files/resources/module_res_file.h"
#include "files/resources/resource_chain.h"
#include "platform/ui/screen.h"
#include "platform/ui/testhooks.h"
#include "runtime/objects/item_cache.h"
#include "runtime/resource_hooks.h"
#include "windows/application.h"
#include "windows/box_classes.h"
#include "windows/tbwind.h"
#include "windows/window_utils.h"

namespace bartest {

// Gives each bar test a started application, a window system in a known state and string lookups
// answered from a map instead of the resources. SetUp installs FakeList as the list-string hook;
// it reads what a test has put into Strings(), so texts must be set before the bar that shows them
// is opened. OpenWindow then makes the window that holds the bars, and SaveBar writes items from
// which OpenBar can build one. TearDown disposes of the window, then the application, and then
// takes the hook and resource link away.
inline std::map<std::pair<int, int>, std::string>& Strings() {
    static std::map<std::pair<int, int>, std::string> strings;
    return strings;
}

inline bool FakeList(int16_t list, int index, std::string* out) {
    auto it = Strings().find({list, index});
    if (it == Strings().end()) return false;
    *out = it->second;
    return true;
}

// The catalogue text of a command (list 800 + (n - 1) / 16).
inline void SetCommandText(int32_t command, const std::string& text) {
    // Commands count from 1, sixteen to a list: 16 is entry 16 of list 800 and 17 is entry 1 of
    // list 801. For 5100, 5099 / 16 = 318 and the remainder is 11, giving list 1118, entry 12.
    Strings()[{800 + (command - 1) / 16, (command - 1) % 16 + 1}] = text;
}

class BarTest : public ::testing::Test {
protected:
    void SetUp() override {
        ShutdownWindowSystem();
        InitWindowSystem(1280, 1024, true);
        qnui::UseFakeClock(true, 1000);
        ResetEventQueue();
        gCurrentHandler = nullptr;
        gMenuBar = nullptr;
        LoadWindowPlacementsFromBytes(nullptr, 0);
        InstallBoxClassFactories();
        InstallTextFieldFactories();
        InstallBarFormFactories();
        module_ = GetModuleResFile();
        ASSERT_NE(module_, nullptr);
        module_->Attach(GetProgramModule());
        SetResourceLink(kLinkModule, module_);
        // The map is static and outlives a test, so texts of an earlier one would still be found.
        Strings().clear();
        ResourceHooks hooks;
        hooks.getListString = &FakeList;
        SetResourceHooks(hooks);
        app_ = new CFrameApplication();
        ASSERT_EQ(app_->Start(false), 0);
        app_->DoCommand(133);
        qnui::PumpMessages();
    }
    void TearDown() override {
        // The handler reference, not the pointer, tells whether the window still exists; a test
        // may already have disposed of it.
        if (window_ && ResolveHandlerRef(ref_)) window_->Dispose();
        window_ = nullptr;
        app_->Dispose();
        SetResourceHooks(ResourceHooks());
        SetResourceLink(kLinkModule, nullptr);
        FreeEventQueue();
        gCurrentHandler = nullptr;
        gMenuBar = nullptr;
        ShutdownWindowSystem();
    }
    // Meant for one call a test: a second one overwrites window_ and ref_, and TearDown would then
    // dispose of the later window only.
    CTBWind* OpenWindow(int width, int height) {
        window_ = new CTBWind();
        ref_ = MakeHandlerRef(window_);
        const RECT rect{50, 50, 50 + width, 50 + height};
        EXPECT_EQ(window_->Create(0x0500, &rect, app_, 0, 0, 0, -1, nullptr, 0, 0), 0);
        RECT content{};
        window_->GetLocalClientRect(&content);
        pane_ = new CPane();
        EXPECT_EQ(pane_->CreateWithFlags(1, 0x4000, &content, window_, window_), 0);
        window_->Show();
        qnui::PumpMessages();
        return window_;
    }
    void Idle() {
        // Several rounds, so that a command posted during one round can still be carried out in a
        // later one.
        for (int i = 0; i < 5; ++i) {
            qnui::PumpMessages();
            app_->Idle();
        }
    }
    static RECT Frame(CView* view) {
        RECT r{};
        view->GetFrame(&r);
        return r;
    }
    // Saved bar items: a state word for the position (built empty, filled from the items) and
    // one record per command.
    static void SaveBar(CItemCache* store, int32_t formId, int position, const std::vector<int32_t>& commands) {
        const int32_t base = BarRecordBase(formId, false);
        // The record at base holds the state word, with the position from bit 8 up; commands start
        // at base + 1. Position 0 gets no 13309 item of its own.
        store->SetItemValue(kBarStateItem, base, position << 8, 14);
        for (size_t i = 0; i < commands.size(); ++i) {
            const int32_t record = base + 1 + static_cast<int32_t>(i);
            store->SetItemValue(13303, record, commands[i], 14);
            if (position) store->SetItemValue(13309, record, position, 14);
        }
    }

    CFrameApplication* app_ = nullptr;
    CModuleResFile* module_ = nullptr;
    CTBWind* window_ = nullptr;
    HandlerRef ref_{};
    CPane* pane_ = nullptr;
};

}  // namespace bartest
