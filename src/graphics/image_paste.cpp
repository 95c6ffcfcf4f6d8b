// The "Image Paste Special" dialog, the asking paste of clipboard pictures, and image addresses
// on the clipboard (asked about, then downloaded and read as outside input).
#include "graphics/image_paste.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "fields/blob_field.h"
#include "fields/fixed_list.h"
#include "graphics/clipboard_picture.h"
#include "graphics/dibitmap.h"
#include "graphics/image_dispatch.h"
#include "graphics/transfer_data.h"
#include "graphics/url_download.h"
#include "platform/ui/input.h"
#include "platform/ui/msgbox.h"
#include "files/resources/resource_chain.h"
#include "runtime/pstring.h"
#include "windows/box.h"
#include "windows/command_handler.h"
#include "windows/view.h"
#include "windows/window_utils.h"

namespace {

// The dialog's rows in order: a row's position indexes this array, and PasteFormatAt turns it into
// a data type.
const int32_t kFormats[kPasteFormatCount] = {qnxfer::kTypePNG, qnxfer::kTypeGIF, qnxfer::kTypeJPEG, qnxfer::kTypePICT,
                                             qnxfer::kTypeBMP};
// Texts that may carry an address, in the order they are looked for: 'utf8', 'txt ', 'Utxt',
// 'ut16', 'utxt', 'TEXT'.
const int32_t kTextTypes[] = {qnxfer::kTypeText2, qnxfer::kTypeText, 26, qnxfer::kTypeText3,
                              qnxfer::kTypeUnicodeText, qnxfer::kTypeText8bit};
const char* const kImageExtensions[] = {".png", ".jpg", ".jif", ".jpeg", ".bmp", ".pic", ".pct", ".gif", ".rle", ".pcx"};
// Kept in lower case, because StartsWithNoCase lowers the text and not the prefix.
// DownloadImageAddress goes on with the first two alone.
const char* const kAddressSchemes[] = {"http:", "https:", "ftp:", "gopher:"};
// The window flags the dialog's window is made with.
constexpr int32_t kDialogWindowFlags = 1410;

// Called by RunModal once the dialog is open, before its loop starts.
std::function<void(CImagePasteWindow*)> gOpenedHook;

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    const size_t n = std::char_traits<char>::length(prefix);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// Copies a handle's contents out. An empty handle is a success with no bytes; null or a failed
// lock is a failure. `out` is cleared first, so old contents do not survive either way.
bool HandleBytes(MemHandle h, std::vector<uint8_t>* out) {
    out->clear();
    if (!h) return false;
    const uint32_t n = GetHandleLength(h);
    if (n == 0) return true;
    HandleLock lock(h);
    if (!lock) return false;
    out->assign(lock.as<const uint8_t>(), lock.as<const uint8_t>() + n);
    return true;
}

// The text of clipboard bytes: UTF-16 (every other byte zero) read by its ASCII characters, a
// terminator ends it, and the blanks around it go.
std::string AddressText(const std::vector<uint8_t>& bytes) {
    std::string text;
    // Judged by the first pair alone: 68 00 at the start of an even number of bytes reads as
    // UTF-16 'h', while 68 74 is taken as 8-bit text "ht".
    const bool wide = bytes.size() >= 2 && bytes.size() % 2 == 0 && bytes[1] == 0 && bytes[0] != 0;
    if (wide) {
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const unsigned c = bytes[i] | (bytes[i + 1] << 8);
            if (c == 0) break;
            // A character outside ASCII becomes '?', so the text keeps its length but not that
            // character.
            text += c < 0x80 ? static_cast<char>(c) : '?';
        }
    } else {
        for (uint8_t b : bytes) {
            if (b == 0) break;
            text += static_cast<char>(b);
        }
    }
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.back())) text.pop_back();
    size_t first = 0;
    while (first < text.size() && blank(text[first])) ++first;
    return text.substr(first);
}

// The part of an address shown in the download question. After the slashes, "user@host:80/a.png"
// gives "host:80": the path is cut first, then everything up to the last '@', and a port stays.
std::string HostOf(const std::string& address) {
    size_t start = address.find("//");
    // Without "//" the host is taken to start after the first colon.
    start = start == std::string::npos ? address.find(':') + 1 : start + 2;
    size_t end = address.find_first_of("/?#", start);
    std::string host = address.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const size_t at = host.rfind('@');
    if (at != std::string::npos) host = host.substr(at + 1);
    return host;
}

// Returns a new item that the caller deletes. The handle goes to the item by its address and is
// not freed here.
CHandleDataItem* ItemOfBytes(const std::vector<uint8_t>& bytes, int32_t type) {
    MemHandle h = 0;
    if (HandleFromBytes(bytes.data(), &h, static_cast<uint32_t>(bytes.size())) != 0) return nullptr;
    return new CHandleDataItem(&h, type);
}

// GetData fills a handle supplied by the caller, so an empty one is made for it and freed again
// whatever the outcome. The item stays the caller's.
bool ItemBytes(CHandleDataItem* item, int32_t type, std::vector<uint8_t>* out) {
    MemHandle h = AllocHandle(0);
    if (!h) return false;
    const bool ok = item->GetData(0, h, type) == 0 && HandleBytes(h, out);
    FreeHandle(&h);
    return ok;
}

// The picture readied for the target's writer and encoded at the quality: PNG keeps at most 256
// colours, JPEG takes 32 bits, GIF no 1-bit pictures.
bool ConvertTo(const std::vector<uint8_t>& bytes, int32_t sourceType, int32_t targetType, int32_t quality,
               std::vector<uint8_t>* out) {
    CDIBitmap image;
    const int32_t sourceFormat = qnimg::DataTypeToImageFormat(sourceType);
    const int32_t targetFormat = qnimg::DataTypeToImageFormat(targetType);
    // A type without an image format gives 0 and ends the conversion before anything is decoded.
    if (!sourceFormat || !targetFormat) return false;
    if (qnimg::DecodeImage(bytes.data(), bytes.size(), sourceFormat, &image) != 0) return false;
    if (targetFormat == qnimg::kFormatPNG) {
        // The two tests follow each other rather than exclude each other, so an image just reduced
        // to a palette can also have it compacted.
        if (image.kind == kDIBRGBA) image.ReduceToPalette();
        if (image.kind == kDIBIndexed) image.CompactPalette();
    } else if (targetFormat == qnimg::kFormatJPEG) {
        // Again in sequence: a 1-bit image is widened to grey first and can then go on to 32 bits.
        if (image.kind == kDIBMono) image.ExpandToGrey();
        if (image.kind == kDIBIndexed) image.ExpandToRGB();
    } else if (targetFormat == qnimg::kFormatGIF && image.kind == kDIBMono) {
        image.ExpandToGrey();
    }
    MemHandle h = 0;
    // Status 0 alone is not enough, since EncodeImage reports it even when the writer returned no
    // handle.
    if (qnimg::EncodeImage(&image, &h, targetFormat, quality) != 0 || !h) return false;
    const bool ok = HandleBytes(h, out) && !out->empty();
    FreeHandle(&h);
    return ok;
}

// The picture an image address names: the downloaded bytes under the type their format gives;
// data no reader recognises pastes nothing.
CHandleDataItem* DownloadedPicture(int32_t textType) {
    // The text is copied into a handle of its own for the download question, and the clipboard
    // item is deleted once that is over.
    CHandleDataItem* text = GetTransferData()->GetClipboardData(textType);
    if (!text) return nullptr;
    MemHandle h = AllocHandle(0);
    MemHandle downloaded = 0;
    if (h && text->GetData(0, h, textType) == 0) downloaded = DownloadImageAddress(h);
    FreeHandle(&h);
    delete text;
    if (!downloaded) return nullptr;
    // The format comes from the downloaded bytes, not from the address's extension. One without a
    // data type, such as PCX, gives 0 and is dropped like unrecognised data.
    const int32_t format = qnimg::DetectImageHandle(downloaded, nullptr, 0, 0);
    const int32_t type = format > 0 ? qnimg::ImageFormatToDataType(format) : 0;
    if (!type) {
        FreeHandle(&downloaded);
        return nullptr;
    }
    return new CHandleDataItem(&downloaded, type);
}

// Shared by the plain and the asking paste hooks. `code` and `dataType` are written on success
// only, and a cancelled dialog arrives here as a null item, so it counts as no picture.
bool PictureHook(bool ask, FourCC* code, int32_t* dataType, std::vector<uint8_t>* bytes) {
    int32_t type = 0, source = 0;
    CHandleDataItem* item = GetClipboardPicture(&type, &source, ask);
    if (!item) return false;
    const bool ok = ItemBytes(item, type, bytes);
    delete item;
    if (!ok) return false;
    *dataType = type;
    *code = qnimg::DataTypeCode(type);
    return true;
}

// An image address in clipboard text counts as a picture too. Nothing is downloaded or asked at
// this point.
bool HasPictureHook() {
    int32_t type = 0;
    return FindClipboardPictureOrAddress(&type) != 0;
}
bool GetPictureHook(FourCC* code, int32_t* dataType, std::vector<uint8_t>* bytes) {
    return PictureHook(false, code, dataType, bytes);
}
bool GetPictureSpecialHook(FourCC* code, int32_t* dataType, std::vector<uint8_t>* bytes) {
    return PictureHook(true, code, dataType, bytes);
}

}  // namespace

int32_t PasteFormatAt(int position) {
    return position >= 0 && position < kPasteFormatCount ? kFormats[position] : 0;
}

// ---------------------------------------------------------------------------------------------
// The dialog

void CImagePasteForm::ChoosePosition(int position) {
    // Keeps the selected row, the format name, the quality controls and the window's settings in
    // step, so a change of format should go through here. A position outside the list changes
    // nothing.
    if (position < 0 || position >= kPasteFormatCount) return;
    position_ = position;
    if (auto* list = dynamic_cast<CFixedList*>(FindGroupByID(kPasteFormatList))) {
        for (int i = 0; i < list->CountChildren(); ++i) {
            CBox* row = list->GetChild(i);
            // Rows already in the right state are left alone.
            if (row->IsSelected() != (i == position)) row->SetSelected(i == position);
        }
    }
    Str255 text;
    GetListString(text, qnimg::kDataTypeNameList, PasteFormatAt(position));
    if (CBox* box = FindBox(kPasteFormatName)) SetBoxText(box, text);
    // Quality affects the JPEG writer alone, so its controls are disabled for the other formats.
    const bool jpeg = PasteFormatAt(position) == qnxfer::kTypeJPEG;
    EnableBoxByID(kPasteQualityLabel, jpeg);
    EnableBoxByID(kPasteQualityPopup, jpeg);
    if (window_ && window_->Settings()) window_->Settings()->chosenType = PasteFormatAt(position);
}

void CImagePasteForm::MouseDown(int x, int y) {
    CForm::MouseDown(x, y);
    // The click may land on a box nested inside a row, so the search climbs from the box hit to
    // the direct child of the list, which is the row.
    auto* list = dynamic_cast<CFixedList*>(FindGroupByID(kPasteFormatList));
    if (!list) return;
    // disabled and hidden boxes are passed over
    CBox* hit = BoxAtPoint(x, y, [](CBox* box, void*) { return (box->Attrs() & (kBoxDisabled | kBoxHidden)) == 0; });
    while (hit && hit->GetParent() && hit->GetParent() != list) hit = hit->GetParent();
    // A click outside the list, or on the list itself between rows, ends here and keeps the
    // choice.
    if (!hit || hit->GetParent() != list) return;
    ChoosePosition(list->RowIndex(hit));
}

// Keeps the focus in the format list whatever the direction: a box inside the list is returned
// unchanged, and `wrapped` is reported as false.
CBox* CImagePasteForm::FindNextFocusable(CBox* from, bool, bool* wrapped, int) {
    if (wrapped) *wrapped = false;
    auto* list = dynamic_cast<CFixedList*>(FindGroupByID(kPasteFormatList));
    if (!list) return from;
    for (CBox* box = from; box; box = box->GetParent())
        if (box == list) return from;
    // from elsewhere the focus goes to the chosen row
    return position_ < list->CountChildren() ? list->GetChild(position_) : list;
}

int CImagePasteForm::PostDefaultCommand() {
    // Queued rather than run here. DoCommand takes 100 as acceptance.
    if (window_) PostEvent(window_, 100, 0);
    return 1;
}

// Tells RunModal, through its local flag, that the window is gone. The pointer must therefore be
// cleared before that function returns while the window still exists.
CImagePasteWindow::~CImagePasteWindow() {
    if (endedFlag_) *endedFlag_ = true;
}

CForm* CImagePasteWindow::NewForm() { return new CImagePasteForm(this); }

// Direction 1 fills the form from the settings; another value reads the form back into them.
int CImagePasteWindow::ExchangeFormData(int direction) {
    auto* form = dynamic_cast<CImagePasteForm*>(form_);
    if (!form || !settings_) return 1;
    if (direction == 1) {
        if (auto* list = dynamic_cast<CFixedList*>(form->FindGroupByID(kPasteFormatList))) {
            // The rows must exist and be selectable before ChoosePosition below can select one.
            list->SetChildCount(kPasteFormatCount);
            for (int i = 0; i < kPasteFormatCount && i < list->CountChildren(); ++i) {
                Str255 text;
                GetListString(text, qnimg::kDataTypeNameList, kFormats[i]);
                CBox* row = list->GetChild(i);
                row->SetAttrs(row->Attrs() | kBoxSelectable);
                form->SetBoxText(row, text);
            }
        }
        // A type that is not in the list leaves position 0, which is PNG; BMP gives 4.
        int position = 0;
        for (int i = 0; i < kPasteFormatCount; ++i)
            if (kFormats[i] == settings_->chosenType) position = i;
        form->ChoosePosition(position);
        form->SetValueByID(kPasteQualityPopup, settings_->quality);
        return 1;
    }
    const int32_t quality = form->GetValueByID(kPasteQualityPopup);
    // A value outside 1 to 100 is ignored and the previous quality stays.
    if (quality > 0 && quality <= 100) settings_->quality = quality;
    settings_->chosenType = PasteFormatAt(form->Position());
    return 1;
}

// Commands 100 and 257 both accept, and the base class gets 100 for either. The result and
// `ended_` are set before the base call, since that call may close the window, and losing
// activation while closing must not count as a Cancel.
int CImagePasteWindow::DoCommand(int32_t command) {
    switch (command) {
    case 100:
    case 257:
        accepted_ = true;
        if (resultOut_) *resultOut_ = 1;
        ended_ = true;
        return CFormWind::DoCommand(100);
    case 101:
        ended_ = true;
        return CFormWind::DoCommand(101);
    default: return CFormWind::DoCommand(command);
    }
}

void CImagePasteWindow::Deactivate() {
    // the loop sends the Cancel itself: a queued command would reach another window once this
    // one is gone
    if (endedFlag_ && !ended_ && !gKeepActive) cancelPending_ = true;
    CFormWind::Deactivate();
}

int CImagePasteWindow::OpenDialog() {
    // Each opening starts from the type found on the clipboard, which ExchangeFormData then looks
    // up in the list.
    if (settings_) settings_->chosenType = settings_->initialType;
    SetRememberPlacement(false);
    const int st = OpenForm(kImagePasteForm, kDialogWindowFlags, 0, 0, -1, 0, 0, nullptr);
    if (st != 0) return st;
    // in front and active at once, so that the first click in it already counts
    if (GetHWND()) SetActiveWindow(GetHWND());
    BringToFront();
    return 0;
}

// Returns 1 when the dialog was accepted, otherwise 0. The window may be destroyed while this
// runs, so it reports through pointers to two locals, and a handler reference tells whether it can
// still be used.
int CImagePasteWindow::RunModal() {
    bool ended = false;
    int result = 0;
    endedFlag_ = &ended;
    resultOut_ = &result;
    if (OpenDialog() != 0) {
        // Cleared before Dispose, so that nothing writes through them to locals of a function that
        // has returned.
        endedFlag_ = nullptr;
        resultOut_ = nullptr;
        Dispose();
        return 0;
    }
    HandlerRef self = MakeHandlerRef(this);
    if (gOpenedHook) gOpenedHook(this);
    // The hook may already have closed the dialog, in which case no loop is started.
    if (ResolveHandlerRef(self) && !ended_) {
        const HWND hwnd = GetHWND();
        RunModalWindowLoop(hwnd, [&] {
            DrainEventQueue();
            // The order of the tests matters: `ended` and the reference come before
            // `cancelPending_` and `ended_`, which are members and cannot be read once the window
            // is gone.
            if (!ended && ResolveHandlerRef(self) && cancelPending_ && !ended_) DoCommand(101);
            // Tested again because the drained events or the Cancel above may have destroyed the
            // window.
            return ended || !ResolveHandlerRef(self) || ended_;
        });
    }
    if (ResolveHandlerRef(self)) {
        // the loop ended some other way (the program quits): the dialog goes
        endedFlag_ = nullptr;
        resultOut_ = nullptr;
        Dispose();
    }
    return result;
}

// Asks for a format and quality, starting at 50. On Cancel it returns 0 and leaves both outputs
// alone. The window is not touched after RunModal, which either disposed of it or found it gone.
int ChooseImageFormat(int32_t* quality, int32_t* type, int32_t initialType) {
    ImagePasteSettings settings;
    settings.initialType = initialType;
    settings.quality = 50;
    auto* window = new CImagePasteWindow(&settings);
    if (!window->RunModal()) return 0;
    if (quality) *quality = settings.quality;
    if (type) *type = settings.chosenType;
    return 1;
}

void SetImagePasteOpenedHook(std::function<void(CImagePasteWindow*)> hook) { gOpenedHook = std::move(hook); }

// ---------------------------------------------------------------------------------------------
// Clipboard pictures and addresses

bool IsTextDataType(int32_t dataType) {
    return std::find(std::begin(kTextTypes), std::end(kTextTypes), dataType) != std::end(kTextTypes);
}

// Needs a known scheme at the start and an image extension at the very end, so an address with a
// query after ".png" is not accepted.
bool IsImageAddressText(const std::string& text) {
    bool scheme = false;
    for (const char* s : kAddressSchemes) scheme = scheme || StartsWithNoCase(text, s);
    if (!scheme) return false;
    for (const char* e : kImageExtensions) {
        const std::string ext(e);
        if (ext.size() < text.size() && qnimg::EndsWithNoCase(ext, text)) return true;
    }
    return false;
}

bool IsImageAddressHandle(MemHandle handle) {
    std::vector<uint8_t> bytes;
    return HandleBytes(handle, &bytes) && IsImageAddressText(AddressText(bytes));
}

// Returns 0 unless the text is an http or https image address and the user agrees. A downloaded
// handle belongs to the caller.
MemHandle DownloadImageAddress(MemHandle handle) {
    std::vector<uint8_t> bytes;
    if (!HandleBytes(handle, &bytes)) return 0;
    const std::string address = AddressText(bytes);
    // only what the downloader fetches is asked about
    if (!IsImageAddressText(address) || !(StartsWithNoCase(address, "http:") || StartsWithNoCase(address, "https:")))
        return 0;
    const std::string host = HostOf(address);
    if (host.empty()) return 0;
    const std::string question = "The clipboard holds the address of a picture on " + host +
                                 ".\nDownload the picture from " + host + " and paste it?";
    // "No" is the default button, so pressing Enter does not start a download.
    if (MessageBoxUtf8(nullptr, question.c_str(), "Paste Picture", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) !=
        IDYES)
        return 0;
    return DownloadURLWaiting(address.c_str());
}

// A real picture wins over an address. `type` receives the picture's type or that of the text
// holding the address, and 0 when there is neither.
int32_t FindClipboardPictureOrAddress(int32_t* type) {
    if (type) *type = 0;
    if (const int32_t picture = FindClipboardPicture()) {
        if (type) *type = picture;
        return 1;
    }
    CTransferData* transfer = GetTransferData();
    for (int32_t t : kTextTypes) {
        if (!transfer->HasClipboardData(t, false)) continue;
        CHandleDataItem* item = transfer->GetClipboardData(t);
        if (!item) continue;
        MemHandle h = AllocHandle(0);
        // A text that is no address does not end the search; the next text type is tried.
        const bool address = h && item->GetData(0, h, t) == 0 && IsImageAddressHandle(h);
        FreeHandle(&h);
        delete item;
        if (address) {
            if (type) *type = t;
            return 1;
        }
    }
    return 0;
}

// Returns an item the caller deletes, or null. `sourceType` is what the clipboard held and
// `resultType` what is returned; they differ after a download or a conversion.
CHandleDataItem* GetClipboardPicture(int32_t* resultType, int32_t* sourceType, bool ask) {
    if (resultType) *resultType = 0;
    if (sourceType) *sourceType = 0;
    int32_t found = 0;
    if (!FindClipboardPictureOrAddress(&found)) return nullptr;
    // A downloaded picture keeps the format it arrived in: the format dialog is not shown for it,
    // even with `ask`.
    if (IsTextDataType(found)) {
        CHandleDataItem* item = DownloadedPicture(found);
        if (!item) return nullptr;
        if (resultType) *resultType = item->GetKind();
        if (sourceType) *sourceType = found;
        return item;
    }
    if (!ask) {
        int32_t type = 0;
        CHandleDataItem* item = GetClipboardPicture(&type);
        if (item) {
            if (resultType) *resultType = type;
            if (sourceType) *sourceType = found;
        }
        return item;
    }
    int32_t quality = 50, chosen = 0;
    // Cancel returns null with both types set to the one found, so the null item and not the type
    // shows that nothing is pasted.
    if (!ChooseImageFormat(&quality, &chosen, found)) {
        if (resultType) *resultType = found;
        if (sourceType) *sourceType = found;
        return nullptr;
    }
    if (sourceType) *sourceType = found;
    CTransferData* transfer = GetTransferData();
    // When the clipboard already offers the chosen format, it is taken as it is, and the chosen
    // quality has no effect.
    if (transfer->HasClipboardData(chosen, false)) {
        if (CHandleDataItem* same = transfer->GetClipboardData(chosen)) {
            if (resultType) *resultType = chosen;
            return same;
        }
    }
    CHandleDataItem* source = transfer->GetClipboardData(found);
    if (!source) return nullptr;
    std::vector<uint8_t> bytes, converted;
    // If the picture cannot be read or converted, the original item is returned under its own
    // type, so the paste still yields something.
    if (!ItemBytes(source, found, &bytes) || !ConvertTo(bytes, found, chosen, quality, &converted)) {
        if (resultType) *resultType = found;
        return source;
    }
    delete source;
    CHandleDataItem* item = ItemOfBytes(converted, chosen);
    // If the new item cannot be made, `resultType` keeps the 0 set at the start.
    if (item && resultType) *resultType = chosen;
    return item;
}

void InstallImagePasteHooks() {
    // Starts from the hooks already installed, so that those not replaced below stay in force.
    BlobClipboardHooks hooks = GetBlobClipboardHooks();
    hooks.hasPicture = &HasPictureHook;
    hooks.getPicture = &GetPictureHook;
    hooks.getPictureSpecial = &GetPictureSpecialHook;
    SetBlobClipboardHooks(hooks);
}
