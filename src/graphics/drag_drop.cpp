// Drops from other programs onto the panes and the panes' own drags.
#include "graphics/drag_drop.h"

#include <algorithm>
#include <memory>

#include "graphics/transfer_data.h"
#include "platform/ui/clipboard.h"
#include "windows/local_drag.h"
#include "windows/window_utils.h"

namespace {

// Turns the drag reports of other programs into messages for the pane under the pointer.
// ExternalDragHook receives each report and keeps the shared state, gIncoming and gCurrentPane,
// from the enter to the drop or leave. SendDragMessage passes the data to the pane, which reads it
// from CDropData by the kind numbers below. Reports arrive only after InstallDragDropHooks has
// registered the hook.
constexpr int32_t kTypeFile = 1, kTypeText = 6, kTypeUtf8 = 39, kTypeURL = 15, kTypeLinkName = 19;
// Depth in pixels of the band inside a pane's client area where a drag scrolls it.
constexpr int kEdge = 10;

// The drag under way: its data and the pane that last had enter or over.
std::unique_ptr<CDropData> gIncoming;
// Not owned. The pane can be destroyed while the drag goes on, so the hook checks IsWindowAlive
// before sending it a leave message.
CWin* gCurrentPane = nullptr;

// A null destination returns 0 and writes nothing, so GetData can be asked whether an item exists.
// The bytes go out without a closing zero.
StatusCode Put(MemHandle destination, const std::string& bytes) {
    if (!destination) return 0;
    return SetHandleBytes(bytes.data(), destination, static_cast<uint32_t>(bytes.size()));
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int ExternalDragHook(int message, int x, int y, int flags, const qnui::ExternalDrop& drop) {
    const POINT at{x, y};
    switch (message) {
    case 0: {
        gIncoming = std::make_unique<CDropData>(drop);
        gCurrentPane = nullptr;
        CWin* pane = WindowObjectAtPoint(at);
        const int result = SendDragMessage(pane, 0, flags, x, y);
        gCurrentPane = pane;
        return result;
    }
    case 1: {
        // An over report without a preceding enter still gets its data here, since SendDragMessage
        // delivers nothing without gIncoming.
        if (!gIncoming) gIncoming = std::make_unique<CDropData>(drop);
        CWin* pane = WindowObjectAtPoint(at);
        if (pane && pane == gCurrentPane) return SendDragMessage(pane, 1, flags, x, y);
        // The pointer has changed panes: the old pane gets its leave before the new one gets its
        // enter.
        if (gCurrentPane && IsWindowAlive(gCurrentPane)) SendDragMessage(gCurrentPane, 2, flags, x, y);
        // The leave message runs the old pane's code, which may have closed the pane found above,
        // so that one is tested again.
        if (!pane || !IsWindowAlive(pane)) {
            gCurrentPane = nullptr;
            return 5;
        }
        gCurrentPane = pane;
        return SendDragMessage(pane, 0, flags, x, y);
    }
    case 2: {
        // The leave goes out while gIncoming still exists; after the reset SendDragMessage would
        // return 5 without calling the pane.
        if (gCurrentPane && IsWindowAlive(gCurrentPane)) SendDragMessage(gCurrentPane, 2, 0, 0, 0);
        gIncoming.reset();
        gCurrentPane = nullptr;
        return 0;
    }
    case 3: {
        // the drop carries the data fetched for it
        gIncoming = std::make_unique<CDropData>(drop);
        CWin* pane = WindowObjectAtPoint(at);
        int result = 0;
        if (pane && pane == gCurrentPane) {
            result = SendDragMessage(pane, 3, flags, x, y);
        } else {
            // The drop landed on a pane that had not been entered. The old pane gets a leave, and
            // the new one an enter before the drop, so it can prepare as usual.
            if (gCurrentPane && IsWindowAlive(gCurrentPane)) SendDragMessage(gCurrentPane, 2, flags, x, y);
            gCurrentPane = pane;
            if (pane) {
                SendDragMessage(pane, 0, flags, x, y);
                result = SendDragMessage(pane, 3, flags, x, y);
            }
        }
        // The data lives only until the pane has answered the drop; a pointer kept from
        // CurrentDropData dangles after this.
        gIncoming.reset();
        gCurrentPane = nullptr;
        return result;
    }
    default: return 0;
    }
}

}  // namespace

// An empty drop.type means that only the offered types are known so far, and fetched_ records this
// for HasKind.
CDropData::CDropData(const qnui::ExternalDrop& drop) : types_(drop.types), fetched_(!drop.type.empty()) {
    if (drop.type == "text/uri-list") {
        ParseUriList(drop.bytes, &files_.paths, &links_);
    } else if (!drop.type.empty()) {
        // The text ends at the first zero byte, or runs to the end without one. Even an empty text
        // sets hasText_, so it counts as present.
        text_ = drop.bytes.substr(0, drop.bytes.find('\0'));
        hasText_ = true;
        // Only text/plain is converted from Latin-1; bytes of other types are kept unchanged.
        if (drop.type == "text/plain") text_ = qnui::Latin1ToUtf8(text_);
    }
}

int32_t CDropData::GetItemCount() {
    return files_.paths.empty() ? 1 : static_cast<int32_t>(files_.paths.size());
}

int CDropData::HasKind(int32_t kind) {
    switch (kind) {
    case kTypeFile:
        if (!files_.paths.empty()) return 1;
        // The offer counts only until the data is fetched. A fetched list that held nothing but
        // links answers 0 here, although text/uri-list is among the types.
        return !fetched_ && std::find(types_.begin(), types_.end(), "text/uri-list") != types_.end() ? 1 : 0;
    case kTypeText: case kTypeUtf8: return hasText_ ? 1 : 0;
    case kTypeURL: case kTypeLinkName: return links_.empty() ? 0 : 1;
    default: return 0;
    }
}

StatusCode CDropData::GetData(int32_t index, MemHandle destination, int32_t kind) {
    switch (kind) {
    case kTypeFile:
        if (index < 0 || static_cast<size_t>(index) >= files_.paths.size()) return 6005;
        // An empty path is reported as missing data, not as a bad index.
        if (files_.paths[static_cast<size_t>(index)].empty()) return 6004;
        return Put(destination, files_.paths[static_cast<size_t>(index)]);
    case kTypeText:
    case kTypeUtf8:
        if (!hasText_) return 6004;
        return Put(destination, text_);
    case kTypeURL:
    case kTypeLinkName:
        // Only the first link can be read, however many were parsed. The index is tested first, so
        // index 1 gives 6005 even when there is no link at all.
        if (index != 0) return 6005;
        if (links_.empty()) return 6004;
        return Put(destination, kind == kTypeURL ? links_[0] : LinkNameFromURL(links_[0]));
    default: return 6004;
    }
}

// Cuts the query and fragment, then trailing slashes, and keeps what follows the last slash:
// "a/b/My%20Page.url?x=1" becomes "My Page".
std::string LinkNameFromURL(const std::string& url) {
    std::string path = url.substr(0, url.find_first_of("?#"));
    while (!path.empty() && path.back() == '/') path.pop_back();
    const size_t scheme = path.find("://");
    // A last slash that belongs to "://" separates no path, so the name is then everything after
    // the scheme, which is the host.
    const size_t slash = path.rfind('/');
    std::string last = slash == std::string::npos || (scheme != std::string::npos && slash < scheme + 3)
                           ? (scheme != std::string::npos ? path.substr(scheme + 3) : path)
                           : path.substr(slash + 1);
    std::string out;
    for (size_t i = 0; i < last.size(); ++i) {
        // Both digits must be there and be hexadecimal, otherwise the percent sign stays as it is.
        // "%41" gives 4 * 16 + 1 = 65, the letter A, and "%00" is dropped.
        if (last[i] == '%' && i + 2 < last.size() && HexValue(last[i + 1]) >= 0 && HexValue(last[i + 2]) >= 0) {
            const char c = static_cast<char>(HexValue(last[i + 1]) * 16 + HexValue(last[i + 2]));
            if (c != '\0') out += c;
            i += 2;
        } else {
            out += last[i];
        }
    }
    // The length test keeps a name that consists of ".url" alone from becoming empty. Mixed case
    // such as ".Url" is not cut.
    if (out.size() > 4) {
        const std::string tail = out.substr(out.size() - 4);
        if (tail == ".url" || tail == ".URL") out.resize(out.size() - 4);
    }
    return out;
}

int SendDragMessage(CWin* pane, int message, int modifiers, int x, int y) {
    if (!pane || !gIncoming) return 5;
    POINT p{x, y};
    pane->ScreenToLocal(&p);
    const int result = pane->DragMessage(message, modifiers, p.x, p.y, gIncoming.get());
    // The pane's own handler may have closed it, so it is tested before being scrolled.
    if ((message == 0 || message == 1) && IsWindowAlive(pane)) {
        RECT r{};
        pane->GetLocalClientRect(&r);
        // In a client area 200 high, y from 190 on scrolls down and y below 10 scrolls up. Each
        // axis is tested by itself, so a corner scrolls both ways. In an area under 20 pixels the
        // bands overlap, and down or right wins.
        RECT inner{r.left + kEdge, r.top + kEdge, r.right - kEdge, r.bottom - kEdge};
        if (p.y >= inner.bottom) pane->DoCommand(85);
        else if (p.y < inner.top) pane->DoCommand(84);
        if (p.x >= inner.right) pane->DoCommand(93);
        else if (p.x < inner.left) pane->DoCommand(92);
    }
    return result;
}

void RegisterDropTarget(CWin*) {}
void RevokeDropTarget(CWin*) {}

CDropData* CurrentDropData() { return gIncoming.get(); }

void InstallDragDropHooks() {
    qnui::SetExternalDragHandler(&ExternalDragHook);
    SetDragOutOfferMaker(&MakeDragOffer);
}
