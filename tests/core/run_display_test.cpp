// The headless run display: the status texts a run shows, kept and logged in order, a text shown
// again at once (a reader's file text with every step) kept once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/run_display.h"

TEST(HeadlessRunDisplay, KeepsATextShownAgainAtOnceOnce) {
    CHeadlessRunDisplay display;
    const std::vector<std::string> shown = {"Processing...a.log   (1 of 2)", "Processing...a.log   (1 of 2)",
                                            "Processing...a.log   (1 of 2)", "Processing...b.log   (2 of 2)",
                                            "", "Processing...b.log   (2 of 2)", "Done....Click View to see Report."};
    for (const std::string& text : shown) display.SetStatusText(RunWindow::Main, 2, text);
    // Other parts and windows are not the run's status.
    display.SetStatusText(RunWindow::Main, 1, "elsewhere");
    display.SetStatusText(RunWindow::Compact, 2, "elsewhere");
    EXPECT_EQ(display.StatusTexts(),
              (std::vector<std::string>{"Processing...a.log   (1 of 2)", "Processing...b.log   (2 of 2)",
                                        "Processing...b.log   (2 of 2)", "Done....Click View to see Report."}));
    EXPECT_EQ(display.LastStatus(), "Done....Click View to see Report.");
    display.SetStatusText(RunWindow::Main, 2, "");
    EXPECT_EQ(display.LastStatus(), "");
    EXPECT_EQ(display.StatusTexts().size(), 4u);
}
