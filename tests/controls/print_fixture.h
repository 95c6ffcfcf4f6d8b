// Shared set-up of the printing tests: a window with panes, the printing module installed, the
// print dialog and the save dialog answered by the test, and the PDFs read back with poppler.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frame_fixture.h"
#include "support/pdf_read.h"
#include "graphics/controls/print_job.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/drawing_text.h"
#include "platform/ui/testhooks.h"
#include "runtime/services/settings.h"
#include "windows/file_dialogs.h"
#include "windows/pane.h"
#include "windows/print_pages.h"

namespace qnwtest {

using qntest::Capture;
using qntest::Collapsed;
using qntest::PdfPages;
using qntest::PdfPageSize;
using qntest::PdfText;

// A plain pane whose content is lines of text 20 units apart: "Line K" at content y = 20 K.
class LinesPane : public CPane {
public:
    explicit LinesPane(int lines) : lines_(lines) {}
    // The height follows the number of lines, not the pane's size: 200 lines give 4000 units,
    // which is what makes a job run over several pages.
    void GetContentRect(RECT* rect) override { *rect = RECT{0, 0, 300, lines_ * 20}; }
    void Draw(const RECT& rect) override {
        drawCalls++;
        for (int k = std::max(0, static_cast<int>(rect.top / 20)); k < lines_ && k * 20 < rect.bottom; ++k) {
            const std::string text = "Line " + std::to_string(k);
            const RECT box{10, k * 20, 290, k * 20 + 16};
            DrawTextAligned(box, 12, text.c_str(), static_cast<int>(text.size()), kAlignBaseline);
        }
    }
    int lines_;
    int drawCalls = 0;
};

// Gives each test its own folder for settings and output, and answers dialogs from members a test
// may change at any time before it prints.
class PrintTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        char pattern[] = "/tmp/qn-print-test-XXXXXX";
        // mkdtemp writes the final name into its argument, so the pattern has to be a writable
        // array.
        dir_ = mkdtemp(pattern);
        // Set before the settings are reset and before drawing and printing start, so that
        // configuration is looked up in the test's folder.
        setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
        std::filesystem::create_directories(dir_ + "/config/Quillane");
        ResetSettingsFileForTest();
        FakeStrings()[{266, 1}] = "Printed by: ";
        FakeStrings()[{266, 2}] = "Page ";
        FakeStrings()[{266, 3}] = " of ";
        FakeStrings()[{266, 4}] = "Title: ";
        FakeStrings()[{266, 5}] = "Printing:";
        FakeStrings()[{266, 6}] = "Page:";
        FakeStrings()[{266, 7}] = "Cancel";
        FakeStrings()[{266, 8}] = "From: ";
        FakeStrings()[{161, 1}] = "Quillane Log Vazozaza";
        StartDrawingWithDefaults();
        InstallFileDialogHooks();
        InitPrinting();
        pdf_ = dir_ + "/out.pdf";
        qnui::SetDialogHook([this](const std::string& kind, const std::string& request, std::string* answer) {
            // Noted before the kind is examined, so dialogs that get no answer are listed too.
            asked.push_back(kind + ":" + request);
            if (kind == "save-file") {
                *answer = pdf_;
                return saveAnswered;
            }
            if (kind == "print" || kind == "print-setup") {
                *answer = printAnswer;
                // An empty answer counts as a dismissed dialog.
                return !printAnswer.empty();
            }
            return false;
        });
        // The length byte is 12 and includes the blank at the end.
        frame_->SetTitle(reinterpret_cast<const unsigned char*>("\x0cTest Window "));
    }
    void TearDown() override {
        // The hook captures this fixture, so it must be gone before the fixture is.
        qnui::SetDialogHook(nullptr);
        SetPrintHooks(PrintHooks{});
        SetPrintDestination(kPdfDestination);
        unsetenv("PAPERSIZE");
        std::error_code ec;
        // With an error code given, a failed removal does not throw out of the clean-up.
        std::filesystem::remove_all(dir_, ec);
        FrameTest::TearDown();
    }
    // The rectangle is taken by value, so Create gets a pointer to a private copy.
    LinesPane* AddLines(int lines, RECT r = RECT{0, 0, 300, 200}) {
        auto* p = new LinesPane(lines);
        EXPECT_EQ(p->Create(1, &r, frame_, frame_), 0);
        return p;
    }
    void WriteSetting(const char* key, const char* value) { WriteSettingString("QNSetup", key, value); }

    std::string dir_, pdf_;
    // A page range may follow the destination, as in "pdf 2 3".
    std::string printAnswer = "pdf";
    bool saveAnswered = true;
    std::vector<std::string> asked;
};

}  // namespace qnwtest
