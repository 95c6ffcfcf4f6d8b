// The program's folders from the XDG variables and their fallbacks.
#include "platform/os/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/test_support.h"

namespace {

// Sets or clears one environment variable for the scope.
class EnvOverride {
public:
    // A null value clears the variable. The old value is copied before the change, because setenv
    // may invalidate the pointer getenv returned. had_ tells a variable that was unset from one
    // that was empty.
    EnvOverride(const char* name, const char* value) : name_(name) {
        const char* old = getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    // Overrides of the same name may nest: they are destroyed in reverse order, so each puts back
    // what it found.
    ~EnvOverride() {
        if (had_) setenv(name_.c_str(), old_.c_str(), 1);
        else unsetenv(name_.c_str());
    }
private:
    std::string name_, old_;
    bool had_ = false;
};

}  // namespace

TEST(Folders, SettingsAndStateFoldersFollowXdg) {
    qntest::PrivateHome home;
    EXPECT_EQ(GetSettingsFolder(), home.configDir());
    std::string state = GetStateFolder();
    EXPECT_EQ(state, home.stateDir());
    struct stat st{};
    ASSERT_EQ(stat(state.c_str(), &st), 0);
    // The mask drops the file type bits; only the owner may have access to the state folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(EnsureSettingsFolder());
    EXPECT_TRUE(qntest::FileExists(home.configDir()));
}

TEST(Folders, FallbacksUnderHome) {
    qntest::TempDir dir;
    EnvOverride h("HOME", dir.path().c_str());
    EnvOverride c("XDG_CONFIG_HOME", nullptr);
    // A relative path here does not count, so the state folder falls back to .local/state under
    // HOME.
    EnvOverride s("XDG_STATE_HOME", "relative/is/ignored");
    EnvOverride d("XDG_DOCUMENTS_DIR", nullptr);
    EXPECT_EQ(GetSettingsFolder(), dir.path() + "/.config/Quillane");
    EXPECT_EQ(GetStateFolder(), dir.path() + "/.local/state/Quillane");
    EXPECT_EQ(GetDocumentsFolder(), dir.path() + "/Documents");
    ASSERT_TRUE(MakeFolderPath(dir.path() + "/.config", 0700));
    qntest::WriteFileBytes(dir.path() + "/.config/user-dirs.dirs",
                           "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    // The answer changes as soon as user-dirs.dirs exists, so it must not be remembered from the
    // call above. The comment and the desktop line are passed over, and $HOME is expanded.
    EXPECT_EQ(GetDocumentsFolder(), dir.path() + "/Dokumente");
    EnvOverride d2("XDG_DOCUMENTS_DIR", "/srv/docs/");
    // The variable wins over the file, and its trailing slash is dropped.
    EXPECT_EQ(GetDocumentsFolder(), "/srv/docs");
}

TEST(Folders, ProgramAndTemporaryFolders) {
    std::string program = GetProgramFolder();
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(program[0], '/');
    // The folder is recognised by this test program's own file name, so renaming the binary means
    // changing this line.
    EXPECT_TRUE(qntest::FileExists(program + "/qn_platform_os_tests"));
    qntest::TempDir dir;
    {
        EnvOverride t("TMPDIR", dir.path().c_str());
        EXPECT_EQ(GetTemporaryFolder(), dir.path());
    }
    EnvOverride t("TMPDIR", "/no/such/folder");
    // A TMPDIR that does not exist is passed over for /tmp.
    EXPECT_EQ(GetTemporaryFolder(), "/tmp");
}

TEST(Folders, JoinPathAndMakeFolderPath) {
    EXPECT_EQ(JoinPath("/a", "b"), "/a/b");
    // Slashes on both sides of the joint become one; an empty part, as below, adds no slash at
    // all.
    EXPECT_EQ(JoinPath("/a/", "/b"), "/a/b");
    EXPECT_EQ(JoinPath("", "b"), "b");
    EXPECT_EQ(JoinPath("/a", ""), "/a");
    qntest::TempDir dir;
    EXPECT_TRUE(MakeFolderPath(dir.path() + "/x/y/z", 0700));
    // A path that already exists counts as success.
    EXPECT_TRUE(MakeFolderPath(dir.path() + "/x/y/z", 0700));
    qntest::WriteFileBytes(dir.path() + "/file", "");
    // A plain file in the middle of the path makes it fail.
    EXPECT_FALSE(MakeFolderPath(dir.path() + "/file/sub", 0700));
}

TEST(Folders, NearestExistingFolder) {
    qntest::TempDir dir;
    ASSERT_TRUE(MakeFolderPath(dir.file("a/b"), 0700));
    qntest::WriteFileBytes(dir.file("a/file"), "");
    const std::string a = dir.file("a"), b = dir.file("a/b");
    // Trailing and doubled slashes are dropped from the answer, a plain file gives the folder
    // holding it, and an absolute path ends at "/" at the latest. Empty and relative paths have no
    // answer and give "".
    const struct {
        std::string path, nearest;
    } cases[] = {
        {b, b},
        {b + "/", b},
        {b + "//", b},
        {b + "/not-made", b},
        {b + "/not/made/yet/", b},
        {a + "//gone", a},
        {a + "/file", a},
        {a + "/file/below", a},
        {"/", "/"},
        {"/no-such-folder-at-the-root/x", "/"},
        {"", ""},
        {"relative/path", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(NearestExistingFolder(c.path), c.nearest) << c.path;
}
