// The system clipboard over the backend's selection (X11) or, headless, over the offer held in
// the process; the text offer and the ISO 8859-1 conversions.
#include "platform/ui/clipboard.h"

#include <algorithm>
#include <mutex>

#include "platform/ui/wm_internal.h"

namespace qnui {
namespace {

// Guards gHeld alone and is not recursive, so it is released before calls to the backend, which
// may need ClipboardOfferToServe or ClipboardLostToOtherProgram.
std::mutex gMutex;
std::shared_ptr<ClipboardOffer> gHeld;

// Null before the window system has started and for a backend other than X11. The functions below
// then work on gHeld alone.
Backend* DisplayBackend() {
    State& s = S();
    if (!s.started || !s.backend || s.backend->kind() != BackendKind::X11) return nullptr;
    return s.backend.get();
}

// The text is held in a shared constant string, so a reader that got it from RenderShared can go
// on using it after the offer has been replaced.
class TextOffer final : public ClipboardOffer {
public:
    explicit TextOffer(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}
    std::vector<std::string> Targets() override { return {"UTF8_STRING", "text/plain;charset=utf-8", "STRING"}; }
    bool Render(const std::string& target, std::string* bytes) override {
        if (IsUtf8(target)) *bytes = *text_;
        else if (target == "STRING") *bytes = Utf8ToLatin1(*text_);
        else return false;
        return true;
    }
    std::shared_ptr<const std::string> RenderShared(const std::string& target) override {
        if (IsUtf8(target)) return text_;
        // STRING has to be converted, so the base class renders it into a fresh string; an unknown
        // target gives null there.
        return ClipboardOffer::RenderShared(target);
    }

private:
    static bool IsUtf8(const std::string& target) {
        return target == "UTF8_STRING" || target == "text/plain;charset=utf-8";
    }
    std::shared_ptr<const std::string> text_;
};

}  // namespace

// The fallback for offers that keep no shared bytes: it renders into a new string, which the
// caller then shares.
std::shared_ptr<const std::string> ClipboardOffer::RenderShared(const std::string& target) {
    auto bytes = std::make_shared<std::string>();
    if (!Render(target, bytes.get())) return nullptr;
    return bytes;
}

std::shared_ptr<ClipboardOffer> MakeTextClipboardOffer(const std::string& utf8) {
    return std::make_shared<TextOffer>(utf8);
}

bool SetClipboardOffer(std::shared_ptr<ClipboardOffer> offer) {
    Backend* b = DisplayBackend();
    {
        std::lock_guard<std::mutex> lock(gMutex);
        // Stored before ownership is claimed, so that a request arriving as soon as the display
        // names this process finds the data.
        gHeld = offer;
    }
    if (!b) return true;
    if (!offer) {
        b->clipboardDisown();
        return true;
    }
    if (b->clipboardOwn()) return true;
    std::lock_guard<std::mutex> lock(gMutex);
    // The display refused, so the offer is dropped again. The one held before the call was already
    // replaced and does not come back.
    gHeld.reset();
    return false;
}

std::shared_ptr<ClipboardOffer> ClipboardOfferToServe() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gHeld;
}

void ClipboardLostToOtherProgram() {
    std::lock_guard<std::mutex> lock(gMutex);
    gHeld.reset();
}

bool ClipboardOwnedHere() {
    Backend* b = DisplayBackend();
    // Under X11 a held offer is not enough: the backend must also still count this process as
    // owner. Headless, holding an offer is owning the clipboard.
    if (b && !b->clipboardOwned()) return false;
    std::lock_guard<std::mutex> lock(gMutex);
    return gHeld != nullptr;
}

std::shared_ptr<ClipboardOffer> HeldClipboardOffer() {
    if (!ClipboardOwnedHere()) return nullptr;
    // The lock is taken anew after the ownership check, so the offer may have gone in between. The
    // result can then be null, and callers test it.
    std::lock_guard<std::mutex> lock(gMutex);
    return gHeld;
}

bool GetClipboardTargets(std::vector<std::string>* targets) {
    targets->clear();
    // Our own offer is asked directly, without waiting on the display.
    if (auto held = HeldClipboardOffer()) {
        *targets = held->Targets();
        return true;
    }
    Backend* b = DisplayBackend();
    // Headless with nothing held is an empty clipboard, which is a success with no targets.
    if (!b) return true;
    return b->clipboardTargets(targets);
}

bool ClipboardOffersTarget(const std::string& target) {
    std::vector<std::string> targets;
    if (!GetClipboardTargets(&targets)) return false;
    return std::find(targets.begin(), targets.end(), target) != targets.end();
}

bool ReadClipboard(const std::string& target, std::string* bytes) {
    bytes->clear();
    if (auto held = HeldClipboardOffer()) {
        std::vector<std::string> targets = held->Targets();
        // A target must be listed to be read, even if Render would accept it, so a paste from
        // ourselves follows the list other programs see.
        if (std::find(targets.begin(), targets.end(), target) == targets.end()) return false;
        // The size limit holds for our own data too, and a failed render leaves no partial bytes
        // behind.
        if (!held->Render(target, bytes) || bytes->size() > kClipboardReadCap) {
            bytes->clear();
            return false;
        }
        return true;
    }
    Backend* b = DisplayBackend();
    if (!b) return false;
    return b->clipboardRead(target, bytes);
}

namespace {
// In order of preference. STRING comes last because it cannot hold characters beyond ISO 8859-1.
const char* const kTextTargets[] = {"UTF8_STRING", "text/plain;charset=utf-8", "STRING"};
}

bool ReadClipboardText(std::string* utf8) {
    utf8->clear();
    std::vector<std::string> targets;
    if (!GetClipboardTargets(&targets)) return false;
    for (const char* t : kTextTargets) {
        if (std::find(targets.begin(), targets.end(), t) == targets.end()) continue;
        std::string bytes;
        // A target may be listed and still fail to arrive, so the next one is tried before giving
        // up.
        if (!ReadClipboard(t, &bytes)) continue;
        *utf8 = std::string(t) == "STRING" ? Latin1ToUtf8(bytes) : std::move(bytes);
        return true;
    }
    return false;
}

bool ClipboardOffersText() {
    std::vector<std::string> targets;
    if (!GetClipboardTargets(&targets)) return false;
    for (const char* t : kTextTargets)
        if (std::find(targets.begin(), targets.end(), t) != targets.end()) return true;
    return false;
}

int FlushClipboard() {
    Backend* b = DisplayBackend();
    // There is nothing to hand over when the data lives only in this process or another program
    // owns the clipboard.
    if (!b || !ClipboardOwnedHere()) return -1;
    return b->clipboardFlush();
}

std::string Latin1ToUtf8(const std::string& latin1) {
    std::string out;
    out.reserve(latin1.size() + latin1.size() / 4);
    for (unsigned char c : latin1) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // Values from 0x80 to 0xFF always take two bytes, the first being C2 or C3: 0xE9
            // becomes C3 A9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string Utf8ToLatin1(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // The length comes from the lead byte. A stray continuation byte gets length 1, as does a
        // sequence cut off by the end of the text, and the check below turns it into '?'.
        size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        if (i + len > utf8.size()) len = 1;
        // The shift leaves the payload bits of the lead: 0x1F for two bytes, 0x0F for three, 0x07
        // for four. C3 A9 gives 3, then 0xE9.
        uint32_t cp = len == 1 ? c : c & (0x7F >> len);
        bool ok = len == 1 ? c < 0x80 : true;
        for (size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(utf8[i + k]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                // Only the bytes before the mismatch are consumed, so the byte that broke the
                // sequence is read again as a new start and is not lost.
                len = k;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // One '?' stands for a whole character: the three bytes E2 82 AC give 0x20AC, above 0xFF,
        // and so a single '?'.
        out += ok && cp <= 0xFF ? static_cast<char>(cp) : '?';
        i += len;
    }
    return out;
}

}  // namespace qnui
