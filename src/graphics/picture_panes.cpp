// The picture pane, CPicturePane (dragging its picture out) and CTiledPicturePane.
#include "graphics/picture_panes.h"

#include "graphics/picture_data_item.h"
#include "runtime/services/address_utils.h"
#include "windows/local_drag.h"
#include "windows/menu_state.h"
#include "windows/timer_task.h"
#include "windows/window_utils.h"

namespace {

constexpr int32_t kCmdCopy = 19;
std::function<int(CWin*, CDragItem*, int)> gDragHook;

// A rectangle with no width or no height counts as empty, and so does an inverted one: {10, 10,
// 10, 50} is empty because left equals right.
bool Empty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

}  // namespace

CPictureBoxPane::~CPictureBoxPane() {
    delete picture_;
    picture_ = nullptr;
}

// The pane owns the pointer from here on. Handing over the picture it already holds deletes
// nothing, so the same pointer can be set again after a change. Null leaves the pane without a
// picture and GetContentRect then answers an empty rectangle. The scroll bars wait until there is
// a window.
void CPictureBoxPane::SetPanePicture(CPicture* picture) {
    if (picture != picture_) delete picture_;
    picture_ = picture;
    if (GetHWND()) AdjustScrollBars();
    Invalidate();
}

int32_t CPictureBoxPane::SetPictureFromBytes(const void* bytes, uint32_t length, FourCC kind, int32_t) {
    if (!bytes || !length) return -1;
    auto* picture = new CPicture();
    // Until SetPanePicture takes it, the new picture belongs to this method. When the bytes are
    // refused it is deleted here and the pane goes on showing its previous picture.
    if (picture->SetDataFromBytes(bytes, length, kind, "") != 0) {
        delete picture;
        return -1;
    }
    SetPanePicture(picture);
    return 0;
}

void CPictureBoxPane::GetContentRect(RECT* rect) {
    if (!rect) return;
    *rect = RECT{0, 0, 0, 0};
    if (picture_) picture_->GetBounds(rect);
}

void CPictureBoxPane::UpdateMenus() {
    if (gMenuBar && picture_ && GetFrameworkFlag1()) gMenuBar->EnableItem(kCmdCopy);
    CPane::UpdateMenus();
}

// The test for copying is the one UpdateMenus uses to enable the item. When it fails, command 19
// copies nothing but is still answered with 1 and does not go on to CPane.
int CPictureBoxPane::DoCommand(int32_t command) {
    if (command != kCmdCopy) return CPane::DoCommand(command);
    if (picture_ && GetFrameworkFlag1()) {
        RECT area = custom_;
        // The default custom_ of {0, 0, 0, 0} is empty, so the picture's bounds are copied unless
        // SetCustomRect gave a real area.
        if (Empty(area)) picture_->GetBounds(&area);
        CopyImageToClipboard(&area, 0, 0);
    }
    return 1;
}

void CPictureBoxPane::Draw(const RECT&) {
    if (!picture_) return;
    RECT bounds{};
    picture_->GetBounds(&bounds);
    picture_->DrawClipped(bounds, true, nullptr);
}

CPicturePane::~CPicturePane() {
    delete picture_;
    // The base destructor runs next and deletes picture_ too; the null keeps it from deleting the
    // same picture twice.
    picture_ = nullptr;
}

// The tests run in order: a picture, then a mouse movement, then an image that can be made. If one
// fails, the press goes on to the window below. Once all three hold, the press belongs to the drag
// and is not passed on, even when no bitmap comes out.
void CPicturePane::MouseDown(int x, int y) {
    if (picture_ && WaitMouseMoved() && picture_->MakeImage() == 0) {
        // the picture travels as a bitmap in its clipboard form
        MemHandle h = 0;
        // More than two bytes are required because the first two are read below to recognise the
        // file form.
        bool ready = picture_->GetAsBMP(&h) == 0 && h && GetHandleLength(h) > 2;
        if (ready) {
            bool fileForm = false;
            {
                HandleLock lock(h);
                fileForm = lock && lock.as<const char>()[0] == 'B' && lock.as<const char>()[1] == 'M';
            }
            // Data starting with "BM" still carries the bitmap file header. It is converted before
            // the item is built, and a failed conversion cancels the drag.
            if (fileForm) ready = ConvertPictureFileHeader(h, kDataTypeBMP, false) == 0;
        }
        if (ready) {
            CDragItem* item = new CPictureDataItem(&h, kDataTypeBMP);
            if (gDragHook) {
                gDragHook(this, item, kDragMayCopy);
                // The hook does not take the item over, so it is deleted here. DoDragDrop gets the
                // address of the pointer instead, and nothing is deleted after it.
                delete item;
            } else {
                DoDragDrop(&item, kDragMayCopy);
            }
        }
        FreeHandle(&h);
        return;
    }
    // a press that drags nothing is the window's (the start-up window closes on a click)
    CView* window = GetWindow();
    // A pane that is its own window must not pass the press on, or it would call itself without
    // end.
    if (window && window != this) {
        POINT p{x, y};
        // The point is in this pane's coordinates; it goes through screen coordinates to become
        // one in the window's.
        LocalToScreen(&p);
        window->ScreenToLocal(&p);
        window->MouseDown(p.x, p.y);
    }
}

CTiledPicturePane::CTiledPicturePane(CPicture** picture) {
    if (!picture) return;
    picture_ = *picture;
    *picture = nullptr;
    if (picture_) {
        RECT b{};
        picture_->GetBounds(&b);
        // The tile is the size of the picture moved to the origin: bounds of {5, 5, 69, 37} give
        // {0, 0, 64, 32}. Without a picture it stays empty.
        tile_ = RECT{0, 0, b.right - b.left, b.bottom - b.top};
    }
}

CTiledPicturePane::~CTiledPicturePane() { delete picture_; }

void CTiledPicturePane::Draw(const RECT&) {
    if (!picture_) return;
    RECT rect{};
    GetLocalClientRect(&rect);
    picture_->DrawTiled(rect, tile_);
}

void SetPictureDragHook(std::function<int(CWin*, CDragItem*, int)> hook) { gDragHook = std::move(hook); }

namespace {

// Null is returned when the pane's window cannot be created. A missing picture resource is milder:
// the pane comes back without a picture, draws nothing and still passes clicks to the start-up
// window.
CPane* SplashPane(CSplashWind* splash, const RECT& content) {
    auto* pane = new CPicturePane();
    if (pane->Create(0, &content, splash, splash) != 0) {
        delete pane;
        return nullptr;
    }
    auto* picture = new CPicture();
    if (picture->SetResource(999, MakeFourCC('P', 'I', 'C', 'T')) != 0) {
        delete picture;
        return pane;
    }
    pane->SetPanePicture(picture);
    return pane;
}

}  // namespace

void InstallPicturePaneHooks() { SetSplashPaneMaker(&SplashPane); }
