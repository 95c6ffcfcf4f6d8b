// The framework's start-up and shutdown: from the program's entry through the settings, the debug
// log and the resource chain to the application main, and back.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Start-up record: set once by FrameworkMain.
struct StartupRecord {
    void* moduleInstance = nullptr;        // for the resource layer
    void* windowsModuleInstance = nullptr; // for the windows layer (the same value)
    void* previousInstance = nullptr;
    const char* commandLine = nullptr;     // the text passed in (not copied)
    int showFlag = 0;
};
const StartupRecord& GetStartupRecord();

// [QNSetup] DEBUG, raised to at least 1 when the debug console is enabled.
extern int32_t DebugLevel;
// 1 just before the application main runs; stays 1.
extern int32_t FrameworkStarted;

// The application main of the analysis core: runs the whole program and returns when it is to
// end. Defined by the application (app/core).
int RunVozevevaApp();

// The entries, as the platform's GUI entry would call them. FrameworkWinMain returns FrameworkMain's
// result; FrameworkMain returns 1 after a normal run, 0 when a previous instance was given.
int FrameworkWinMain(void* moduleInstance, void* previousInstance, const char* commandLine, int showFlag);
int FrameworkMain(void* moduleInstance, void* previousInstance, const char* commandLine, int showFlag);

// The application main that FrameworkMain calls (the program's entry installs RunVozevevaApp; the
// runtime cannot name a function of a layer above it). Without one, nothing runs between start-up
// and shutdown.
using ApplicationMainProc = int (*)();
void SetApplicationMain(ApplicationMainProc proc);

// Start-up steps that belong to other layers, installed by them: the resource chain (module
// resources, localisation file, accelerator list), the code-page list, the quit message and the
// focus of a previous instance's window. Each does nothing until installed.
struct StartupHooks {
    void (*startResources)(void* moduleInstance) = nullptr;
    void (*freeCodePageList)() = nullptr;
    void (*postQuitMessage)(int exitCode) = nullptr;
    void (*focusPreviousInstance)() = nullptr;
};
StartupHooks SetStartupHooks(const StartupHooks& hooks);

// Sets DebugLevel to 1 when it is 0 or negative and starts the debug console.
void EnableDebugConsole();
// Copies the start-up command line with its terminator; the buffer must hold it.
void GetStartupCommandLine(char* destination);

// The program's arguments as given (argv[0] first), for code that needs them one by one.
void SetStartupArguments(int argc, const char* const* argv);
const std::vector<std::string>& GetStartupArguments();
// The arguments after the program's name joined into one command line (arguments with blanks or
// quotes are quoted).
std::string BuildCommandLine(int argc, const char* const* argv);
