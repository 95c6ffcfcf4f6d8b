// Shell lines for the program tests that drive the real program on a virtual X display with
// xdotool: each waits for a state (a window of a title in front, a window gone, a file written)
// by polling it, never for a fixed time, and gives up after a bound with a line that says so.
#pragma once
#include <map>
#include <sstream>
#include <string>

namespace qntest {

// `waitscreen`: the program's window covers the screen; `waitfor TITLE` / `waitgone TITLE`: the
// front window's title (the program's X window carries it) is / is no longer TITLE (a pattern
// anchored at both ends); `waitfile PATH`: PATH exists and is not empty. Each polls every 0.1 s
// for at most 120 s. `front` prints the front window's title; `waitaway A [B]`: the front
// window's title is neither A nor B (a window came in front of them).
inline std::string X11WaitFunctions() {
    return "front() { xdotool getwindowname \"$(xdotool search --name . 2>/dev/null | head -n 1)\" 2>/dev/null; }\n"
           "waitaway() { for i in $(seq 1200); do t=\"$(front)\"; [ -n \"$t\" ] && [ \"$t\" != \"$1\" ] &&"
           " [ \"$t\" != \"${2:-$1}\" ] && return 0; sleep 0.1; done; echo \"timed out waiting for a window over $1\"; return 1; }\n"
           "waitscreen() { for i in $(seq 1200); do xwininfo -root -tree 2>/dev/null | grep -q '1280x1024+0+0' && return 0;"
           " sleep 0.1; done; echo \"no program window\"; return 1; }\n"
           "waitfor() { for i in $(seq 1200); do xdotool search --name \"^$1\\$\" >/dev/null 2>&1 && return 0;"
           " sleep 0.1; done; echo \"timed out waiting for $1\"; return 1; }\n"
           "waitgone() { for i in $(seq 1200); do xdotool search --name \"^$1\\$\" >/dev/null 2>&1 || return 0;"
           " sleep 0.1; done; echo \"timed out waiting for $1 to go\"; return 1; }\n"
           "waitfile() { for i in $(seq 1200); do [ -s \"$1\" ] && return 0; sleep 0.1; done;"
           " echo \"timed out waiting for $1\"; return 1; }\n";
}

// qn-script's "NAME=at X Y" lines (`where`, `where-row`, `where-dialog`, `where-item`) by NAME;
// a name given again is kept as NAME#2, NAME#3, ...
inline std::map<std::string, std::string> ScriptPoints(const std::string& out) {
    std::map<std::string, std::string> points;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find("=at ");
        if (at == std::string::npos) continue;
        std::string name = line.substr(0, at);
        for (int n = 2; points.count(name); ++n) name = line.substr(0, at) + "#" + std::to_string(n);
        points[name] = line.substr(at + 4);
    }
    return points;
}

}  // namespace qntest
