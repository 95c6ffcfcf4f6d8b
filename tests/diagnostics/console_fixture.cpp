// The console tests' fixture.
#include "console_fixture.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <fstream>

#include "platform/ui/input.h"
#include "platform/ui/screen.h"
#include "platform/ui/testhooks.h"
#include "platform/ui/window.h"
#include "runtime/debuglog.h"
#include "runtime/services/settings.h"

namespace {

// Gives the console tests a fresh headless window system, an empty [Console] section and log lines
// captured in memory. SetUp first shuts down what an earlier test may have left, and writes the
// settings file last. TearDown removes the log hook before anything else, so the shutdown adds no
// lines. CaptureLog cuts a message to 1023 characters and appends it to the one list that Logged
// keeps for the whole run.
void CaptureLog(int32_t, int32_t, const char* format, va_list args) {
    char line[1024];
    vsnprintf(line, sizeof line, format, args);
    ConsoleFixture::Logged().emplace_back(line);
}

}  // namespace

std::vector<std::string>& ConsoleFixture::Logged() {
    static std::vector<std::string> lines;
    return lines;
}

void ConsoleFixture::SetUp() {
    ShutdownWindowSystem();
    InitWindowSystem(1280, 1024, true);
    ResetSettingsFileForTest();
    ResetConsoleForTest();
    Logged().clear();
    SetLogHook(CaptureLog);
    WriteSettings("");
}

void ConsoleFixture::TearDown() {
    SetLogHook(nullptr);
    ResetConsoleForTest();
    ShutdownWindowSystem();
    ResetSettingsFileForTest();
}

void ConsoleFixture::WriteSettings(const std::string& consoleLines) {
    std::string path = GetSettingsFilePath();
    std::string folder = path.substr(0, path.rfind('/'));
    // Creates the parents one by one: for /a/b the loop tries / and /a, and the call after it
    // makes /a/b. Folders that already exist just make mkdir fail, which is ignored.
    for (size_t at = 1; at != std::string::npos; at = folder.find('/', at + 1)) mkdir(folder.substr(0, at).c_str(), 0700);
    mkdir(folder.c_str(), 0700);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "[Console]\r\n" << consoleLines << "\r\n";
}

// The fallback of -999 lets a missing key be told from a stored 0 or 1.
int ConsoleFixture::Setting(const char* key) { return GetSettingInt("Console", key, -999); }

void ConsoleFixture::Command(int id) { SendMessageW(ConsoleWindowHandle(), WM_COMMAND, static_cast<WPARAM>(id), 0); }

void ConsoleFixture::Key(int vk, bool shift) {
    SetFocus(ConsoleWindowHandle());
    qnui::SetInjectedModifiers(shift, false, false);
    qnui::InjectKeyPress(vk);
    qnui::PumpMessages();
    // The modifiers are released only after the pump, so the key is handled with Shift still held
    // and later keys are not affected.
    qnui::SetInjectedModifiers(false, false, false);
}
