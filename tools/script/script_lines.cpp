// Parsing the input scripts of the form viewer and qn-script.
#include "script_lines.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

#include "platform/ui/input.h"

namespace {

bool Number(const std::string& word, long min, long max, long* out) {
    if (word.empty()) return false;
    char* end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 10);
    if (*end || v < min || v > max) return false;
    *out = v;
    return true;
}

bool Point(std::istringstream& in, ScriptPoint* p) {
    std::string first;
    if (!(in >> first)) return false;
    long v = 0;
    if (first == "tray") {
        p->place = ScriptPoint::kTray;
        return true;
    }
    if (first[0] == '#') return ParseBoxAim(first, p);
    std::string second;
    long y = 0;
    if (!Number(first, -32768, 32767, &v) || !(in >> second) || !Number(second, -32768, 32767, &y)) return false;
    p->x = static_cast<int>(v);
    p->y = static_cast<int>(y);
    return true;
}

bool Key(std::string name, ScriptLine* line) {
    for (;;) {
        if (name.rfind("shift+", 0) == 0) line->shift = true, name = name.substr(6);
        else if (name.rfind("ctrl+", 0) == 0) line->control = true, name = name.substr(5);
        else break;
    }
    const struct {
        const char* name;
        int vk;
        char32_t ch;
    } keys[] = {{"Tab", VK_TAB, 0},         {"Return", VK_RETURN, 0}, {"Escape", VK_ESCAPE, 0},
                {"Space", VK_SPACE, U' '},  {"Up", VK_UP, 0},         {"Down", VK_DOWN, 0},
                {"Left", VK_LEFT, 0},       {"Right", VK_RIGHT, 0},   {"Home", VK_HOME, 0},
                {"End", VK_END, 0},         {"PageUp", VK_PRIOR, 0},  {"PageDown", VK_NEXT, 0},
                {"Backspace", VK_BACK, 0},  {"Delete", VK_DELETE, 0}};
    for (const auto& k : keys)
        if (name == k.name) {
            line->vk = k.vk;
            line->ch = k.ch;
            return true;
        }
    long n = 0;
    if (name.size() >= 2 && name[0] == 'F' && Number(name.substr(1), 1, 12, &n)) {
        line->vk = VK_F1 + static_cast<int>(n) - 1;
        return true;
    }
    return false;
}

// The rest of the line after the verb and one blank, as it is (paths and titles may hold blanks).
std::string Rest(const std::string& raw, const std::string& verb) {
    const size_t at = verb.size() + 1;
    return at < raw.size() ? raw.substr(at) : std::string();
}

bool ParseDesktopLine(const std::string& raw, const std::string& verb, std::istringstream& in, ScriptLine* line) {
    std::string rest;
    const struct {
        const char* verb;
        ScriptLine::Kind kind;
    } bare[] = {{"windows", ScriptLine::kWindows}, {"idle", ScriptLine::kIdle}, {"state", ScriptLine::kState},
                {"status", ScriptLine::kStatus}, {"hover", ScriptLine::kHover},
                {"launches", ScriptLine::kLaunches}, {"mark", ScriptLine::kMark},
                {"dialog-start", ScriptLine::kDialogStart}};
    for (const auto& b : bare) {
        if (verb == b.verb) {
            line->kind = b.kind;
            return !(in >> rest);
        }
    }
    const struct {
        const char* verb;
        ScriptLine::Kind kind;
    } texts[] = {{"front", ScriptLine::kFront}, {"choose", ScriptLine::kChoose}, {"grab", ScriptLine::kGrab},
                 {"grab-window", ScriptLine::kGrabWindow}, {"print", ScriptLine::kPrint},
                 {"activity-table", ScriptLine::kActivityTable}, {"sweep", ScriptLine::kSweep},
                 {"sweep-main", ScriptLine::kSweepMain}};
    for (const auto& t : texts) {
        if (verb == t.verb) {
            line->kind = t.kind;
            line->text = Rest(raw, verb);
            return !line->text.empty();
        }
    }
    if (verb == "menu" || verb == "answer" || verb == "report" || verb == "pick") {
        line->kind = verb == "menu"     ? ScriptLine::kMenu
                     : verb == "report" ? ScriptLine::kReport
                     : verb == "pick"   ? ScriptLine::kPick
                                        : ScriptLine::kAnswer;
        std::string n;
        return (in >> n) && Number(n, 1, 65535, &line->number) && !(in >> rest);
    }
    if (verb == "drop") {
        // drop POINT PATH...: files another program drops there (blank-separated paths).
        line->kind = ScriptLine::kDrop;
        if (!Point(in, &line->a)) return false;
        std::getline(in, line->text);
        const size_t first = line->text.find_first_not_of(' ');
        line->text = first == std::string::npos ? std::string() : line->text.substr(first);
        return !line->text.empty();
    }
    if (verb == "login-detail") {
        // login-detail MASK COLUMNS USER FILE: the user's logins of the file (or "All Files") in a
        // table window, as a report row's double click opens them.
        line->kind = ScriptLine::kLoginDetail;
        std::string mask, columns;
        if (!(in >> mask >> columns >> line->user) || !Number(mask, 0, 2147483647L, &line->number) ||
            !Number(columns, 0, 65535, &line->value))
            return false;
        std::getline(in, line->text);
        const size_t first = line->text.find_first_not_of(' ');
        line->text = first == std::string::npos ? std::string() : line->text.substr(first);
        return !line->text.empty();
    }
    if (verb == "size") {
        // size W H: the front window's outer size.
        line->kind = ScriptLine::kSize;
        std::string w, h;
        return (in >> w >> h) && Number(w, 1, 16384, &line->number) && Number(h, 1, 16384, &line->value) &&
               !(in >> rest);
    }
    if (verb == "dclick-row" || verb == "where-row") {
        // dclick-row #ID N: a double click on row N (from 0, in the pane's data order) of the pane
        // over box ID, as the pane's own double click handles it. where-row #ID N: the screen point
        // at the middle of the row as the pane shows it now (from 0, top first); #0 is a table
        // window's own pane.
        line->kind = verb == "where-row" ? ScriptLine::kWhereRow : ScriptLine::kDoubleClickRow;
        std::string box, row;
        long id = 0;
        if (!(in >> box >> row) || box.size() < 2 || box[0] != '#' || !Number(box.substr(1), 0, 32767, &id) ||
            !Number(row, 0, 2147483647L, &line->number))
            return false;
        line->a.boxId = static_cast<int>(id);
        return !(in >> rest);
    }
    if (verb == "tab") {
        // tab #ID N: a click on the header of tab N (from 0) of the tab group ID.
        line->kind = ScriptLine::kTab;
        std::string box, index;
        long id = 0;
        if (!(in >> box >> index) || box.size() < 2 || box[0] != '#' || !Number(box.substr(1), 0, 32767, &id) ||
            !Number(index, 0, 255, &line->number))
            return false;
        line->a.boxId = static_cast<int>(id);
        return !(in >> rest);
    }
    if (verb == "where") {
        // where #ID (or #ID:N): the screen point at the box's centre, where a click on it lands;
        // where tray: the program's notification icon; where corner: the front window's sizing
        // corner, for a drag on the real desktop (a window's own size and move loops wait for real
        // input).
        line->kind = ScriptLine::kWhere;
        std::string box;
        if (!(in >> box)) return false;
        if (box == "tray") {
            line->a.place = ScriptPoint::kTray;
            return !(in >> rest);
        }
        if (box == "corner") {
            line->a.place = ScriptPoint::kCorner;
            return !(in >> rest);
        }
        if (!ParseBoxAim(box, &line->a)) return false;
        return !(in >> rest);
    }
    if (verb == "where-dialog") {
        // where-dialog KIND: OK and Cancel of the open, save, folder or print dialog that would
        // open over the front window, where a click on them lands.
        line->kind = ScriptLine::kWhereDialog;
        if (!(in >> line->text)) return false;
        if (line->text != "open" && line->text != "save" && line->text != "folder" && line->text != "print")
            return false;
        return !(in >> rest);
    }
    if (verb == "where-item") {
        // where-item #ID N (or #ID:E N): the N-th row (from 0) of the box's drop-down list once it
        // is open.
        line->kind = ScriptLine::kWhereItem;
        std::string box;
        if (!(in >> box) || !ParseBoxAim(box, &line->a)) return false;
        if (!(in >> line->number) || line->number < 0) return false;
        return !(in >> rest);
    }
    if (verb == "frame") {
        // frame #ID: the box's bounds and those of the pane over it, in the form's coordinates,
        // and whether the box is hidden or disabled.
        line->kind = ScriptLine::kFrame;
        std::string box;
        long id = 0;
        if (!(in >> box) || box.size() < 2 || box[0] != '#' || !Number(box.substr(1), 0, 32767, &id)) return false;
        line->a.boxId = static_cast<int>(id);
        return !(in >> rest);
    }
    if (verb == "text" || verb == "export" || verb == "rows" || verb == "picture" || verb == "icon-chooser") {
        line->kind = verb == "icon-chooser" ? ScriptLine::kIconChooser
                     : verb == "text"       ? ScriptLine::kText
                     : verb == "rows"   ? ScriptLine::kRows
                     : verb == "export" ? ScriptLine::kExport
                                        : ScriptLine::kPicture;
        std::string box;
        long id = 0;
        if (!(in >> box) || box.size() < 2 || box[0] != '#' || !Number(box.substr(1), 0, 32767, &id)) return false;
        line->a.boxId = static_cast<int>(id);
        if (line->kind == ScriptLine::kText || line->kind == ScriptLine::kRows || line->kind == ScriptLine::kIconChooser)
            return !(in >> rest);
        const size_t at = raw.find(box) + box.size() + 1;
        line->text = at < raw.size() ? raw.substr(at) : std::string();
        return !line->text.empty();
    }
    return false;
}

bool ParseLine(const std::string& raw, ScriptLine* line, bool desktopLines) {
    std::istringstream in(raw);
    std::string verb, rest;
    in >> verb;
    if (verb == "click" || verb == "dclick" || verb == "rclick" || verb == "move") {
        line->kind = verb == "click"    ? ScriptLine::kClick
                     : verb == "dclick" ? ScriptLine::kDoubleClick
                     : verb == "rclick" ? ScriptLine::kRightClick
                                        : ScriptLine::kMove;
        return Point(in, &line->a) && !(in >> rest);
    }
    if (verb == "drag") {
        line->kind = ScriptLine::kDrag;
        return Point(in, &line->a) && Point(in, &line->b) && !(in >> rest);
    }
    if (verb == "key") {
        line->kind = ScriptLine::kKey;
        std::string name;
        return (in >> name) && Key(name, line) && !(in >> rest);
    }
    if (verb == "type") {
        line->kind = ScriptLine::kType;
        const size_t at = raw.find("type") + 4;
        line->text = at < raw.size() ? raw.substr(at + 1) : std::string();
        for (unsigned char c : line->text)
            if (c < 0x20 || c >= 0x7F) return false;
        return !line->text.empty();
    }
    if (verb == "wait") {
        line->kind = ScriptLine::kWait;
        std::string ms;
        return (in >> ms) && Number(ms, 0, 600000, &line->number) && !(in >> rest);
    }
    if (verb == "command") {
        line->kind = ScriptLine::kCommand;
        std::string n, v;
        if (!(in >> n) || !Number(n, 1, 65535, &line->number)) return false;
        if (in >> v) {
            if (!Number(v, -2147483647L - 1, 2147483647L, &line->value)) return false;
        }
        return !(in >> rest);
    }
    return desktopLines && ParseDesktopLine(raw, verb, in, line);
}

}  // namespace

bool ParseBoxAim(const std::string& word, ScriptPoint* p) {
    if (word.size() < 2 || word[0] != '#') return false;
    const size_t colon = word.find(':');
    long id = 0, entry = -1;
    const std::string number = word.substr(1, colon == std::string::npos ? std::string::npos : colon - 1);
    if (!Number(number, 0, 32767, &id)) return false;
    if (colon != std::string::npos && !Number(word.substr(colon + 1), 0, 32767, &entry)) return false;
    p->boxId = static_cast<int>(id);
    p->entry = static_cast<int>(entry);
    return true;
}

bool ParseScript(const std::string& text, std::vector<ScriptLine>* lines, int* badLine, bool desktopLines) {
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        const size_t first = raw.find_first_not_of(" \t");
        if (first == std::string::npos || raw[first] == '#') continue;
        ScriptLine line;
        line.lineNumber = number;
        if (!ParseLine(raw.substr(first), &line, desktopLines)) {
            *badLine = number;
            return false;
        }
        lines->push_back(line);
    }
    return true;
}
