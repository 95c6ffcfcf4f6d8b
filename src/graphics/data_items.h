// The data items of this layer: CTextItem over a CTextSource (text in every text type and, when
// it is one link, as a URL, a link name, an Internet shortcut and a file description), the
// dragged-box item CPictureDragItem, CLinkPasteTask (a dropped URL typed into a text field with
// the scheme it lacks), the link tests and SetPanePicture.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "graphics/device_image.h"
#include "runtime/memhandle.h"
#include "windows/drag_item.h"
#include "windows/timer_task.h"

class CBox;
class CBoxFormLink;
class CPane;
class CPicture;
class CPictureViewPane;
class CPropListStream;
class CRegion;

namespace qndata {
// The data types the text items answer in.
constexpr int32_t kFileDescription = 2, kLinkPaste = 3, kText = 6, kURL = 15, kLinkName = 19, kShortcutFile = 20,
                  kToolPlacement = 22, kUText = 26, kUtf8 = 39, kUtf16 = 40;
constexpr size_t kFileDescriptionBytes = 90;
}  // namespace qndata

// The text behind a CTextItem: UTF-8 bytes written in pieces.
class CTextSource {
public:
    CTextSource();
    virtual ~CTextSource();
    CTextSource(const CTextSource&) = delete;
    CTextSource& operator=(const CTextSource&) = delete;

    // Appends: 1, 0 for an empty write, -1 when memory runs out. The first write sets the style.
    virtual int32_t Write(const void* bytes, uint32_t length, int32_t style1, int32_t style2, int32_t style3);
    // A copy of the whole text as run 0 (the caller owns it): 0, or -1 for another run or no text.
    virtual int32_t GetRun(int32_t index, MemHandle* out, int32_t* style1, int32_t* style2, int32_t* style3);
    virtual void CopyTo(CTextSource* other);
    // Types 6, 26 and 39: takes a non-empty handle (*handle cleared): 0, or 1 when nothing was taken.
    virtual int32_t TakeHandle(MemHandle* handle, int32_t dataType);
    // Whether the type can be given; with a handle, the data is written into it.
    virtual bool GetDataAs(MemHandle handle, int32_t dataType);
    virtual bool HasText() const { return text_ != 0 && length_ > 0; }
    int32_t DataType() const { return dataType_; }
    // The text (empty when none).
    std::string Text() const;

private:
    bool IsLink() const;

    MemHandle text_ = 0;
    uint32_t length_ = 0;
    int32_t dataType_ = qndata::kText;
    int32_t style_[3] = {1, 10, 0};
};

class CTextItem : public CDragItem {
public:
    // The handle's contents move into a new source (the handle variable is cleared).
    CTextItem(MemHandle* text, const RECT* bounds);
    // Owns the source.
    CTextItem(CTextSource* source, const RECT* bounds);
    ~CTextItem() override;
    StatusCode GetData(int32_t index, MemHandle destination, int32_t kind) override;
    int32_t GetItemCount() override { return 1; }
    int HasData(int32_t index) override { return index == 0 && source_ && source_->HasText() ? 1 : 0; }
    StatusCode GetItemInfo(int32_t index, const void* data, DragItemInfo* record) override;
    // The outline of the region the text covers (its bounds until told otherwise) moved by the
    // offset, inverted, so that a second call at the same offset takes it away.
    void DrawFeedback(int dx, int dy) override;
    // The shape the text covers, such as a selection over several lines (owned from now on; the
    // previous one is deleted). Null leaves the item with its bounds alone.
    void SetRegion(CRegion* region);
    CRegion* Region() const { return region_; }
    CTextSource* Source() const { return source_; }

private:
    CTextSource* source_ = nullptr;
    RECT bounds_{0, 0, 0, 0};
    CRegion* region_ = nullptr;
    int32_t dataType_ = qndata::kText;
};

// A box being dragged (a tool-bar button being placed): its image captured for the drag, its
// property-list stream handed over as tool-bar placement data (type 22).
class CPictureDragItem : public CDragItem {
public:
    // Owns the stream.
    CPictureDragItem(CPropListStream* stream, POINT start, CBox* box);
    ~CPictureDragItem() override;
    StatusCode GetData(int32_t index, MemHandle destination, int32_t kind) override;
    int32_t GetItemCount() override { return 1; }
    StatusCode GetItemInfo(int32_t index, const void* data, DragItemInfo* record) override;
    bool DrawDragImage(const RECT& rect) override;
    bool HasDragImage() override { return image_ != nullptr; }
    POINT Start() const { return start_; }

private:
    RECT outline_{0, 0, 0, 0};
    CPropListStream* stream_ = nullptr;
    RECT bounds_{0, 0, 0, 0};
    POINT start_{0, 0};
    CBoxFormLink* form_ = nullptr;
    CDeviceImage* image_ = nullptr;
};

// Set while a box draws itself into a drag image.
bool IsDrawingDragImage();

// A URL dropped on a text field, typed in at its insertion point on the next idle time with the
// scheme it lacks ("www…" http, "ftp.…" ftp, "nntp.…" nntp, an address mailto). Deletes itself.
class CLinkPasteTask : public CTimerTask {
public:
    // Takes the URL handle (the variable is cleared).
    CLinkPasteTask(MemHandle* url, CPane* field);
    ~CLinkPasteTask() override;
    int32_t Run() override;
    static constexpr int32_t kTaskValue = 17044;

private:
    MemHandle url_ = 0;
    HandlerRef field_;
};

// The scheme a dropped link gets in front ("" for none).
std::string LinkPastePrefix(const std::string& url);
// The reference a 'QNcf' request carries in its 4 bytes: a number standing for the field, good
// inside this program only.
uint32_t RegisterLinkPasteTarget(CPane* field);

// Exactly one link (web or mail) from the first byte to the last.
bool IsSingleLink(const char* text, size_t length);
// The URL's last path component into the handle (resized): 0, or 6001.
StatusCode LinkNameFromURL(const char* text, size_t length, MemHandle handle);
// The Internet shortcut text of a link.
std::string InternetShortcutText(const std::string& url);
// The 90-byte file description record of a link named `name`.
std::string LinkFileDescription(const std::string& name);

// Gives the pane the picture (ownership passes) and redraws it.
void SetPanePicture(CPictureViewPane* pane, CPicture* picture);
