// Shared set-up of the report controller's tests: the viewer's window fixture with the form tests'
// templates on the chain (9382: the boxes every report form carries), an application that hands
// command 8000 to the report windows as the analyser does, a test window kind, and the Monday run.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/automation_support.h"
#include "core/record_filters.h"
#include "core/run_display.h"
#include "core/vozeveva_app.h"
#include "data/analysis_session.h"
#include "fields/mem_data_source.h"
#include "fields/choice_setup.h"
#include "fields/date_res_setup.h"
#include "fields/display_fields_setup.h"
#include "fields/form_layout_setup.h"
#include "graphics/image_codecs.h"
#include "output/html_report.h"
#include "support/test_support.h"
#include "viewer/protocol_panes.h"
#include "viewer/report_kinds.h"
#include "viewer/report_registry.h"
#include "viewer/report_window.h"
#include "viewer/report_windows.h"
#include "viewer_fixture.h"
#include "windows/form.h"

namespace controllertest {

constexpr int32_t kTestTemplate = 9382;

// Command 8000 reaches the report windows through the engine's hook, as in the analyser.
class TestApp : public CFrameApplication {
public:
    int DoCommand(int32_t command) override {
        if (command == 8000) {
            commands8000++;
            if (GetEngineHooks().disposeParkedWindows) GetEngineHooks().disposeParkedWindows();
            return 1;
        }
        return CFrameApplication::DoCommand(command);
    }
    int commands8000 = 0;
};

// A report window of the test kind: the form every report form resembles, its chooser filled.
class TestKindWindow : public CReportWindow {
public:
    int OpenView(const std::string& fileName) override {
        views.push_back(fileName);
        if (OpenForm(kTestTemplate, -1, 0, 0, -1, 0, 0, nullptr) != 0) return 1;
        CReportWindows::FillFileChooserFromFiles(this, fileName);
        CReportWindows::AttachReportWindow(this);
        return 0;
    }
    std::vector<std::string> views;
};

inline CReportWindow* MakeTestKind() { return new TestKindWindow(); }

// Tables and login-details tables handed to the test kind.
inline std::vector<std::string>& HandedTables() {
    static std::vector<std::string> tables;
    return tables;
}

// The preferences store of a test that keeps preferences: a copy of the forms file in the test's
// own folder, so that nothing is written into the fixtures.
inline CResourceFile*& OwnPreferencesStore() {
    static CResourceFile* store = nullptr;
    return store;
}

inline void UseOwnPreferencesStore(const std::string& path) {
    std::filesystem::copy_file(QN_FORMS_REZ, path);
    OwnPreferencesStore() = OpenResourceFile(path.c_str());
    ASSERT_NE(OwnPreferencesStore(), nullptr);
    SetPreferencesStoreHook([]() { return OwnPreferencesStore(); });
}

inline void DropOwnPreferencesStore() {
    SetPreferencesStoreHook(nullptr);
    if (OwnPreferencesStore()) OwnPreferencesStore()->Dispose();
    OwnPreferencesStore() = nullptr;
}

class ControllerTest : public viewertest::ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        app_->Dispose();
        testApp_ = new TestApp();
        app_ = testApp_;
        ASSERT_EQ(app_->Start(false), 0);
        app_->DoCommand(133);
        InstallChoiceClassFactories();
        InstallDisplayFieldFactories();
        InstallFormLayoutFactories();
        InstallDateAndResourceFieldFactories();
        InstallImageCodecs();
        rez_ = OpenResourceFile(QN_FORMS_REZ);
        ASSERT_NE(rez_, nullptr);
        SetResourceLink(kLinkFirstApp, rez_);
        saved_ = GetEngineHooks();
        InstallReportWindows();
        HandedTables().clear();
        qnui::ClearRecordedMessageBoxes();
        qntest::AnswerBoxes([](const qnui::BoxRequest&, unsigned*) { return 1; });
    }
    void TearDown() override {
        for (int k = 0; k < static_cast<int>(ReportKind::Count); ++k) {
            if (CReportWindow* w = GetReportKindWindow(static_cast<ReportKind>(k))) w->Dispose();
            SetReportKindOps(static_cast<ReportKind>(k), ReportKindOps{});
        }
        DeleteParkedReportWindows();
        CloseAllReportWindows();
        DrainEventQueue();
        qntest::AnswerBoxes(nullptr);
        SetEngineHooks(saved_);
        SetProtocolTableHook(nullptr);
        SetNoDataMessageHook(nullptr);
        SetReportCommandRoute(nullptr);
        if (run_) {
            run_->ClearAnalysisTables();
            delete run_;
            run_ = nullptr;
        }
        ClearAnalysisState(GetAnalysisState(), GetProcessingState());
        InitAnalysisStateFields(GetAnalysisState());
        CReportWindows::SetSelectedFile("");
        SetResourceLink(kLinkFirstApp, nullptr);
        if (rez_) rez_->Dispose();
        ViewerTest::TearDown();
    }
    // Installs the test kind for a report kind.
    static void UseTestKind(ReportKind kind) {
        ReportKindOps ops;
        ops.make = &MakeTestKind;
        ops.takeTable = [](CReportWindow*, TextTable&& t) { HandedTables().push_back(t ? *t : "(none)"); };
        ops.openLoginDetails = [](CReportWindow*, const TextTable& t) {
            HandedTables().push_back("logins:" + (t ? *t : std::string("(none)")));
        };
        SetReportKindOps(kind, ops);
    }
    // Runs a folder (the Monday fixture) to its end with the engine of the analyser.
    void RunFolder(const std::string& folder, const std::vector<std::string>& settings = {}) {
        if (!run_) run_ = new CVozevevaApp();
        std::vector<SettingChange> changes;
        for (const std::string& s : settings) {
            SettingChange c;
            std::string error;
            ASSERT_TRUE(ParseSettingAssignment(s, &c, &error)) << error;
            changes.push_back(c);
        }
        PrepareSession(*run_, display_, changes);
        // The session's hooks replace the engine's: the report windows' ones go back in, and the
        // HTML report's step.
        InstallReportWindows();
        InstallHtmlReportHooks();
        ASSERT_TRUE(RunFolderSession(*run_, folder, 1000000));
        ASSERT_EQ(GetProcessingState().State, kStateDone);
    }
    void RunMon(const std::vector<std::string>& settings = {}) { RunFolder(qntest::FixturePath("qnl/Mon"), settings); }
    // Windows of the test kind still alive.
    static int LiveWindows(const std::vector<HandlerRef>& refs) {
        int n = 0;
        for (const HandlerRef& r : refs) n += ResolveHandlerRef(r) ? 1 : 0;
        return n;
    }
    // A box's text as the form gives it.
    static std::string Text(CForm* form, int16_t id) {
        char text[256] = {};
        const int32_t n = form->GetBoxData(id, text, 255);
        return std::string(text, static_cast<size_t>(std::max(n, 0)));
    }
    // A table pane's first `columns` columns, row by row, tab-separated.
    static std::string Rows(CZwtPane* pane, int columns) {
        std::string out;
        auto* source = pane ? dynamic_cast<CMemDataSource*>(pane->DataSource()) : nullptr;
        if (!source) return out;
        for (int32_t r = 0; r < source->GetRowCount(); ++r) {
            for (int c = 0; c < columns; ++c) out += (c ? "\t" : "") + protocolpanes::CellText(pane, r, c);
            out += "\n";
        }
        return out;
    }
    // The message boxes shown, as "caption|text".
    static std::vector<std::string> Boxes() {
        std::vector<std::string> out;
        for (const qnui::BoxRequest& r : qnui::RecordedMessageBoxes()) out.push_back(r.caption + "|" + r.text);
        return out;
    }

    TestApp* testApp_ = nullptr;
    CResourceFile* rez_ = nullptr;
    EngineHooks saved_{};
    CVozevevaApp* run_ = nullptr;
    CRecordingRunDisplay display_;
    qntest::PrivateHome home_;
};

}  // namespace controllertest
