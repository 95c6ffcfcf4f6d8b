// Panes that show one picture: the picture pane of start-up and form pictures (drawn clipped,
// offered for copying), CPicturePane that also drags its picture out, and CTiledPicturePane that
// repeats its picture over the whole pane.
#pragma once
#include <cstdint>
#include <functional>

#include "graphics/picture.h"
#include "windows/drag_item.h"
#include "windows/pane.h"

class CPictureBoxPane : public CPane {
public:
    CPictureBoxPane() = default;
    // The pane owns its picture.
    ~CPictureBoxPane() override;
    void UpdateMenus() override;
    // 19 copies the pane's drawing (its custom rectangle when one is set); answered with or
    // without a picture.
    int DoCommand(int32_t command) override;
    void Draw(const RECT& area) override;
    // The content: the picture's bounds.
    void GetContentRect(RECT* rect) override;

    // Replaces the picture (the pane takes it) and sets the content to its bounds.
    void SetPanePicture(CPicture* picture);
    CPicture* Picture() const { return picture_; }
    // A rectangle copied instead of the pane's bounds; an empty one copies the bounds.
    void SetCustomRect(const RECT& rect) { custom_ = rect; }
    // A new picture from image bytes of the kind (a four-character type; 0 from nothing) given to
    // the pane: 0, or -1 when the bytes make no picture.
    int32_t SetPictureFromBytes(const void* bytes, uint32_t length, FourCC kind, int32_t flags);

protected:
    CPicture* picture_ = nullptr;
    RECT custom_{0, 0, 0, 0};
};

class CPicturePane : public CPictureBoxPane {
public:
    CPicturePane() = default;
    ~CPicturePane() override;
    // A press that moves more than 8 pixels drags the picture out (a bitmap, copy only).
    void MouseDown(int x, int y) override;
};

class CTiledPicturePane : public CPane {
public:
    // Takes the picture over (*picture becomes null).
    explicit CTiledPicturePane(CPicture** picture);
    ~CTiledPicturePane() override;
    void Draw(const RECT& area) override;
    const RECT& TileBounds() const { return tile_; }

private:
    CPicture* picture_ = nullptr;
    RECT tile_{0, 0, 0, 0};
};

// Tests watch the picture panes' drags: the pane, the item and the drag flags; the answer is the
// drop's result. Null runs the framework's drag loop.
void SetPictureDragHook(std::function<int(CWin* pane, CDragItem* item, int flags)> hook);

// The start-up window shows its picture in a picture pane (start-up).
void InstallPicturePaneHooks();
