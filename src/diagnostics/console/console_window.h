// The debug console window: class "ZWConsole", its settings in section [Console], painting,
// scrolling, keys and mouse, its commands and context menu, and the framework's hooks that start
// it and write every debug message into it.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

#include "diagnostics/console/console_buffer.h"
#include "platform/ui/messages.h"

constexpr uintptr_t kConsoleTimerId = 666;
constexpr UINT kConsolePostTextMessage = 9910;
constexpr UINT kConsoleTrayMessage = 9911;
constexpr UINT kConsoleIdleMessage = 9912;
enum ConsoleCommandId : int {
    kConsoleCopy = 19, kConsoleSelectAll = 23, kConsoleFont = 70, kConsoleMark = 136, kConsoleTray = 137,
    kConsoleMinimize = 138, kConsoleRestore = 139
};

struct ConsoleSettings {
    int buffer = 250;   // Buffer: lines the ring keeps, 25 to 10,000
    int width = 120;    // Width: characters per line, 40 to 256
    int height = 25;    // Height: rows the window is sized for, 10 to 256
    int posX = 10, posY = 10;
    int state = 1;      // 0 minimised, 1 shown, 2 restored
    bool tray = false;  // minimising puts the console into the notification area
    int uiSanity = 1;
    int slice = 25;
};

// Start-up and life.
void StartConsoleWindow(const char* title);  // the framework's StartConsole
int InitConsoleWindow();
// Opens the console on the calling thread unless it is up already; whether it has a window.
bool StartConsoleThread();
void ReadConsoleSettings();
const ConsoleSettings& GetConsoleSettings();
void CloseConsole();
HWND ConsoleWindowHandle();
// Whether the console's icon is in the notification area (it is while the console, minimised with
// the tray option, is hidden there).
bool ConsoleInTray();
void ConsoleMinimize();
void ConsoleRestore();
void ConsoleStartMinimized();
// After the program's work: the console alone stays, "(Inactive ...)", until the application quits.
void ConsoleStayOpen();
// Destroys the window and ends the process with status 0.
[[noreturn]] void ConsoleExit();
void SetConsoleTitle(const char* text);
uintptr_t SetConsoleSlice(int millis);
void SetConsoleAutoScroll(bool on);
bool GetConsoleAutoScroll();
// Runs the console window's own waiting messages (never another window's, never WM_QUIT); gives
// whether typed characters wait.
bool ConsolePump();
bool ConsoleYield();

// Text.
// A formatted debug message, as every debug message goes: to the log hook when one is set, else
// to the debug log and the console.
int ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int ConsolePrintV(const char* format, va_list args);
void ConsoleWriteText(const char* text, size_t length);  // the framework's ConsoleWrite
// From any thread: a copy of the text is posted to the console window (message 9910).
bool ConsolePostText(const char* text, size_t length);
int ConsoleReadKey();
int ConsoleReadLine(char* buffer, uint16_t size);
void ConsoleClear();
ConsoleBuffer& ConsoleText();

// Commands.
int PostConsoleCommand(int32_t command, int32_t value, intptr_t data);
// The host's handler of console commands; does nothing in this program.
int HandleConsoleCommand(int32_t command, int32_t value, intptr_t data);
using ConsoleCommandHandler = int (*)(int32_t command, int32_t value, intptr_t data);
void SetConsoleCommandHandler(ConsoleCommandHandler handler);  // for a host (and the tests)
HMENU ConsoleContextMenu();
void UpdateConsoleMenus();

// Marking and copying.
void ConsoleCopySelection();
void ConsoleLeaveMarkMode(bool copy);
void ConsoleMarkKey(int virtualKey, bool shift, bool control);
void ConsoleMarkMouse(UINT message, int x, int y, bool shift);

// Joins the console to the framework (the start and write hooks); done by the diagnostics layer's
// installation.
void InstallConsoleHooks();
// Destroys the window and forgets everything, the settings too (tests).
void ResetConsoleForTest();
