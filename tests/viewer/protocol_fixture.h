// Shared set-up of the protocol windows' tests: the controller fixture with the protocol, main
// protocol and client versions windows plugged in, and what the tests read off a window (box
// texts, pane exports as Save as text writes them, the table tool's printout).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "controller_fixture.h"
#include "data/analysis_session.h"
#include "fields/tab_group.h"
#include "files/zwfile.h"
#include "graphics/controls/text_writer.h"
#include "output/chart.h"
#include "table_export.h"
#include "viewer/client_versions_window.h"
#include "viewer/main_protocol_window.h"
#include "viewer/protocol_report_window.h"

namespace protocoltest {

class ProtocolTest : public controllertest::ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        InstallProtocolReportWindows();
    }
    void Run(const std::string& folder, const std::vector<std::string>& settings = {}) {
        RunFolder(qntest::FixturePath(folder), settings);
        InstallProtocolReportWindows();
        folder_ = folder;
    }
    // Opens the run's saved analysis (a run with "SaveData=1") as the open command does; `edit`
    // may change the file first. Answers the path.
    std::string LoadSaved(const std::function<void(const std::string&)>& edit = nullptr) {
        const std::string saved = run_->BuildRunSummary().Value("saved");
        EXPECT_FALSE(saved.empty());
        if (edit) edit(saved);
        run_->ClearAnalysisTables();
        PrepareSession(*run_, display_, {});
        InstallReportWindows();
        InstallProtocolReportWindows();
        std::string reason;
        EXPECT_TRUE(LoadSavedSession(*run_, saved, &reason)) << reason;
        return saved;
    }
    static std::string Title(CWind* window) {
        unsigned char title[256] = {0};
        window->GetTitle(title);
        return std::string(reinterpret_cast<char*>(title + 1), title[0]);
    }
    static std::string Text(CReportWindow* w, int16_t id) {
        unsigned char text[256] = {0};
        w->GetForm()->GetBoxPString(id, text);
        return std::string(reinterpret_cast<char*>(text + 1), text[0]);
    }
    // A pane written as Save as text writes it.
    std::string Export(CZwtPane* pane) {
        EXPECT_NE(pane, nullptr);
        if (!pane) return {};
        const std::string path = home_.root().file("export.txt");
        ZWFile* file = ZWFile::New();
        EXPECT_EQ(file->SetPathC(path.c_str()), 0);
        StatusCode status = 0;
        CFileTextWriter writer(file, nullptr, &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(pane->ExportText(&writer), 0);
        EXPECT_EQ(writer.Close(), 0);
        return viewertest::NormaliseTableExport(qntest::ReadFileBytes(path));
    }
    // The table tool's printout over the same folder, normalised as the exports are.
    std::string Tool(const std::vector<std::string>& args, const std::vector<std::string>& settings = {}) {
        std::vector<std::string> all{"--run", qntest::FixturePath(folder_)};
        for (const std::string& s : settings) {
            all.push_back("--set");
            all.push_back(s);
        }
        all.insert(all.end(), args.begin(), args.end());
        const qntest::ProgramResult r = qntest::RunProgram(QN_REPORT_TABLE_PATH, all, home_.root().path());
        EXPECT_EQ(r.status, 0) << r.err;
        return viewertest::NormaliseToolTable(r.out);
    }
    static CMainTabGroup* Tabs(CReportWindow* w) { return dynamic_cast<CMainTabGroup*>(w->GetForm()->FindBox(1010)); }
    // A click on the header of tab `index`, as the user makes it.
    void ClickTab(CReportWindow* w, int index) {
        CMainTabGroup* tabs = Tabs(w);
        ASSERT_NE(tabs, nullptr);
        RECT header{};
        ASSERT_TRUE(tabs->GetTabHeaderRect(index, &header));
        w->GetForm()->MouseDown((header.left + header.right) / 2, (header.top + header.bottom) / 2);
        Idle();
    }
    // A click on the centre of a box.
    void ClickBox(CReportWindow* w, int16_t id) {
        CBox* box = w->GetForm()->FindBox(id);
        ASSERT_NE(box, nullptr);
        const RECT& r = box->AbsoluteRect();
        w->GetForm()->MouseDown((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        Idle();
    }
    // The picture data a box holds.
    static std::string Picture(CReportWindow* w, int16_t id) {
        std::string bytes(16 << 20, '\0');
        const int32_t n = w->GetForm()->GetBoxPictureData(w->GetForm()->FindBox(id), bytes.data(),
                                                          static_cast<int32_t>(bytes.size()));
        bytes.resize(static_cast<size_t>(n));
        return bytes;
    }
    // The last frame a chart drawing hands its sink.
    static std::string LastFrame(const std::function<void(const ChartFrameSink&)>& draw) {
        std::string last;
        draw([&](MemHandle h) {
            if (!h) return;
            last.assign(static_cast<const char*>(LockHandle(h)), GetHandleLength(h));
            UnlockHandle(h);
            FreeHandle(&h);
        });
        return last;
    }
    static bool Shown(CZwtPane* pane) { return pane && pane->IsVisible(); }

    std::string folder_;
};

}  // namespace protocoltest
