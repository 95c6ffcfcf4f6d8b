// The template tools: qn-formc's compile, dump, tree, rules and view, and templates in qn-rezc.
// QN_UPDATE_GOLDENS=1 rewrites the view golden (only on purpose, with the reason in the commit).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/png_compare.h"
#include "support/test_support.h"

namespace {

// Finds a tool next to the running test binary, so the working directory does not matter:
// /b/tests/t and "qn-formc" give /b/tests/../qn-formc. An unreadable link gives an empty path,
// which fails the access check in SetUp and skips the test.
std::string ToolPath(const char* name) {
    char self[4096];
    // readlink writes no terminating zero, so one byte of the buffer is held back for the one
    // stored below.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    self[n] = 0;
    std::string dir(self);
    return dir.substr(0, dir.rfind('/')) + "/../" + name;
}

// A file that cannot be opened reads as an empty string without an error, so the tests assert the
// tool's exit status before they compare file contents.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The status stays -1 unless the tool exits by itself; a tool ended by a signal therefore differs
// from every real exit code.
struct Result {
    int status = -1;
    std::string out, err;
};

// Runs a tool with arguments; the display is kept only when asked for.
Result RunTool(const qntest::TempDir& tmp, const std::string& tool, const std::vector<std::string>& args,
           bool display = false) {
    // The two names are the same for every run in one directory, so a later run overwrites them.
    // Result holds copies of the text and stays valid.
    const std::string outPath = tmp.file("stdout"), errPath = tmp.file("stderr");
    pid_t pid = fork();
    if (pid == 0) {
        // The redirection happens in the child, and the reopened descriptors survive execv. _exit
        // leaves without running the test process's exit handlers or flushing its copied buffers a
        // second time.
        if (!freopen(outPath.c_str(), "w", stdout) || !freopen(errPath.c_str(), "w", stderr)) _exit(126);
        // The environment changes after the fork, so the test process and later runs keep their
        // own settings.
        if (display) unsetenv("QN_HEADLESS");
        else setenv("QN_HEADLESS", "1", 1);
        // For a tool built with AddressSanitizer, a leak report would change the exit status and
        // the stderr text that the tests compare.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        // The pointers borrow from tool and args, which outlive the call to execv. The list must
        // end in a null pointer.
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(tool.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(tool.c_str(), argv.data());
        // Reached only when execv fails, for example on a missing tool; the caller then sees
        // status 127.
        _exit(127);
    }
    Result r;
    int status = 0;
    // Waiting comes before reading, because the output files are complete only once the tool has
    // ended.
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadFile(outPath);
    r.err = ReadFile(errPath);
    return r;
}

std::string ProgramResources() { return std::string(QN_FIXTURES_DIR) + "/../../resources"; }
std::string Fixture(const std::string& name) { return std::string(QN_FIXTURES_DIR) + "/templates/" + name; }

class TemplateTools : public ::testing::Test {
protected:
    void SetUp() override {
        formc_ = ToolPath("qn-formc");
        rezc_ = ToolPath("qn-rezc");
        // A skip raised in SetUp also keeps the test body from running, so no test has to check
        // for the tools itself.
        if (access(formc_.c_str(), X_OK) != 0 || access(rezc_.c_str(), X_OK) != 0)
            GTEST_SKIP() << "the template tools are not built";
    }
    qntest::TempDir tmp_;
    std::string formc_, rezc_;
};

TEST_F(TemplateTools, CompiledTemplate153DumpsBackToItsSourceAndCompilesToTheSameBytes) {
    const std::string source = ProgramResources() + "/forms/153.qnft";
    const std::string bytes = tmp_.file("153.bin"), again = tmp_.file("153.again");
    ASSERT_EQ(RunTool(tmp_, formc_, {"compile", source, bytes}).status, 0);
    const Result dump = RunTool(tmp_, formc_, {"dump", bytes});
    ASSERT_EQ(dump.status, 0) << dump.err;
    const std::string text = ReadFile(source);
    // rfind with position 0 tests for a prefix. The raw bytes are dumped without this heading
    // line, so the comparison below starts after the first line break.
    ASSERT_EQ(text.rfind("template QNft 153\n", 0), 0u);
    EXPECT_EQ(dump.out, text.substr(text.find('\n') + 1));
    const std::string dumped = tmp_.file("dumped.qnft");
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the next tool reads it.
    std::ofstream(dumped) << dump.out;
    ASSERT_EQ(RunTool(tmp_, formc_, {"compile", dumped, again}).status, 0);
    EXPECT_EQ(ReadFile(again), ReadFile(bytes));
}

TEST_F(TemplateTools, TheResourceCompilerBuildsTemplatesAndTheDumperFindsThem) {
    const std::string rez = tmp_.file("module.rez");
    const Result build = RunTool(tmp_, rezc_, {"--build", rez, ProgramResources()});
    ASSERT_EQ(build.status, 0) << build.err;
    const Result dump = RunTool(tmp_, formc_, {"dump", "--rez", rez, "QNft", "153"});
    ASSERT_EQ(dump.status, 0) << dump.err;
    // Out of a container the dump does begin with the "template QNft 153" line, so here the whole
    // source file must match.
    EXPECT_EQ(dump.out, ReadFile(ProgramResources() + "/forms/153.qnft"));
    EXPECT_EQ(RunTool(tmp_, formc_, {"dump", "--rez", rez, "QNft", "31999"}).status, 1);
    // The container built into the program holds it too, once the program has been built.
    const std::string built = ToolPath("generated/module_resources.rez");
    // Without a finished program build this part is left out and the test still passes.
    if (access(built.c_str(), R_OK) == 0) {
        const Result fromBuild = RunTool(tmp_, formc_, {"dump", "--rez", built, "QNft", "153"});
        EXPECT_EQ(fromBuild.status, 0) << fromBuild.err;
        EXPECT_EQ(fromBuild.out, dump.out);
    }
}

TEST_F(TemplateTools, TwoSourcesOfOneTemplateAndCompileErrorsStopTheBuild) {
    const std::string dir = tmp_.file("res");
    ASSERT_EQ(std::system(("mkdir -p '" + dir + "/forms'").c_str()), 0);
    // This source has no template line, yet it must clash with the QNft 7 declared in other.qnft:
    // its number comes from the file name.
    std::ofstream(dir + "/forms/7.qnft") << "version 2\nclass CPaneBox\n";
    std::ofstream(dir + "/forms/other.qnft") << "template QNft 7\nversion 2\n";
    Result r = RunTool(tmp_, rezc_, {"--build", tmp_.file("a.rez"), dir});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("already defined"), std::string::npos) << r.err;
    // Opening the file again truncates it. Number 8 removes the clash, so the unknown property on
    // the fourth line is the remaining error, hence "other.qnft:4:".
    std::ofstream(dir + "/forms/other.qnft") << "template QNft 8\nversion 2\nclass CPaneBox\n  Nonsense 3\n";
    r = RunTool(tmp_, rezc_, {"--build", tmp_.file("b.rez"), dir});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("other.qnft:4: "), std::string::npos) << r.err;
    const Result bad = RunTool(tmp_, formc_, {"compile", dir + "/forms/other.qnft", tmp_.file("x.bin")});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("other.qnft:4: no property Nonsense"), std::string::npos) << bad.err;
}

TEST_F(TemplateTools, ADamagedTemplateDumpsUpToTheDamageAndFails) {
    const std::string bytes = tmp_.file("153.bin");
    ASSERT_EQ(RunTool(tmp_, formc_, {"compile", ProgramResources() + "/forms/153.qnft", bytes}).status, 0);
    std::string data = ReadFile(bytes);
    // Cut inside the first record past offset 40.
    size_t pos = 0;
    while (pos < 40) pos += 1u + static_cast<uint8_t>(data[pos]);
    // A record is a length byte and that many bytes, so the walk steps by 1 + length; the cast
    // keeps lengths above 127 from turning negative. Should the walk stop at 43, 45 bytes remain:
    // the length byte and one byte of its body.
    data.resize(pos + 2);
    const std::string cut = tmp_.file("cut.bin");
    std::ofstream(cut, std::ios::binary) << data;
    const Result r = RunTool(tmp_, formc_, {"dump", cut});
    EXPECT_EQ(r.status, 1);
    // The reported offset is where the cut record starts, not where the data ends.
    EXPECT_EQ(r.err, "damaged record at offset " + std::to_string(pos) + "\n");
    EXPECT_EQ(r.out.rfind("version 2\nclass CPaneBox\n  Bounds 0 0 116 123\n", 0), 0u) << r.out;
}

TEST_F(TemplateTools, TreePrintsOneLinePerBoxRootFirst) {
    // The tree is taken straight from the source text, with no compile step before it. Two spaces
    // of indent stand for one level of nesting.
    const Result r = RunTool(tmp_, formc_, {"tree", Fixture("boxes.qnft")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "CPaneBox 0\n"
              "  CGroup 10\n"
              "    CGroup 11\n"
              "      CRectField 12\n"
              "  CGroup 20\n"
              "  CGroup 30\n"
              "    CGroup 31\n"
              "    CGroup 32\n");
}

TEST_F(TemplateTools, RulesListOneRowPerRuleAndCount) {
    Result r = RunTool(tmp_, formc_, {"rules", "0-2147483647/5:H"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "0-2147483647 5 hide\nrows: 1\n");
    r = RunTool(tmp_, formc_, {"rules", "1q/200:H"});
    EXPECT_EQ(r.out, "1-1 200 hide\nrows: 1\n");
    // Three rules give four rows, as 8/9:P:E carries two actions and each gets its own row. A
    // single number becomes the range 8-8, and x1F is read as hexadecimal, 31.
    r = RunTool(tmp_, formc_, {"rules", "=/3:=;4-6/7:x1F;8/9:P:E"});
    EXPECT_EQ(r.out, "any 3 copy\n4-6 7 31\n8-8 9 disable\n8-8 9 editable\nrows: 4\n");
    // An unknown command gives 2, apart from the 1 that a failed dump or compile gives.
    EXPECT_EQ(RunTool(tmp_, formc_, {"frobnicate"}).status, 2);
}

TEST_F(TemplateTools, ViewGoldenEqualsTheHeadlessPicture) {
    const std::string out = tmp_.file("boxes.png");
    const Result r = RunTool(tmp_, formc_, {"view", Fixture("boxes.qnft"), "--png", out});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string golden = Fixture("boxes.png");
    const char* update = std::getenv("QN_UPDATE_GOLDENS");
    // Only the exact value "1" rewrites the golden. The run then ends as skipped, not passed,
    // since nothing was compared.
    if (update && std::string(update) == "1") {
        ASSERT_EQ(std::system(("cp '" + out + "' '" + golden + "'").c_str()), 0);
        GTEST_SKIP() << "golden written to " << golden;
    }
    std::string first;
    EXPECT_EQ(qntest::PngDifferences(out, golden, &first), 0) << first;
}

// The view draws the program's own field classes with the program's pictures: check and radio
// boxes, choice and spin arrows, the colour swatch and the open list, not stand-in rectangles.
TEST_F(TemplateTools, ViewDrawsTheProgramsFieldClasses) {
    const std::string out = tmp_.file("choices.png");
    const Result r = RunTool(tmp_, formc_, {"view", std::string(QN_FIXTURES_DIR) + "/forms/9301.qnft", "--png", out});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string golden = Fixture("choice_fields_view.png");
    const char* update = std::getenv("QN_UPDATE_GOLDENS");
    if (update && std::string(update) == "1") {
        ASSERT_EQ(std::system(("cp '" + out + "' '" + golden + "'").c_str()), 0);
        GTEST_SKIP() << "golden written to " << golden;
    }
    std::string first;
    EXPECT_EQ(qntest::PngDifferences(out, golden, &first), 0) << first;
}

TEST_F(TemplateTools, ViewGoldenOfAGrownWindowMovesAndWidensTheAnchoredBoxes) {
    const std::string out = tmp_.file("grown.png");
    // The same template as in the first view test, laid out at 300 x 200. This test has no
    // rewriting branch, so QN_UPDATE_GOLDENS leaves its picture alone.
    const Result r = RunTool(tmp_, formc_, {"view", Fixture("boxes.qnft"), "--png", out, "--size", "300", "200"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string first;
    EXPECT_EQ(qntest::PngDifferences(out, Fixture("boxes_300x200.png"), &first), 0) << first;
    // A width of 0 is refused with status 2, like an unknown command.
    EXPECT_EQ(RunTool(tmp_, formc_, {"view", Fixture("boxes.qnft"), "--png", out, "--size", "0", "9"}).status, 2);
}

TEST_F(TemplateTools, ViewX11GrabShowsTheGoldenPixels) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
    const std::string out = tmp_.file("grab.png");
    // The last argument removes QN_HEADLESS from the tool's environment, so it can open the real
    // display.
    const Result r = RunTool(tmp_, formc_, {"view", Fixture("boxes.qnft"), "--x11-grab", out}, true);
    // Status 1 alone is not enough to skip: if the grab file exists, the assertion below reports
    // the failure.
    if (r.status == 1 && access(out.c_str(), F_OK) != 0) GTEST_SKIP() << "the display cannot be opened";
    ASSERT_EQ(r.status, 0) << r.err;
    std::string first;
    // The grab is held against the golden of the headless view, so both ways of drawing must give
    // equal pixels.
    EXPECT_EQ(qntest::PngDifferences(out, Fixture("boxes.png"), &first), 0) << first;
}

}  // namespace
