// Text items and their source, the dragged-box item, the link-paste task and the link helpers.
#include "graphics/data_items.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/controls/edit_pane.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/regions.h"
#include "graphics/picture.h"
#include "runtime/objects/prop_list_stream.h"
#include "runtime/textops/link_scanner.h"
#include "windows/box.h"
#include "windows/command_handler.h"
#include "windows/pane.h"

using namespace qndata;

namespace {

// Supplies the data behind dragged and pasted text, links and boxes. A CTextItem passes requests
// to its CTextSource, whose GetDataAs converts the stored UTF-8 text to the wanted type. For a
// link paste, a field registers and gets a number; GetDataAs turns that number back into the field
// and leaves the insertion to a CLinkPasteTask. A CPictureDragItem instead holds a property stream
// and a picture of the box drawn beforehand, with this flag set while the box draws.
bool gDrawingDragImage = false;

bool WriteBytes(MemHandle handle, const std::string& bytes) {
    if (bytes.size() > UINT32_MAX) return false;
    return SetHandleBytes(bytes.data(), handle, uint32_t(bytes.size())) == 0;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

// UTF-8 to UTF-16 (little-endian) with two zero bytes after; bad sequences become U+FFFD.
std::string Utf16Text(const std::string& utf8) {
    std::string out;
    // Two bytes out for each byte in is enough: one to three bytes make one unit, and four bytes
    // make two.
    out.reserve(utf8.size() * 2 + 2);
    auto put = [&out](uint32_t unit) {
        out.push_back(char(unit & 0xFF));
        out.push_back(char(unit >> 8));
    };
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    const size_t n = utf8.size();
    size_t i = 0;
    while (i < n) {
        const uint8_t c = s[i];
        uint32_t cp = 0xFFFD;
        // need is the number of continuation bytes. SIZE_MAX marks a byte that cannot start a
        // sequence: a stray continuation byte, C0 or C1 (always overlong), or anything above F4.
        size_t len = 1, need = 0;
        if (c < 0x80) cp = c, need = 0;
        else if ((c & 0xE0) == 0xC0 && c >= 0xC2) cp = c & 0x1F, need = 1;
        else if ((c & 0xF0) == 0xE0) cp = c & 0x0F, need = 2;
        else if ((c & 0xF8) == 0xF0 && c <= 0xF4) cp = c & 0x07, need = 3;
        else need = SIZE_MAX;
        if (need != SIZE_MAX && need > 0) {
            // The last continuation byte, at i + need, must lie inside the text.
            bool ok = i + need < n;
            for (size_t k = 1; ok && k <= need; ++k)
                if ((s[i + k] & 0xC0) != 0x80) ok = false;
            if (ok) {
                // Each step adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and ends as
                // 0x20AC.
                for (size_t k = 1; k <= need; ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
                const bool overlong = (need == 2 && cp < 0x800) || (need == 3 && cp < 0x10000);
                // Overlong forms, surrogates and values past U+10FFFF have the right byte pattern,
                // so the whole sequence is skipped and gives a single U+FFFD.
                if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
                len = need + 1;
            } else {
                cp = 0xFFFD;
            }
        } else if (need == SIZE_MAX) {
            cp = 0xFFFD;
        }
        // After a broken sequence len is still 1, so decoding resumes at the very next byte and a
        // good character there is kept.
        i += len;
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600, whose upper bits give D83D and whose low ten bits give DE00.
            cp -= 0x10000;
            put(0xD800 | (cp >> 10));
            put(0xDC00 | (cp & 0x3FF));
        } else {
            put(cp);
        }
    }
    out.push_back('\0');
    out.push_back('\0');
    return out;
}

// Cuts a UTF-8 text to at most `max` bytes without splitting a character.
std::string CutUtf8(const std::string& s, size_t max) {
    if (s.size() <= max) return s;
    // The cut moves back while the first byte left out is a continuation byte. For C3 A9 with max
    // 1, n drops from 1 to 0 and the result is empty.
    size_t n = max;
    while (n > 0 && (uint8_t(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n);
}

// Counts the links the scanner finds and where the first one lies.
class LinkCounter : public CLinkScanner {
public:
    LinkCounter() : CLinkScanner(1, true) {}
    void UrlPosition(int32_t start, int32_t length) override { Found(start, length); }
    void MailPosition(int32_t start, int32_t length) override { Found(start, length); }
    int count = 0;
    int32_t start = -1, length = 0;

private:
    void Found(int32_t s, int32_t l) {
        // Later links only raise count; start and length stay those of the first.
        if (count++ == 0) start = s, length = l;
    }
};

std::vector<HandlerRef>& PasteTargets() {
    // A field's number is its position here plus one, so entries are overwritten but not erased;
    // erasing one would renumber those after it.
    static std::vector<HandlerRef> targets;
    return targets;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Links

bool IsSingleLink(const char* text, size_t length) {
    // the scanner holds at most a 1025-byte token: longer texts are no single link
    if (!text || length == 0 || length > 1024) return false;
    LinkCounter counter;
    counter.Feed(reinterpret_cast<const uint8_t*>(text), length);
    counter.Feed(nullptr, 0);
    // One link must span the text from its first byte to its last; words or spaces around it make
    // the answer false.
    return counter.count == 1 && counter.start == 0 && size_t(counter.length) == length;
}

StatusCode LinkNameFromURL(const char* text, size_t length, MemHandle handle) {
    if (!handle || (!text && length)) return 6001;
    std::string url(text ? text : "", length);
    size_t end = url.size();
    if (end > 0 && (url[end - 1] == '/' || url[end - 1] == ':')) --end;
    size_t start = 0;
    for (size_t i = end; i > 0; --i)
        if (url[i - 1] == '/' || url[i - 1] == ':') {
            start = i;
            break;
        }
    return WriteBytes(handle, url.substr(start, end - start)) ? 0 : 6001;
}

std::string InternetShortcutText(const std::string& url) { return "[InternetShortcut]\r\nURL=" + url; }

std::string LinkFileDescription(const std::string& name) {
    std::string record(kFileDescriptionBytes, '\0');
    std::memcpy(&record[0], "URL ", 4);
    std::memcpy(&record[4], "QNic", 4);
    // Byte 10 holds the name's length and the name follows from 11, up to 63 bytes, so the record
    // needs at least 74. An empty name or one over 61 bytes leaves the length 0.
    if (!name.empty() && name.size() <= 61) {
        const std::string full = CutUtf8(name + ".URL", 63);
        record[10] = char(full.size());
        std::memcpy(&record[11], full.data(), full.size());
    }
    return record;
}

std::string LinkPastePrefix(const std::string& url) {
    if (url.find('@') != std::string::npos) {
        if (StartsWith(url, "mailto:") || StartsWith(url, "qnp://")) return "";
        return "mailto:";
    }
    if (StartsWith(url, "www")) return "http://";
    if (StartsWith(url, "ftp.")) return "ftp://";
    if (StartsWith(url, "nntp.")) return "nntp://";
    return "";
}

uint32_t RegisterLinkPasteTarget(CPane* field) {
    auto& targets = PasteTargets();
    const HandlerRef ref = MakeHandlerRef(field);
    // The whole list is searched for the field before a slot is reused; otherwise a field
    // registered further on could get a second number.
    for (size_t i = 0; i < targets.size(); ++i)
        if (targets[i].handler == ref.handler && targets[i].serial == ref.serial) return uint32_t(i + 1);
    // entries of fields that are gone are reused
    for (size_t i = 0; i < targets.size(); ++i)
        if (!ResolveHandlerRef(targets[i])) {
            targets[i] = ref;
            return uint32_t(i + 1);
        }
    targets.push_back(ref);
    // Numbers start at 1, which leaves 0 for GetDataAs to refuse.
    return uint32_t(targets.size());
}

// ---------------------------------------------------------------------------------------------
// CTextSource

CTextSource::CTextSource() = default;

CTextSource::~CTextSource() { FreeHandle(&text_); }

// Gives 1 when bytes were added, 0 when there was nothing to add and -1 when memory ran out. The
// three styles count only in the write that creates the handle; later writes append and ignore
// them.
int32_t CTextSource::Write(const void* bytes, uint32_t length, int32_t style1, int32_t style2, int32_t style3) {
    if (!bytes || length == 0) return 0;
    if (!text_) {
        text_ = AllocHandle(0);
        if (!text_) return -1;
        length_ = 0;
        style_[0] = style1;
        style_[1] = style2;
        style_[2] = style3;
    }
    if (AppendHandleBytes(bytes, text_, length) != 0) return -1;
    length_ += length;
    return 1;
}

int32_t CTextSource::GetRun(int32_t index, MemHandle* out, int32_t* style1, int32_t* style2, int32_t* style3) {
    // The source holds a single run, so index 0 is the only one answered. The caller receives a
    // clone and must free it.
    if (index != 0 || !text_ || !out) return -1;
    *out = CloneHandle(text_);
    if (!*out) return -1;
    if (style1) *style1 = style_[0];
    if (style2) *style2 = style_[1];
    if (style3) *style3 = style_[2];
    return 0;
}

void CTextSource::CopyTo(CTextSource* other) {
    if (!other || other == this) return;
    const std::string text = Text();
    // Appends to what the other source holds; its own styles stay if it already has a handle.
    other->Write(text.data(), uint32_t(text.size()), style_[0], style_[1], style_[2]);
}

int32_t CTextSource::TakeHandle(MemHandle* handle, int32_t dataType) {
    // Gives 1 and leaves the handle with the caller when it is empty or not of a text type. On 0
    // the source owns the handle and the caller's variable is cleared.
    if (!handle || !*handle || GetHandleLength(*handle) == 0) return 1;
    if (dataType != kText && dataType != kUText && dataType != kUtf8) return 1;
    FreeHandle(&text_);
    text_ = *handle;
    *handle = 0;
    length_ = GetHandleLength(text_);
    dataType_ = dataType;
    return 0;
}

std::string CTextSource::Text() const {
    std::string out;
    if (!text_ || length_ == 0) return out;
    HandleLock lock(text_);
    // The smaller of the two lengths is used, so the read cannot run past the handle. A failed
    // lock gives an empty text.
    if (lock) out.assign(lock.as<const char>(), std::min(length_, GetHandleLength(text_)));
    return out;
}

bool CTextSource::IsLink() const {
    // Checked on the stored length first, so a long text is not copied out just to be refused.
    if (!HasText() || length_ > 1024) return false;
    const std::string text = Text();
    return IsSingleLink(text.data(), text.size());
}

// For most types a null handle only asks whether the data could be given. kLinkPaste differs: its
// handle is input, and the call starts a paste instead of filling it.
bool CTextSource::GetDataAs(MemHandle handle, int32_t dataType) {
    switch (dataType) {
    case kText:
    case kUText:
    case kUtf8:
        // framework text is UTF-8 in every one of these types
        if (!HasText()) return false;
        return !handle || WriteBytes(handle, Text());
    case kUtf16:
        if (!HasText()) return false;
        return !handle || WriteBytes(handle, Utf16Text(Text()));
    case kURL:
        if (!IsLink()) return false;
        return !handle || WriteBytes(handle, Text());
    case kLinkName: {
        if (!IsLink()) return false;
        if (!handle) return true;
        const std::string text = Text();
        return LinkNameFromURL(text.data(), text.size(), handle) == 0;
    }
    case kShortcutFile:
        if (!HasText()) return false;
        if (!handle) return true;
        return WriteBytes(handle, IsLink() ? InternetShortcutText(Text()) : Text());
    case kFileDescription: {
        if (!IsLink()) return false;
        if (!handle) return true;
        const std::string text = Text();
        // If the name cannot be made, linkName stays empty and the record is still written, with a
        // name length of 0.
        MemHandle name = AllocHandle(0);
        std::string linkName;
        if (name && LinkNameFromURL(text.data(), text.size(), name) == 0) {
            const uint32_t n = GetHandleLength(name);
            // The lock ends with this block, before the handle is freed.
            HandleLock lock(name);
            if (lock && n) linkName.assign(lock.as<const char>(), n);
        }
        FreeHandle(&name);
        return WriteBytes(handle, LinkFileDescription(linkName));
    }
    case kLinkPaste: {
        // inside the program only: the 4 bytes name a registered text field
        if (!IsLink() || !handle || GetHandleLength(handle) != 4) return false;
        uint32_t token = 0;
        {
            HandleLock lock(handle);
            if (!lock) return false;
            std::memcpy(&token, lock.data(), 4);
        }
        auto& targets = PasteTargets();
        if (token == 0 || token > targets.size()) return false;
        // The field may have gone since it registered, so the reference is resolved at each
        // request.
        auto* field = dynamic_cast<CPane*>(ResolveHandlerRef(targets[token - 1]));
        if (!field) return false;
        // The task gets its own copy because this source may be deleted before the task runs.
        MemHandle copy = CloneHandle(text_);
        if (!copy) return false;
        new CLinkPasteTask(&copy, field);  // runs once and deletes itself
        return true;
    }
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// CTextItem

CTextItem::CTextItem(MemHandle* text, const RECT* bounds) : source_(new CTextSource()) {
    if (bounds) {
        bounds_ = *bounds;
        region_ = new CRegion(bounds);
    }
    if (text && *text) {
        const uint32_t n = GetHandleLength(*text);
        {
            HandleLock lock(*text);
            if (lock && n) source_->Write(lock.data(), n, 1, 10, 0);
        }
        // The constructor consumes the handle even when it was empty or could not be locked. The
        // lock has ended with the inner block by now.
        FreeHandle(text);
    }
    dataType_ = source_->DataType();
}

// The item owns the source and deletes it. A null source is accepted; GetData then answers 6001.
CTextItem::CTextItem(CTextSource* source, const RECT* bounds) : source_(source) {
    if (bounds) {
        bounds_ = *bounds;
        region_ = new CRegion(bounds);
    }
    if (source_) dataType_ = source_->DataType();
}

CTextItem::~CTextItem() {
    delete source_;
    delete region_;
}

void CTextItem::SetRegion(CRegion* region) {
    // Setting the region already held must do nothing, or it would be deleted and then kept. The
    // item owns the region it is given.
    if (region == region_) return;
    delete region_;
    region_ = region;
}

void CTextItem::DrawFeedback(int dx, int dy) {
    HDC dc = GetCurrentDrawingContext();
    // Without a region or a drawing context the base class draws the feedback.
    if (!region_ || !region_->Handle() || !dc) {
        CDragItem::DrawFeedback(dx, dy);
        return;
    }
    // the outline: the moved shape less the shape shrunk by a pixel on every side
    CRegion outline(region_), inner(region_);
    if (!outline.Handle() || !inner.Handle()) return;
    OffsetRgn(outline.Handle(), dx, dy);
    OffsetRgn(inner.Handle(), dx, dy);
    // Intersecting the four shifted copies does the shrinking: a shape from (0,0) to (10,8) leaves
    // (1,1) to (9,7), and the difference is a frame one pixel wide.
    const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& step : steps) {
        CRegion moved(region_);
        if (!moved.Handle()) return;
        OffsetRgn(moved.Handle(), dx + step[0], dy + step[1]);
        CombineRgn(inner.Handle(), inner.Handle(), moved.Handle(), RGN_AND);
    }
    CombineRgn(outline.Handle(), outline.Handle(), inner.Handle(), RGN_DIFF);
    // Inversion undoes itself, so a second call with the same offsets wipes the outline out.
    InvertRgn(dc, outline.Handle());
}

StatusCode CTextItem::GetData(int32_t index, MemHandle destination, int32_t kind) {
    if (index != 0) return 6005;
    if (!source_) return 6001;
    // Codes tell the causes apart: 6005 for an index other than 0, 6001 for no source, 6004 when
    // the source cannot give this type.
    return source_->GetDataAs(destination, kind) ? 0 : 6004;
}

StatusCode CTextItem::GetItemInfo(int32_t index, const void* data, DragItemInfo* record) {
    if (index != 0) return 6005;
    if (data) return 6004;
    if (record) {
        ClearItemInfo(0, record);
        record->rect = bounds_;
        record->dataType = dataType_;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// CPictureDragItem

bool IsDrawingDragImage() { return gDrawingDragImage; }

// The item takes over the stream and disposes of it in the destructor. The picture is optional:
// with no box, an empty rectangle or a failed CreateSection, image_ stays unset and DrawDragImage
// gives false.
CPictureDragItem::CPictureDragItem(CPropListStream* stream, POINT start, CBox* box) : stream_(stream), start_(start) {
    if (!box) return;
    bounds_ = box->AbsoluteRect();
    outline_ = bounds_;
    form_ = box->GetForm();
    if (bounds_.right <= bounds_.left || bounds_.bottom <= bounds_.top) return;
    auto* image = new CDeviceImage();
    if (image->CreateSection(bounds_) != 0) {
        delete image;
        return;
    }
    image->BeginDrawInto();
    // Raised only around Draw, so that code called from it can ask IsDrawingDragImage. It must
    // drop again before ordinary drawing resumes.
    gDrawingDragImage = true;
    box->Draw(0);
    gDrawingDragImage = false;
    image->EndDrawInto();
    image_ = image;
}

CPictureDragItem::~CPictureDragItem() {
    if (stream_) stream_->Dispose();
    delete image_;
}

StatusCode CPictureDragItem::GetData(int32_t index, MemHandle destination, int32_t kind) {
    if (index != 0) return 6005;
    if (kind != kToolPlacement) return 6004;
    if (!stream_) return 6001;
    // A null destination asks only whether the data exists, which the kind and stream checks have
    // settled.
    if (!destination) return 0;
    return stream_->CopyToHandle(destination) == 0 ? 0 : 6001;
}

StatusCode CPictureDragItem::GetItemInfo(int32_t index, const void* data, DragItemInfo* record) {
    if (index != 0) return 6005;
    if (data) return 6004;
    if (record) {
        ClearItemInfo(0, record);
        record->rect = bounds_;
        record->dataType = kToolPlacement;
    }
    return 0;
}

bool CPictureDragItem::DrawDragImage(const RECT& rect) {
    if (!image_) return false;
    image_->DrawScaled(rect, rect, false);
    return true;
}

// ---------------------------------------------------------------------------------------------
// CLinkPasteTask

CLinkPasteTask::CLinkPasteTask(MemHandle* url, CPane* field) : field_(MakeHandlerRef(field)) {
    // Ownership of the link text moves to the task, and the caller's handle is cleared. The field
    // is held as a reference that can be resolved later, not as a pointer, since it may be gone
    // when Run comes.
    if (url) {
        url_ = *url;
        *url = 0;
    }
    ScheduleIn(0);
}

CLinkPasteTask::~CLinkPasteTask() { FreeHandle(&url_); }

int32_t CLinkPasteTask::Run() {
    // Gives null when the field is gone or is no CInputPane; the task then inserts nothing and
    // still deletes itself.
    auto* field = dynamic_cast<CInputPane*>(ResolveHandlerRef(field_));
    std::string url;
    if (url_) {
        const uint32_t n = GetHandleLength(url_);
        // The lock ends with this block, well before the destructor frees url_.
        HandleLock lock(url_);
        if (lock && n) url.assign(lock.as<const char>(), n);
    }
    if (field && !url.empty()) {
        const std::string text = LinkPastePrefix(url) + url;
        int32_t start = 0, end = 0;
        field->GetSelection(&start, &end);
        if (auto* edit = dynamic_cast<CEditPane*>(field)) {
            // The selection is collapsed to its start, so ReplaceSelection inserts the link and
            // deletes none of the selected text.
            edit->SetSelection(start, start);
            edit->ReplaceSelection(text.data(), int32_t(std::min<size_t>(text.size(), INT32_MAX)));
        } else {
            // an input pane without an edit control: its text rebuilt around the insertion point
            const int32_t length = field->GetTextLength();
            // One byte more than the text length, leaving room for a closing zero.
            std::string whole(size_t(std::max(length, 0)) + 1, '\0');
            const int32_t got = length > 0 ? field->GetText(whole.data(), length) : 0;
            // Cut to the count GetText reported, held between 0 and length, so that no spare zero
            // bytes stay in the text.
            whole.resize(size_t(std::clamp(got, 0, length)));
            // A start below 0 or past the end is pulled into the text, because insert throws for a
            // position beyond the size.
            const size_t at = std::min(size_t(std::max(start, 0)), whole.size());
            whole.insert(at, text);
            field->SetText(whole.data(), int32_t(whole.size()));
            // The caret goes behind the link: 15 bytes inserted at 4 put it at 19.
            field->SetSelection(int32_t(at + text.size()), int32_t(at + text.size()));
        }
        field->Invalidate();
    }
    // The task must have been made with new, and none of its members may be used after this.
    delete this;
    return 0;
}

// ---------------------------------------------------------------------------------------------

void SetPanePicture(CPictureViewPane* pane, CPicture* picture) {
    // The picture belongs to this function from the call on, so without a pane to take it, it is
    // deleted here.
    if (!pane) {
        delete picture;
        return;
    }
    pane->TakePicture(picture);
    pane->Invalidate();
}
