// The system clipboard: a program offers typed data by target name ("UTF8_STRING", "image/png",
// private names), rendered only when someone asks, and reads the clipboard by target. Under X11
// this is the CLIPBOARD selection; headless (or before the window system starts) it is held in
// the process, with the same interface.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace qnui {

// Every wait for another program ends after this long with nothing.
constexpr int kClipboardWaitMs = 2000;
// A whole transfer from another program ends after this long with nothing, however steadily its
// pieces come; and once past the first wait, one that brings less than this many bytes a second
// on average is given up too.
constexpr int kClipboardTransferMs = 10000;
constexpr size_t kClipboardMinBytesPerSecond = 16384;
// Reads above this are abandoned (the largest data a blob field takes).
constexpr size_t kClipboardReadCap = size_t(64) << 20;

// Data on offer: its targets in order of preference, each rendered on request.
class ClipboardOffer {
public:
    virtual ~ClipboardOffer() = default;
    virtual std::vector<std::string> Targets() = 0;
    // The bytes of one target; false when it cannot be given after all.
    virtual bool Render(const std::string& target, std::string* bytes) = 0;
    // The same bytes without a copy of its own where the offer keeps them (large data is served
    // from them in pieces); null when the target cannot be given.
    virtual std::shared_ptr<const std::string> RenderShared(const std::string& target);
};

// Text offered as UTF8_STRING, "text/plain;charset=utf-8" and STRING (ISO 8859-1, '?' for
// characters outside it). The text is UTF-8.
std::shared_ptr<ClipboardOffer> MakeTextClipboardOffer(const std::string& utf8);

// Puts an offer on the clipboard (this process becomes its owner); false when the display
// refused. A null offer empties the clipboard when this process owns it.
bool SetClipboardOffer(std::shared_ptr<ClipboardOffer> offer);
// The offer this process holds while it owns the clipboard, else null: a paste from our own
// offer uses it directly, without a round trip through the display.
std::shared_ptr<ClipboardOffer> HeldClipboardOffer();
bool ClipboardOwnedHere();
// The targets on offer; false when the clipboard cannot be read (its owner does not answer).
// An empty clipboard gives true and no targets.
bool GetClipboardTargets(std::vector<std::string>* targets);
bool ClipboardOffersTarget(const std::string& target);
// The bytes of one target; false when it is not offered, the owner does not answer in time or
// the data is larger than kClipboardReadCap.
bool ReadClipboard(const std::string& target, std::string* bytes);
// Text from the clipboard as UTF-8: UTF8_STRING, else "text/plain;charset=utf-8", else STRING
// (ISO 8859-1, converted); false when none of them is on offer.
bool ReadClipboardText(std::string* utf8);
bool ClipboardOffersText();
// Hands the data to a clipboard manager so that it outlives the program: 0 when a manager took
// it, -1 when none runs or it did not answer in time. Headless: -1.
int FlushClipboard();

// ISO 8859-1 bytes as UTF-8, and UTF-8 as ISO 8859-1 ('?' for what it cannot hold).
std::string Latin1ToUtf8(const std::string& latin1);
std::string Utf8ToLatin1(const std::string& utf8);

// The backend's side: the offer to serve to other programs (held whether or not the display
// still names us its owner), and the news that another program took the clipboard.
std::shared_ptr<ClipboardOffer> ClipboardOfferToServe();
void ClipboardLostToOtherProgram();

}  // namespace qnui
