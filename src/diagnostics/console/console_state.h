// The console module's state, shared by the window, its marking and its hooks. One console exists
// per process and only the thread that made its window touches this.
#pragma once
#include <cstdint>
#include <string>

#include "diagnostics/console/console_window.h"
#include "platform/gdi/gdi.h"

struct ConsoleState {
    ConsoleSettings settings;
    bool settingsRead = false;
    HWND hwnd = nullptr;
    bool enabled = false;
    bool classRegistered = false;
    bool initialised = false;
    std::string title = "ZWConsole";
    int showCommand = 0;
    bool visible = false;
    bool creating = false;
    bool focus = false;
    HFONT chosenFont = nullptr;
    HGDIOBJ fallbackFont = nullptr;
    bool measured = false;
    int cellWidth = 8, lineHeight = 16, ascent = 12;
    ConsoleBuffer text;
    HMENU contextMenuBar = nullptr;  // owns the context menu
    HMENU contextMenu = nullptr;
    uintptr_t timer = 0;
    uint64_t lastActivity = 0;
    bool autoScroll = true;
    bool trayShown = false;  // the console's icon is in the notification area
    uint32_t ownerThread = 0;
    std::string copyFileName;
};

ConsoleState& Console();
HFONT ConsoleFont();
void MeasureConsoleFont(bool force);
int IdealConsoleWidth();
int IdealConsoleHeight();
void UpdateConsoleScrollBars();
void ConsoleScrollTo(int column, int line);
void RepaintConsoleSelection();
void StampConsoleActivity();
