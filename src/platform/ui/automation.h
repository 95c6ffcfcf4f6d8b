// The automation interface: the answers a host that drives the program in a user's place (the
// script player, the tests) gives where the program would wait for a user (message boxes, popup
// menus) or tell nobody (where a file dialog starts). One set of callbacks, installed at start-up
// by that host; the shipped program installs none and every call goes to the user.
#pragma once
#include <functional>
#include <string>

#include "platform/ui/messages.h"

namespace qnui {

// What a message box asks.
struct BoxRequest {
    std::string text;     // UTF-8
    std::string caption;  // UTF-8
    UINT type = 0;
    HWND owner = nullptr;
};

struct Automation {
    // A message box: the button id to give; *afterMs: how long (by the clock in force) the box
    // stays open, running its loop, before it answers. Null: the box is shown for real (X11) or,
    // headless, answers its default button at once.
    std::function<int(const BoxRequest& request, unsigned* afterMs)> answerBox;
    // A popup menu about to be tracked: true when the host chose instead of a user, `command` the
    // choice (0: none); the host may look at the menu and its submenus. Null: the popup is shown.
    std::function<bool(HMENU menu, UINT* command)> answerPopup;
    // Each open, save and folder dialog window, once it is up: its kind ("open-file", "save-file",
    // "folder") and the folder it shows first. Null: nobody is told.
    std::function<void(const std::string& kind, const std::string& folder)> dialogStarted;
};

// Installs the host's callbacks (an empty Automation: none).
void SetAutomation(Automation automation);
const Automation& CurrentAutomation();

}  // namespace qnui
