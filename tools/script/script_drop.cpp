// qn-script's drop line: the file addresses of a drop from another program, delivered through the
// display layer's drag hook so that the program sees what an X11 drop gives it.
#include "script_drop.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "platform/ui/dragdrop.h"

namespace {

// file: address of a path, made absolute, every byte but the unreserved ones and '/' escaped.
std::string FileAddress(const std::string& path) {
    std::error_code error;
    const std::filesystem::path whole = std::filesystem::absolute(path, error);
    const std::string text = error ? path : whole.lexically_normal().string();
    std::string out = "file://";
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            out += escaped;
        }
    }
    return out;
}

}  // namespace

bool DropFilesByScript(const ScriptTarget& target, const ScriptLine& line, const std::function<void()>& settle) {
    POINT at{};
    if (!ScriptScreenPoint(target, line.a, &at)) return false;
    std::istringstream paths(line.text);
    std::string path, list;
    while (paths >> path) list += FileAddress(path) + "\r\n";
    constexpr int kCopyOrMove = 1 | 2;
    qnui::ExternalDrop moving;
    moving.types = {"text/uri-list"};
    int answer = qnui::DeliverExternalDrag(0, at.x, at.y, kCopyOrMove, moving);
    settle();
    answer = qnui::DeliverExternalDrag(1, at.x, at.y, kCopyOrMove, moving);
    settle();
    int dropped = 0;
    if (answer >= 1 && answer <= 3) {
        qnui::ExternalDrop drop = moving;
        drop.type = "text/uri-list";
        drop.bytes = list;
        dropped = qnui::DeliverExternalDrag(3, at.x, at.y, kCopyOrMove, drop);
    } else {
        qnui::DeliverExternalDrag(2, at.x, at.y, kCopyOrMove, moving);
    }
    settle();
    std::printf("drop=%d\n", dropped);
    return true;
}
