// The customising tests' world: the program's forms and pictures behind a small resource file of
// the test's own (icons, bar templates and help texts), the field classes, a frame application,
// and the pointer as the user moves it.
#pragma once
#include <string>
#include <vector>

#include "fields/choice_setup.h"
#include "fields/date_res_setup.h"
#include "fields/display_fields_setup.h"
#include "fields/form_layout_setup.h"
#include "fields/status_nav_bars.h"
#include "fields/text_fields.h"
#include "files/resources/module_res_file.h"
#include "files/resources/resource_chain.h"
#include "files/resources/rez_test_util.h"
#include "graphics/toolbar_palette.h"
#include "platform/ui/testhooks.h"
#include "runtime/resource_hooks.h"
#include "support/test_support.h"
#include "windows/box_classes.h"
#include "windows/form_wind.h"
#include "windows/windows_setup.h"
#include "windows_fixture.h"

namespace qncust {

inline std::string StringList(const std::vector<std::string>& items) {
    std::string s;
    reztest::Put16(&s, static_cast<uint16_t>(items.size()));
    for (const auto& item : items) {
        s.push_back(static_cast<char>(item.size()));
        s += item;
    }
    return s;
}

// The bytes of a resource of the program's own resources.
inline std::string ModuleBytes(FourCC type, int32_t id) {
    MemHandle h = GetModuleResFile() ? GetModuleResFile()->GetResource(type, id) : 0;
    std::string bytes = h ? reztest::BytesOf(h) : std::string();
    if (h) GetModuleResFile()->ReleaseResource(&h);
    return bytes;
}

struct TestResource {
    FourCC type;
    int32_t id;
    std::string bytes;
};

class CustomisingTest : public qnwtest::WindowsTest {
protected:
    void SetUp() override {
        qnwtest::WindowsTest::SetUp();
        // Alerts, cursors and the keys held down as the program has them.
        InstallWindowLayerHooks();
        SetResourceHooks(ResourceHooks{});
        InstallBoxClassFactories();
        InstallTextFieldFactories();
        InstallChoiceClassFactories();
        InstallDateAndResourceFieldFactories();
        InstallFormLayoutFactories();
        InstallDisplayFieldFactories();
        InstallBarFormFactories();
        InstallToolbarCustomising();
        ASSERT_NE(GetModuleResFile(), nullptr);
        SetResourceLink(kLinkModule, GetModuleResFile());
    }
    void TearDown() override {
        if (app_) {
            delete app_;
            app_ = nullptr;
        }
        SetResourceLink(kLinkFirstApp, nullptr);
        SetResourceLink(kLinkModule, nullptr);
        if (rez_) rez_->Dispose();
        qnwtest::WindowsTest::TearDown();
    }
    // The test's own resource file, first in the chain.
    void UseResources(const std::vector<TestResource>& resources) {
        const std::string path = dir_.file("test.rez");
        ZWFile* file = reztest::DiskFileAt(path);
        auto* rez = new CRezFmt();
        ASSERT_EQ(rez->Create(&file, 0, 0), 0);
        for (const TestResource& r : resources)
            ASSERT_EQ(rez->AddResource(reztest::HandleOf(r.bytes), r.type, r.id, nullptr), 0) << r.id;
        ASSERT_EQ(rez->UpdateFile(), 0);
        rez->Dispose();
        rez_ = OpenResourceFile(path.c_str());
        ASSERT_NE(rez_, nullptr);
        SetResourceLink(kLinkFirstApp, rez_);
    }
    void StartApp(bool withSettings = false) {
        app_ = new CFrameApplication();
        ASSERT_EQ(app_->Start(withSettings), 0);
        Settle();
    }
    void Settle() {
        for (int i = 0; i < 20; ++i) {
            qnui::PumpMessages();
            if (app_) app_->Idle();
        }
    }
    // The pointer pressed at one screen point, moved to another in steps and released there.
    static void ScriptDrag(POINT from, POINT to, int steps = 8, int pollsAtEnd = 4) {
        std::vector<qnui::PointerStep> script;
        script.push_back(qnui::PointerStep{from.x, from.y, true, false, 2});
        for (int i = 1; i <= steps; ++i)
            script.push_back(qnui::PointerStep{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps,
                                               true, false, 2});
        script.push_back(qnui::PointerStep{to.x, to.y, true, false, pollsAtEnd});
        script.push_back(qnui::PointerStep{to.x, to.y, false, false, 1});
        qnui::InjectMouseMove(from.x, from.y);
        qnui::ScriptPointer(script);
    }

    qntest::TempDir dir_;
    CResourceFile* rez_ = nullptr;
    CFrameApplication* app_ = nullptr;
};

}  // namespace qncust
