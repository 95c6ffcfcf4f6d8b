// The link opener of the application's commands 605 and 606 and of the report windows.
#include "graphics/url_open.h"

#include <sys/stat.h>

#include <cstring>
#include <strings.h>

#include "files/folderlist.h"
#include "files/fserrors.h"
#include "platform/ui/screen.h"
#include "runtime/debuglog.h"
#include "windows/application.h"

namespace {

// Sorts a link into one of three routes and refuses what fits none. A link of the application's
// own scheme goes straight to gApplication; a web link that passes IsOpenableWebLink goes to the
// desktop's handler, and a string that stat finds as a path goes to ShellOpenFile. The last two
// also need MayStartHandler to agree. MakeInternetShortcut stands apart and rewrites a handle in
// place.
bool StartsWithNoCase(const char* text, const char* prefix) { return strncasecmp(text, prefix, std::strlen(prefix)) == 0; }

// Outside a test, nothing is started without a display to show it on.
bool MayStartHandler() { return HasLaunchHook() || GetBackendKind() != BackendKind::Headless; }

}  // namespace

bool IsOpenableWebLink(const char* url) {
    if (!url) return false;
    const size_t length = std::strlen(url);
    if (length > kMaxOpenedUrlLength) return false;
    size_t host = 0;
    if (StartsWithNoCase(url, "http://")) host = 7;
    else if (StartsWithNoCase(url, "https://")) host = 8;
    else return false;
    // A host must follow the scheme.
    if (host >= length || url[host] == '/' || url[host] == '?' || url[host] == '#') return false;
    for (size_t i = 0; i < length; ++i) {
        // Unsigned, so that UTF-8 bytes from 0x80 up pass; as a signed char 0xC3 would be negative
        // and fall under the blank test.
        const auto c = static_cast<unsigned char>(url[i]);
        if (c <= 0x20 || c == 0x7F) return false;
    }
    return true;
}

StatusCode ZWOpenURL(const char* url) {
    if (!url || !*url) return kFsBadFormat;
    if (StartsWithNoCase(url, "qnp://")) {
        const size_t length = std::strlen(url);
        const auto clamped = static_cast<int32_t>(length > 0x7FFFFFFF ? 0x7FFFFFFF : length);
        return gApplication ? gApplication->HandleRequest(15, url, clamped) : -1;
    }
    const bool web = IsOpenableWebLink(url);
    struct stat st;
    // A web link that was refused, for a blank in it say, is still tried as a path here.
    const bool path = !web && std::strlen(url) <= 4096 && stat(url, &st) == 0;
    if (!web && !path) {
        DebugPrint("Link refused (not http, https or an existing document): %.100s\n", url);
        return kFsBadFormat;
    }
    if (!MayStartHandler()) {
        DebugPrint("Link not opened without a display: %.100s\n", url);
        return kFsAccessDenied;
    }
    return web ? LaunchDesktopHandler(url) : ShellOpenFile(url, nullptr);
}

StatusCode MakeInternetShortcut(MemHandle handle) {
    static const char kPrefix[] = "[InternetShortcut]\r\nURL=";
    constexpr uint32_t kPrefixLength = sizeof(kPrefix) - 1;
    static_assert(kPrefixLength == 24);
    const uint32_t length = GetHandleLength(handle);
    if (length == 0) return -1;
    // Without this test the 32-bit sum below could wrap and shrink the handle.
    if (length > 0xFFFFFFFFu - kPrefixLength) return 4801;
    const StatusCode status = ResizeHandle(handle, length + kPrefixLength);
    if (status != 0) return status;
    auto* bytes = static_cast<char*>(LockHandle(handle));
    if (!bytes) return -1;
    // The ranges overlap for links over 24 bytes, hence memmove, and the link must move before the
    // prefix overwrites its start: 30 bytes go from 0..29 to 24..53.
    std::memmove(bytes + kPrefixLength, bytes, length);
    std::memcpy(bytes, kPrefix, kPrefixLength);
    UnlockHandle(handle);
    return 0;
}
