// CImage, a picture held as a device bitmap that can hand itself out as a DIB, and
// CImageViewerPane, the pane that shows one with scroll bars when it is larger than the pane;
// the picture fields' thumbnail maker and viewer pane are made of them.
#pragma once
#include <cstdint>

#include "fields/image_ops.h"
#include "platform/gdi/gdi.h"
#include "runtime/memhandle.h"
#include "windows/pane.h"

class CImage {
public:
    // Takes the bitmap.
    explicit CImage(HBITMAP bitmap);
    ~CImage();
    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;
    HBITMAP Bitmap() const { return bitmap_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    // The bitmap as a bare DIB (the clipboard form): a new handle when *handle is 0, else its
    // bytes replaced. 0, or 6001.
    int32_t EncodeAsDIB(MemHandle* handle);
    // Copies the bitmap into dest on the current drawing context.
    void Draw(const RECT& dest);

private:
    HBITMAP bitmap_ = nullptr;
    int32_t width_ = 0, height_ = 0;
};

// A new image of the decoded pixels, or null.
CImage* ImageFromDecoded(const DecodedImage& image);

class CImageViewerPane : public CPane {
public:
    ~CImageViewerPane() override;
    // The pane inside parent, with scroll bars.
    int32_t CreateIn(CView* parent, const RECT& rect);
    // Shows the image; with takeOver the pane owns it. An image of none leaves the pane empty.
    void SetImage(CImage* image, bool takeOver);
    CImage* GetImage() const { return image_; }
    // The picture's extent: the scroll bars show when it is larger than the pane.
    void GetContentRect(RECT* rect) override;
    void Draw(const RECT& area) override;

private:
    void Release();
    CImage* image_ = nullptr;
    bool owned_ = false;
};

// Picture fields' thumbnails and viewer panes come from here (start-up).
void InstallImageViewerHooks();
