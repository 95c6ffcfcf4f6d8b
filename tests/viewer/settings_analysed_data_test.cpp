// The Speed Tally page's Browse... (7080): a saved analysis of this version becomes the
// Speedtally window's preload file; a container of another version and a file that is no
// container are refused with "Wrong File Format..." and change nothing.
#include <fstream>
#include <string>
#include <vector>

#include "core/vozeveva_app.h"
#include "data/qnl_format.h"
#include "data/qnl_source.h"
#include "platform/ui/testhooks.h"
#include "runtime/pstring.h"
#include "settings_fixture.h"
#include "viewer/report_windows.h"
#include "windows/form.h"
#include "windows/file_dialogs.h"

namespace {

using settingstest::SettingsTest;

// Packs three records, each with id 0: the signature, the given version text and 64 zero bytes of
// data. Containers built for "1000" and "1100" therefore differ in the version record alone. Build
// reports success as 0.
std::string Container(const char* version) {
    QnlImage image;
    image.Add(qnl::kVerh, 0, qnl::kSignature);
    image.Add(qnl::kVers, 0, version);
    image.Add(qnl::kQNla, 0, std::string(64, '\0'));
    std::vector<uint8_t> bytes;
    EXPECT_EQ(image.Build(&bytes), 0);
    return std::string(bytes.begin(), bytes.end());
}

class SettingsAnalysedData : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so the rest of this
        // setup has to be skipped here.
        if (HasFatalFailure()) return;
        run_ = new CVozevevaApp();  // the status line's owner
        InstallFileDialogHooks();
        // The lambda reads choice_ when the dialog is requested, so a test sets choice_ before
        // sending the command. It captures this, so TearDown removes the hook while the fixture
        // still exists.
        qnui::SetDialogHook([this](const std::string& kind, const std::string&, std::string* answer) {
            if (kind != "open-file") return false;
            *answer = choice_;
            return true;
        });
        GetPreferences().SetInt(pref::LoadAnalyzedData, 1);
        GetPreferences().SetText(pref::SavedAnalysisPath, "/before.qnl");
        CReportWindows::OpenSettingsWindow(3);
        ASSERT_NE(TheSettingsWindow(), nullptr);
    }
    void TearDown() override {
        qnui::SetDialogHook(nullptr);
        SettingsTest::TearDown();
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = dir_.file(name);
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string Text(int16_t id) {
        unsigned char p[256] = {0};
        TheSettingsWindow()->GetForm()->GetBoxPString(id, p);
        return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
    }
    // The main window's status line, as the program shows it.
    std::string Status() { return run_->LastStatus(); }
    std::string choice_;
};

TEST_F(SettingsAnalysedData, BrowseTakesExactlyASavedAnalysisOfThisVersion) {
    struct Case {
        const char* name;
        std::string bytes;
        bool taken;
    };
    // The accepted file must stay last: the check of box 1453 expects the literal /before.qnl for
    // every refused file, which holds only while no earlier case has been taken.
    const Case cases[] = {
        {"older.qnl", Container("1000"), false},
        {"plain.qnl", "UserID,Date,Time\r\ndave,20261201,101010\r\n", false},
        {"saved.QNL", Container("1100"), false},  // the extension is exact
        {"saved.qnl", Container("1100"), true},
    };
    std::string expected = "/before.qnl";
    for (const Case& c : cases) {
        choice_ = Write(c.name, c.bytes);
        // Clears the message of the case before; otherwise saved.qnl, which expects an empty
        // status, would still find the refusal of saved.QNL.
        run_->ShowStatusString(std::string());
        TheSettingsWindow()->GetForm()->DoCommand(7080);
        if (c.taken) expected = choice_;
        EXPECT_EQ(GetPreferences().GetText(pref::SavedAnalysisPath), expected) << c.name;
        EXPECT_EQ(Text(1453), c.taken ? choice_ : std::string("/before.qnl")) << c.name;
        EXPECT_EQ(Status(), c.taken ? std::string() : std::string("Wrong File Format...")) << c.name;
    }
}

}  // namespace
