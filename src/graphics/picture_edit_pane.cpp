// CPictureEditPane: zoom, quarter turns, fitting, tools, DCX pages, saving; the picture fields'
// viewer and form editor hooks.
#include "graphics/picture_edit_pane.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

#include "fields/blob_field.h"
#include "files/replace_write.h"
#include "files/zwfile.h"
#include "graphics/drawing/classic_controls.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/image_dispatch.h"
#include "platform/gdi/gdi.h"
#include "runtime/resource_hooks.h"
#include "runtime/services/settings.h"
#include "runtime/time/dates.h"
#include "windows/command_handler.h"
#include "windows/menu_state.h"
#include "windows/window_utils.h"

using namespace picedit;

namespace {

constexpr int32_t kCmdClose = 4, kCmdSaveAs = 5, kCmdSave = 6, kCmdCopy = 19, kCmdClearSelection = 23;
// The four arrow keys are consecutive codes from left to down (left, up, right, down).
constexpr int kVkPrior = 0x21, kVkNext = 0x22, kVkLeft = 0x25, kVkDown = 0x28;
// The alert shown when the pane closes itself (its picture no longer covers the view).
constexpr int32_t kPaneAlertList = 400, kPaneAlertItem = 60;
constexpr int32_t kSaveDialog = 1;
constexpr uint32_t kSaveDialogFlags = 13;

// True for an inverted rectangle as well as a zero one, so the all-zero selection_ that
// ContentChanged leaves counts as no selection.
bool RectEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// Only the top byte is cast to unsigned before its shift: a byte of 0x80 or more moved up 24
// places would not fit a signed int, while the lower three always do. The bytes 10 20 00 00 (hex)
// give 0x2010.
uint32_t ReadLE32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// Copies the handle's bytes out, so the lock lasts only for the copy and not for a whole decode or
// save. An empty handle succeeds with an empty vector; callers that need data must test for that
// separately.
bool HandleBytes(MemHandle h, std::vector<uint8_t>* out) {
    out->clear();
    if (!h) return false;
    const uint32_t n = GetHandleLength(h);
    if (!n) return true;
    HandleLock lock(h);
    if (!lock) return false;
    out->assign(lock.as<const uint8_t>(), lock.as<const uint8_t>() + n);
    return true;
}

// Framework seconds (local wall-clock time since 1904) as a file time.
bool ToTimespec(uint32_t seconds, timespec* out) {
    DateRecord r{};
    SecondsToDateRecord(seconds, &r);
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so March 2000 becomes tm_year 100 and
    // tm_mon 2.
    t.tm_year = r.year - 1900;
    t.tm_mon = r.month - 1;
    t.tm_mday = r.day;
    t.tm_hour = r.hour;
    t.tm_min = r.minute;
    t.tm_sec = r.second;
    // A negative value lets mktime work out whether daylight saving applied on that date; a fixed
    // 0 would put summer times an hour off where it is observed.
    t.tm_isdst = -1;
    const time_t when = std::mktime(&t);
    if (when == static_cast<time_t>(-1)) return false;
    out->tv_sec = when;
    out->tv_nsec = 0;
    return true;
}

// TrackDrag's drawing callback for TrackShape; data points to the tool number, which must stay
// alive for the whole drag. The marker returns early with its thick pen, and a tool that is
// neither line nor oval is drawn as a rectangle.
void DrawShape(CWin*, HDC dc, POINT anchor, POINT current, void* data) {
    const int tool = *static_cast<int*>(data);
    if (!dc) return;
    if (tool == kToolMarker) {
        HPEN pen = CreatePen(PS_SOLID, 5, RGB(0, 0, 0xb0));
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, anchor.x, anchor.y, nullptr);
        LineTo(dc, current.x, current.y);
        // The old pen goes back first because GDI does not properly delete an object that is still
        // selected into a device context.
        SelectObject(dc, old);
        DeleteObject(pen);
        return;
    }
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0xFF, 0, 0));
    HGDIOBJ old = SelectObject(dc, pen);
    // The null brush leaves the inside of ovals and rectangles unfilled, so the picture stays
    // visible through the shape.
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    const int l = std::min(anchor.x, current.x), t = std::min(anchor.y, current.y);
    // GDI leaves out the right and bottom edges of these shapes, hence the 1 added. A drag from
    // (10,10) to (4,12) gives the box 4,10,11,13, which includes both end points whichever way the
    // mouse went.
    const int r = std::max(anchor.x, current.x) + 1, b = std::max(anchor.y, current.y) + 1;
    if (tool == kToolLine) {
        MoveToEx(dc, anchor.x, anchor.y, nullptr);
        LineTo(dc, current.x, current.y);
    } else if (tool == kToolOval) {
        Ellipse(dc, l, t, r, b);
    } else {
        Rectangle(dc, l, t, r, b);
    }
    SelectObject(dc, oldBrush);
    SelectObject(dc, old);
    DeleteObject(pen);
}

}  // namespace

CPictureEditPane::CPictureEditPane() = default;

// Only the encoded bytes are freed by hand; image_ is a shared pointer, so the decoded pixels go
// with their last holder.
CPictureEditPane::~CPictureEditPane() { FreeHandle(&data_); }

int CPictureEditPane::CreateIn(CView* parent, const RECT& rect) {
    return CreateWithFlags(0, 0x7000 | 0x1000 | 0x2000, &rect, parent, parent);
}

// ---------------------------------------------------------------------------------------------
// Data, pages

StatusCode CPictureEditPane::LoadPageTable(MemHandle handle) {
    // The old table is dropped before any check, so a failed load leaves no pages and ShowPage
    // then refuses every number.
    pages_.clear();
    pageCount_ = page_ = 0;
    if (!handle) return 4202;
    std::vector<uint8_t> bytes;
    if (!HandleBytes(handle, &bytes) || bytes.size() < 4 || ReadLE32(bytes.data()) != kDCXMagic) return 4203;
    // The table follows the 4-byte magic as little-endian offsets and ends at a zero entry, at
    // kMostPages entries or where the data runs out. A table with no entries still returns 0 here;
    // DecodeCurrent then reports 4203 because page 0 does not exist.
    for (size_t at = 4; pages_.size() < static_cast<size_t>(kMostPages) && at + 4 <= bytes.size(); at += 4) {
        const uint32_t offset = ReadLE32(bytes.data() + at);
        if (offset == 0) break;
        pages_.push_back(offset);
    }
    pageCount_ = static_cast<int>(pages_.size());
    return 0;
}

// Decodes data_, or for DCX the current page of it, into a new image and replaces image_ only on
// success. ShowPage relies on this: after a failed page the earlier picture is still there to
// show.
StatusCode CPictureEditPane::DecodeCurrent() {
    std::vector<uint8_t> bytes;
    if (!HandleBytes(data_, &bytes) || bytes.empty()) return 6001;
    auto image = std::make_shared<DecodedImage>();
    StatusCode st = 0;
    if (codec_ == kCodecDcx) {
        if (page_ < 0 || page_ >= pageCount_) return 4203;
        // a page runs from its offset to the next page's, or to the end; both within the data
        const uint64_t from = pages_[static_cast<size_t>(page_)];
        // With offsets 4100 and 9000 in 20000 bytes, page 0 is bytes 4100 to 8999 and page 1 runs
        // from 9000 to the end. Offsets that go backwards or start past the data give an empty
        // range and are refused below.
        uint64_t to = page_ + 1 < pageCount_ ? pages_[static_cast<size_t>(page_ + 1)] : bytes.size();
        if (to > bytes.size()) to = bytes.size();
        if (from >= to) return 4203;
        // Each DCX page is a complete PCX image, so the page's bytes go to the decoder under that
        // codec and not under codec_.
        st = ::DecodeImage(bytes.data() + from, static_cast<size_t>(to - from), kCodecPcx, image.get());
    } else {
        st = ::DecodeImage(bytes.data(), bytes.size(), codec_, image.get());
    }
    if (st != 0) return st;
    if (image->empty()) return 6001;
    image_ = std::move(image);
    return 0;
}

// Takes over the handle and clears the caller's variable even when decoding then fails, so the
// caller must not count on having the data back. A null handle pointer just drops the old picture
// and ends in an error: 4202 for DCX, otherwise 6001.
StatusCode CPictureEditPane::SetImageData(MemHandle* handle, int codec) {
    FreeHandle(&data_);
    if (handle) {
        data_ = *handle;
        *handle = 0;
    }
    codec_ = codec;
    image_.reset();
    pages_.clear();
    pageCount_ = page_ = 0;
    // The page table has to be read before DecodeCurrent, which finds the page's byte range in it.
    if (codec == kCodecDcx) {
        const StatusCode st = LoadPageTable(data_);
        if (st != 0) return st;
    }
    const StatusCode st = DecodeCurrent();
    ContentChanged(false);
    return st;
}

// Shows an image decoded elsewhere, without its encoded bytes. With data_ empty, SaveImage returns
// 6001 for such a picture, and with codec_ 0 the page commands do nothing.
void CPictureEditPane::SetSharedImage(std::shared_ptr<const DecodedImage> image) {
    FreeHandle(&data_);
    codec_ = 0;
    pages_.clear();
    pageCount_ = page_ = 0;
    image_ = std::move(image);
    ContentChanged(false);
}

// Takes page numbers from 1, while page_ counts from 0. The page number is set first because
// DecodeCurrent reads it, and is put back on failure so that it still matches the picture shown.
StatusCode CPictureEditPane::ShowPage(int n) {
    if (codec_ != kCodecDcx || n < 1 || n > pageCount_) return 4203;
    const int previous = page_;
    page_ = n - 1;
    const StatusCode st = DecodeCurrent();
    if (st != 0) {
        page_ = previous;
        return st;
    }
    ContentChanged(false);
    return 0;
}

// The four page moves leave range checks to ShowPage. On the first page page_ is 0, so next asks
// for page 2 and previous asks for page 0, which is refused and changes nothing.
void CPictureEditPane::NextPage() { ShowPage(page_ + 2); }
void CPictureEditPane::PreviousPage() { ShowPage(page_); }
void CPictureEditPane::FirstPage() { ShowPage(1); }
void CPictureEditPane::LastPage() { ShowPage(pageCount_); }

// The encoded bytes must go along with the image: Draw decodes data_ again whenever it finds no
// image, and the picture would come back.
void CPictureEditPane::FreeImage() {
    image_.reset();
    FreeHandle(&data_);
    codec_ = 0;
    pages_.clear();
    pageCount_ = page_ = 0;
    ContentChanged(false);
}

void CPictureEditPane::SetFileRecord(const std::string& name, uint32_t created, uint32_t modified) {
    fileName_ = name;
    created_ = created;
    modified_ = modified;
}

// ---------------------------------------------------------------------------------------------
// Geometry

RECT CPictureEditPane::ContentBounds() const {
    if (!image_ || image_->empty()) return RECT{0, 0, 0, 0};
    // The size is rounded in picture orientation and the sides swapped afterwards. A 301 by 200
    // picture at zoom 0.5 is 151 by 100, or 100 by 151 after a quarter turn. Each side is at least
    // 1, so a tiny zoom never leaves a real picture without bounds.
    int w = static_cast<int>(std::lround(image_->width * static_cast<double>(zoom_)));
    int h = static_cast<int>(std::lround(image_->height * static_cast<double>(zoom_)));
    if (angle_ == 90 || angle_ == 270) std::swap(w, h);
    return RECT{0, 0, std::max(1, w), std::max(1, h)};
}

// Removes the zoom, then undoes the clockwise turn. For a 100 by 50 picture at zoom 2 and 90
// degrees, view point (20,40) becomes u 10, v 20 and so picture point (20,40). The cases must stay
// the inverse of those in ImageToView and agree with the index tables in RenderInto.
void CPictureEditPane::ViewToImage(double vx, double vy, double* ix, double* iy) const {
    const double u = vx / zoom_, v = vy / zoom_;
    const double w = image_ ? image_->width : 0, h = image_ ? image_->height : 0;
    switch (angle_) {
    case 90: *ix = v; *iy = h - u; break;
    case 180: *ix = w - u; *iy = h - v; break;
    case 270: *ix = w - v; *iy = u; break;
    default: *ix = u; *iy = v; break;
    }
}

void CPictureEditPane::ImageToView(double ix, double iy, double* vx, double* vy) const {
    // The turn comes first and the zoom last, the reverse of ViewToImage. Width and height are
    // those of the unturned picture.
    const double w = image_ ? image_->width : 0, h = image_ ? image_->height : 0;
    double u = ix, v = iy;
    switch (angle_) {
    case 90: u = h - iy; v = ix; break;
    case 180: u = w - ix; v = h - iy; break;
    case 270: u = iy; v = w - ix; break;
    default: break;
    }
    *vx = u * zoom_;
    *vy = v * zoom_;
}

void CPictureEditPane::ContentChanged(bool keepOrigin) {
    // Used after the picture, page or angle changes. Scroll bars are set to the new content size
    // before scrolling, and both steps are left out while the pane has no window. The selection is
    // cleared because its coordinates belong to the old content.
    if (GetHWND()) AdjustScrollBars();
    if (!keepOrigin && GetHWND()) ScrollTo(0, 0);
    selection_ = RECT{0, 0, 0, 0};
    Invalidate();
}

void CPictureEditPane::SetZoom(float factor) {
    // Written as a negated range so that a NaN factor is refused too. A refused factor leaves the
    // zoom as it was, without any report to the caller.
    if (!(factor > 0.001f && factor <= 20.0f) || !image_) return;
    // Tested in double before the zoom is stored, so the content sides computed later in
    // ContentBounds stay within kMostZoomedSide.
    if (image_->width * static_cast<double>(factor) > kMostZoomedSide ||
        image_->height * static_cast<double>(factor) > kMostZoomedSide)
        return;
    POINT origin{};
    // Read before the zoom and scroll bars change, so the position restored below is the one the
    // user had.
    if (GetHWND()) GetScrollOrigin(&origin);
    zoom_ = factor;
    if (GetHWND()) AdjustScrollBars();
    // the origin stays where the picture still covers the view
    if (GetHWND()) {
        RECT view{}, content = ContentBounds();
        GetLocalClientRect(&view);
        const int maxX = std::max(0, static_cast<int>(content.right - (view.right - view.left)));
        const int maxY = std::max(0, static_cast<int>(content.bottom - (view.bottom - view.top)));
        ScrollTo(std::min<int>(origin.x, maxX), std::min<int>(origin.y, maxY));
    }
    // During ResizeBy the fit runs with fitting_ set, and the repaint is not asked for here.
    if (!fitting_) Invalidate();
}

void CPictureEditPane::ZoomBy(float ratio) {
    const float next = zoom_ * ratio;
    // Stepwise zooming stops at 0.01, well above the 0.001 that SetZoom accepts, so a fit can go
    // smaller than the zoom-out command.
    if (next > 0.01f) SetZoom(next);
}

// Returns the zoom that fits one side of the turned picture without setting it. With no picture,
// or no room to fit into, the answer is 1.
float CPictureEditPane::FitZoom(bool byWidth) {
    if (!image_) return 1.0f;
    RECT view{};
    GetLocalClientRect(&view);
    const int viewW = view.right - view.left, viewH = view.bottom - view.top;
    const int bar = GetVScrollBarWidth();
    const bool turned = angle_ == 90 || angle_ == 270;
    const double w = turned ? image_->height : image_->width, h = turned ? image_->width : image_->height;
    if (w <= 0 || h <= 0) return 1.0f;
    // the side fitted loses a scroll bar's room when the other side overflows; between clearly
    // fitting and clearly overflowing, the room is lowered pixel by pixel until the other side fits
    const int room = byWidth ? viewW : viewH, other = byWidth ? viewH : viewW;
    const double side = byWidth ? w : h, otherSide = byWidth ? h : w;
    // In a 400 by 300 view, an 800 by 600 picture fits by width at 0.5 at once. At 800 by 610 the
    // height first fits when the room is down to 393, giving 0.49125 and a height of 299.7, so no
    // bar is needed and little width is lost.
    for (int less = 0; less <= bar; ++less) {
        const double z = (room - less) / side;
        if (z <= 0) break;
        if (otherSide * z <= other) return static_cast<float>(z);
    }
    // The other side overflows even with a whole bar's width taken off, so the bar will be there
    // and its full room is given up. With a 16-pixel bar, an 800 by 1000 picture in a 400 by 300
    // view gets 384 / 800, or 0.48.
    const double z = (room - bar) / side;
    return z > 0 ? static_cast<float>(z) : 1.0f;
}

void CPictureEditPane::FitHeight() { SetZoom(FitZoom(false)); }
void CPictureEditPane::FitWidth() { SetZoom(FitZoom(true)); }
// The smaller of the two zooms is the one at which both sides are within the view.
void CPictureEditPane::FitWhole() { SetZoom(std::min(FitZoom(true), FitZoom(false))); }

void CPictureEditPane::Rotate(int degrees) {
    // Only quarter turns are accepted, because the drawing and both coordinate conversions know
    // just the angles 0, 90, 180 and 270.
    if (degrees == 0 || degrees % 90 != 0) return;
    int next = (angle_ + degrees) % 360;
    if (next < 0) next = 0;
    angle_ = next;
    ContentChanged(false);
}

// ---------------------------------------------------------------------------------------------
// Drawing

void CPictureEditPane::RenderInto(const RECT& content, uint32_t* out) const {
    const int w = content.right - content.left, h = content.bottom - content.top;
    // out must hold width times height pixels, row after row from the top. The rectangle is in
    // content coordinates and may reach past the picture; those pixels come out white.
    if (!out || w <= 0 || h <= 0) return;
    const RECT bounds = ContentBounds();
    const uint32_t background = 0xFFFFFFFFu;
    if (!image_ || image_->empty()) {
        std::fill(out, out + static_cast<size_t>(w) * h, background);
        return;
    }
    const int iw = image_->width, ih = image_->height;
    const uint32_t* src = image_->pixels.data();
    const double inv = 1.0 / zoom_;
    // one source index per view column and per view row (nearest pixel), -1 outside the picture
    std::vector<int> colA(static_cast<size_t>(w)), rowA(static_cast<size_t>(h));
    // Rounding can make the content slightly larger than the scaled picture: width 3 at zoom 0.5
    // has 2 columns, and the second maps to 3.0, outside. Such indexes become -1 instead of
    // reading past the pixels.
    auto clampIndex = [](double value, int limit) {
        const int i = static_cast<int>(std::floor(value));
        return i < 0 || i >= limit ? -1 : i;
    };
    const bool turned = angle_ == 90 || angle_ == 270;
    for (int x = 0; x < w; ++x) {
        // The half samples the middle of the view pixel. Without it, column 0 of a picture turned
        // by 180 degrees would map to iw, one past the last column, and come out white.
        const double u = (content.left + x + 0.5) * inv;
        const int cx = content.left + x;
        int index = -1;
        if (cx >= bounds.left && cx < bounds.right) {
            switch (angle_) {
            case 90: index = clampIndex(ih - u, ih); break;     // picture row
            case 180: index = clampIndex(iw - u, iw); break;    // picture column
            case 270: index = clampIndex(u, ih); break;         // picture row
            default: index = clampIndex(u, iw); break;          // picture column
            }
        }
        colA[static_cast<size_t>(x)] = index;
    }
    for (int y = 0; y < h; ++y) {
        const double v = (content.top + y + 0.5) * inv;
        const int cy = content.top + y;
        int index = -1;
        if (cy >= bounds.top && cy < bounds.bottom) {
            switch (angle_) {
            case 90: index = clampIndex(v, iw); break;          // picture column
            case 180: index = clampIndex(ih - v, ih); break;    // picture row
            case 270: index = clampIndex(iw - v, iw); break;    // picture column
            default: index = clampIndex(v, ih); break;          // picture row
            }
        }
        rowA[static_cast<size_t>(y)] = index;
    }
    for (int y = 0; y < h; ++y) {
        uint32_t* dst = out + static_cast<size_t>(y) * w;
        const int r = rowA[static_cast<size_t>(y)];
        if (r < 0) {
            std::fill(dst, dst + w, background);
            continue;
        }
        if (!turned) {
            const uint32_t* line = src + static_cast<size_t>(r) * iw;
            for (int x = 0; x < w; ++x) {
                const int c = colA[static_cast<size_t>(x)];
                dst[x] = c < 0 ? background : line[c];
            }
        } else {
            // the view row is a picture column, the view columns picture rows
            for (int x = 0; x < w; ++x) {
                const int c = colA[static_cast<size_t>(x)];
                // Here c is the picture row and r the picture column, so each step across the view
                // moves to another picture row.
                dst[x] = c < 0 ? background : src[static_cast<size_t>(c) * iw + r];
            }
        }
    }
    // what is clear shows the white behind it
    for (size_t i = 0, n = static_cast<size_t>(w) * h; i < n; ++i) {
        const uint32_t p = out[i], a = p >> 24;
        // The sum blends over white for colours already multiplied by their alpha: no channel
        // exceeds the alpha, so none carries into the next. 0x80400000 has alpha 128, so 127 is
        // added to each channel and the result is 0xFFBF7F7F. A wholly clear 0 becomes white.
        if (a != 255) out[i] = 0xFF000000u | (p + (0xFFu - a) * 0x010101u);
    }
}

void CPictureEditPane::Draw(const RECT& area) {
    HDC dc = GetCurrentDrawingContext();
    if (!dc) return;
    // Data held without an image is decoded at drawing time. If that fails too, RenderInto paints
    // the area white.
    if (!image_ && data_) DecodeCurrent();
    (void)area;
    // the visible part of the content, drawn at its content position
    POINT origin{};
    GetScrollOrigin(&origin);
    RECT client{};
    GetLocalClientRect(&client);
    RECT r{origin.x, origin.y, origin.x + (client.right - client.left), origin.y + (client.bottom - client.top)};
    if (r.right <= r.left || r.bottom <= r.top) return;
    // A picture that shows nowhere in the view (it has no pixels, or the view lies wholly past
    // it) closes the pane once, with its alert. A view larger than its picture still shows it.
    if (image_ && !closeAsked_) {
        const RECT content = ContentBounds();
        const bool overlaps = r.left < content.right && content.left < r.right && r.top < content.bottom &&
                              content.top < r.bottom;
        if (!overlaps) {
            // Set before posting so that further repaints don't queue more close events. The close
            // is posted rather than done here, which lets this drawing finish on a live pane; the
            // value kFreeImage tells DoCommand to show the alert.
            closeAsked_ = true;
            PostEvent(this, kCmdClose, kFreeImage);
        }
    }
    const int w = r.right - r.left, h = r.bottom - r.top;
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    RenderInto(r, pixels.data());
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // A negative height marks the rows as top-down, the order RenderInto writes them in; a
    // positive one would show the picture upside down.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    StretchDIBits(dc, r.left, r.top, w, h, 0, 0, w, h, pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
}

void CPictureEditPane::GetFocusRect(RECT* rect) { *rect = RECT{0, 0, 0, 0}; }

void CPictureEditPane::GetContentRect(RECT* rect) {
    if (rect) *rect = ContentBounds();
}

// ---------------------------------------------------------------------------------------------
// Commands, keys, mouse

void CPictureEditPane::UpdateMenus() {
    if (gMenuBar) {
        for (int32_t c : {kZoomOut, kZoomIn, kFitHeight, kFitWidth, kFitWhole, kActualSize, kRotate90, kRotate270,
                          kCmdClearSelection, kCmdCopy, kToolHand, kToolZoom, kToolSelect, kCmdSave})
            gMenuBar->EnableItem(c);
        // All the ticks are cleared first, since the choices exclude one another and the previous
        // one may still be ticked. Actual size is ticked only when no fit mode is on, even if a
        // fit happens to give zoom 1.
        for (int32_t c : {kFitWidth, kFitHeight, kFitWhole, kActualSize, kToolHand, kToolZoom, kToolSelect})
            gMenuBar->UncheckItem(c);
        if (fitMode_ == 1) gMenuBar->CheckItem(kFitWidth);
        else if (fitMode_ == 2) gMenuBar->CheckItem(kFitHeight);
        else if (fitMode_ == 3) gMenuBar->CheckItem(kFitWhole);
        else if (zoom_ == 1.0f) gMenuBar->CheckItem(kActualSize);
        gMenuBar->CheckItem(tool_);
        if (codec_ == kCodecDcx && pageCount_ > 1) {
            if (page_ > 0) gMenuBar->EnableItem(kPreviousPage);
            if (page_ < pageCount_ - 1) gMenuBar->EnableItem(kNextPage);
        }
    }
    CInputPane::UpdateMenus();
}

int CPictureEditPane::DoCommand(int32_t command) {
    switch (command) {
    // Manual zooming ends the fit mode; otherwise the next ResizeBy would fit the picture again
    // and lose the chosen zoom. The factors 0.8 and 1.25 multiply to 1, so one step out and one in
    // return to the starting zoom, apart from float rounding.
    case kZoomOut: fitMode_ = 0; ZoomBy(0.8f); return 1;
    case kZoomIn: fitMode_ = 0; ZoomBy(1.25f); return 1;
    case kFitHeight: fitMode_ = 2; FitHeight(); return 1;
    case kFitWidth: fitMode_ = 1; FitWidth(); return 1;
    case kFitWhole:
        // Choosing fit whole a second time switches back to actual size, so the command works as a
        // toggle.
        if (fitMode_ == 3) return DoCommand(kActualSize);
        fitMode_ = 3;
        FitWhole();
        return 1;
    case kActualSize: fitMode_ = 0; SetZoom(1.0f); return 1;
    case kRotate180: Rotate(180); return 1;
    case kRotate90: Rotate(90); return 1;
    case kRotate270: Rotate(270); return 1;
    case kToolHand:
    case kToolZoom:
    case kToolSelect: tool_ = command; return 1;
    case kNextPage: NextPage(); return 1;
    case kPreviousPage: PreviousPage(); return 1;
    case kFreeImage: FreeImage(); return 1;
    case kCmdSaveAs:
    case kCmdSave: SaveImage(); return 1;
    case kCmdCopy:
        CopyImageToClipboard(RectEmpty(selection_) ? nullptr : &selection_, 0, 0);
        return 1;
    case kCmdClearSelection:
        // Just the four one-pixel edges of the selection frame are repainted, not its inside. This
        // has to come before selection_ is cleared, which is where the edges are taken from.
        if (!RectEmpty(selection_)) {
            const RECT s = selection_;
            InvalidateRect(RECT{s.left, s.top, s.right, s.top + 1});
            InvalidateRect(RECT{s.left, s.bottom - 1, s.right, s.bottom});
            InvalidateRect(RECT{s.left, s.top, s.left + 1, s.bottom});
            InvalidateRect(RECT{s.right - 1, s.top, s.right, s.bottom});
        }
        selection_ = RECT{0, 0, 0, 0};
        return 1;
    case kCmdClose:
        // This value comes with the close event Draw posts when the picture is out of view; an
        // ordinary close skips the alert. Both then go on to the base class.
        if (gEventValue == kFreeImage) {
            std::string text;
            if (!HookedListString(kPaneAlertList, kPaneAlertItem, &text)) text = "The picture is no longer in view.";
            ShowAlert(text.c_str(), nullptr, 1);
        }
        return CInputPane::DoCommand(command);
    default: return CInputPane::DoCommand(command);
    }
}

void CPictureEditPane::DoKey(int character, int keyCode) {
    int32_t command = 0;
    if (keyCode == kVkPrior) command = kPreviousPage;
    else if (keyCode == kVkNext) command = kNextPage;
    else if (keyCode >= kVkLeft && keyCode <= kVkDown) {
        static const int32_t shifted[4] = {kRotate270, kZoomIn, kRotate90, kZoomOut};
        static const int32_t plain[4] = {92, 84, 93, 85};
        // The consecutive key codes index the tables directly: Shift with the up arrow is 0x26,
        // index 1, which zooms in.
        command = (gShiftDown ? shifted : plain)[keyCode - kVkLeft];
    } else if (character == ' ') command = kActualSize;
    else if (character == '+' || character == '=') command = kZoomIn;
    else if (character == '-') command = kZoomOut;
    else if (character == '`') {
        // Steps through the shape tools from the marker to kLastShapeTool and then round to the
        // marker, as it does from any other tool. This needs the tool numbers between those two to
        // be consecutive.
        tool_ = tool_ >= kToolMarker && tool_ < kLastShapeTool ? tool_ + 1 : kToolMarker;
        return;
    }
    if (command) {
        DoCommand(command);
        return;
    }
    CInputPane::DoKey(character, keyCode);
}

void CPictureEditPane::ResizeBy(int dx, int dy) {
    CInputPane::ResizeBy(dx, dy);
    // The base class has already resized the pane, so the fit below measures the new view. Without
    // a fit mode the zoom stays as it is.
    fitting_ = true;
    if (fitMode_ == 3) FitWhole();
    else if (fitMode_ == 1) FitWidth();
    else if (fitMode_ == 2) FitHeight();
    fitting_ = false;
}

namespace {
int ModifierState() { return gShiftDown ? 16 : (gControlDown ? 17 : 0); }
}  // namespace

void CPictureEditPane::ModifierKeysChanged() {
    const int state = ModifierState();
    // Key events that leave the state alone are dropped, so the pointer is refreshed only on a
    // real change.
    if (state == modifierState_) return;
    modifierState_ = state;
    RefreshPointerShape();
}

void CPictureEditPane::AdjustCursor(int, int) {
    const int state = ModifierState();
    modifierState_ = state;
    if (tool_ == kToolHand) SetCursorById(303);
    else if (tool_ == kToolZoom) SetCursorById(state ? 302 : 301);
    else SetCursorById(kCursorArrow);
}

// Follows the mouse until the button is released. The origin moves against the mouse so the
// picture moves with it: 10 pixels to the right takes origin 50 to 40. The limits keep it between
// 0 and the last position that still fills the view.
void CPictureEditPane::HandScroll(int, int) {
    POINT last = GetMousePos();
    while (IsMouseDown()) {
        const POINT p = GetMousePos();
        if (p.x == last.x && p.y == last.y) continue;
        POINT origin{};
        GetScrollOrigin(&origin);
        RECT view{}, content = ContentBounds();
        GetLocalClientRect(&view);
        const int maxX = std::max(0, static_cast<int>(content.right - (view.right - view.left)));
        const int maxY = std::max(0, static_cast<int>(content.bottom - (view.bottom - view.top)));
        ScrollTo(std::clamp(static_cast<int>(origin.x - (p.x - last.x)), 0, maxX),
                 std::clamp(static_cast<int>(origin.y - (p.y - last.y)), 0, maxY));
        last = p;
    }
}

void CPictureEditPane::ZoomAtPoint(int x, int y) {
    if (!image_) return;
    const float ratio = gShiftDown || gControlDown ? 0.8f : 1.25f;
    const float next = zoom_ * ratio;
    if (!(next > 0.01f && next < 100.0f)) return;
    // Checked again here because this method sets zoom_ itself instead of going through SetZoom,
    // which would keep the origin and not the clicked point.
    if (image_->width * static_cast<double>(next) > kMostZoomedSide ||
        image_->height * static_cast<double>(next) > kMostZoomedSide)
        return;
    double ix = 0, iy = 0;
    // The picture point must be worked out while zoom_ still holds the old value; ImageToView then
    // places it with the new one.
    ViewToImage(x, y, &ix, &iy);
    POINT origin{};
    GetScrollOrigin(&origin);
    fitMode_ = 0;
    zoom_ = next;
    if (GetHWND()) AdjustScrollBars();
    // Unturned, at zoom 1 with origin 100, a click at content x 300 lies 200 into the view. At
    // 1.25 that point moves to 375, so scrolling to 175 puts it back under the mouse. Near the
    // left or top edge the origin stops at 0.
    double vx = 0, vy = 0;
    ImageToView(ix, iy, &vx, &vy);
    // the picture point under the mouse stays under it
    ScrollTo(std::max(0, static_cast<int>(std::lround(vx - (x - origin.x)))),
             std::max(0, static_cast<int>(std::lround(vy - (y - origin.y)))));
    Invalidate();
}

void CPictureEditPane::TrackShape(int x, int y) {
    // A local copy gives DrawShape an int to point at, and it outlives the drag because TrackDrag
    // is given it for this call alone.
    int tool = tool_;
    POINT end{x, y};
    TrackDrag(POINT{x, y}, &end, &DrawShape, &tool);
    // the mark is not kept: the picture shows again
    Invalidate();
}

void CPictureEditPane::MouseDown(int x, int y) {
    switch (tool_) {
    case kToolHand: HandScroll(x, y); break;
    case kToolZoom: ZoomAtPoint(x, y); break;
    case kToolSelect: TrackRubberBand(x, y); break;
    case kToolMarker:
    case kToolLine:
    case kToolOval:
    case kToolRectangle: TrackShape(x, y); break;
    default: break;
    }
}

// ---------------------------------------------------------------------------------------------
// Saving

namespace {
// One file object shared by all panes, made at the first save and kept, which is how the chosen
// folder carries over from one picture to the next.
ZWFile* gDownloadFile = nullptr;
}  // namespace

ZWFile* CPictureEditPane::GetSaveFile() {
    if (!gDownloadFile) {
        gDownloadFile = ZWFile::New();
        // where the program's other save dialogs start
        if (gDownloadFile) gDownloadFile->SetLocation("Download", "");
    }
    return gDownloadFile;
}

// Writes the encoded bytes exactly as they were loaded, so zoom and turns don't reach the file,
// and a DCX is saved with all its pages whichever one is showing.
StatusCode CPictureEditPane::SaveImage() {
    std::vector<uint8_t> bytes;
    if (!data_ || !HandleBytes(data_, &bytes) || bytes.empty()) return 6001;
    // the program's one download file: the next save starts where this one chose
    ZWFile* file = GetSaveFile();
    if (!file) return 6001;
    std::string name = fileName_;
    if (name.empty()) name = std::string("Image") + qnimg::ImageFormatExtension(codec_);
    unsigned char pname[256];
    // The name is passed as a length byte followed by up to 255 bytes without a terminator; a
    // 300-byte name is cut to its first 255.
    pname[0] = static_cast<unsigned char>(std::min<size_t>(name.size(), 255));
    std::memcpy(pname + 1, name.data(), pname[0]);
    file->SetNameP(pname, true);
    const StatusCode chosen = file->ChooseFile(0, kSaveDialog, kSaveDialogFlags, nullptr);
    // Any non-zero result of the dialog is returned before anything is written.
    if (chosen != 0) return chosen;
    timespec times{};
    // A modified time of 0, or one that cannot be converted, means the file is written without a
    // given time; the save itself still goes ahead.
    const bool dated = modified_ && ToTimespec(modified_, &times);
    return WriteFileReplacing(file->FullPath(), bytes.data(), bytes.size(), dated ? &times : nullptr);
}

// ---------------------------------------------------------------------------------------------
// Picture fields' viewer and editor

namespace {

CPane* NewViewerPaneHook(CView* parent, const RECT& rect, const DecodedImage& image) {
    auto* pane = new CPictureEditPane();
    // A pane that could not be created is deleted directly, whereas EditorPaneForField uses
    // Dispose for one whose window already exists.
    if (pane->CreateIn(parent, rect) != 0) {
        delete pane;
        return nullptr;
    }
    // The image is copied into shared storage, so the pane doesn't depend on how long the caller
    // keeps its own.
    pane->SetSharedImage(std::make_shared<const DecodedImage>(image));
    return pane;
}

void SetViewerImageHook(CPane* pane, const DecodedImage& image) {
    // A pane of another class is left alone, since the hook receives only the base type.
    if (auto* viewer = dynamic_cast<CPictureEditPane*>(pane))
        viewer->SetSharedImage(std::make_shared<const DecodedImage>(image));
}

// The field's picture in an edit pane over the field: its bytes and codec, the blob's stored name
// and times for saving.
CInputPane* EditorPaneForField(CBlobField* field) {
    CPane* window = field ? field->GetWindow() : nullptr;
    std::vector<uint8_t> bytes;
    // The checks come before the pane is made, so a field without a usable picture gives null and
    // leaves nothing to clean up.
    if (!window || field->Codec() == kCodecNone || !field->GetPictureBytes(&bytes) || bytes.empty()) return nullptr;
    auto* pane = new CPictureEditPane();
    if (pane->CreateIn(window, field->AbsoluteRect()) != 0) {
        delete pane;
        return nullptr;
    }
    MemHandle h = 0;
    if (HandleFromBytes(bytes.data(), &h, static_cast<uint32_t>(bytes.size())) != 0 ||
        pane->SetImageData(&h, field->Codec()) != 0) {
        // The handle is still held here only if SetImageData was not reached; once called, it has
        // cleared h and the pane's own cleanup covers the bytes.
        FreeHandle(&h);
        pane->Dispose();
        return nullptr;
    }
    BlobHeader header;
    // If the header can't be read the pane still opens, and with no name set SaveImage suggests
    // "Image" with the codec's extension.
    if (field->ReadHeader(&header)) pane->SetFileRecord(header.name, header.created, header.modified);
    return pane;
}

}  // namespace

void InstallPictureEditHooks() {
    // The present hooks are read first and only two entries replaced, so whatever else is in the
    // record stays installed.
    BlobPictureHooks hooks = GetBlobPictureHooks();
    hooks.newViewerPane = &NewViewerPaneHook;
    hooks.setViewerImage = &SetViewerImageHook;
    SetBlobPictureHooks(hooks);
    SetPictureEditorHook(&EditorPaneForField);
}
