// The framework's start-up and shutdown sequence, and the start-up record that other parts read.
#include "runtime/startup.h"

#include <cstring>

#include "diagnostics/base/tasks.h"
#include "runtime/debuglog.h"
#include "runtime/diagnostic_hooks.h"
#include "runtime/services/settings.h"
#include "runtime/services/settings_notice.h"

int32_t DebugLevel = 0;
int32_t FrameworkStarted = 0;

namespace {

StartupRecord gStartup;
ApplicationMainProc gApplicationMain = nullptr;
StartupHooks gStartupHooks;
std::vector<std::string>& Arguments() {
    static std::vector<std::string> arguments;
    return arguments;
}

}  // namespace

const StartupRecord& GetStartupRecord() { return gStartup; }

void SetApplicationMain(ApplicationMainProc proc) { gApplicationMain = proc; }

StartupHooks SetStartupHooks(const StartupHooks& hooks) {
    StartupHooks previous = gStartupHooks;
    gStartupHooks = hooks;
    return previous;
}

void EnableDebugConsole() {
    if (DebugLevel <= 0) DebugLevel = 1;
    StartConsole(-2, -2, nullptr, 0);
}

void GetStartupCommandLine(char* destination) {
    if (!destination) return;
    const char* line = gStartup.commandLine ? gStartup.commandLine : "";
    memcpy(destination, line, strlen(line) + 1);
}

int FrameworkMain(void* moduleInstance, void* previousInstance, const char* commandLine, int showFlag) {
    // The settings, formatting and log services of the layer below reach the runtime from now on.
    InstallRuntimeDiagHooks();
    RecordMainThread();

    // Crash handling, the stack-guard hook and the symbol engine belong to the diagnostics layer;
    // until it installs them these calls do nothing.
    InstallExceptionFilter();
    InstallSecurityCheckHook();
    CreateSymbolEngine();

    if (previousInstance != nullptr) {
        if (gStartupHooks.focusPreviousInstance) gStartupHooks.focusPreviousInstance();
        return 0;
    }

    gStartup.moduleInstance = moduleInstance;
    gStartup.windowsModuleInstance = moduleInstance;
    gStartup.previousInstance = previousInstance;
    gStartup.commandLine = commandLine;
    gStartup.showFlag = showFlag;

    DebugLevel = GetSettingInt("QNSetup", "DEBUG", DebugLevel);
    if (DebugLevel != 0) {
        EnableDebugConsole();
        OpenDebugLog(moduleInstance);
    }

    // A settings file that cannot be used is named now, in the log just opened (when there is one).
    CheckSettingsFileAtStartup();

    if (gStartupHooks.startResources) gStartupHooks.startResources(moduleInstance);
    // A reset of the user's preferences (a store refused, set aside or not made) is shown once,
    // now that the status texts can be read.
    ShowPreferencesResetNotice();
    // A terminal here has no quick-edit mode to turn off, so the standard input is left as it is.

    FrameworkStarted = 1;
    if (gApplicationMain) gApplicationMain();

    CloseDebugLog();
    if (gStartupHooks.freeCodePageList) gStartupHooks.freeCodePageList();
    return 1;
}

int FrameworkWinMain(void* moduleInstance, void* previousInstance, const char* commandLine, int showFlag) {
    int result = FrameworkMain(moduleInstance, previousInstance, commandLine, showFlag);
    if (result != 0 && gStartupHooks.postQuitMessage) gStartupHooks.postQuitMessage(0);
    return result;
}

void SetStartupArguments(int argc, const char* const* argv) {
    auto& arguments = Arguments();
    arguments.clear();
    for (int i = 0; i < argc && argv && argv[i]; ++i) arguments.emplace_back(argv[i]);
}

const std::vector<std::string>& GetStartupArguments() { return Arguments(); }

std::string BuildCommandLine(int argc, const char* const* argv) {
    std::string line;
    for (int i = 1; i < argc && argv && argv[i]; ++i) {
        std::string arg = argv[i];
        if (!line.empty()) line += ' ';
        if (arg.empty() || arg.find_first_of(" \t\"") != std::string::npos) {
            line += '"';
            for (char c : arg) {
                if (c == '"') line += '\\';
                line += c;
            }
            line += '"';
        } else {
            line += arg;
        }
    }
    return line;
}
