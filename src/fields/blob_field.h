// CBlobField, the field that shows a picture: a picture resource named by type and id, or a blob
// it holds itself ("QNBlob Hdr" header, the picture file's bytes, optionally a thumbnail image),
// drawn fitted or cropped to the field; pictures are inserted from and saved to files.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fields/image_ops.h"
#include "fields/res_field.h"
#include "windows/command_handler.h"

class CView;
class CWind;

constexpr int32_t kBlobHeaderSize = 74;
constexpr int kBlobNameMax = 31;
// The largest picture file taken in.
constexpr int64_t kMaxBlobFileBytes = 64 * 1024 * 1024;
constexpr int32_t kCmdInsertPicture = 160, kCmdSavePictureAs = 5, kCmdSavePicture = 6;

// The header of a blob, as its 74 bytes hold it (big-endian).
struct BlobHeader {
    FourCC type = 0;
    FourCC creator = 0;
    uint16_t flags = 0;
    std::string name;  // at most 31 bytes
    uint32_t dataSize = 0;
    uint32_t thumbnailSize = 0;
    uint32_t created = 0;
    uint32_t modified = 0;
};
std::vector<uint8_t> EncodeBlobHeader(const BlobHeader& header);
// A name of at most 31 bytes: a longer one is cut before its last "." (on a whole UTF-8 character)
// so that the extension stays; without "." it is cut at the end.
std::string ShortenBlobName(const std::string& name);

// Where the picture and the thumbnail lie in a blob of `size` bytes.
struct BlobLayout {
    bool valid = false;  // false: a header that does not fit the blob; nothing can be read
    bool hasHeader = false;
    uint32_t headerSize = 0;
    uint32_t pictureOffset = 0;
    uint32_t pictureSize = 0;
    uint32_t thumbnailOffset = 0;
    uint32_t thumbnailSize = 0;
};
BlobLayout ReadBlobLayout(const uint8_t* bytes, uint32_t size);

// The clipboard of picture fields, installed by the graphics layer: whether a picture is offered,
// the first picture offered (its four-character type code and bytes), and putting the field's
// drawn picture on the clipboard.
struct BlobClipboardHooks {
    bool (*hasPicture)() = nullptr;
    bool (*getPicture)(FourCC* type, int32_t* dataType, std::vector<uint8_t>* bytes) = nullptr;
    // The same after the user chose the format (Paste Special).
    bool (*getPictureSpecial)(FourCC* type, int32_t* dataType, std::vector<uint8_t>* bytes) = nullptr;
    bool (*copyPicture)(const DecodedImage& image) = nullptr;
    // The data type (index of the type table) a codec's data travels as.
    int32_t (*dataTypeOfCodec)(int codec) = nullptr;
};
void SetBlobClipboardHooks(const BlobClipboardHooks& hooks);
const BlobClipboardHooks& GetBlobClipboardHooks();
constexpr int32_t kCmdCutPicture = 18, kCmdCopyPicture = 19, kCmdPastePicture = 20, kCmdPasteSpecial = 506;

// Bitmap data (a bitmap information header, palette and pixels) with the 14-byte file header in
// front; data that already starts with "BM", or too short to be a bitmap, comes back unchanged.
std::string BitmapWithFileHeader(const std::string& bitmap);

// The image layer's services for picture fields: the JPEG thumbnail of a picture (width x height,
// centre-cropped, at most byteLimit bytes at the quality) and the viewer window's pane showing a
// picture, whose picture can be replaced.
struct BlobPictureHooks {
    bool (*makeThumbnail)(const DecodedImage& picture, int width, int height, uint32_t byteLimit, int quality,
                          std::vector<uint8_t>* jpeg) = nullptr;
    CPane* (*newViewerPane)(CView* parent, const RECT& rect, const DecodedImage& image) = nullptr;
    void (*setViewerImage)(CPane* pane, const DecodedImage& image) = nullptr;
};
void SetBlobPictureHooks(const BlobPictureHooks& hooks);
const BlobPictureHooks& GetBlobPictureHooks();
class CBlobField;
// The image layer's picture editor for a field edited on a form in its editing state; none
// without the hook.
using PictureEditorHook = CInputPane* (*)(CBlobField* field);
void SetPictureEditorHook(PictureEditorHook hook);
constexpr uint32_t kThumbnailByteLimit = 1500;
constexpr int kThumbnailQuality = 50;
constexpr int16_t kPictureViewerView = 101;

class CBlobField : public CResField {
public:
    ~CBlobField() override;

    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    StatusCode AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) override;
    void SetBounds(const RECT& rect) override;
    StatusCode SetValue(int32_t value) override;
    StatusCode SetPictureData(const void* bytes, int32_t length) override;
    // The same for picture bytes whose image the caller drew itself and hands over decoded (as
    // the codec would decode them): the bytes are kept, not decoded again.
    StatusCode SetDecodedPictureData(const void* bytes, int32_t length, int codec, DecodedImage decoded);
    // The same for a picture drawn for this field whose bytes are not needed to show it: they are
    // made by `makeBytes` (a handle the field takes) when first asked for, through the field's own
    // functions or its properties, and never when the picture is only shown. A picture that is
    // empty or whose size does not match its pixels is refused (-1) and changes nothing.
    StatusCode SetPictureWithLaterBytes(int codec, DecodedImage decoded, std::function<MemHandle()> makeBytes);
    StatusCode SetProperty(int32_t id, const void* data, int32_t length, int32_t sourceType) override;
    StatusCode GetProperty(int32_t id, void* destination, int32_t* inOutLength, int32_t destinationType) override;
    StatusCode WriteProperties(CPropListStream* stream) override;
    int32_t GetPictureData(void* buffer, int32_t capacity) override;
    int32_t GetPictureDataLength() override;
    StatusCode QueueData(int32_t key, const void* bytes, int32_t length) override;
    bool GetBestSize(RECT* rect, int extraWidth, int extraHeight) override;
    void GetValueProperty(int32_t* id, int32_t* type) override;
    void Draw(int how) override;
    void AdjustCursor() override;
    // A press that moves while held drags the picture (within the program); else as a field.
    void Click(int x, int y) override;
    int DoCommand(int32_t command) override;
    void UpdateMenus() override;
    // A second click on a loaded picture opens its viewer.
    int MouseDownAt(int x, int y) override;
    // On a form in its editing state the picture opens in the image layer's editor pane, which
    // changes nothing in the field.
    CInputPane* CreateEditor() override;
    int EndEdit(CInputPane* editor) override;
    // The blob's header (name, times); false when the blob has none.
    bool ReadHeader(BlobHeader* out);

    // The picture's bytes and the thumbnail's (the bytes of its image container); false for none.
    bool GetPictureBytes(std::vector<uint8_t>* out);
    bool GetThumbnailBytes(std::vector<uint8_t>* out);
    // Decodes the picture and makes the display bitmap for the field's size; with `rebuild`, a
    // stored picture that does not fit is replaced by the shrunk one when bConstrainToBounds asks.
    StatusCode LoadPicture(bool rebuild);
    void ClearPicture();
    // Command 20: the clipboard's first picture becomes the blob (named "Image.bmp"); with
    // `special` (command 506) in the format the user chooses.
    StatusCode PasteFromClipboard(bool special = false);
    // Drags the picture's data (its codec's data type) with the framework's own loop, copy only:
    // the drop result, 0 over no target.
    int DragPicture();
    // The JPEG thumbnail of the decoded picture at the picture rectangle's size, appended to the
    // blob as a resource image ("JPEG" 32765) and its size stored in the header; a thumbnail that
    // cannot be made leaves size 0 and the picture as it was (6001).
    StatusCode MakeThumbnail();
    // Opens the viewer window (or brings it forward): the decoded picture, or with `thumbnail`
    // and a stored thumbnail, the decoded thumbnail. 0, or 6001.
    StatusCode OpenViewer(bool thumbnail);
    void CloseViewer();
    CWind* Viewer() const;
    // Command 19: the drawn picture goes on the clipboard (6001 when it cannot).
    StatusCode CopyToClipboard();
    // Command 160: a picture file chosen by the user becomes the blob.
    StatusCode InsertFromFile();
    // Commands 5 and 6: the picture's bytes written to a file chosen by the user.
    StatusCode SaveToFile();

    int Codec() const { return codec_; }
    const DecodedImage& Picture() const { return picture_; }
    const DecodedImage& DisplayImage() const { return display_; }
    bool HasDisplayImage() const { return !display_.empty(); }
    MemHandle Data() {
        MakeLaterBytes();
        return hData_;
    }

    // Properties (the table addresses them).
    int32_t resType_ = 0;
    MemHandle hData_ = 0;
    int16_t constrainToBounds_ = 0;
    int16_t createThumbnail_ = 0;
    int16_t cropToBounds_ = 0;

private:
    bool SourceBytes(std::vector<uint8_t>* out);
    // The bytes a picture handed with SetPictureWithLaterBytes waits for, made now into hData_.
    void MakeLaterBytes();
    // An open viewer shows the field's new picture.
    void ShowInViewer();
    RECT PictureRect() const;
    void FreeData();
    // A picture's bytes, under their header, made the field's value and shown: the end of an
    // insertion from a file and of a paste. The wait cursor shows while the picture is decoded.
    StatusCode StorePicture(const BlobHeader& header, const std::vector<uint8_t>& bytes, bool waitCursor);

    // The viewer's picture: the decoded picture or thumbnail.
    bool ViewerImage(bool thumbnail, DecodedImage* out);

    HandlerRef viewer_;
    bool viewerThumbnail_ = false;
    int codec_ = kCodecNone;
    DecodedImage picture_;
    DecodedImage display_;
    // What SetDecodedPictureData handed over, taken by the next LoadPicture.
    int handedCodec_ = kCodecNone;
    DecodedImage handed_;
    // What makes the shown picture's bytes while they are not made (hData_ is empty meanwhile).
    std::function<MemHandle()> laterBytes_;
};

// The factories of 36 and 34 (a picture field is built as a blob field).
void InstallBlobFieldFactories();
