// One Escape closes exactly the window in front, whatever its kind (the main window excepted,
// which Escape leaves open: closing it would end the program), played by qn-script: the key
// arrives as its key-down and its character, as it does from the display.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

std::string Mon() { return qntest::FixturePath("qnl/Mon"); }

// The titles of each `windows` listing of the output, in order.
std::vector<std::vector<std::string>> Listings(const std::string& out) {
    std::vector<std::vector<std::string>> listings;
    bool inListing = false;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        const bool title = line.rfind("window=", 0) == 0;
        if (title && !inListing) listings.emplace_back();
        if (title) listings.back().push_back(line.substr(7));
        inListing = title;
    }
    return listings;
}

struct EscapeCase {
    const char* kind;
    const char* reach;  // the lines that bring the window to the front
    bool closes;        // false: Escape leaves every window open
};

TEST(EscapeProgram, OneEscapeClosesExactlyTheWindowInFront) {
    const EscapeCase cases[] = {
        {"main window", "", false},
        {"form window (Summary)", "click #1002\nidle\nclick #1003\nidle\n", true},
        {"a report over the Summary", "click #1002\nidle\nclick #1003\nidle\nclick #1020\nidle\nclick #4004\nidle\n", true},
        {"table window",
         "click #1002\nidle\nclick #1003\nidle\nclick #1020\nidle\nclick #4004\nidle\ndclick-row #1038 0\nidle\n", true},
        {"picture viewer", "click #1002\nidle\nclick #1003\nidle\nclick #4000\nidle\ndclick #1063\nidle\n", true},
        {"dialog (Settings)", "click #1001\nidle\n", true},
    };
    for (const EscapeCase& c : cases) {
        SCOPED_TRACE(c.kind);
        qntest::TempDir tmp;
        const std::string script = tmp.file("script.txt");
        qntest::WriteFileBytes(script, std::string(c.reach) + "windows\nkey Escape\nidle\nstate\nwindows\n");
        const auto r = qntest::RunProgram(QN_SCRIPT_PATH,
                                          {"--script", script, "--set", "FolderMode=1", "--set", "LogFolder=" + Mon(),
                                           "--set", "Actions=1", "--set", "Charts=1"},
                                          tmp.path());
        ASSERT_EQ(r.status, 0) << r.err << r.out;
        const std::vector<std::vector<std::string>> listings = Listings(r.out);
        ASSERT_EQ(listings.size(), 2u) << r.out;
        const std::vector<std::string>& before = listings[0];
        ASSERT_FALSE(before.empty()) << r.out;
        std::vector<std::string> expected = before;
        if (c.closes) expected.erase(expected.begin());
        EXPECT_EQ(listings[1], expected) << r.out;
    }
}

}  // namespace
