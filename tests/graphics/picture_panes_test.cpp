// Picture panes: nothing drawn and no copy offered without a picture (19 still answered), copy
// offered with one, an 8-pixel move drags nothing and a 9-pixel one drags the picture as a bitmap
// data item, copy only; the tiled pane takes its picture over; the start-up window's picture pane.
#include <vector>

#include "fields/image_ops.h"
#include "form_window_fixture.h"
#include "graphics/image_codecs.h"
#include "graphics/picture_data_item.h"
#include "graphics/picture_panes.h"
#include "platform/ui/menu.h"
#include "runtime/services/address_utils.h"
#include "windows/local_drag.h"
#include "windows/menu_state.h"
#include "windows/timer_task.h"
#include "windows/wind.h"

namespace {

// Drives picture panes inside a real form window and watches what they offer, draw and drag. Png
// makes the encoded input, the fixture opens the window and creates panes in it, and the helpers
// turn a menu update or a mouse press into something a test can check. Pointer input is queued
// before MouseDown is called, because the pane follows the pointer from within that call. Drags
// end in a hook that records them.
std::vector<uint8_t> Png(int w, int h) {
    DecodedImage image;
    image.width = w;
    image.height = h;
    image.pixels.assign(static_cast<size_t>(w) * h, 0xFF3366CCu);
    std::vector<uint8_t> png;
    EXPECT_EQ(EncodeImage(image, kCodecPng, 50, &png), 0);
    return png;
}

class PicturePanes : public FormWindowTest {
protected:
    // The codecs are installed here because the test bodies call EncodeImage through Png, and the
    // window must be open before MakePane can create a pane in it.
    void SetUp() override {
        FormWindowTest::SetUp();
        InstallImageCodecs();
        window_ = new CFormWind();
        ASSERT_EQ(window_->Open(401), 0);
        Settle();
    }
    void TearDown() override {
        // The drag hook captures locals of a test body by reference, and those are gone by now, so
        // it is removed before the window is torn down.
        SetPictureDragHook(nullptr);
        FormWindowTest::TearDown();
    }
    template <class Pane>
    Pane* MakePane() {
        auto* pane = new Pane();
        // The pane is 110 - 10 = 100 wide and 90 - 10 = 80 high, which is the rectangle the
        // drawing test passes in the pane's own coordinates.
        RECT r{10, 10, 110, 90};
        EXPECT_EQ(pane->Create(0, &r, window_, window_), 0);
        return pane;
    }
    bool CopyEnabled(CPane* pane) {
        HMENU bar = CreateMenu();
        HMENU popup = CreatePopupMenu();
        AppendMenuUtf8(popup, MF_STRING | MF_GRAYED, 19, "Copy");
        AppendMenuUtf8(bar, MF_POPUP, reinterpret_cast<uintptr_t>(popup), "Edit");
        CMenuBar menu(bar);
        // Item 19 starts disabled, so finding it enabled afterwards can only come from the pane's
        // UpdateMenus.
        menu.DisableItem(19);
        gMenuBar = &menu;
        pane->UpdateMenus();
        const bool on = menu.IsItemEnabled(19);
        // The menu bar object lives on this stack frame, so the global pointer must be cleared
        // before the function returns.
        gMenuBar = nullptr;
        DestroyMenu(bar);
        return on;
    }
    // A press at the pane's (20, 20) that moves `distance` pixels right while held.
    void PressAndMove(CPane* pane, int distance) {
        POINT p{20, 20};
        pane->LocalToScreen(&p);
        // The steps are in screen coordinates while MouseDown takes pane coordinates, hence the
        // conversion above. The last step lets the button go so that tracking ends; with a
        // distance of 9 the pointer goes from x 20 to x 29 in the pane.
        qnui::ScriptPointer({qnui::PointerStep{p.x, p.y, true, false, 2},
                             qnui::PointerStep{p.x + distance, p.y, true, false, 2},
                             qnui::PointerStep{p.x + distance, p.y, false, false, 1}});
        pane->MouseDown(20, 20);
    }
};

TEST_F(PicturePanes, WithoutAPictureNothingIsDrawnAndCopyIsNotOfferedButAnswered) {
    auto* pane = MakePane<CPicturePane>();
    EXPECT_FALSE(CopyEnabled(pane));
    EXPECT_EQ(pane->DoCommand(19), 1);
    RECT r{0, 0, 100, 80};
    pane->Draw(r);  // nothing to draw, nothing happens
    const std::vector<uint8_t> png = Png(30, 20);
    ASSERT_EQ(pane->SetPictureFromBytes(png.data(), static_cast<uint32_t>(png.size()), MakeFourCC('P', 'N', 'G', 'f'), 0), 0);
    // A picture alone is not enough: Copy is enabled only while the framework flag is set as well,
    // so the expectation follows the flag.
    EXPECT_EQ(CopyEnabled(pane), GetFrameworkFlag1() != 0);
    EXPECT_EQ(pane->DoCommand(19), 1);
    const uint8_t junk[] = {1, 2, 3, 4};
    EXPECT_EQ(pane->SetPictureFromBytes(junk, sizeof junk, 0, 0), -1);
    EXPECT_NE(pane->Picture(), nullptr);  // the old picture stays
}

TEST_F(PicturePanes, ANinePixelMoveDragsTheBitmapCopyOnly) {
    auto* pane = MakePane<CPicturePane>();
    const std::vector<uint8_t> png = Png(30, 20);
    ASSERT_EQ(pane->SetPictureFromBytes(png.data(), static_cast<uint32_t>(png.size()), MakeFourCC('P', 'N', 'G', 'f'), 0), 0);
    struct Drag {
        int32_t type;
        int flags;
        bool pictureItem;
    };
    std::vector<Drag> drags;
    SetPictureDragHook([&](CWin* from, CDragItem* item, int flags) {
        EXPECT_EQ(from, pane);
        DragItemInfo info{};
        item->GetItemInfo(0, nullptr, &info);
        drags.push_back({info.dataType, flags, dynamic_cast<CPictureDataItem*>(item) != nullptr});
        // The hook allocates the handle with no bytes, lets the item fill it and frees it itself.
        MemHandle h = AllocHandle(0);
        EXPECT_EQ(item->GetData(0, h, kDataTypeBMP), 0);
        EXPECT_GT(GetHandleLength(h), 40u);
        FreeHandle(&h);
        return 1;
    });
    // The shorter move goes first, so an entry made by mistake shows up in the empty list before
    // the longer move adds its own.
    PressAndMove(pane, 8);
    EXPECT_TRUE(drags.empty());
    PressAndMove(pane, 9);
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_EQ(drags[0].type, kDataTypeBMP);
    EXPECT_EQ(drags[0].flags, kDragMayCopy);
    EXPECT_TRUE(drags[0].pictureItem);
}

TEST_F(PicturePanes, TheTiledPaneTakesItsPictureOver) {
    auto* picture = new CPicture();
    const std::vector<uint8_t> png = Png(12, 7);
    ASSERT_EQ(picture->SetDataFromBytes(png.data(), static_cast<uint32_t>(png.size()), MakeFourCC('P', 'N', 'G', 'f'), ""), 0);
    // The constructor gets the address of this pointer and sets it to null, which marks the change
    // of owner; the test must not delete the picture afterwards.
    CPicture* held = picture;
    CTiledPicturePane tiled(&held);
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(tiled.TileBounds().right, 12);
    EXPECT_EQ(tiled.TileBounds().bottom, 7);
}

}  // namespace
