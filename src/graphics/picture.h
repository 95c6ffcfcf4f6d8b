// CPicture: a picture as a value windows and fields hold (its bytes, or the resource to load them
// from, and the device image made from them on first use), kept in one process-wide list so that
// resource data can be dropped when memory runs short; CPictureViewPane and the picture's viewer.
#pragma once
#include <cstdint>
#include <string>

#include "graphics/device_image.h"
#include "runtime/memhandle.h"
#include "windows/pane.h"

class CWind;

class CPicture {
public:
    CPicture();
    // Closes the viewer (command 4 posted to it) and leaves the list.
    ~CPicture();
    CPicture(const CPicture&) = delete;
    CPicture& operator=(const CPicture&) = delete;

    void Clear();
    // Unless busy: the image goes, and resource data too (it can be read again).
    void FreeData();
    void LoadResourceData();
    // A copy of the bytes: into *handle when it is non-zero, else a new handle. 1, or 0 without data.
    int32_t GetData(MemHandle* handle);
    int32_t GetDataIfBMP(MemHandle* handle);
    int32_t GetDataIfType(MemHandle* handle, int32_t dataType);
    int32_t SetName(const char* name);
    // Takes the handle when the image can be made (*handle cleared); type 0 comes from the name.
    int32_t SetData(MemHandle* handle, FourCC type, const char* name);
    int32_t SetDataWithDataType(MemHandle* handle, int32_t dataType);
    int32_t SetDataFromBytes(const void* bytes, uint32_t length, FourCC type, const char* name);
    int32_t SetDataFromBytesWithDataType(const void* bytes, uint32_t length, int32_t dataType);
    int32_t SetResource(int16_t id, FourCC resourceType);
    int32_t SetNamedResource(const char* name, FourCC resourceType);

    // 0, or 6001 when no image can be made.
    int32_t MakeImage();
    void GetBounds(RECT* out);
    int32_t Draw(const RECT& clip, const RECT* dest, int32_t flags);
    int32_t DrawClipped(const RECT& rect, bool erase, const RECT* dest);
    int32_t DrawScaled(const RECT& clip, const RECT& dest, bool selected);
    int32_t DrawTiled(const RECT& rect, const RECT& origin);
    bool HitTest(int32_t x, int32_t y, const RECT& rect);
    void BeginDrawInto();
    void EndDrawInto();
    int32_t GetAsPICT(MemHandle* handle);
    int32_t GetAsBMP(MemHandle* handle);
    // The picture encoded in an image data type (data already of that type is handed out as it is).
    int32_t GetAsDataType(MemHandle* handle, int32_t dataType);
    int32_t CallReserved9();
    // Opens the viewer window, or brings the open one to the front.
    int32_t ShowViewer();

    CDeviceImage* GetImage() const { return image_; }
    FourCC GetType() const { return type_; }
    int32_t GetDataType() const { return dataType_; }
    const std::string& GetName() const { return name_; }
    MemHandle GetHandle() const { return data_; }
    CWind* GetViewer() const { return viewer_; }
    // The viewer's pane lets go of the picture.
    void ForgetViewer() { viewer_ = nullptr; }
    CPicture* Next() const { return next_; }

private:
    int32_t TakeData(MemHandle* handle);

    CPicture* previous_ = nullptr;
    CPicture* next_ = nullptr;
    CDeviceImage* image_ = nullptr;
    MemHandle data_ = 0;
    FourCC type_ = 0;
    std::string name_;
    int32_t dataType_ = 0;
    int16_t resourceId_ = 0;
    FourCC resourceType_ = 0;
    CWind* viewer_ = nullptr;
    uint8_t busy_ = 0;
};

// The first picture of the process-wide list.
CPicture* FirstPicture();
// CPicture::FreeData of every picture.
void FreeAllPictureData();

// A pane showing one picture (not owned).
class CPictureViewPane : public CPane {
public:
    ~CPictureViewPane() override;
    int32_t SetPicture(CPicture* picture, const RECT& rect, CView* parent);
    // Shows a picture the pane owns from now on (the one it owned before is deleted).
    void TakePicture(CPicture* picture);
    void UpdateMenus() override;
    int DoCommand(int32_t command) override;
    // A left press tracks a selection rectangle (copied by command 19 instead of the whole picture).
    void MouseDown(int x, int y) override;
    void Draw(const RECT& area) override;
    void GetPictureBounds(RECT* out);
    CPicture* GetPicture() const { return picture_; }

private:
    CPicture* picture_ = nullptr;
    CPicture* owned_ = nullptr;
};

// The pictures layer joins the ones below (start-up): PICT writing, freeing picture data, and the
// picture fields' thumbnails and viewer panes.
void InstallPictureHooks();
