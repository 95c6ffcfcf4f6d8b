// The Settings window's tests: a private copy of the forms store as the preferences store, the
// Settings window installed, no scheduled task, and the window and store gone after each test.
#pragma once
#include <filesystem>
#include <string>

#include "controller_fixture.h"
#include "core/preferences.h"
#include "viewer/settings_window.h"

namespace settingstest {

class SettingsTest : public controllertest::ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        const std::string store = dir_.file("store.rez");
        std::filesystem::copy_file(QN_FORMS_REZ, store);
        Store() = OpenResourceFile(store.c_str());
        ASSERT_NE(Store(), nullptr);
        SetPreferencesStoreHook([]() { return Store(); });
        InstallSettingsWindow();
        GetPreferences().SetInt(pref::TaskScheduler, 0);
        GetPreferences().SetByte(pref::TaskExists, 0);
    }
    void TearDown() override {
        if (CSettingsWindow* w = TheSettingsWindow()) w->Dispose();
        SetPreferencesStoreHook(nullptr);
        ControllerTest::TearDown();
        if (Store()) Store()->Dispose();
        Store() = nullptr;
    }
    // The store the preferences hook answers with (a plain function pointer holds no capture).
    static CResourceFile*& Store() {
        static CResourceFile* store = nullptr;
        return store;
    }
    qntest::TempDir dir_;
};

}  // namespace settingstest
