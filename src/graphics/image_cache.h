// The process-wide image cache: pictures loaded once (by resource id and type, by name, or from
// the "Images" folder), made into device images of the size they are wanted at and kept most
// recently used first; the PICT and BMP image classes; MakeDeviceImage with its retries.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/codecs/image_write.h"
#include "graphics/device_image.h"
#include "runtime/memhandle.h"

class CRefObject {
public:
    virtual ~CRefObject() = default;
    virtual void Retain() { ++count_; }
    // Deletes the object when the count was 1.
    virtual void Release();
    int32_t GetCount() const { return count_; }

protected:
    int32_t count_ = 0;
};

class CImageCacheEntry : public CRefObject {
public:
    ~CImageCacheEntry() override;
    // Stamps the time and moves the entry to the front of the list.
    void Retain() override;
    // A transient entry held by its user alone goes at once.
    void Release() override;

    CImageCacheEntry* next = nullptr;
    CDeviceImage* image = nullptr;
    std::string name;  // at most 63 characters; empty when loaded by id
    int16_t id = 0;
    FourCC type = 0;
    uint32_t lastUsed = 0;
    RECT imageBounds{0, 0, 0, 0};
    RECT requestedBounds{0, 0, 0, 0};
    RECT naturalBounds{0, 0, 0, 0};
    uint8_t transient = 0;
};

// Holds BMP picture data.
class CBitmapDataImage : public CDeviceImage {};

// Holds a rendered PICT picture; loads 'PICT' resources by id or name.
class CPictImage : public CDeviceImage {
public:
    int32_t LoadPICTResource(int16_t id) override;
    int32_t LoadNamedPICTResource(const char* name) override;
};

// Where the cache reads resources; tests install their own. Each gives false when there is none.
struct ImageResourceSource {
    bool (*byId)(FourCC type, int16_t id, std::vector<uint8_t>* out) = nullptr;
    bool (*byName)(FourCC type, const std::string& name, std::vector<uint8_t>* out) = nullptr;
};
// Installs a source (a default record restores the resource chain's); gives the previous one.
ImageResourceSource SetImageResourceSource(const ImageResourceSource& source);
// Reads a resource through the installed source: by name when id is 0, else by id.
bool ReadImageResource(FourCC type, int16_t id, const std::string& name, std::vector<uint8_t>* out);
// The folder of named image files ("<program folder>/Images" when empty).
void SetImagesFolder(const std::string& folder);
constexpr size_t kMaxImageFileBytes = 16000000;

// ---- The list and its limits
// Byte limit = the smaller of bytes and half the available memory (both unsigned: -1 means half);
// item limit = items (-1: none).
void SetImageCacheLimits(int64_t bytes, int32_t items);
void SetImageCacheLimitsWith(int64_t bytes, int32_t items, double availableBytes);
void GetImageCacheLimits(uint64_t* bytes, int32_t* items);
void TrimImageCache();
void PurgeImageCache();
void FreeImageCache();
void GetImageCacheTotals(uint64_t* bytes, int32_t* count);
void DumpImageCache();
// Releases the entry that holds the image and clears the pointer; gives the image when no entry
// holds it (the caller then owns it), else null.
CDeviceImage* ReleaseCachedImage(CDeviceImage** image);
// Asks every pane of every program window to let go of its pictures (installed by the windows layer).
void SetBroadcastFreeImagesHook(void (*hook)());
void BroadcastFreeImages();
// The command a pane is asked to perform when images must go: it lets go of the pictures it holds.
constexpr int32_t kCmdFreeImages = 403;
// What the program installs as the broadcast: command 403 to every pane of every program window.
void SendFreeImagesToPanes();
// The pictures layer's hook that frees every picture's data.
void SetFreeAllPictureDataHook(void (*hook)());
CImageCacheEntry* GetImageCacheHead();

// ---- Look-ups (entries, or with Get the image retained)
bool ImageFitsRequest(const CDeviceImage* image, const RECT* requested, const RECT* target);
bool SizesClose(const RECT& a, const RECT& b, double tolerance);
CImageCacheEntry* FindCachedImageByName(const RECT* target, const std::string& name);
CDeviceImage* GetCachedImageByName(const RECT* target, const std::string& name);
CImageCacheEntry* FindCachedImageById(const RECT* target, FourCC type, int16_t id);
CDeviceImage* GetCachedImageById(const RECT* target, FourCC type, int16_t id);
CImageCacheEntry* FindCachedImageEntry(const RECT* target, CImageCacheEntry* entry);
CDeviceImage* GetCachedImageEntry(const RECT* target, CImageCacheEntry* entry);

// ---- Loading
CImageCacheEntry* AddImageToCache(RECT* naturalOut, const RECT* target, const uint8_t* data, size_t length,
                                  const std::string& name, int16_t id);
CDeviceImage* CacheImageHandle(const RECT* target, MemHandle handle, const std::string& name, int16_t id,
                               RECT* naturalOut);
CImageCacheEntry* AddTransientImage(const RECT* target, const uint8_t* data, size_t length);
// A plain file name ending ".png" (no "/", not "." or ".."): the only names the folder serves.
bool IsImageFileName(const std::string& name);
CDeviceImage* GetImageByName(const std::string& name, const RECT* target, int16_t id, RECT* naturalOut,
                             bool allowFiles);
CDeviceImage* GetImageById(int16_t id, const RECT* target, RECT* naturalOut);
int32_t GetImageNaturalBounds(RECT* out, const std::string& name, int16_t id);
CDeviceImage* GetResourceImage(int16_t id, FourCC type, bool noCache);
CDeviceImage* GetNamedImage(const std::string& name, bool noCache, bool* found, int32_t value);
CDeviceImage* FindImageResource(int16_t id, bool noCache);
int32_t GuessImageFormat(FourCC typeCode, int32_t* dataTypeOut, const char* fileName, const uint8_t* data,
                         size_t length, RECT* infoOut);
CDeviceImage* MakeDeviceImage(const uint8_t* data, size_t length, FourCC typeCode, const char* fileName,
                              int32_t* dataTypeOut, RECT* infoOut, int32_t value);
CDeviceImage* MakeDeviceImageFromHandle(MemHandle handle, FourCC typeCode, const char* fileName, RECT* infoOut,
                                        int32_t value);
void DrawImageByName(const RECT& rect, const std::string& name, int32_t flags);
void DrawImageEntry(const RECT& rect, CImageCacheEntry* entry, int32_t flags);
bool HitTestImage(int32_t x, int32_t y, CDeviceImage* image, const RECT& rect);
bool HitTestImageById(int32_t x, int32_t y, int16_t id, const RECT& rect);
bool HitTestImageByName(int32_t x, int32_t y, const std::string& name, const RECT& rect);
// The device image supplies no outline: 0.
int32_t GetImageOutline(int16_t id, const std::string& name, const RECT* target, void* region);

// ---- PICT data
bool IsPICTData(const uint8_t* data, size_t length);
bool IsPICTHandle(MemHandle handle);
bool GetPICTFrame(const uint8_t* data, size_t length, RECT* out);
bool GetPICTFrameFromHandle(MemHandle handle, RECT* out);
int32_t LoadPICTData(CDeviceImage* image, const uint8_t* data, size_t length, FourCC typeCode);
int32_t RenderPICTHandle(CDeviceImage* image, MemHandle handle);
int32_t LoadBitmapData(CDeviceImage* image, MemHandle handle);
