// What a headless run costs before it reads anything: a scheduled run over an empty folder loads
// no network, debug-server or image-codec library nor any font, and makes no window or screen pixels
// (the program's exit report, QN_EXIT_REPORT, gives its mappings, the window surfaces it made and
// whether the screen got pixels); a run that draws a report's charts loads no image codec library
// either.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <dirent.h>
#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

class StartupCost : public ::testing::Test {
protected:
    // Runs the program with `args` and gives its exit report.
    std::string RunReporting(const std::vector<std::string>& args) {
        const std::string report = home_.root().file("exit-report.txt");
        setenv("QN_EXIT_REPORT", report.c_str(), 1);
        result_ = qntest::RunProgram(QN_PROGRAM_PATH, args, home_.root().path());
        unsetenv("QN_EXIT_REPORT");
        return qntest::ReadFileBytes(report);
    }
    static std::string Value(const std::string& report, const std::string& key) {
        std::istringstream lines(report);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
        }
        return "";
    }
    qntest::ProgramResult result_;
    qntest::PrivateHome home_;
};

TEST_F(StartupCost, AScheduledRunOverAnEmptyFolderLoadsAndDrawsNothingItDoesNotUse) {
    const std::string empty = home_.root().file("empty");
    mkdir(empty.c_str(), 0700);
    const std::string report = RunReporting({"--scheduled", "--set", "LogFolder=" + empty});
    EXPECT_EQ(result_.status, 1) << result_.err;  // nothing to read
    ASSERT_NE(report.find("surfaces.made="), std::string::npos) << report;
    // The report's mappings are the process's own: the program and the C library are there.
    ASSERT_NE(report.find("libc.so"), std::string::npos) << report;
    for (const char* library : {"debuginfod", "libcurl", "libheif", "libavif", "libgd.so", "libwebp", "libtiff"}) {
        EXPECT_EQ(report.find(library), std::string::npos) << library << " is mapped:\n" << report;
    }
#if QN_PROGRAM_LAZY_LIBRARIES
    // The drawing, text, display, sound, JPEG and symbol libraries are loaded when first called: a
    // run that draws nothing, plays no sound, decodes no JPEG and writes no crash report loads none
    // of them. (The sanitizer builds link them as usual: there they are always mapped, and the
    // screen check below stands for the drawing library.)
    for (const char* library : {"libcairo", "libpixman", "libX11", "libxcb", "libfontconfig", "libfreetype", "libpango",
                                "libharfbuzz", "libglib", "libgio", "libgobject", "libasound", "libjpeg", "libdw",
                                "libelf"}) {
        EXPECT_EQ(report.find(library), std::string::npos) << library << " is mapped:\n" << report;
    }
#endif
    // Nothing measured text: no font file was opened and kept (the main window's menu bar and
    // line height are not measured on a screen no one sees).
    EXPECT_EQ(report.find(".ttf"), std::string::npos) << "a font is mapped:\n" << report;
    // No window got pixels of its own (a one-pixel stand-in at most), nor did the screen.
    EXPECT_EQ(Value(report, "surfaces.made"), "0") << report;
    EXPECT_EQ(Value(report, "screen.pixels"), "0") << report;
    EXPECT_LE(std::stoll(Value(report, "surfaces.largest")), 1) << report;
}

TEST_F(StartupCost, AnHtmlReportWithChartsLoadsNoImageCodecLibrary) {
    std::vector<std::string> args{"--scheduled", "--set", "LogFolder=" + qntest::FixturePath("qnl/Mon")};
    for (const char* s : {"CreateReport=1", "Report=1", "PColOutPut=1", "Actions=1", "StatControlOutPut=1",
                          "HourlyActivityOutPut=1"}) {
        args.push_back("--set");
        args.push_back(s);
    }
    const std::string report = RunReporting(args);
    ASSERT_EQ(result_.status, 0) << result_.err;
    // The charts were drawn and encoded: the report's image folder holds PNG files.
    const std::string images = home_.documentsDir() + "/Quillane/ZuzIdavuzor/Report/Images";
    int charts = 0;
    if (DIR* dir = opendir(images.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0 &&
                qntest::ReadFileBytes(images + "/" + name).rfind("\x89PNG", 0) == 0) {
                ++charts;
            }
        }
        closedir(dir);
    }
    EXPECT_GT(charts, 3) << images;
    ASSERT_NE(report.find("libc.so"), std::string::npos) << report;
    for (const char* library : {"libgd.so", "libheif", "libavif", "libwebp", "libtiff", "libXpm", "libaom"}) {
        EXPECT_EQ(report.find(library), std::string::npos) << library << " is mapped:\n" << report;
    }
}

TEST_F(StartupCost, AScheduleCommandMakesNoWindowPixels) {
    setenv("QN_CRONTAB_FILE", home_.root().file("crontab").c_str(), 1);
    const std::string report = RunReporting({"--schedule", "status"});
    unsetenv("QN_CRONTAB_FILE");
    ASSERT_NE(report.find("surfaces.made="), std::string::npos) << report << result_.err;
    EXPECT_EQ(Value(report, "surfaces.made"), "0") << report;
    EXPECT_EQ(report.find("libheif"), std::string::npos);
}

}  // namespace
