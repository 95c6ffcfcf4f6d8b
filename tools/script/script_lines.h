// Input scripts of the form viewer and of qn-script: one action per line, parsed before anything
// runs. The viewer's lines drive a window's input; qn-script adds lines that look at the program.
#pragma once
#include <string>
#include <vector>

struct ScriptPoint {
    int x = 0;
    int y = 0;
    int boxId = -1;  // >= 0: the centre of that box instead of (x, y)
    // "#ID:N": the box in entry N (from 0) of a shown repeated list, whose entries share their ids;
    // -1 for "#ID", the first box of the id in the form.
    int entry = -1;
    // A place of the desktop instead (its screen point): the notification icon ("tray"), or the
    // front window's bottom right corner ("corner"), where a drag changes the window's size.
    enum Place { kNone, kTray, kCorner } place = kNone;
};

struct ScriptLine {
    enum Kind {
        kClick, kDoubleClick, kRightClick, kMove, kDrag, kKey, kType, kWait, kCommand,
        // qn-script's own lines
        kWindows, kFront, kMenu, kAnswer, kChoose, kIdle, kState, kStatus, kText, kExport, kGrab, kGrabWindow,
        kLoginDetail, kPrint, kActivityTable, kRows, kPicture, kHover, kReport, kIconChooser,
        kDrop,
        kSize, kFrame, kDoubleClickRow, kLaunches, kPick,
        kMark, kSweep, kSweepMain, kWhere, kWhereRow, kDialogStart,
        kTab, kWhereDialog, kWhereItem,
    } kind = kClick;
    ScriptPoint a, b;
    bool shift = false, control = false;
    int vk = 0;
    char32_t ch = 0;
    std::string text;
    std::string user;  // login-detail: the user id
    long number = 0;
    long value = 0;
    int lineNumber = 0;  // in the script file, from 1
};

// Reads "#ID" or "#ID:N" into the point's box and entry; false for anything else.
bool ParseBoxAim(const std::string& word, ScriptPoint* p);

// False with the failing line's number (from 1) in *badLine. The desktop lines are taken only
// when asked for (qn-script); the form viewer knows the input lines alone.
bool ParseScript(const std::string& text, std::vector<ScriptLine>* lines, int* badLine, bool desktopLines = false);
