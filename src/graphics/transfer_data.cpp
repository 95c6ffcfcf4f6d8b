// The clipboard object over the system clipboard: the offer made from a data item (rendered by
// target on request, pictures converted on the way), reads by data type, and the type tables.
// No address or window handle of this process is ever offered: a paste from our own offer finds
// the held item because this process owns the clipboard.
#include "graphics/transfer_data.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "graphics/data_items.h"
#include "graphics/image_dispatch.h"
#include "graphics/picture_data_item.h"
#include "platform/ui/clipboard.h"
#include "fields/blob_field.h"
#include "windows/field.h"

namespace {

using namespace qnxfer;

constexpr char kPrivatePrefix[] = "Quillane Data Format:";
constexpr char kUtf8Target[] = "UTF8_STRING";
constexpr char kPlainUtf8Target[] = "text/plain;charset=utf-8";
constexpr char kLatin1Target[] = "STRING";

// The clipboard probe rows, in the order the types are reported.
struct ProbeRow {
    int32_t type;
    bool image;
};
const ProbeRow kProbe[] = {
    {kTypeParcel, false}, {kTypePNG, true}, {kTypeJPEG, true}, {kTypeGIF, true}, {kTypeBMP, true},
    {kTypeURL, false},    {kTypeRTF, false}, {kTypeHTML, false}, {kTypeText, false}, {kTypeText8bit, false},
};
// The picture types one offered picture stands for, in the order they are reported.
const int32_t kImageFamily[] = {kTypePNG, kTypeJPEG, kTypeGIF, kTypeBMP, kTypePICT};
// Pictures offered by other programs, the order they are converted from.
const int32_t kImageSources[] = {kTypePNG, kTypeJPEG, kTypeGIF, kTypeBMP};

bool HandleBytes(MemHandle h, std::string* out) {
    out->clear();
    const uint32_t n = GetHandleLength(h);
    if (n == 0) return true;
    HandleLock lock(h);
    if (!lock) return false;
    out->assign(lock.as<const char>(), n);
    return true;
}

// A bare DIB with its 14-byte file header in front (data that is no bitmap stays as it is).
std::string WithBitmapFileHeader(const std::string& bitmap) {
    MemHandle h = 0;
    if (bitmap.size() > UINT32_MAX || HandleFromBytes(bitmap.data(), &h, static_cast<uint32_t>(bitmap.size())) != 0)
        return bitmap;
    std::string out = bitmap;
    if (ConvertPictureFileHeader(h, kTypeBMP, true) == 0) HandleBytes(h, &out);
    FreeHandle(&h);
    return out;
}

bool ItemData(CDragItem* item, int32_t type, std::string* out) {
    if (!item || !item->HasKind(type)) return false;
    return GetDragItemText(item, 0, type, out);
}

std::string UpToZero(const std::string& s) { return s.substr(0, std::min(s.size(), s.find('\0'))); }

// The first address of a URI list (comment lines start with '#').
std::string FirstUri(const std::string& list) {
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find_first_of("\r\n", start);
        if (end == std::string::npos) end = list.size();
        std::string line = list.substr(start, end - start);
        if (!line.empty() && line[0] != '#') return line;
        start = end + 1;
    }
    return "";
}

bool Convert(const std::string& bytes, int32_t fromType, int32_t toType, std::string* out) {
    const int32_t from = qnimg::DataTypeToImageFormat(fromType), to = qnimg::DataTypeToImageFormat(toType);
    if (!from || !to || bytes.size() > UINT32_MAX) return false;
    MemHandle source = 0;
    if (HandleFromBytes(bytes.data(), &source, static_cast<uint32_t>(bytes.size())) != 0) return false;
    MemHandle converted = 0;
    const StatusCode status = qnimg::ConvertImageHandle(source, from, &converted, to, nullptr, 0);
    FreeHandle(&source);
    const bool ok = status == 0 && converted && HandleBytes(converted, out);
    if (converted) FreeHandle(&converted);
    return ok;
}

// The data object over the held item, as the system clipboard sees it: its targets in the order
// they are listed to other programs, each rendered when someone asks (the selection converter).
class CDataObject final : public qnui::ClipboardOffer {
public:
    // A drag's data object only borrows the item (the drag deletes it) and offers any picture as
    // PNG too, as drop targets ask for it.
    explicit CDataObject(CDragItem* item, bool forDrag = false) : item_(item), forDrag_(forDrag) {}
    ~CDataObject() override {
        if (!forDrag_) delete item_;
    }
    CDragItem* item() const { return item_; }

    std::vector<std::string> Targets() override {
        std::vector<std::string> out;
        if (item_->HasKind(kTypeParcel)) out.push_back(RegisterPrivateFormat(kTypeParcel));
        if (item_->HasKind(kTypeText)) {
            out.push_back(kUtf8Target);
            out.push_back(kPlainUtf8Target);
            out.push_back(kLatin1Target);
        }
        if (item_->HasKind(kTypeRTF)) out.push_back(RegisterPrivateFormat(kTypeRTF));
        if (item_->HasKind(kTypeURL)) out.push_back(DataTypeToClipboardTarget(kTypeURL));
        // a BMP travels as PNG too, converted when someone asks
        if (item_->HasKind(kTypePNG) || item_->HasKind(kTypeBMP) || DragPictureType() != 0)
            out.push_back(DataTypeToClipboardTarget(kTypePNG));
        for (int32_t t : {kTypeJPEG, kTypeGIF, kTypeBMP, kTypeHTML})
            if (item_->HasKind(t)) out.push_back(DataTypeToClipboardTarget(t));
        return out;
    }

    bool Render(const std::string& target, std::string* bytes) override {
        const int32_t type = ClipboardTargetToDataType(target);
        // a link-paste request names a field inside this program: never another program's
        if (type == 0 || type == kTypeFileStream) return false;
        std::string data;
        if (type == kTypeText) {
            if (!ItemData(item_, kTypeText, &data)) return false;
            *bytes = TextForOtherPrograms(UpToZero(data));
            return true;
        }
        if (type == kTypeText8bit) {
            if (!ItemData(item_, kTypeText, &data)) return false;
            *bytes = qnui::Utf8ToLatin1(TextForOtherPrograms(UpToZero(data)));
            return true;
        }
        if (type == kTypeURL) {
            if (!ItemData(item_, kTypeURL, &data)) return false;
            *bytes = UpToZero(data) + "\r\n";
            return true;
        }
        if (type == kTypeBMP) {
            if (!ItemData(item_, kTypeBMP, &data)) return false;
            *bytes = WithBitmapFileHeader(data);
            return true;
        }
        if (type == kTypePNG && !item_->HasKind(kTypePNG)) {
            if (ItemData(item_, kTypeBMP, &data)) return Convert(WithBitmapFileHeader(data), kTypeBMP, kTypePNG, bytes);
            const int32_t from = DragPictureType();
            return from != 0 && ItemData(item_, from, &data) && Convert(data, from, kTypePNG, bytes);
        }
        return ItemData(item_, type, bytes);
    }

    // The item does not change while it is offered: each target is rendered once, and large
    // data is served from that one rendering.
    std::shared_ptr<const std::string> RenderShared(const std::string& target) override {
        auto found = rendered_.find(target);
        if (found != rendered_.end()) return found->second;
        std::shared_ptr<const std::string> bytes = ClipboardOffer::RenderShared(target);
        if (bytes) rendered_[target] = bytes;
        return bytes;
    }

private:
    // For a drag: the picture type a PNG is converted from when the item has neither PNG nor BMP.
    int32_t DragPictureType() const {
        if (!forDrag_) return 0;
        for (int32_t t : {kTypeJPEG, kTypeGIF, kTypePICT})
            if (item_->HasKind(t)) return t;
        return 0;
    }

    CDragItem* item_;
    bool forDrag_;
    std::map<std::string, std::shared_ptr<const std::string>> rendered_;
};

std::shared_ptr<CDataObject> HeldItemOffer() {
    return std::dynamic_pointer_cast<CDataObject>(qnui::HeldClipboardOffer());
}

bool Offered(const std::vector<std::string>& targets, int32_t type) {
    auto has = [&](const std::string& t) { return std::find(targets.begin(), targets.end(), t) != targets.end(); };
    if (has(DataTypeToClipboardTarget(type))) return true;
    return type == kTypeText && has(kPlainUtf8Target);
}

// Reads the bytes of a type as it travels, decoded into the framework's form.
bool ReadType(const std::vector<std::string>& targets, int32_t type, std::string* out) {
    const std::string target = DataTypeToClipboardTarget(type);
    std::string raw;
    bool ok = false;
    auto has = [&](const std::string& t) { return std::find(targets.begin(), targets.end(), t) != targets.end(); };
    if (has(target)) ok = qnui::ReadClipboard(target, &raw);
    if (!ok && target == kUtf8Target && has(kPlainUtf8Target)) ok = qnui::ReadClipboard(kPlainUtf8Target, &raw);
    if (!ok) return false;
    switch (type) {
    case kTypeText8bit: *out = qnui::Latin1ToUtf8(UpToZero(raw)); break;
    case kTypeText: case kTypeText2: case kTypeUnicodeText: case kTypeText3: *out = UpToZero(raw); break;
    case kTypeURL: *out = UpToZero(FirstUri(raw)); break;
    case kTypeRTF: case kTypeLinkName: *out = UpToZero(raw); break;
    default: *out = std::move(raw); break;
    }
    return true;
}

CHandleDataItem* ItemOf(int32_t type, const std::string& bytes) {
    if (bytes.size() > UINT32_MAX) return nullptr;
    MemHandle h = AllocHandle(static_cast<uint32_t>(bytes.size()));
    if (!h) return nullptr;
    if (!bytes.empty() && SetHandleBytes(bytes.data(), h, static_cast<uint32_t>(bytes.size())) != 0) {
        FreeHandle(&h);
        return nullptr;
    }
    return new CHandleDataItem(&h, type);
}

CTransferData* gTransfer = nullptr;

bool FieldCopyHook(const void* bytes, int32_t count) {
    if (!bytes || count < 0) return false;
    CDragItem* item = MakeClipboardTextItem(std::string(static_cast<const char*>(bytes), static_cast<size_t>(count)));
    return GetTransferData()->PutOnClipboard(item) == 0;
}
bool FieldCanPasteHook() {
    return GetTransferData()->HasClipboardData(kTypeText, false) != 0 ||
           GetTransferData()->HasClipboardData(kTypeText8bit, false) != 0;
}

}  // namespace

namespace qnxfer {
bool IsImageDataType(int32_t type) {
    return type == kTypePNG || type == kTypeJPEG || type == kTypeGIF || type == kTypeBMP || type == kTypePICT;
}
}  // namespace qnxfer

std::string RegisterPrivateFormat(int32_t dataType) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%d", kPrivatePrefix, static_cast<int>(dataType));
    return name;
}

int32_t PrivateFormatDataType(const std::string& target) {
    const std::string name = target.substr(0, 99);
    const size_t prefix = sizeof kPrivatePrefix - 1;
    if (name.compare(0, prefix, kPrivatePrefix) != 0) return 0;
    int32_t value = 0;
    size_t i = prefix;
    bool negative = i < name.size() && name[i] == '-';
    if (negative) ++i;
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && value < 100000000; ++i) value = value * 10 + (name[i] - '0');
    return negative ? -value : value;
}

std::string DataTypeToClipboardTarget(int32_t dataType) {
    switch (dataType) {
    case kTypeText8bit: return kLatin1Target;
    case kTypeText: case kTypeText2: case kTypeUnicodeText: case kTypeText3: return kUtf8Target;
    case kTypePNG: return "image/png";
    case kTypeJPEG: return "image/jpeg";
    case kTypeGIF: return "image/gif";
    case kTypeBMP: return "image/bmp";
    case kTypeHTML: return "text/html";
    case kTypeURL: return "text/uri-list";
    default: return RegisterPrivateFormat(dataType);
    }
}

int32_t ClipboardTargetToDataType(const std::string& target) {
    static const struct {
        const char* target;
        int32_t type;
    } kNamed[] = {
        {kLatin1Target, kTypeText8bit}, {kUtf8Target, kTypeText}, {kPlainUtf8Target, kTypeText},
        {"image/png", kTypePNG},        {"image/jpeg", kTypeJPEG}, {"image/gif", kTypeGIF},
        {"image/bmp", kTypeBMP},        {"text/html", kTypeHTML},  {"text/uri-list", kTypeURL},
    };
    for (const auto& n : kNamed)
        if (target == n.target) return n.type;
    return PrivateFormatDataType(target);
}

CDragItem* MakeClipboardTextItem(const std::string& utf8) {
    MemHandle h = 0;
    if (utf8.size() > UINT32_MAX || HandleFromBytes(utf8.data(), &h, static_cast<uint32_t>(utf8.size())) != 0)
        return nullptr;
    return new CTextItem(&h, nullptr);
}

CDragItem* MakeClipboardDataItem(int32_t dataType, const std::string& bytes) {
    if (bytes.size() > UINT32_MAX) return nullptr;
    MemHandle h = 0;
    if (HandleFromBytes(bytes.data(), &h, static_cast<uint32_t>(bytes.size())) != 0) return nullptr;
    if (dataType == kTypePICT || dataType == kTypeBMP) return new CPictureDataItem(&h, dataType);
    return new CHandleDataItem(&h, dataType);
}

std::string TextForOtherPrograms(const std::string& frameworkText) {
    std::string out;
    out.reserve(frameworkText.size());
    // runs without CR copied whole: copies of large texts stay quick
    size_t start = 0;
    for (;;) {
        const size_t cr = frameworkText.find('\r', start);
        if (cr == std::string::npos) break;
        out.append(frameworkText, start, cr - start);
        if (cr + 1 >= frameworkText.size() || frameworkText[cr + 1] != '\n') out += '\n';
        start = cr + 1;
    }
    out.append(frameworkText, start, std::string::npos);
    return out;
}

int CTransferData::PutOnClipboard(CDragItem*& item) {
    if (!item) return -1;
    auto offer = std::make_shared<CDataObject>(item);
    item = nullptr;  // the clipboard owns it from here on
    return qnui::SetClipboardOffer(offer) ? 0 : -1;
}

int CTransferData::FlushClipboard() { return qnui::FlushClipboard(); }

void CTransferData::Close() { FlushClipboard(); }

int CTransferData::HasDataType(int32_t dataType) {
    auto held = HeldItemOffer();
    return held && held->item() && held->item()->HasKind(dataType) ? 1 : 0;
}

int CTransferData::HasClipboardData(int32_t dataType, bool allowConversion) {
    std::vector<std::string> targets;
    if (!qnui::GetClipboardTargets(&targets)) return 0;
    if (Offered(targets, dataType)) return 1;
    if (allowConversion && IsImageDataType(dataType))
        for (int32_t t : kImageSources)
            if (Offered(targets, t)) return 1;
    return 0;
}

CHandleDataItem* CTransferData::GetClipboardData(int32_t dataType) {
    if (dataType <= 0 || dataType >= qnimg::kDataTypeCount) return nullptr;
    // our own offer: the held item gives its data as it holds it
    if (auto held = HeldItemOffer()) {
        std::string bytes;
        if (ItemData(held->item(), dataType, &bytes)) return ItemOf(dataType, bytes);
    }
    std::vector<std::string> targets;
    if (!qnui::GetClipboardTargets(&targets)) return nullptr;
    std::string bytes;
    if (Offered(targets, dataType)) {
        if (!ReadType(targets, dataType, &bytes)) return nullptr;
        return ItemOf(dataType, bytes);
    }
    if (!IsImageDataType(dataType)) return nullptr;
    // a picture type not on offer is converted from the first picture that is
    for (int32_t source : kImageSources) {
        if (!Offered(targets, source)) continue;
        std::string raw, converted;
        if (!ReadType(targets, source, &raw) || !Convert(raw, source, dataType, &converted)) return nullptr;
        return ItemOf(dataType, converted);
    }
    return nullptr;
}

int CTransferData::GetClipboardTypes(int32_t* count, int32_t* types) {
    if (!count || !types || *count <= 0) return -1;
    std::vector<std::string> targets;
    types[0] = 0;
    if (!qnui::GetClipboardTargets(&targets)) return -1;
    int32_t n = 0;
    bool imagesAdded = false;
    for (const ProbeRow& row : kProbe) {
        if (n >= *count) break;
        if (!Offered(targets, row.type)) continue;
        if (!row.image) {
            types[n++] = row.type;
            continue;
        }
        if (imagesAdded) continue;
        imagesAdded = true;
        for (int32_t t : kImageFamily)
            if (n < *count) types[n++] = t;
    }
    *count = n;
    return 0;
}

CTransferData* GetTransferData() {
    if (!gTransfer) gTransfer = new CTransferData();
    return gTransfer;
}

std::shared_ptr<qnui::ClipboardOffer> MakeDragOffer(CDragItem* item) {
    return item ? std::make_shared<CDataObject>(item, true) : nullptr;
}

void InstallTransferDataHooks() {
    FieldClipboardHooks hooks;
    hooks.copy = &FieldCopyHook;
    hooks.canPaste = &FieldCanPasteHook;
    SetFieldClipboardHooks(hooks);
}
