// The image cache and image loading. Entries are counted: one reference is the cache's, one each
// caller's. Names of image files are plain ".png" names inside the "Images" folder, read whole up to
// 16,000,000 bytes; resource data comes from the resource chain (or a source tests install).
#include "graphics/image_cache.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "diagnostics/base/sysinfo.h"
#include "files/resources/resource_chain.h"
#include "graphics/bitmap_transforms.h"
#include "graphics/codecs/pict.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/icon_resources.h"
#include "graphics/image_dispatch.h"
#include "platform/os/folders.h"
#include "platform/ui/messages.h"
#include "runtime/debuglog.h"
#include "runtime/pstring.h"
#include "runtime/resource_hooks.h"
#include "windows/window_utils.h"

namespace {

constexpr FourCC kPNGi = MakeFourCC("PNGi");
constexpr FourCC kPICT = MakeFourCC("PICT");
// NewEntry cuts stored names to this length and FindCachedImageByName cuts the name it is asked
// for in the same way, so a longer name still finds its entry.
constexpr size_t kMaxName = 63;

// Head of a singly linked list ordered by use. Retain moves an entry to the front, so the tail is
// the one used longest ago, and that is where TrimImageCache starts.
CImageCacheEntry* gHead = nullptr;
// No byte limit applies until SetImageCacheLimitsWith has run. Setting a limit evicts nothing by
// itself; TrimImageCache does that.
uint64_t gByteLimit = UINT64_MAX;
int32_t gItemLimit = -1;
// Above zero while the cache code itself is taking entries off the list. The entry destructor then
// leaves the list alone, so a walk in progress keeps valid links. It is a count rather than a
// flag, so such sections may nest.
int gBusy = 0;
std::string gImagesFolder;
void (*gBroadcast)() = nullptr;
void (*gFreePictureData)() = nullptr;

bool ChainById(FourCC type, int16_t id, std::vector<uint8_t>* out) {
    out->clear();
    // the chain when it runs (data over the limit is not copied), else the program's own
    // resources through the runtime's resource hooks
    const int32_t size = GetResourceSize(type, id);
    // Refuses oversized data before it is copied. A size of zero or less is not refused here:
    // HookedResource decides, and its result is checked against the same limit.
    if (size > 0 && size_t(size) > kMaxImageDataBytes) return false;
    return HookedResource(type, id, out) && !out->empty() && out->size() <= kMaxImageDataBytes;
}

bool ChainByName(FourCC type, const std::string& name, std::vector<uint8_t>* out) {
    out->clear();
    // A Pascal string keeps its length in one byte, so 255 characters are the most that fit in
    // pname with that byte in front.
    if (name.empty() || name.size() > 255) return false;
    unsigned char pname[256];
    StringToPStr(name, pname);
    MemHandle h = GetNamedResource(type, pname);
    if (!h) return false;
    const uint32_t n = GetHandleLength(h);
    bool ok = false;
    if (n > 0 && n <= kMaxImageDataBytes) {
        // The lock lives only in this inner block, so the handle is unlocked again before
        // ReleaseChainResource gives it back.
        HandleLock lock(h);
        if (lock) {
            out->assign(lock.as<const uint8_t>(), lock.as<const uint8_t>() + n);
            ok = true;
        }
    }
    ReleaseChainResource(&h);
    return ok;
}

ImageResourceSource gSource{&ChainById, &ChainByName};

// Walks the address of each link instead of the entries, so removing the head needs no special
// case. An entry that is not on the list is left as it is.
void Unlink(CImageCacheEntry* entry) {
    for (CImageCacheEntry** p = &gHead; *p; p = &(*p)->next)
        if (*p == entry) {
            *p = entry->next;
            entry->next = nullptr;
            return;
        }
}

// New entries join at the tail, and the first Retain then brings them to the front.
void Append(CImageCacheEntry* entry) {
    CImageCacheEntry** p = &gHead;
    while (*p) p = &(*p)->next;
    *p = entry;
    entry->next = nullptr;
}

CImageCacheEntry* Last() {
    CImageCacheEntry* e = gHead;
    while (e && e->next) e = e->next;
    return e;
}

// Destroys an entry the cache itself lets go of (it unlinks it first).
void Destroy(CImageCacheEntry* entry) {
    // The count is raised first because the entry's destructor would otherwise search the list a
    // second time for an entry that is already unlinked.
    ++gBusy;
    Unlink(entry);
    delete entry;
    --gBusy;
}

RECT SizeRect(int w, int h) { return RECT{0, 0, w, h}; }

// The casts to unsigned char matter: tolower has undefined behaviour for negative values other
// than EOF, which bytes above 127 would give where char is signed.
bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

bool ReadImageFile(const std::string& name, std::vector<uint8_t>* out) {
    // Must come before the path is built, since it keeps the name from leading out of the images
    // folder.
    if (!IsImageFileName(name)) return false;
    std::string folder = gImagesFolder.empty() ? GetProgramFolder() + "/Images" : gImagesFolder;
    const std::string path = folder + "/" + name;
    struct stat st {};
    // Only a regular, non-empty file within the limit is read, so the buffer below is not sized
    // from an unbounded figure.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
        uint64_t(st.st_size) > kMaxImageFileBytes)
        return false;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out->resize(size_t(st.st_size));
    const size_t got = std::fread(out->data(), 1, out->size(), f);
    std::fclose(f);
    // A short read keeps just the bytes that arrived; it fails only when nothing was read.
    out->resize(got);
    return got > 0;
}

// The entry takes ownership of the image but starts with a count of 0. The caller must follow with
// two Retain calls, one for the cache and one for the user who gets the image.
CImageCacheEntry* NewEntry(CDeviceImage* image, const std::string& name, int16_t id, FourCC type) {
    auto* e = new CImageCacheEntry();
    e->image = image;
    e->name = name.substr(0, kMaxName);
    e->id = id;
    e->type = type;
    Append(e);
    return e;
}

}  // namespace

// ---- Counted objects

void CRefObject::Release() {
    // A count of 0 or 1 deletes the object, so nothing may touch it after a Release that could be
    // the last. From 2 the count drops to 1 and the object stays, which for a cache entry means
    // held by the cache alone.
    if (count_ <= 1) {
        delete this;
        return;
    }
    --count_;
}

CImageCacheEntry::~CImageCacheEntry() {
    delete image;
    // Needed when a Release outside the cache's own loops drops the last reference; otherwise the
    // list would keep a link to freed memory.
    if (!gBusy) Unlink(this);
}

void CImageCacheEntry::Retain() {
    ++count_;
    lastUsed = GetTickCount();
    // The entry has to leave its old place before its next pointer is overwritten, or the entries
    // behind it would be lost. This reorders the list, so a loop over the list must not go on from
    // an entry it has just retained.
    if (gHead != this) {
        Unlink(this);
        next = gHead;
        gHead = this;
    }
}

void CImageCacheEntry::Release() {
    // A count of 2 is the cache plus one user. Dropping the cache's share first makes the base
    // Release see 1 and delete the entry. With two users the count is 3, so the first Release
    // leaves 2 and the second one deletes.
    if (transient && count_ == 2) count_ = 1;
    CRefObject::Release();
}

// ---- PICT images

int32_t CPictImage::LoadPICTResource(int16_t id) {
    std::vector<uint8_t> data;
    if (!gSource.byId || !gSource.byId(kPICT, id, &data)) return -1;
    // Type code 0 tells LoadPICTData that the picture starts at the first byte; with 'PICT' it
    // would skip 512 bytes first.
    return LoadPICTData(this, data.data(), data.size(), 0);
}

int32_t CPictImage::LoadNamedPICTResource(const char* name) {
    std::vector<uint8_t> data;
    if (!name || !gSource.byName || !gSource.byName(kPICT, name, &data)) return -1;
    return LoadPICTData(this, data.data(), data.size(), 0);
}

ImageResourceSource SetImageResourceSource(const ImageResourceSource& source) {
    ImageResourceSource old = gSource;
    // One function pointer is enough for a source to be installed. The other kind of read then
    // fails, because the loaders test each pointer before calling it. The old record is returned
    // by value so that the caller can put it back.
    gSource = source.byId || source.byName ? source : ImageResourceSource{&ChainById, &ChainByName};
    return old;
}

bool ReadImageResource(FourCC type, int16_t id, const std::string& name, std::vector<uint8_t>* out) {
    if (!out) return false;
    // A non-zero id wins and the name is then ignored, with no second try by name if the id is not
    // found.
    if (id != 0) return gSource.byId && gSource.byId(type, id, out);
    return gSource.byName && gSource.byName(type, name, out);
}

void SetImagesFolder(const std::string& folder) { gImagesFolder = folder; }

// ---- List and limits

void SetImageCacheLimitsWith(int64_t bytes, int32_t items, double available) {
    const uint64_t half = available > 0 ? uint64_t(available / 2) : 0;
    // The cast turns -1 into the largest unsigned value, so half the memory wins: with -1 and
    // 8,000,000 bytes available the limit is 4,000,000. An available figure of zero or less gives
    // a limit of 0.
    gByteLimit = std::min(uint64_t(bytes), half);
    gItemLimit = items;
}

void SetImageCacheLimits(int64_t bytes, int32_t items) {
    MemoryFigures figures{};
    GetMemoryFigures(&figures);
    SetImageCacheLimitsWith(bytes, items, figures.availablePhysical);
}

void GetImageCacheLimits(uint64_t* bytes, int32_t* items) {
    if (bytes) *bytes = gByteLimit;
    if (items) *items = gItemLimit;
}

void GetImageCacheTotals(uint64_t* bytes, int32_t* count) {
    uint64_t total = 0;
    int32_t n = 0;
    for (CImageCacheEntry* e = gHead; e; e = e->next, ++n)
        if (e->image) total += e->image->GetByteSize();
    if (bytes) *bytes = total;
    if (count) *count = n;
}

void TrimImageCache() {
    uint64_t total = 0;
    int32_t count = 0;
    GetImageCacheTotals(&total, &count);
    // Evicts from the tail and recounts after each entry, as the totals are computed from the list
    // and not kept anywhere.
    while (total > gByteLimit) {
        CImageCacheEntry* last = Last();
        // Trimming ends at the first tail entry a caller still holds, even if entries further
        // forward are free, so the cache can stay above its limits. Returning here also skips the
        // item limit, whose loop would stop at the same entry.
        if (!last || last->GetCount() > 1) return;
        Destroy(last);
        GetImageCacheTotals(&total, &count);
    }
    if (gItemLimit == -1) return;
    while (count > gItemLimit) {
        CImageCacheEntry* last = Last();
        if (!last || last->GetCount() > 1) return;
        Destroy(last);
        GetImageCacheTotals(&total, &count);
    }
}

void PurgeImageCache() {
    ++gBusy;
    // p holds the address of the link that leads to the current entry. Removing an entry rewrites
    // that link and p stays put; keeping one moves p on. Entries with a count above 1 are in use
    // and survive.
    for (CImageCacheEntry** p = &gHead; *p;) {
        CImageCacheEntry* e = *p;
        if (e->GetCount() <= 1) {
            *p = e->next;
            delete e;
        } else {
            p = &e->next;
        }
    }
    --gBusy;
}

// Deletes entries whatever their counts, so image pointers that callers still hold are invalid
// afterwards. PurgeImageCache is the one that spares images in use.
void FreeImageCache() {
    ++gBusy;
    while (gHead) {
        CImageCacheEntry* e = gHead;
        gHead = e->next;
        delete e;
    }
    --gBusy;
}

void DumpImageCache() {
    DebugPrint("Image Cache Start... Now: %8X Limits Items: %d Bytes %lld\n", unsigned(GetTickCount()), gItemLimit,
               (long long)(gByteLimit == UINT64_MAX ? -1 : int64_t(gByteLimit)));
    DebugPrint("Image Name                       ID     Type    W X H   Refs  Last Time   Bytes\n");
    uint64_t total = 0;
    int32_t n = 0;
    for (CImageCacheEntry* e = gHead; e; e = e->next, ++n) {
        char type[5] = "ZERO";
        // The code is unpacked from its high byte down, so it prints in reading order. Entries
        // without a type, such as those from AddImageToCache, show as ZERO.
        if (e->type) {
            for (int i = 0; i < 4; ++i) type[i] = char((e->type >> (24 - 8 * i)) & 0xFF);
        }
        const uint32_t bytes = e->image ? e->image->GetByteSize() : 0;
        total += bytes;
        DebugPrint("%32s %4d %c%c%c%c %3d X %3d %2d %8X %8u\n", e->name.c_str(), e->id, type[0], type[1], type[2],
                   type[3], int(e->imageBounds.right), int(e->imageBounds.bottom), e->GetCount(), unsigned(e->lastUsed),
                   unsigned(bytes));
    }
    DebugPrint("...Image Cache End %d Images consume %llu bytes\n", n, (unsigned long long)total);
}

CDeviceImage* ReleaseCachedImage(CDeviceImage** image) {
    if (!image || !*image) return nullptr;
    CDeviceImage* held = *image;
    *image = nullptr;
    for (CImageCacheEntry* e = gHead; e; e = e->next)
        if (e->image == held) {
            // Release may delete the entry and the image with it, so the loop must end here
            // without reading e->next.
            e->Release();
            return nullptr;
        }
    return held;
}

void SetBroadcastFreeImagesHook(void (*hook)()) { gBroadcast = hook; }
void BroadcastFreeImages() {
    if (gBroadcast) gBroadcast();
}
void SendFreeImagesToPanes() {
    // Every pane of every program window (not the windows themselves) lets go of the pictures it
    // holds.
    ForEachAppWindow(
        [](CWin* window, void*) {
            ForEachDescendant(
                window,
                [](CView* view, void* owner) {
                    // The window is passed along as the context so that it can be told apart from
                    // its panes and skipped.
                    if (view != owner) view->DoCommand(kCmdFreeImages);
                    return 1;
                },
                window);
            return 0;
        },
        nullptr);
}

void SetFreeAllPictureDataHook(void (*hook)()) { gFreePictureData = hook; }
CImageCacheEntry* GetImageCacheHead() { return gHead; }

// ---- Look-ups

bool SizesClose(const RECT& a, const RECT& b, double tolerance) {
    const double aw = a.right - a.left, ah = a.bottom - a.top, bw = b.right - b.left, bh = b.bottom - b.top;
    return std::abs(aw - bw) <= tolerance * std::max(aw, bw) && std::abs(ah - bh) <= tolerance * std::max(ah, bh);
}

bool ImageFitsRequest(const CDeviceImage* image, const RECT* requested, const RECT* target) {
    // Without a target any size will do, so look-ups with a null target take the first match,
    // which is the one used most recently.
    if (!target) return true;
    if (!image) return false;
    auto fits = [target](const RECT& s) {
        if (SizesClose(s, *target, 0.025)) return true;
        const bool sameSide = s.right - s.left == target->right - target->left ||
                              s.bottom - s.top == target->bottom - target->top;
        // With one side exactly equal, the other may differ by up to half of the larger. For a 100
        // x 100 target, 100 x 60 fits (40 <= 50) and 100 x 40 does not (60 > 50).
        return sameSide && SizesClose(*target, s, 0.5);
    };
    // The size asked for earlier counts as well as the real one. A scaled image may come out at
    // another size than requested, and this lets the same request find it again instead of
    // decoding it once more.
    return fits(SizeRect(image->Width(), image->Height())) || (requested && fits(*requested));
}

// Entries loaded by id have empty names and are passed over. One name may have several entries at
// different sizes, and the first that fits the target is taken.
CImageCacheEntry* FindCachedImageByName(const RECT* target, const std::string& name) {
    if (name.empty()) return nullptr;
    for (CImageCacheEntry* e = gHead; e; e = e->next)
        if (!e->name.empty() && EqualNoCase(e->name, name.substr(0, kMaxName)) &&
            ImageFitsRequest(e->image, &e->requestedBounds, target))
            return e;
    return nullptr;
}

// Id 0 stands for no id and finds nothing. Type 0 accepts an entry of any type, while another type
// must match exactly.
CImageCacheEntry* FindCachedImageById(const RECT* target, FourCC type, int16_t id) {
    if (id == 0) return nullptr;
    for (CImageCacheEntry* e = gHead; e; e = e->next)
        if (e->id == id && (type == 0 || e->type == type) && ImageFitsRequest(e->image, &e->requestedBounds, target))
            return e;
    return nullptr;
}

// The pointer is only compared until it turns up in the list, so it is not dereferenced for an
// entry that has left. The earlier requested size is not considered here, just the image's own.
CImageCacheEntry* FindCachedImageEntry(const RECT* target, CImageCacheEntry* entry) {
    for (CImageCacheEntry* e = gHead; e; e = e->next)
        if (e == entry && ImageFitsRequest(e->image, nullptr, target)) return e;
    return nullptr;
}

namespace {
// The image still belongs to the entry. The caller gives its reference back through
// ReleaseCachedImage and must not delete the image.
CDeviceImage* Retained(CImageCacheEntry* e) {
    if (!e) return nullptr;
    e->Retain();
    return e->image;
}
}  // namespace

CDeviceImage* GetCachedImageByName(const RECT* target, const std::string& name) {
    return Retained(FindCachedImageByName(target, name));
}
CDeviceImage* GetCachedImageById(const RECT* target, FourCC type, int16_t id) {
    return Retained(FindCachedImageById(target, type, id));
}
CDeviceImage* GetCachedImageEntry(const RECT* target, CImageCacheEntry* entry) {
    return Retained(FindCachedImageEntry(target, entry));
}

// ---- Loading

CImageCacheEntry* AddImageToCache(RECT* naturalOut, const RECT* target, const uint8_t* data, size_t length,
                                  const std::string& name, int16_t id) {
    // Decodes, scales if needed, makes the device image and enters it in the list. Nothing is
    // added on failure. On success the entry has a count of 2, and the caller owes one Release.
    if (!data || length == 0) return nullptr;
    qnimg::ImageInfo info;
    const int32_t format = qnimg::DetectImageFormat(data, length, &info, 0, 0);
    if (format <= 0) return nullptr;
    CDIBitmap decoded;
    if (qnimg::DecodeImageEx(data, length, format, 0, &decoded, 1) != 0) return nullptr;
    const RECT natural = SizeRect(decoded.width, decoded.height);
    const RECT wanted = target ? *target : natural;
    std::unique_ptr<CDIBitmap> scaled;
    const int tw = wanted.right - wanted.left, th = wanted.bottom - wanted.top;
    // A size within 2.5 percent is kept as decoded, and a target with an empty side is not scaled
    // at all.
    if (!SizesClose(natural, wanted, 0.025) && tw > 0 && th > 0) {
        CDIBitmap* made = nullptr;
        // If scaling fails, scaled stays empty and the image is cached at its decoded size.
        if (MakeScaledImage(decoded, tw, th, kScaleFit, &made, nullptr, 0, 50) == 0) scaled.reset(made);
    }
    CDIBitmap& use = scaled ? *scaled : decoded;
    // Alpha is multiplied in after scaling, on the bitmap that is really used, and only when it
    // carries alpha.
    if (use.kind == kDIBRGBA && use.alphaBits) use.PremultiplyAlpha();
    auto image = std::make_unique<CDeviceImage>();
    if (image->LoadFromDIBitmap(use) != 0) return nullptr;
    CImageCacheEntry* e = NewEntry(image.release(), name, id, 0);
    e->imageBounds = SizeRect(e->image->Width(), e->image->Height());
    // Keeps what was asked for, not what came out, because ImageFitsRequest compares later targets
    // with both.
    e->requestedBounds = target ? *target : e->imageBounds;
    e->naturalBounds = natural;
    e->Retain();
    e->Retain();
    if (naturalOut) *naturalOut = SizeRect(info.width, info.height);
    return e;
}

CDeviceImage* CacheImageHandle(const RECT* target, MemHandle handle, const std::string& name, int16_t id,
                               RECT* naturalOut) {
    if (!handle) return nullptr;
    // The lock must last until AddImageToCache returns, since it decodes straight from the
    // handle's memory.
    HandleLock lock(handle);
    if (!lock) return nullptr;
    CImageCacheEntry* e = AddImageToCache(naturalOut, target, lock.as<const uint8_t>(), GetHandleLength(handle), name, id);
    return e ? e->image : nullptr;
}

// With no name and id 0, the look-ups by name and id cannot find this entry; it is reached through
// the returned pointer.
CImageCacheEntry* AddTransientImage(const RECT* target, const uint8_t* data, size_t length) {
    CImageCacheEntry* e = AddImageToCache(nullptr, target, data, length, std::string(), 0);
    if (e) e->transient = 1;
    return e;
}

bool IsImageFileName(const std::string& name) {
    // A zero byte is refused because c_str() would end the path there, and the file opened would
    // not be the name that was checked.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\\') != std::string::npos || name.find('\0') != std::string::npos)
        return false;
    // The length test refuses a bare ".png" with nothing before the dot.
    return name.size() > 4 && qnimg::EndsWithNoCase(".png", name);
}

namespace {
CDeviceImage* CacheBytes(const RECT* target, const std::vector<uint8_t>& data, const std::string& name, int16_t id,
                         RECT* naturalOut) {
    // whatever the source, image data over the limit is not decoded
    if (data.size() > kMaxImageDataBytes) return nullptr;
    CImageCacheEntry* e = AddImageToCache(naturalOut, target, data.data(), data.size(), name, id);
    return e ? e->image : nullptr;
}
}  // namespace

CDeviceImage* GetImageByName(const std::string& name, const RECT* target, int16_t id, RECT* naturalOut,
                             bool allowFiles) {
    if (name.empty()) return nullptr;
    if (CImageCacheEntry* e = FindCachedImageByName(target, name)) {
        if (naturalOut) *naturalOut = e->naturalBounds;
        return Retained(e);
    }
    std::vector<uint8_t> data;
    // The resource is tried first, and the Images folder only when that gives nothing and files
    // are allowed.
    if (!(gSource.byName && gSource.byName(kPNGi, name, &data)) && !(allowFiles && ReadImageFile(name, &data)))
        return nullptr;
    return CacheBytes(target, data, name, id, naturalOut);
}

CDeviceImage* GetImageById(int16_t id, const RECT* target, RECT* naturalOut) {
    if (id == 0) return nullptr;
    if (CImageCacheEntry* e = FindCachedImageById(target, 0, id)) {
        if (naturalOut) *naturalOut = e->naturalBounds;
        return Retained(e);
    }
    std::vector<uint8_t> data;
    if (!gSource.byId || !gSource.byId(kPNGi, id, &data)) return nullptr;
    return CacheBytes(target, data, std::string(), id, naturalOut);
}

// Answers from the cache if it can, without retaining the entry. Otherwise it loads the image at
// full size; a name takes precedence over the id.
int32_t GetImageNaturalBounds(RECT* out, const std::string& name, int16_t id) {
    CImageCacheEntry* e = name.empty() ? FindCachedImageById(nullptr, 0, id) : FindCachedImageByName(nullptr, name);
    if (e) {
        if (out) *out = e->naturalBounds;
        return 1;
    }
    RECT natural{0, 0, 0, 0};
    CDeviceImage* image = name.empty() ? GetImageById(id, nullptr, &natural) : GetImageByName(name, nullptr, id, &natural, true);
    if (!image) return 0;
    if (out) *out = natural;
    // Gives back the reference taken by the load. The entry stays in the cache, so the next
    // request can be served from there.
    ReleaseCachedImage(&image);
    return 1;
}

CDeviceImage* GetResourceImage(int16_t id, FourCC type, bool noCache) {
    if (id == 0) return nullptr;
    // With noCache the list is neither searched nor added to and the caller owns the image.
    // Otherwise the entry owns it and the caller holds a reference. ReleaseCachedImage tells the
    // two apart by handing back an image that no entry holds.
    if (!noCache)
        if (CImageCacheEntry* e = FindCachedImageById(nullptr, type, id)) return Retained(e);
    CDeviceImage* image = nullptr;
    RECT bounds{0, 0, 0, 0};
    if (type == kPICT) {
        auto pict = std::make_unique<CPictImage>();
        if (pict->LoadPICTResource(id) != 0) return nullptr;
        image = pict.release();
    } else {
        std::vector<uint8_t> data;
        if (!gSource.byId || !gSource.byId(type, id, &data)) return nullptr;
        image = MakeDeviceImage(data.data(), data.size(), type, nullptr, nullptr, &bounds, 0);
        if (!image) return nullptr;
    }
    if (!noCache) {
        CImageCacheEntry* e = NewEntry(image, std::string(), id, type);
        e->imageBounds = e->requestedBounds = e->naturalBounds = bounds;
        e->Retain();
        e->Retain();
    }
    return image;
}

CDeviceImage* GetNamedImage(const std::string& name, bool noCache, bool* found, int32_t value) {
    if (found) *found = false;
    if (!noCache)
        if (CDeviceImage* cached = GetCachedImageByName(nullptr, name)) return cached;
    std::vector<uint8_t> data;
    FourCC type = 0;
    CDeviceImage* image = nullptr;
    // The order decides which picture wins: a file in the Images folder, then a named PICT, then
    // the other resource types in the order listed.
    if (ReadImageFile(name, &data)) {
        image = MakeDeviceImage(data.data(), data.size(), 0, name.c_str(), nullptr, nullptr, value);
    } else {
        auto pict = std::make_unique<CPictImage>();
        if (pict->LoadNamedPICTResource(name.c_str()) == 0) {
            image = pict.release();
        } else {
            for (FourCC t : {MakeFourCC("JPEG"), MakeFourCC("PNGf"), MakeFourCC("GIFf"), MakeFourCC("BMP ")})
                if (gSource.byName && gSource.byName(t, name, &data)) {
                    type = t;
                    if (found) *found = true;
                    image = MakeDeviceImage(data.data(), data.size(), type, nullptr, nullptr, nullptr, value);
                    // The first resource type that exists settles the matter, even if its data
                    // cannot be made into an image; later types are not tried.
                    break;
                }
        }
    }
    if (image && found) *found = true;
    if (image && !noCache) {
        CImageCacheEntry* e = NewEntry(image, name, 0, type);
        e->imageBounds = e->requestedBounds = e->naturalBounds = SizeRect(image->Width(), image->Height());
        e->Retain();
        e->Retain();
    }
    return image;
}

CDeviceImage* FindImageResource(int16_t id, bool noCache) {
    // Moves on to the next type both when a resource is missing and when it cannot be made into an
    // image.
    for (const char* t : {"PICT", "JPEG", "PNGf", "BMP ", "BMPf", "BMPp", "GIFf"})
        if (CDeviceImage* image = GetResourceImage(id, MakeFourCC(t[0], t[1], t[2], t[3]), noCache)) return image;
    return nullptr;
}

int32_t GuessImageFormat(FourCC typeCode, int32_t* dataTypeOut, const char* fileName, const uint8_t* data,
                         size_t length, RECT* infoOut) {
    int32_t format = 0;
    // A caller who wants the size always gets detection from the bytes, and the type code and file
    // name are then ignored.
    if (infoOut) {
        qnimg::ImageInfo info;
        format = qnimg::DetectImageFormat(data, length, &info, 0, 0);
        *infoOut = SizeRect(info.width, info.height);
    } else {
        // The file name is consulted only without a type code. If the chosen hint leads to no
        // known format, the bytes decide.
        if (typeCode) format = qnimg::DataTypeCodeToImageFormat(typeCode);
        else if (fileName) format = qnimg::ImageFormatFromFileName(fileName);
        if (format <= 0) format = qnimg::DetectImageFormat(data, length, nullptr, 0, 0);
    }
    if (format < 0) format = 0;
    if (dataTypeOut) *dataTypeOut = qnimg::ImageFormatToDataType(format);
    return format;
}

namespace {
CDeviceImage* MakeOnce(const uint8_t* data, size_t length, FourCC typeCode, const char* fileName, int32_t* dataTypeOut,
                       RECT* infoOut, int32_t value, bool* unrecognised) {
    const bool plain = IsPICTData(data, length);
    // A PICT file carries a 512-byte header before the picture, so the same test is repeated past
    // it.
    const bool behindHeader = !plain && length > 512 && IsPICTData(data + 512, length - 512);
    if (plain || behindHeader) {
        auto pict = std::make_unique<CPictImage>();
        // Both header cases skip 512 bytes once: with type 'PICT' LoadPICTData does it, otherwise
        // the pointer is moved here. Plain data is passed with type 0 whatever the caller's type,
        // or its first 512 bytes would be lost.
        const int32_t st = plain ? LoadPICTData(pict.get(), data, length, 0)
                                 : (typeCode == kPICT ? LoadPICTData(pict.get(), data, length, kPICT)
                                                      : LoadPICTData(pict.get(), data + 512, length - 512, 0));
        if (st == 0) {
            if (dataTypeOut) *dataTypeOut = 7;
            if (infoOut) *infoOut = SizeRect(pict->Width(), pict->Height());
            return pict.release();
        }
        return nullptr;
    }
    const int32_t format = GuessImageFormat(typeCode, dataTypeOut, fileName, data, length, infoOut);
    // Only an unknown format sets the flag. Other failures leave it false, which lets
    // MakeDeviceImage free memory and try again.
    if (format == 0) {
        *unrecognised = true;
        return nullptr;
    }
    CDIBitmap dib;
    if (qnimg::DecodeImageEx(data, length, format, 0, &dib, format == qnimg::kFormatPNG ? 1 : 0) != 0) return nullptr;
    auto image = std::make_unique<CDeviceImage>();
    image->value_ = value;
    // Alpha is multiplied in only when the low byte of value is 0: 0x100 still does it, 0x101 does
    // not.
    if ((value & 0xFF) == 0 && dib.kind == kDIBRGBA && dib.alphaBits) dib.PremultiplyAlpha();
    if (image->LoadFromDIBitmap(dib) != 0) return nullptr;
    return image.release();
}
}  // namespace

CDeviceImage* MakeDeviceImage(const uint8_t* data, size_t length, FourCC typeCode, const char* fileName,
                              int32_t* dataTypeOut, RECT* infoOut, int32_t value) {
    if (!data || length == 0) return nullptr;
    // Up to three tries, with more memory released between them: first the cached images nobody
    // holds, then the pictures that panes and the pictures layer hold. The data must stay valid
    // throughout, as each try decodes it afresh.
    for (int attempt = 0; attempt < 3; ++attempt) {
        bool unrecognised = false;
        if (CDeviceImage* image = MakeOnce(data, length, typeCode, fileName, dataTypeOut, infoOut, value, &unrecognised))
            return image;
        // Freeing memory cannot make unknown data readable, so the cache is spared.
        if (unrecognised) return nullptr;
        if (attempt == 0) {
            PurgeImageCache();
        } else if (attempt == 1) {
            BroadcastFreeImages();
            if (gFreePictureData) gFreePictureData();
        }
    }
    return nullptr;
}

CDeviceImage* MakeDeviceImageFromHandle(MemHandle handle, FourCC typeCode, const char* fileName, RECT* infoOut,
                                        int32_t value) {
    if (!handle) return nullptr;
    HandleLock lock(handle);
    if (!lock) return nullptr;
    return MakeDeviceImage(lock.as<const uint8_t>(), GetHandleLength(handle), typeCode, fileName, nullptr, infoOut, value);
}

void DrawImageByName(const RECT& rect, const std::string& name, int32_t flags) {
    // The rectangle serves as the target size, so drawing one name at clearly different sizes adds
    // an entry for each size.
    CDeviceImage* image = GetImageByName(name, &rect, 0, nullptr, true);
    if (!image) return;
    image->Draw(rect, &rect, flags);
    // Returns only this call's reference; the scaled image stays cached for the next draw.
    ReleaseCachedImage(&image);
}

void DrawImageEntry(const RECT& rect, CImageCacheEntry* entry, int32_t flags) {
    CDeviceImage* image = GetCachedImageEntry(&rect, entry);
    if (!image) return;
    image->Draw(rect, &rect, flags);
    ReleaseCachedImage(&image);
}

bool HitTestImage(int32_t x, int32_t y, CDeviceImage* image, const RECT& rect) {
    // Without an image the plain rectangle is tested, with the right and bottom edges counted as
    // inside.
    if (!image) return x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom;
    const bool hit = image->HitTest(x, y, rect);
    // Uses up the reference the caller passed in, which is why the two functions below can hand
    // over a fresh look-up directly.
    ReleaseCachedImage(&image);
    return hit;
}

bool HitTestImageById(int32_t x, int32_t y, int16_t id, const RECT& rect) {
    return HitTestImage(x, y, GetImageById(id, &rect, nullptr), rect);
}

bool HitTestImageByName(int32_t x, int32_t y, const std::string& name, const RECT& rect) {
    return HitTestImage(x, y, GetImageByName(name, &rect, 0, nullptr, true), rect);
}

int32_t GetImageOutline(int16_t, const std::string&, const RECT*, void*) { return 0; }

// ---- PICT data

bool IsPICTData(const uint8_t* data, size_t length) {
    // Twelve bytes are the least needed: a 2-byte size, an 8-byte frame and the version opcode at
    // offsets 10 and 11.
    if (!data || length <= 11) return false;
    // A version 1 picture has the one-byte opcode 0x11 here, a version 2 picture the two-byte
    // opcode 0x0011.
    if (!(data[10] == 0x11 || (data[10] == 0x00 && data[11] == 0x11))) return false;
    // The size field has just 16 bits, so it is compared with the low part of the length: 70,000
    // bytes must be stored as 4,464.
    if (((uint32_t(data[0]) << 8) | data[1]) != (length & 0xFFFF)) return false;
    // Reads a signed big-endian 16-bit value, so the bytes FF F6 give -10. Frames may have
    // negative coordinates.
    auto s16 = [data](size_t at) { return int32_t(int16_t((data[at] << 8) | data[at + 1])); };
    const int32_t top = s16(2), left = s16(4), bottom = s16(6), right = s16(8);
    if (bottom < top || right < left || bottom - top > 4096 || right - left > 4096) return false;
    // The end-of-picture opcode closes the data with 0xFF in both versions, so cut-off data or
    // trailing bytes usually fail here.
    return data[length - 1] == 0xFF;
}

bool IsPICTHandle(MemHandle handle) {
    if (!handle) return false;
    HandleLock lock(handle);
    return lock && IsPICTData(lock.as<const uint8_t>(), GetHandleLength(handle));
}

bool GetPICTFrame(const uint8_t* data, size_t length, RECT* out) {
    if (!IsPICTData(data, length)) return false;
    auto s16 = [data](size_t at) { return int32_t(int16_t((data[at] << 8) | data[at + 1])); };
    // The data stores top, left, bottom, right while RECT wants left, top, right, bottom, hence
    // the crossed offsets.
    if (out) *out = RECT{s16(4), s16(2), s16(8), s16(6)};
    return true;
}

bool GetPICTFrameFromHandle(MemHandle handle, RECT* out) {
    if (!handle) return false;
    HandleLock lock(handle);
    return lock && GetPICTFrame(lock.as<const uint8_t>(), GetHandleLength(handle), out);
}

int32_t LoadPICTData(CDeviceImage* image, const uint8_t* data, size_t length, FourCC typeCode) {
    if (!image || !data) return -1;
    if (typeCode == kPICT) {
        if (length <= 512) return -1;
        data += 512;
        length -= 512;
    }
    if (!IsPICTData(data, length)) return -1;
    MemHandle handle = 0;
    // The renderer works on a handle, so the bytes are copied into a temporary one, which is freed
    // below whether or not drawing succeeds.
    if (HandleFromBytes(data, &handle, uint32_t(length)) != 0) return -1;
    const int32_t st = RenderPICTHandle(image, handle);
    FreeHandle(&handle);
    return st;
}

int32_t RenderPICTHandle(CDeviceImage* image, MemHandle handle) {
    if (!image || !handle) return -1;
    HandleLock lock(handle);
    const uint32_t length = GetHandleLength(handle);
    // Ten bytes cover the size and frame fields read below; this function does not run the full
    // IsPICTData check itself.
    if (!lock || length < 10) return -1;
    const auto* data = lock.as<const uint8_t>();
    auto s16 = [data](size_t at) { return int32_t(int16_t((data[at] << 8) | data[at + 1])); };
    // Moves the frame to the origin and keeps its size: top 10, left 20, bottom 110, right 220
    // becomes 200 wide and 100 high.
    const RECT frame{0, 0, s16(8) - s16(4), s16(6) - s16(2)};
    if (image->CreateSection(frame) != 0) return -1;
    // The drawing context must be fetched after this call, so that it is the image's own.
    image->BeginDrawInto();
    HDC dc = GetCurrentDrawingContext();
    // A non-zero result from DrawPICT means failure. The result is kept instead of returned at
    // once so that EndDrawInto runs on either path.
    const bool failed = !dc || qnimg::DrawPICT(dc, data, length, frame, frame, false);
    image->EndDrawInto();
    return failed ? -1 : 0;
}

int32_t LoadBitmapData(CDeviceImage* image, MemHandle handle) {
    if (!image || !handle) return -1;
    CDIBitmap dib;
    if (qnimg::DecodeImageHandle(handle, qnimg::kFormatBMP, &dib) != 0) return -1;
    return image->LoadFromDIBitmap(dib);
}
