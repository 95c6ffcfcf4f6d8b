// CModuleResFile and the program's embedded resource store.
#include "files/resources/module_res_file.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <new>

#include "files/fserrors.h"
#include "files/resources/resource_chain.h"
#include "files/zwfile.h"
#include "runtime/encoding/codepage_registry.h"
#include "runtime/resource_hooks.h"

namespace {

// Answers resource requests from a module image held in memory, without changing it. A request
// goes through FindInImage, which picks the map entry, and ImageResourceBytes, which finds its
// bytes; these are then copied into a vector, a string or a memory handle. The image is either the
// program's own, kept in State() and reached through GetProgramModule, or one that
// CModuleResFile::Open reads from a library file. CModuleResFile adds a cache of handles that it
// owns. The program's image has to be registered before the first GetModuleResFile call, which
// attaches the module only once.
struct ModuleState {
    std::unique_ptr<ModuleImage> registered;
    ModuleHandle testing = nullptr;
    bool testingSet = false;
};

// A static inside the function is built at the first call, so it is ready even for a caller that
// runs during static initialization.
ModuleState& State() {
    static ModuleState state;
    return state;
}

// A resource's bytes where they lie in the image, which lasts as long as the module: a reader that
// copies them once (into a handle or a text) needs no copy of its own first. A copy of a large
// resource (the preferences' form, read at every start) is a fresh block of memory to fault in.
bool ImageResourceBytes(ModuleHandle module, const RezRef& ref, const uint8_t** data, size_t* length) {
    RezMemorySource source(module->data, module->size);
    int64_t position = 0;
    int32_t count = 0;
    if (LocateRezData(source, module->map, ref, &position, &count) != kNoErr) return false;
    // The map's claim is checked against the image before a pointer is formed: in an image of 1000
    // bytes, position 990 with count 20 ends at 1010 and is refused.
    if (position < 0 || uint64_t(position) + uint64_t(count) > module->size) return false;
    *data = module->data + position;
    *length = static_cast<size_t>(count);
    return true;
}

// Running out of memory is reported as false, the same answer as bytes that cannot be located.
bool ReadImageResource(ModuleHandle module, const RezRef& ref, std::vector<uint8_t>* out) {
    const uint8_t* data = nullptr;
    size_t length = 0;
    if (!ImageResourceBytes(module, ref, &data, &length)) return false;
    try {
        out->assign(data, data + length);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Makes one flag per type, in the order of map.types, so it has to run again if the map changes.
// Repeated ids still count as rising: 1, 2, 2, 5 passes, and the search then finds the first 2, as
// a walk would.
void NoteRisingIds(ModuleImage* image) {
    image->idsRising.clear();
    for (const auto& t : image->map.types)
        image->idsRising.push_back(std::is_sorted(t.refs.begin(), t.refs.end(),
                                                  [](const RezRef& a, const RezRef& b) { return a.id < b.id; }));
}

// A given name decides alone and the id is ignored. The first match in map order wins. The result
// points into the image's map and is good only while that image exists.
const RezRef* FindInImage(ModuleHandle module, FourCC type, int32_t id, const std::string* name) {
    if (!module || !module->valid) return nullptr;
    // Ids are 16-bit here; a wider number is refused rather than cut down to some other resource's
    // id.
    if (!name && (id < INT16_MIN || id > INT16_MAX)) return nullptr;
    for (size_t ti = 0; ti < module->map.types.size(); ++ti) {
        const RezTypeEntry& t = module->map.types[ti];
        // Module types match without regard to case ('QNft' finds QNFT).
        if (t.type != type && !CompareTypeCodesNoCase(t.type, type)) continue;
        // The size test lets an image without flags fall through to the plain walk, which needs no
        // order.
        if (!name && ti < module->idsRising.size() && module->idsRising[ti]) {
            // The first entry of the id, as the walk below would find it.
            const auto at = std::lower_bound(t.refs.begin(), t.refs.end(), id,
                                             [](const RezRef& r, int32_t want) { return r.id < want; });
            if (at != t.refs.end() && at->id == id) return &*at;
            // Another entry may match the same type in different case, so a miss here moves on to
            // the next type instead of ending the search.
            continue;
        }
        for (const auto& r : t.refs) {
            if (name) {
                // Equal sizes are required first, which keeps the index below inside both names.
                if (!r.hasName || r.name.size() != name->size()) continue;
                bool same = true;
                for (size_t i = 0; i < name->size() && same; ++i)
                    same = std::toupper(static_cast<unsigned char>(r.name[i])) ==
                           std::toupper(static_cast<unsigned char>((*name)[i]));
                if (same) return &r;
            } else if (r.id == id) {
                return &r;
            }
        }
    }
    return nullptr;
}

// Hooks that answer from the module alone, until the chain starts.
bool ModuleHookListString(int16_t listId, int index, std::string* out) {
    if (index < 1) return false;
    // Strings are numbered 16 to a list, with index counted from 1: list 128, index 3 gives 128 *
    // 16 + 3 - 1 = 2050. Only 16 bits are kept, so list 4224, index 3 gives 67586 and wraps to
    // 2050 as well.
    const uint32_t entry = (uint32_t(uint16_t(listId)) * 16 + uint32_t(index) - 1) & 0xFFFF;
    return GetModuleTableString(entry, out);
}

bool ModuleHookResource(FourCC type, int16_t id, std::vector<uint8_t>* out) {
    const RezRef* ref = FindInImage(GetProgramModule(), type, id, nullptr);
    return ref && ReadImageResource(GetProgramModule(), *ref, out);
}

}  // namespace

// Copies the bytes, so the caller's buffer may go afterwards. Returns null when no resource map
// can be read from them.
std::unique_ptr<ModuleImage> MakeModuleImage(const uint8_t* data, size_t size) {
    auto image = std::make_unique<ModuleImage>();
    image->ownedBytes.assign(data, data + size);
    // Points into the image's own vector, which therefore must not be resized later.
    image->data = image->ownedBytes.data();
    image->size = image->ownedBytes.size();
    RezMemorySource source(image->data, image->size);
    if (ReadRezMap(source, &image->map) != kNoErr) return nullptr;
    image->valid = true;
    NoteRisingIds(image.get());
    return image;
}

// Keeps the pointer without copying: the bytes must stay in place as long as the image is used.
void RegisterModuleResourceImage(const uint8_t* data, size_t size) {
    auto image = std::make_unique<ModuleImage>();
    image->data = data;
    image->size = size;
    RezMemorySource source(data, size);
    image->valid = ReadRezMap(source, &image->map) == kNoErr;
    // An unreadable image is dropped here and an earlier registration stays in force.
    if (!image->valid) return;
    NoteRisingIds(image.get());
    // Replacing the registered image destroys the old one, and with it whatever ModuleHandle or
    // RezRef was taken from it.
    State().registered = std::move(image);
    // Hooks that are already set are kept; the module's own go in only when both are empty.
    if (!GetResourceHooks().getListString && !GetResourceHooks().getResource) InstallModuleResourceHooks();
    InstallResourceStartupHooks();
}

void InstallModuleResourceHooks() {
    // Starts from a default set and replaces the current one as a whole, not just these two
    // members.
    ResourceHooks hooks;
    hooks.getListString = ModuleHookListString;
    hooks.getResource = ModuleHookResource;
    SetResourceHooks(hooks);
}

ModuleHandle GetProgramModule() {
    ModuleState& s = State();
    if (s.testingSet) return s.testing;
    return s.registered.get();
}

// The image is borrowed and must live until it is replaced here. Null ends the override, and
// GetProgramModule answers with the registered image again.
ModuleHandle SetProgramModuleForTesting(ModuleHandle image) {
    ModuleState& s = State();
    // Read before the state changes, or the caller would get the new module back instead of the
    // previous one.
    ModuleHandle previous = GetProgramModule();
    s.testing = image;
    s.testingSet = image != nullptr;
    return previous;
}

bool GetModuleTableString(uint32_t entry, std::string* out) {
    out->clear();
    ModuleHandle module = GetProgramModule();
    // Entries above 32767 become negative ids, for example 40000 becomes -25536; without the cast
    // FindInImage would refuse them as out of range.
    const RezRef* ref = FindInImage(module, kModuleStringTableType, static_cast<int16_t>(entry & 0xFFFF), nullptr);
    if (!ref) return false;
    const uint8_t* data = nullptr;
    size_t length = 0;
    if (!ImageResourceBytes(module, *ref, &data, &length)) return false;
    out->assign(reinterpret_cast<const char*>(data), length);
    return true;
}

CModuleResFile::CModuleResFile() {
    // The embedded texts are written in UTF-8 by the resource compiler.
    codePage_ = kCodePageUtf8;
    cache_.reserve(32);
}

// Handles given out by GetResource and GetNamedResource belong to the cache and end here; detached
// ones are left to their callers.
CModuleResFile::~CModuleResFile() {
    for (auto& e : cache_)
        if (e.handle) FreeHandle(&e.handle);
}

// Returns to the freshly built state. module_ may point at the image in owned_, so both are
// cleared together.
void CModuleResFile::Release() {
    for (auto& e : cache_)
        if (e.handle) FreeHandle(&e.handle);
    cache_.clear();
    cache_.shrink_to_fit();
    cache_.reserve(32);
    owned_.reset();
    module_ = nullptr;
}

// The module is borrowed and has to outlive its use here. Null is accepted: lookups then find
// nothing.
StatusCode CModuleResFile::Attach(ModuleHandle module) {
    Release();
    module_ = module;
    return kNoErr;
}

// The previous module is released first, so a failed Open leaves this object empty. Only success
// disposes of the file and clears the caller's pointer; after an error the caller still has the
// file.
StatusCode CModuleResFile::Open(ZWFile** file, bool) {
    Release();
    if (!file || !*file) return kFsInvalid;
    ZWFile* f = *file;
    if (!f->Exists()) return kFsNotFound;
    // A resource library is read as a container of data; nothing is ever loaded as code.
    if (f->Open(fsRead, kShareOthersRead)) return kFsOpenFailed;
    const int64_t length = f->GetLength();
    std::vector<uint8_t> bytes;
    StatusCode err = kNoErr;
    if (length < 0 || length > INT32_MAX) {
        err = kFsOpenFailed;
    } else {
        bytes.resize(static_cast<size_t>(length));
        int64_t count = length;
        // An empty file skips the read, and a read that delivers fewer bytes than the length
        // counts as a failure.
        if (f->Seek(0, kSeekFromStart) != 0 || (length > 0 && f->Read(bytes.data(), &count)) || count != length)
            err = kFsOpenFailed;
    }
    // Closed before err is looked at, so both outcomes leave the file closed.
    f->Close();
    if (err) return err;
    std::unique_ptr<ModuleImage> image = MakeModuleImage(bytes.data(), bytes.size());
    if (!image) return kFsOpenFailed;
    owned_ = std::move(image);
    module_ = owned_.get();
    f->Dispose();
    *file = nullptr;
    return kNoErr;
}

StatusCode CModuleResFile::Create(ZWFile**, FourCC, FourCC) { return kFsUnsupported; }

const RezRef* CModuleResFile::Find(FourCC type, int32_t id, const std::string* name) const {
    return FindInImage(module_, type, id, name);
}

// Makes a new handle at each call. Zero stands for a missing resource, bytes outside the image or
// a handle that could not be made.
MemHandle CModuleResFile::Load(FourCC type, int32_t id, const std::string* name) const {
    const RezRef* ref = Find(type, id, name);
    if (!ref) return 0;
    const uint8_t* data = nullptr;
    size_t length = 0;
    if (!ImageResourceBytes(module_, *ref, &data, &length)) return 0;
    MemHandle h = 0;
    if (HandleFromBytes(data, &h, static_cast<uint32_t>(length))) return 0;
    return h;
}

// Returns the cached handle or loads and remembers one. The cache compares type and name exactly
// while FindInImage ignores case, so "Abc" and "ABC" can give two handles with the same bytes;
// asking by id and by name also makes separate entries. A miss is not remembered and is searched
// for again.
MemHandle CModuleResFile::CachedLoad(FourCC type, int32_t id, const std::string* name) {
    for (const auto& e : cache_) {
        if (e.type != type) continue;
        if (name && e.hasName) {
            if (e.name == *name) return e.handle;
        } else if (!name && !e.hasName && e.id == id) {
            return e.handle;
        }
    }
    MemHandle h = Load(type, id, name);
    if (!h) return 0;
    CacheEntry entry;
    entry.type = type;
    entry.id = name ? 0 : id;
    entry.hasName = name != nullptr;
    if (name) entry.name = *name;
    entry.handle = h;
    // The cache grows 32 entries at a time; one that cannot grow only forgets the newest entry
    // (the handle then stays with the caller's program run, as the module's answer).
    try {
        cache_.push_back(std::move(entry));
        if (cache_.size() % 32 == 0) cache_.reserve(cache_.size() + 32);
    } catch (...) {
    }
    return h;
}

// Repeated calls share one handle, so a change to its bytes shows up for later callers. It stays
// the cache's property and must not be freed by the caller.
MemHandle CModuleResFile::GetResource(FourCC type, int32_t id) { return CachedLoad(type, id, nullptr); }

MemHandle CModuleResFile::GetNamedResource(FourCC type, ConstStringPtr name) {
    if (!name) return 0;
    // Names are cut to 79 bytes and must match in full length, so a resource with a longer name is
    // not found this way.
    std::string n = PStrToString(name).substr(0, 79);
    return CachedLoad(type, 0, &n);
}

// Bypasses the cache: the caller owns the handle and has to free it.
MemHandle CModuleResFile::GetDetachedResource(FourCC type, int32_t id) { return Load(type, id, nullptr); }

MemHandle CModuleResFile::GetDetachedNamedResource(FourCC type, ConstStringPtr name) {
    if (!name) return 0;
    std::string n = PStrToString(name).substr(0, 79);
    return Load(type, 0, &n);
}

int32_t CModuleResFile::GetResourceSize(FourCC type, int32_t id) {
    // A cached handle answers with its present length, even if a caller has resized it; otherwise
    // the size is taken from the image without loading the resource. -1 means not found.
    for (const auto& e : cache_)
        if (e.type == type && !e.hasName && e.id == id) return static_cast<int32_t>(GetHandleLength(e.handle));
    const RezRef* ref = Find(type, id, nullptr);
    if (!ref) return -1;
    // Find has returned an entry, which proves that module_ is set and valid.
    RezMemorySource source(module_->data, module_->size);
    int64_t position = 0;
    int32_t length = 0;
    if (LocateRezData(source, module_->map, *ref, &position, &length)) return -1;
    return length;
}

// Type 0 visits each type. A callback result of 1 stops the walk, which still returns kNoErr.
StatusCode CModuleResFile::ForEachResource(FourCC type, ResourceWalkProc callback, void* userValue) {
    if (!module_ || !module_->valid) return kNoErr;
    for (const auto& t : module_->map.types) {
        if (type != 0 && !CompareTypeCodesNoCase(t.type, type)) continue;
        for (const auto& r : t.refs) {
            Str255 name;
            StringToPStr(r.hasName ? r.name : std::string(), name);
            // A named resource is reported with id 0, an unnamed one with its id and an empty
            // name. The name lies in a local buffer and must be copied to be kept.
            if (callback && callback(t.type, r.hasName ? 0 : r.id, name, GetCurrentCodePage(), userValue) == 1)
                return kNoErr;
        }
    }
    return kNoErr;
}

// The image is read-only, so the calls that would change it are refused, along with some queries
// that are not offered here.
StatusCode CModuleResFile::ForEachType(TypeWalkProc, void*) { return kFsUnsupported; }
StatusCode CModuleResFile::GetResourceName(FourCC, int32_t, StringPtr) { return kFsUnsupported; }
StatusCode CModuleResFile::GetResourceId(FourCC, ConstStringPtr, int32_t*) { return kFsUnsupported; }
StatusCode CModuleResFile::SetResourceName(FourCC, int32_t, ConstStringPtr) { return kFsUnsupported; }
StatusCode CModuleResFile::RemoveResource(FourCC, int32_t) { return kFsUnsupported; }
StatusCode CModuleResFile::ChangedResource(FourCC, int32_t) { return kFsUnsupported; }
StatusCode CModuleResFile::AddResource(MemHandle, FourCC, int32_t, ConstStringPtr) { return kFsUnsupported; }
StatusCode CModuleResFile::UpdateFile() { return kFsUnsupported; }
StatusCode CModuleResFile::ReleaseResource(MemHandle*) { return kFsUnsupported; }
StatusCode CModuleResFile::ReloadResource(MemHandle) { return kFsUnsupported; }

// Reads the program's module through GetModuleTableString, not the module attached to this object.
bool CModuleResFile::GetListString(StringPtr destination, int32_t listId, int32_t index, int32_t max, uint16_t) {
    if (!destination) return false;
    destination[0] = 0;
    const uint32_t entry = (uint32_t(listId) * 16 + uint32_t(index) - 1) & 0xFFFF;
    std::string text;
    if (!GetModuleTableString(entry, &text)) return false;
    max = std::min(max, 255);
    // max counts the length byte too: with max 32, a text of 40 bytes is cut to 31. The outer
    // limit turns a max of 0 into an empty text instead of a negative size.
    const int n = std::max(0, std::min(static_cast<int>(text.size()), max - 1));
    std::memcpy(destination + 1, text.data(), static_cast<size_t>(n));
    destination[0] = static_cast<unsigned char>(n);
    return true;
}

bool CModuleResFile::GetString(char* destination, int32_t id, int32_t size, uint16_t) {
    if (!destination || size <= 0) return false;
    destination[0] = 0;
    std::string text;
    // An empty text counts as missing here, whereas GetListString returns true for it.
    if (!GetModuleTableString(static_cast<uint32_t>(id) & 0xFFFF, &text) || text.empty()) return false;
    // At most size - 2 bytes are copied, so size 10 gives up to 8 bytes and the zero; size 1
    // leaves room for the zero alone.
    const int n = std::max(0, std::min(static_cast<int>(text.size()), size - 2));
    std::memcpy(destination, text.data(), static_cast<size_t>(n));
    destination[n] = 0;
    return true;
}

// One object is made at the first call and not deleted, so its cached handles last until Release.
// It keeps the module that was current then; a later registration or test override does not reach
// it.
CModuleResFile* GetModuleResFile() {
    static CModuleResFile* file = [] {
        CModuleResFile* f = new CModuleResFile();
        if (f) f->Attach(GetProgramModule());
        return f;
    }();
    return file;
}
