// The form viewer's --table: a 30-row table sorted by column 1 and clicked on a row equals its
// golden picture headless and read back from the display; clicks on the first title sort its
// export ascending, then descending; grouping, filtering and bad options.
// QN_UPDATE_GOLDENS=1 rewrites thirty_sorted.png (only on purpose, with the reason in the commit).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/png_compare.h"
#include "support/test_support.h"

namespace {

std::string TableFixture(const std::string& name) { return std::string(QN_FIXTURES_DIR) + "/tables/" + name; }

class TableViewer : public ::testing::Test {
protected:
    int Run(const std::vector<std::string>& args, bool display = false) {
        return qntest::RunFormViewer(QN_FORMVIEW_PATH, "", args, tmp_, display, &err_);
    }
    // Column `n` of each exported row (the line of column titles first is not a row).
    std::vector<std::string> Column(const std::string& text, size_t n) {
        std::vector<std::string> out;
        std::istringstream lines(text);
        std::string line;
        std::getline(lines, line);
        while (std::getline(lines, line)) {
            std::istringstream cells(line);
            std::string cell;
            for (size_t k = 0; k <= n && std::getline(cells, cell, '\t'); k++) {
            }
            out.push_back(cell);
        }
        return out;
    }
    std::vector<std::string> Script(const std::string& lines, const std::vector<std::string>& more = {}) {
        qntest::WriteFileBytes(tmp_.file("s.input"), lines);
        std::vector<std::string> args{"--table", TableFixture("thirty.txt"), "--input", tmp_.file("s.input"), "--text",
                                      tmp_.file("t.txt")};
        args.insert(args.end(), more.begin(), more.end());
        EXPECT_EQ(Run(args), 0) << err_;
        return Column(qntest::ReadFileBytes(tmp_.file("t.txt")), 0);
    }
    qntest::TempDir tmp_;
    std::string err_;
};

TEST_F(TableViewer, SortedTableClickedOnARowMatchesItsGolden) {
    qntest::WriteFileBytes(tmp_.file("row.input"), "click 40 50\n");
    const std::string out = tmp_.file("thirty.png");
    ASSERT_EQ(Run({"--table", TableFixture("thirty.txt"), "--sort", "1", "--input", tmp_.file("row.input"), "--png", out}),
              0)
        << err_;
    std::string first;
    EXPECT_EQ(qntest::GoldenDifferences(out, TableFixture("thirty_sorted.png"), &first), 0) << first;
}

TEST_F(TableViewer, GrabUnderXShowsTheSamePixels) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
    qntest::WriteFileBytes(tmp_.file("row.input"), "click 40 50\n");
    const std::string out = tmp_.file("grab.png");
    const int status =
        Run({"--table", TableFixture("thirty.txt"), "--sort", "1", "--input", tmp_.file("row.input"), "--grab", out}, true);
    if (status == 1 && err_.find("display cannot be opened") != std::string::npos) GTEST_SKIP() << err_;
    ASSERT_EQ(status, 0) << err_;
    std::string first;
    EXPECT_EQ(qntest::PngDifferences(out, TableFixture("thirty_sorted.png"), &first), 0) << first;
}

TEST_F(TableViewer, FirstTitleClicksSortTheExportAscendingThenDescending) {
    const std::vector<std::string> unsorted = Script("");
    ASSERT_EQ(unsorted.size(), 30u);
    EXPECT_EQ(unsorted[0], "alpha00");
    EXPECT_EQ(unsorted[1], "bravo01");
    std::vector<std::string> ascending = unsorted;
    std::sort(ascending.begin(), ascending.end());
    EXPECT_EQ(Script("click 40 5\n", {"--sort", "1"}), ascending);
    std::vector<std::string> descending(ascending.rbegin(), ascending.rend());
    EXPECT_EQ(Script("click 40 5\nclick 40 5\n", {"--sort", "1"}), descending);
}

TEST_F(TableViewer, GroupAndFilterWorkAsTheUserWould) {
    // Grouped by column 2: each group's rows follow its first row (the group marks are the pane's
    // own and are not exported).
    qntest::WriteFileBytes(tmp_.file("none.input"), "");
    ASSERT_EQ(Run({"--table", TableFixture("thirty.txt"), "--group", "2", "--input", tmp_.file("none.input"), "--text",
                   tmp_.file("g.txt")}),
              0)
        << err_;
    const std::vector<std::string> groups = Column(qntest::ReadFileBytes(tmp_.file("g.txt")), 2);
    ASSERT_EQ(groups.size(), 30u);
    EXPECT_EQ(std::vector<std::string>(groups.begin(), groups.begin() + 10), std::vector<std::string>(10, "north"));
    const std::vector<std::string> filtered = Script("", {"--filter", "ECHO"});
    EXPECT_EQ(filtered, (std::vector<std::string>{"echo04", "echo14", "echo24"}));
}

TEST_F(TableViewer, CommaSeparatedFilesShowTheirQuotedCells) {
    qntest::WriteFileBytes(tmp_.file("none.input"), "");
    ASSERT_EQ(Run({"--table", TableFixture("comma.csv"), "--sep", "comma", "--sort", "0:desc", "--input",
                   tmp_.file("none.input"), "--text", tmp_.file("c.txt")}),
              0)
        << err_;
    // The column count counts every comma of the longest line, the quoted one too: a third,
    // missing column follows, titled by its number.
    EXPECT_EQ(qntest::ReadFileBytes(tmp_.file("c.txt")), "Name\tNote\t2\r\nsmith, j\ta\t\r\njones\tb\t\r\n");
}

TEST_F(TableViewer, BadOptionsAndFilesSayWhatWentWrong) {
    EXPECT_EQ(Run({"--table"}), 2);
    EXPECT_EQ(Run({"--table", TableFixture("thirty.txt"), "--sep", "semicolon"}), 2);
    EXPECT_EQ(Run({"--table", TableFixture("thirty.txt"), "--sort", "1:up"}), 2);
    EXPECT_EQ(Run({"--table", TableFixture("thirty.txt"), "--form", "9001"}), 2);
    EXPECT_EQ(Run({"--table", TableFixture("thirty.txt"), "--sort", "9", "--png", tmp_.file("x.png")}), 2);
    EXPECT_NE(err_.find("sort column"), std::string::npos) << err_;
    EXPECT_EQ(Run({"--table", tmp_.file("missing.txt"), "--png", tmp_.file("x.png")}), 1);
    EXPECT_NE(err_.find("cannot be read as a table"), std::string::npos) << err_;
    EXPECT_FALSE(qntest::FileExists(tmp_.file("x.png")));
}

// The hover help's pixels in a picture of the screen: the help's yellow, and the dark text
// pixels within the yellow's bounds.
struct HelpPixels {
    long yellow = 0;
    long text = 0;
};

HelpPixels CountHelpPixels(const std::string& png) {
    HelpPixels out;
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return out;
    }
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    auto px = [&](int x, int y) {
        return *reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) +
                                                  x * 4) & 0xFFFFFFu;
    };
    int left = w, top = h, right = -1, bottom = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (px(x, y) == 0xFFFFE1u) {
                ++out.yellow;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            const uint32_t p = px(x, y);
            if (((p >> 16) & 0xFF) < 0x80 && ((p >> 8) & 0xFF) < 0x80 && (p & 0xFF) < 0x80) ++out.text;
        }
    cairo_surface_destroy(s);
    return out;
}

TEST_F(TableViewer, HoverHelpOverATitleShowsACutTitleWholeAndNothingElse) {
    qntest::WriteFileBytes(tmp_.file("long.txt"), "$A title far too long for its column\tB\r\nx\t1\r\ny\t2\r\n");
    struct Case {
        const char* script;
        bool shown;
    } cases[] = {{"move 30 8\nwait 1500\n", true}, {"move 110 8\nwait 1500\n", false}};
    for (const Case& c : cases) {
        qntest::WriteFileBytes(tmp_.file("h.input"), c.script);
        const std::string out = tmp_.file("h.png");
        ASSERT_EQ(Run({"--table", tmp_.file("long.txt"), "--input", tmp_.file("h.input"), "--png", out}), 0) << err_;
        const HelpPixels help = CountHelpPixels(out);
        if (c.shown) {
            EXPECT_GT(help.yellow, 200) << c.script;
            // the title's words are drawn inside the help, not above it
            EXPECT_GT(help.text, 60) << c.script;
        } else {
            EXPECT_EQ(help.yellow, 0) << c.script;
        }
    }
}

}  // namespace
