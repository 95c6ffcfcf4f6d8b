// Opening links: the application's requests, http and https links and documents handed to the
// desktop's handler (recorded through the launch hook), and everything else refused; the
// input-method object of a system without input methods.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/folderlist.h"
#include "files/fserrors.h"
#include "graphics/ime_support.h"
#include "graphics/sound_player.h"
#include "graphics/url_open.h"
#include "platform/ui/testhooks.h"
#include "support/test_support.h"
#include "windows/application.h"
#include "windows/command_handler.h"
#include "windows_fixture.h"

namespace {

using Argv = std::vector<std::string>;

class RequestApp : public CApplication {
public:
    int32_t HandleRequest(int32_t code, const void* data, int32_t length) override {
        // The text is built from pointer and length, so it does not rely on a terminating zero.
        // After recording, the base class decides the answer.
        requests.emplace_back(code, std::string(static_cast<const char*>(data), static_cast<size_t>(length)));
        return CApplication::HandleRequest(code, data, length);
    }
    std::vector<std::pair<int32_t, std::string>> requests;
};

class OpenUrl : public qnwtest::WindowsTest {
protected:
    // The base fixture is set up first and torn down last, so the hook and the application exist
    // only while the window system does.
    void SetUp() override {
        WindowsTest::SetUp();
        SetLaunchHook(&OpenUrl::Record, this);
    }
    void TearDown() override {
        // The hook holds a pointer to this fixture, so it must be gone before the fixture is
        // destroyed.
        SetLaunchHook(nullptr, nullptr);
        SetUrlOpener(nullptr);
        delete app_;
        app_ = nullptr;
        WindowsTest::TearDown();
    }
    // Static because the hook takes a plain function; the fixture arrives through context.
    // Returning 0 reports a successful launch, so ZWOpenURL succeeds without any program being
    // started.
    static StatusCode Record(const std::vector<std::string>& argv, void* context) {
        static_cast<OpenUrl*>(context)->launched.push_back(argv);
        return 0;
    }
    std::vector<Argv> launched;
    RequestApp* app_ = nullptr;
};

TEST_F(OpenUrl, ProductLinksGoToTheApplicationWhichDeclines) {
    app_ = new RequestApp();
    // The scheme matches in any mix of case, while the request carries the link exactly as
    // written.
    for (const char* url : {"QNP://x", "qnp://report/7", "Qnp://"}) {
        // Cleared on each round so that the size check below counts the requests of this link
        // alone.
        app_->requests.clear();
        EXPECT_EQ(ZWOpenURL(url), -1) << url;
        ASSERT_EQ(app_->requests.size(), 1u) << url;
        EXPECT_EQ(app_->requests[0].first, 15);
        EXPECT_EQ(app_->requests[0].second, url);
    }
    EXPECT_TRUE(launched.empty());
}

TEST_F(OpenUrl, WebLinksGoToTheDesktopsHandlerAsItsOneArgument) {
    for (const char* url : {"https://example.test/a?b=1", "HTTP://example.test/", "http://example.test",
                            "hTtPs://example.test:8443/x#top"}) {
        launched.clear();
        EXPECT_EQ(ZWOpenURL(url), 0) << url;
        // The link is one separate argument and keeps its spelling: even "hTtPs" is passed on
        // unchanged.
        EXPECT_EQ(launched, (std::vector<Argv>{{"xdg-open", url}})) << url;
    }
}

TEST_F(OpenUrl, EverythingElseIsRefusedAndNothingStarts) {
    const std::string longUrl = "https://example.test/" + std::string(3000 - 21, 'a');
    const std::string justLongEnough = "https://example.test/" + std::string(kMaxOpenedUrlLength - 21, 'a');
    // Besides foreign schemes, the list has links with a space, a tab or a control byte, links
    // without a host or without the slashes, and a plain name for which no file exists.
    for (const std::string& url :
         {std::string("file:///etc/passwd"), std::string("javascript:alert(1)"), std::string("mailto:a@b.test"),
          std::string("data:text/html,<b>x</b>"), std::string("ftp://example.test/f"),
          std::string("https://exa mple.test/"), std::string("https://example.test/\ta"),
          std::string("https://example.test/\x7f"), std::string("https://"), std::string("http:///etc/passwd"),
          std::string("https:example.test"), std::string("-https://example.test"), std::string(""),
          std::string("no such document.html"), longUrl, justLongEnough + "a"}) {
        launched.clear();
        // Only the first 60 characters are printed on failure, which keeps the overlong links out
        // of the output.
        EXPECT_EQ(ZWOpenURL(url.c_str()), kFsBadFormat) << url.substr(0, 60);
        EXPECT_TRUE(launched.empty()) << url.substr(0, 60);
    }
    EXPECT_EQ(ZWOpenURL(nullptr), kFsBadFormat);
    EXPECT_EQ(ZWOpenURL(justLongEnough.c_str()), 0);  // 2,048 bytes still go
    bool logged = false;
    // One matching line is enough; the test does not ask for a line per refused link.
    for (const std::string& line : LogLines()) logged = logged || line.find("Link refused") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(OpenUrl, DocumentsGoThroughTheFileOpenerAndProgramsAreRefused) {
    qntest::TempDir dir;
    qntest::WriteFileBytes(dir.file("index.html"), "<html></html>");
    char resolved[PATH_MAX];
    // The launched argument is the resolved path, so the expected one is resolved as well;
    // otherwise a temporary directory reached through a symbolic link would fail the comparison.
    ASSERT_NE(realpath(dir.file("index.html").c_str(), resolved), nullptr);
    EXPECT_EQ(ZWOpenURL(dir.file("index.html").c_str()), 0);
    EXPECT_EQ(launched, (std::vector<Argv>{{"xdg-open", resolved}}));

    launched.clear();
    qntest::WriteFileBytes(dir.file("run.sh"), "#!/bin/sh\n");
    // The executable bit makes the script a program; WriteFileBytes only gave it its content.
    chmod(dir.file("run.sh").c_str(), 0755);
    std::vector<std::string> programs = {dir.file("run.sh"), "/bin/sh"};
    struct stat st;
    // This program may not be installed, so it joins the list only where it exists.
    if (stat("/usr/bin/xterm", &st) == 0) programs.push_back("/usr/bin/xterm");
    for (const std::string& program : programs) EXPECT_EQ(ZWOpenURL(program.c_str()), kFsAccessDenied) << program;
    EXPECT_TRUE(launched.empty());
}

TEST_F(OpenUrl, WithoutADisplayAndOutsideATestNothingStarts) {
    // Takes away the hook that SetUp installed, so the calls below meet the real launch
    // conditions.
    SetLaunchHook(nullptr, nullptr);
    // Headless: the link is well formed but there is nobody to show it to.
    EXPECT_EQ(ZWOpenURL("https://example.test/"), kFsAccessDenied);
    // A bad link gives the format error even here, so the form of the link is judged before the
    // question of whether anything can be launched.
    EXPECT_EQ(ZWOpenURL("file:///etc/passwd"), kFsBadFormat);
}

TEST_F(OpenUrl, LinkCommandsOpenThroughTheInstalledOpener) {
    app_ = new RequestApp();
    // Without this the link commands would have no opener to reach; TearDown clears the opener
    // again.
    InstallSoundHooks();
    gCurrentHandler = app_;
    // The command carries only the address, and the text is read later, inside Idle, so it must
    // still exist then. Static storage guarantees that.
    static const char kLink[] = "https://example.test/a?b=1";
    PostCommand(605, reinterpret_cast<intptr_t>(kLink));
    app_->Idle();
    EXPECT_EQ(launched, (std::vector<Argv>{{"xdg-open", kLink}}));
    launched.clear();
    static const char kRefused[] = "javascript:alert(1)";
    // 606 opens links as 605 does and goes through the same checks, so a refused scheme starts
    // nothing here either.
    PostCommand(606, reinterpret_cast<intptr_t>(kRefused));
    app_->Idle();
    EXPECT_TRUE(launched.empty());
    static const char kProduct[] = "qnp://x";
    PostCommand(606, reinterpret_cast<intptr_t>(kProduct));
    app_->Idle();
    // The list was never cleared in this test, so a size of 1 also shows that the two earlier
    // links made no request to the application.
    ASSERT_EQ(app_->requests.size(), 1u);
    EXPECT_EQ(app_->requests[0].second, kProduct);
    EXPECT_TRUE(launched.empty());
}

// ---- input methods

TEST(ImeSupport, SuspendingAndRestoringChangeNothing) {
    EXPECT_FALSE(ImeSupportExists());
    {
        // The inner block limits the object's life: the existence check must be true inside it and
        // false again after the closing brace.
        CImeSupport ime;
        EXPECT_TRUE(ImeSupportExists());
        EXPECT_EQ(ime.CaretPosition(), -1);
        // The state is remembered and not assumed, as the test only requires that suspending and
        // restoring leave it alone.
        const bool open = ime.WasOpen();
        EXPECT_EQ(ime.SuspendInput(), 0);
        ime.RestoreInput();
        EXPECT_EQ(ime.WasOpen(), open);
        EXPECT_EQ(ime.CaretPosition(), -1);
        EXPECT_EQ(ime.SuspendInput(), 0);  // again: still nothing to switch off
    }
    EXPECT_FALSE(ImeSupportExists());
}

TEST(ImeSupport, FocusMayPassOnlyWhenNotActivating) {
    CImeSupport ime;
    // Zero lets the focus pass, while 1 and -1 both hold it back, so the sign of a non-zero value
    // makes no difference here.
    EXPECT_EQ(ime.AllowFocusChange(0, nullptr), 1);
    EXPECT_EQ(ime.AllowFocusChange(1, nullptr), 0);
    EXPECT_EQ(ime.AllowFocusChange(-1, nullptr), 0);
}

TEST(InternetShortcut, ALinkHandleGetsTheShortcutHeadingInFront) {
    MemHandle h = 0;
    const std::string url = "http://example.org/a";
    ASSERT_EQ(HandleFromBytes(url.data(), &h, static_cast<uint32_t>(url.size())), 0);
    EXPECT_EQ(MakeInternetShortcut(h), 0);
    // The heading is 18 characters in brackets, a two-byte line break and "URL=", 24 in all. The
    // 20-byte link therefore grows to 44 bytes within the same handle.
    ASSERT_EQ(GetHandleLength(h), url.size() + 24);
    std::string bytes(GetHandleLength(h), '\0');
    // Tells the copy how much room the buffer has, so it must be set before the call.
    uint32_t n = GetHandleLength(h);
    ASSERT_EQ(CopyHandleBytes(h, bytes.data(), &n), 0);
    EXPECT_EQ(bytes, "[InternetShortcut]\r\nURL=" + url);
    FreeHandle(&h);
    // an empty handle, and none at all
    MemHandle empty = AllocHandle(0);
    // An empty handle is refused and left empty, so a failed call does not leave a heading without
    // a link.
    EXPECT_EQ(MakeInternetShortcut(empty), -1);
    EXPECT_EQ(GetHandleLength(empty), 0u);
    FreeHandle(&empty);
    EXPECT_EQ(MakeInternetShortcut(0), -1);
}

}  // namespace
