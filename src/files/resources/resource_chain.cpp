// The resource chain, its start-up, and the texts read through it.
#include "files/resources/resource_chain.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <vector>

#include "files/filetypes.h"
#include "files/resources/rez_fmt.h"
#include "files/pathconv.h"
#include "files/zwfile.h"
#include "platform/os/folders.h"
#include "platform/os/regular_file.h"
#include "runtime/debuglog.h"
#include "runtime/encoding/codepage_converters.h"
#include "runtime/encoding/codepage_registry.h"
#include "runtime/encoding/wide_text.h"
#include "runtime/memblock.h"
#include "runtime/resource_hooks.h"
#include "runtime/services/settings_notice.h"
#include "runtime/startup.h"

namespace {

// Slots are indexed by link number, and the look-ups walk them from 0 upwards, so a lower slot
// hides the same resource in a higher one. A null slot means that no file takes part at that
// place.
struct Chain {
    CResourceFile* links[kResourceLinkCount] = {};
    // Ownership is kept per slot: only a file marked here is disposed by SetLink and
    // StopResources. The module file and files handed in through SetResourceLink stay with their
    // owners.
    bool opened[kResourceLinkCount] = {};  // files the chain opened itself and disposes
    bool extraEnabled = false;
};

Chain gChain;

// A fixed array with a fill count: entries 0 to count - 1 are in use. Each used entry's keyName,
// when set, is a block that FreeAcceleratorList frees.
struct AcceleratorList {
    int count = 0;
    AcceleratorEntry entries[kMaxAccelerators];
};

AcceleratorList gAccelerators;

// Calls f on every link that takes part in a look-up, in order, until f answers true.
template <typename F>
bool ForLinks(bool withSecondApp, F f) {
    for (int i = 0; i < kResourceLinkCount; ++i) {
        CResourceFile* file = gChain.links[i];
        if (!file) continue;
        // Both extra files may be open while the flag is off. They are passed over here, so the
        // flag can be switched at run time without opening or closing anything.
        if ((i == kLinkFirstExtra || i == kLinkSecondExtra) && !gChain.extraEnabled) continue;
        // The look-ups for single resources and sizes pass true. Listing, releasing, purging,
        // reloading and the text look-ups pass false and so do not reach this link.
        if (i == kLinkSecondApp && !withSecondApp) continue;
        if (f(file)) return true;
    }
    return false;
}

// Localisation and extra files are plain names looked for in the settings folder, then in the
// program folder: never in Documents or anywhere a downloaded file could land. Only names ending
// in ".rez" are taken.
bool IsPlainFileName(const std::string& name) {
    // Five characters are the least that leave a name before ".rez", as in "a.rez"; the comparison
    // is case-sensitive. 255 is also the length that StartResources cuts locale names to fit.
    if (name.size() < 5 || name.size() > 255 || name.compare(name.size() - 4, 4, ".rez") != 0) return false;
    // A '/' would lead out of the folder the name is joined to. An embedded zero would end the
    // path early once it is passed on as a C string, so that the name opened would not be the name
    // checked here.
    return name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

// Opens the first of the trusted folders' files of that name. A name that is not a regular file
// (a FIFO, a device, a dangling link ...) is named and left alone; `refusedInSettings` tells the
// caller that the settings folder's one was such a file, so that nothing replaces it.
CResourceFile* OpenFromTrustedFolders(const std::string& name, bool* refusedInSettings = nullptr) {
    if (!IsPlainFileName(name)) return nullptr;
    const std::string settings = GetSettingsFolder();
    // The settings folder comes first, so a file there takes the place of the program folder's
    // file of the same name.
    for (const std::string& folder : {settings, GetProgramFolder()}) {
        if (folder.empty()) continue;
        const std::string path = JoinPath(folder, name);
        std::string what;
        const FileNameKind kind = InspectFileName(path, &what);
        if (kind == FileNameKind::kMissing) continue;
        if (kind == FileNameKind::kNotRegular) {
            NoteRefusedSettingsFile(path, what);
            if (refusedInSettings && folder == settings) *refusedInSettings = true;
            continue;
        }
        // A regular file that does not open as a container does not end the search: the next
        // folder is tried. Only when no folder yields a file does the caller get null.
        if (CResourceFile* file = OpenResourceFile(path.c_str())) return file;
    }
    return nullptr;
}

// Moves a damaged file aside as name.damaged, or name.damaged-1, -2 ... when those are taken:
// every earlier one is kept. Returns the name used, empty when none could be.
std::string SetAsideDamaged(const std::string& path) {
    for (int n = 0; n < 1000; ++n) {
        const std::string aside = path + ".damaged" + (n == 0 ? std::string() : "-" + std::to_string(n));
        if (MoveFileMb(path.c_str(), aside.c_str())) return aside;
        // Only a name already taken is worth another number. With another error the next name
        // would fare no better, so the loop ends and the empty result reports the failure.
        if (errno != EEXIST) break;
    }
    return std::string();
}

// Makes a new container in the settings folder and returns it open, or null. StartResources calls
// it only after the look-up in both folders has failed, so a regular file found here under that
// name is one that could not be opened. The result belongs to the caller, which hands it to the
// chain as an opened link.
CResourceFile* CreateEmptyInSettings(const std::string& name) {
    if (!IsPlainFileName(name)) return nullptr;
    const std::string path = JoinPath(GetSettingsFolder(), name);
    if (!EnsureSettingsFolder()) {
        DebugPrintLine("Resource file %s cannot be made: no settings folder", path.c_str());
        NotePreferencesReset(path);
        return nullptr;
    }
    // A file there that is not a resource container is kept aside, not overwritten: it may be a
    // damaged store of the user's preferences. Anything but a regular file is left alone.
    std::string what;
    switch (InspectFileName(path, &what)) {
    case FileNameKind::kMissing: break;
    case FileNameKind::kNotRegular: NoteRefusedSettingsFile(path, what); return nullptr;
    case FileNameKind::kRegular: {
        const std::string aside = SetAsideDamaged(path);
        // Without a place for the old file nothing is created, as the new container would
        // otherwise take over its path.
        if (aside.empty()) {
            DebugPrintLine("Resource file %s is damaged and cannot be kept aside", path.c_str());
            NotePreferencesReset(path);
            return nullptr;
        }
        DebugPrintLine("Resource file %s is damaged; kept as %s", path.c_str(), aside.c_str());
        NotePreferencesReset(path);
        break;
    }
    }
    ZWFile* file = ZWFile::New();
    if (!file) return nullptr;
    // SetPathC answers non-zero on failure. Up to this point the file object is still owned here
    // and has to be disposed by hand.
    if (file->SetPathC(path.c_str())) {
        file->Dispose();
        return nullptr;
    }
    CRezFmt* rez = new CRezFmt();
    if (!rez) {
        file->Dispose();
        return nullptr;
    }
    if (StatusCode err = rez->Create(&file, 0, 0)) {
        // Create gets the address of the pointer and may clear it when it takes the file over.
        // Only a pointer that is still set is disposed here, so the file object is not disposed
        // twice.
        if (file) file->Dispose();
        rez->Dispose();
        DebugPrintLine("Resource file %s cannot be made (error %d)", path.c_str(), static_cast<int>(err));
        NotePreferencesReset(path);
        return nullptr;
    }
    return rez;
}

void SetLink(int link, CResourceFile* file, bool opened) {
    // The old file goes only when the chain opened it itself; a borrowed one is merely dropped
    // from the slot.
    if (gChain.opened[link] && gChain.links[link]) gChain.links[link]->Dispose();
    gChain.links[link] = file;
    // A null file is never marked as opened, so the mark always goes with a file to dispose.
    gChain.opened[link] = opened && file;
}

bool ChainHookListString(int16_t listId, int index, std::string* out) {
    return GetListText(listId, index, out);
}

// Copies the resource's bytes out while the handle is locked, so the caller's vector stays good
// whatever later happens to the handle. The handle itself is not released here. When the resource
// is absent or cannot be locked, the vector is left untouched and the answer is false.
bool ChainHookResource(FourCC type, int16_t id, std::vector<uint8_t>* out) {
    MemHandle h = GetResource(type, id);
    if (!h) return false;
    HandleLock lock(h);
    if (!lock) return false;
    const uint8_t* p = lock.as<uint8_t>();
    out->assign(p, p + GetHandleLength(h));
    return true;
}

std::string PText(ConstStringPtr s) { return PStrToString(s); }

// Goes through a Pascal string, so one call adds at most 255 bytes; max bounds the whole of d, not
// the piece added.
void AppendText(StringPtr d, const std::string& text, int max) {
    Str255 piece;
    StringToPStr(text, piece);
    PStrAppendMax(d, piece, max);
}

}  // namespace

CResourceFile* GetResourceLink(int link) {
    if (link < 0 || link >= kResourceLinkCount) return nullptr;
    return gChain.links[link];
}

CResourceFile* GetResourceChainHead() {
    for (int link = 0; link < kResourceLinkCount; ++link) {
        if (CResourceFile* file = gChain.links[link]) return file;
    }
    return nullptr;
}

// Puts a file into a slot without giving it to the chain and returns the one that was there. The
// previous file is not disposed, even when the chain had opened it: from then on the caller has to
// look after both. A link number out of range changes nothing and gives null, which is also the
// answer for a slot that was empty.
CResourceFile* SetResourceLink(int link, CResourceFile* file) {
    if (link < 0 || link >= kResourceLinkCount) return nullptr;
    CResourceFile* previous = gChain.links[link];
    gChain.links[link] = file;
    gChain.opened[link] = false;
    return previous;
}

void InstallResourceStartupHooks() {
    // Other layers fill other slots of the same record: keep theirs.
    StartupHooks hooks = SetStartupHooks(StartupHooks{});
    // A null module makes StartResources fall back on the program's own module.
    hooks.startResources = [](void*) { StartResources(nullptr); };
    // This slot runs the whole shutdown and not just the freeing its name speaks of; StopResources
    // calls FreeCodePageList itself after the links are gone.
    hooks.freeCodePageList = [] { StopResources(); };
    SetStartupHooks(hooks);
}

void SetResourceChainFlag(bool enableExtraLinks) { gChain.extraEnabled = enableExtraLinks; }

void OnResourcesStarted() {}

CResourceFile* OpenResourceFile(const char* path) {
    if (!path || !*path) return nullptr;
    // Writing is tried first, as the localisation file also keeps preferences. A file that cannot
    // be opened that way gets a second try for reading only.
    for (bool readOnly : {false, true}) {
        // Each try needs a fresh file object, because a failed Open may have taken or disposed of
        // the one it was given.
        ZWFile* file = ZWFile::New();
        if (!file) return nullptr;
        if (file->SetPathC(path)) {
            file->Dispose();
            return nullptr;
        }
        CRezFmt* rez = new CRezFmt();
        if (!rez) {
            file->Dispose();
            return nullptr;
        }
        if (rez->Open(&file, readOnly) == kNoErr) return rez;
        // What is left after a failed Open: the file object if the pointer is still set, and the
        // container object in either case.
        if (file) file->Dispose();
        rez->Dispose();
    }
    return nullptr;
}

// The result becomes part of a file name, so a locale name with any other character, such as a
// digit, '_' or '.', is not cleaned up but replaced as a whole by "en-US". The same happens when
// the system gives no name.
std::string GetResourceLocaleName() {
    char name[256] = {};
    GetUserLocaleName(name, sizeof name);
    std::string s(name);
    // Only letters and '-' make a usable part of a file name.
    const bool ok = !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalpha(static_cast<unsigned char>(c)) || c == '-';
    });
    return ok ? s : std::string("en-US");
}

namespace {

int AddListedId(FourCC, ConstStringPtr, uint16_t, int32_t id, void* userValue) {
    auto* ids = static_cast<std::vector<int16_t>*>(userValue);
    // Ids are compared after narrowing to 16 signed bits, the form in which they are handed on:
    // 65535 and -1 count as the same id.
    const int16_t id16 = static_cast<int16_t>(id);
    // A resource present in several files is listed once, where the chain finds it first.
    if (std::find(ids->begin(), ids->end(), id16) == ids->end()) ids->push_back(id16);
    return 0;
}

bool ChainListIds(FourCC type, std::vector<int16_t>* ids) {
    ids->clear();
    // The duplicates are dropped in AddListedId, not by EnumResources, whose own count includes
    // them. That is why the answer below rests on the vector.
    EnumResources(type, AddListedId, ids);
    return !ids->empty();
}

}  // namespace

// Fills the links in a fixed order, as each step reads through those before it: the module link
// gives the file names in list 161, the localisation link may then override the names of the extra
// files, and only the finished chain is put behind the runtime's hooks. A missing file leaves its
// link null and is no error; the result is kNoErr in every case.
StatusCode StartResources(ModuleHandle module) {
    CModuleResFile* moduleFile = GetModuleResFile();
    if (moduleFile) moduleFile->Attach(module ? module : GetProgramModule());
    // The module file is marked as not opened by the chain, since GetModuleResFile keeps one for
    // the whole program and StopResources must not dispose it.
    SetLink(kLinkModule, moduleFile, false);

    // Localisation file: the name from list 161 (read while only the module link is filled), then
    // the user's locale names; an empty one is made in the settings folder when none exists, as
    // it also keeps the preferences and window states.
    std::string langName;
    GetListText(161, 7, &langName);
    CResourceFile* localisation = nullptr;
    bool refused = false;
    if (!langName.empty()) localisation = OpenFromTrustedFolders(langName, &refused);
    if (!localisation) {
        // 251 characters and the four of ".rez" make 255, the longest name IsPlainFileName lets
        // through.
        std::string locale = GetResourceLocaleName().substr(0, 251);
        localisation = OpenFromTrustedFolders(locale + ".rez");
        // The language alone is the second choice: for "de-AT" first "de-AT.rez" is looked for,
        // then "de.rez".
        const size_t dash = locale.find('-');
        if (!localisation && dash != std::string::npos)
            localisation = OpenFromTrustedFolders(locale.substr(0, dash) + ".rez");
    }
    // A special file of that name stays as it is: the run goes on with the built-in preferences.
    if (!localisation && !langName.empty() && !refused) localisation = CreateEmptyInSettings(langName);
    // From here on texts may come from the localisation file, including the two names read next.
    SetLink(kLinkLocalisation, localisation, true);

    std::string extra;
    // Opened whether or not the extra links are enabled; the flag is looked at only when ForLinks
    // walks the chain. A name that is missing, not plain or not found leaves the link empty.
    SetLink(kLinkFirstExtra, GetListText(161, 8, &extra) ? OpenFromTrustedFolders(extra) : nullptr, true);
    SetLink(kLinkSecondExtra, GetListText(161, 9, &extra) ? OpenFromTrustedFolders(extra) : nullptr, true);

    FreeAcceleratorList();
    // The runtime reads through the chain from now on (the code-page list reads 'ZWcs' this way).
    ResourceHooks hooks;
    hooks.getListString = ChainHookListString;
    hooks.getResource = ChainHookResource;
    // The hooks and the lister have to be in place before InitCodePageList, which reads its tables
    // through them.
    SetResourceHooks(hooks);
    // The code-page tables ('CHST', 'CHUC') are found by listing their ids along the chain.
    SetEncodingResourceLister(ChainListIds);
    InitCodePageList();
    OnResourcesStarted();
    return kNoErr;
}

// Undoes StartResources: opened files are disposed, all links are emptied, and the hooks go back
// to the module alone. It may be called again, as a second run finds only empty slots and an empty
// accelerator list.
void StopResources() {
    for (int i = 0; i < kResourceLinkCount; ++i) {
        if (gChain.opened[i] && gChain.links[i]) gChain.links[i]->Dispose();
        gChain.links[i] = nullptr;
        gChain.opened[i] = false;
    }
    FreeAcceleratorList();
    FreeCodePageList();
    SetEncodingResourceLister(nullptr);
    // The chain's hooks would find nothing once the links are empty. The module's hooks still
    // answer from the embedded container, and without one the hooks are cleared.
    if (GetProgramModule()) {
        InstallModuleResourceHooks();
    } else {
        SetResourceHooks(ResourceHooks{});
    }
}

// The first link with the resource wins. The lambda keeps the handle in h and stops the walk when
// it is not 0, so h is 0 only when no link had the resource. The three look-ups after this one
// work the same way.
MemHandle GetResource(FourCC type, int32_t id) {
    MemHandle h = 0;
    ForLinks(true, [&](CResourceFile* f) { return (h = f->GetResource(type, id)) != 0; });
    return h;
}

MemHandle GetNamedResource(FourCC type, ConstStringPtr name) {
    MemHandle h = 0;
    ForLinks(true, [&](CResourceFile* f) { return (h = f->GetNamedResource(type, name)) != 0; });
    return h;
}

MemHandle GetChainDetachedResource(FourCC type, int32_t id) {
    MemHandle h = 0;
    ForLinks(true, [&](CResourceFile* f) { return (h = f->GetDetachedResource(type, id)) != 0; });
    return h;
}

MemHandle GetChainDetachedNamedResource(FourCC type, ConstStringPtr name) {
    MemHandle h = 0;
    ForLinks(true, [&](CResourceFile* f) { return (h = f->GetDetachedNamedResource(type, name)) != 0; });
    return h;
}

// A size of 0 counts as found, for only negative answers let the walk go on. The result is
// negative when no link has the resource.
int32_t GetResourceSize(FourCC type, int32_t id) {
    int32_t size = -1;
    ForLinks(true, [&](CResourceFile* f) { return (size = f->GetResourceSize(type, id)) >= 0; });
    return size;
}

namespace {
struct EnumContext {
    ChainEnumProc callback;
    void* userValue;
    int32_t count;
};
// Turns the callback order of a single file into that of the chain, where name and code page come
// before the id. It counts before calling, so a null callback serves to count only.
int EnumOne(FourCC type, int32_t id, ConstStringPtr name, uint16_t codePage, void* user) {
    auto* ctx = static_cast<EnumContext*>(user);
    ++ctx->count;
    return ctx->callback ? ctx->callback(type, name, codePage, id, ctx->userValue) : 0;
}
}  // namespace

// Visits every link that takes part, as the lambda always answers false. A resource held by two
// files is therefore reported and counted twice; a caller that wants it once has to drop the
// repeat, as AddListedId does.
int32_t EnumResources(FourCC type, ChainEnumProc callback, void* userValue) {
    EnumContext ctx{callback, userValue, 0};
    ForLinks(false, [&](CResourceFile* f) {
        f->ForEachResource(type, EnumOne, &ctx);
        return false;
    });
    return ctx.count;
}

void ReleaseChainResource(MemHandle* handle) {
    if (!handle || !*handle) return;
    // The files are asked in turn until one answers kNoErr, so the caller need not know which file
    // the handle came from.
    ForLinks(false, [&](CResourceFile* f) { return f->ReleaseResource(handle) == kNoErr; });
}

void PurgeChainResources() {
    ForLinks(false, [](CResourceFile* f) {
        f->PurgeResources();
        return false;
    });
}

bool ReloadChainResource(MemHandle handle) {
    return ForLinks(false, [&](CResourceFile* f) { return f->ReloadResource(handle) == kNoErr; });
}

bool GetListStringInCodePage(StringPtr destination, int32_t listId, int32_t index, int32_t max, uint16_t codePage) {
    if (!destination) return false;
    // Emptied before the walk, so that with no link to ask the caller still gets an empty string.
    destination[0] = 0;
    return ForLinks(false, [&](CResourceFile* f) {
        return f->GetListString(destination, listId, index, max, codePage);
    });
}

bool GetListStringMax(StringPtr destination, int32_t listId, int32_t index, int32_t max) {
    return GetListStringInCodePage(destination, listId, index, max, GetCurrentCodePage());
}

void GetListString(StringPtr destination, int32_t listId, int32_t index) {
    GetListStringMax(destination, listId, index, 255);
}

// Reads into a Pascal string first, then converts. The destination is written in both cases, with
// an empty string when nothing is found, and needs room for the text and its terminating zero.
bool GetListCStringInCodePage(char* destination, int32_t listId, int32_t index, int32_t max, uint16_t codePage) {
    if (!destination) return false;
    Str255 s;
    const bool found = GetListStringInCodePage(s, listId, index, std::min(max, 255), codePage);
    PToCStr(destination, found ? s : reinterpret_cast<ConstStringPtr>("\0"));
    return found;
}

void GetListCString(char* destination, int32_t listId, int32_t index) {
    GetListCStringInCodePage(destination, listId, index, 255, GetCurrentCodePage());
}

bool GetListCStringMax(char* destination, int32_t listId, int32_t index, int32_t max) {
    return GetListCStringInCodePage(destination, listId, index, max, GetCurrentCodePage());
}

// Here out must not be null. It is emptied when the text is absent, so callers that ignore the
// answer, as StartResources does with the localisation name, can test the string itself.
bool GetListText(int32_t listId, int32_t index, std::string* out) {
    Str255 s;
    const bool found = GetListStringMax(s, listId, index, 255);
    *out = found ? PText(s) : std::string();
    return found;
}

bool GetStringResourceInCodePage(char* destination, int32_t id, int32_t max, uint16_t codePage) {
    if (!destination) return false;
    destination[0] = 0;
    return ForLinks(false, [&](CResourceFile* f) { return f->GetString(destination, id, max, codePage); });
}

bool GetStringResource(char* destination, int32_t id, int32_t max) {
    return GetStringResourceInCodePage(destination, id, max, GetCurrentCodePage());
}

// Returns a handle of exactly the text's length and its terminating zero, or 0 when the text is
// absent or memory runs out. The caller owns the handle.
MemHandle GetStringResourceHandle(int32_t id, uint16_t codePage) {
    int32_t size = GetResourceSize(kTypeString, id);
    // No link gave a size for a resource of this type, yet GetString may still find the text
    // elsewhere, as the module file does in its string table. A buffer of 5000 bytes then stands
    // in for the size.
    if (size < 0) size = 5000;
    MemHandle h = AllocHandle(static_cast<uint32_t>(size) + 1);
    if (!h) return 0;
    bool found = false;
    uint32_t length = 0;
    {
        // The inner block ends the lock before the handle is freed or shortened below.
        HandleLock lock(h);
        if (lock) {
            char* p = lock.as<char>();
            found = GetStringResourceInCodePage(p, id, size, codePage);
            length = found ? static_cast<uint32_t>(std::strlen(p)) : 0;
        }
    }
    if (!found) {
        FreeHandle(&h);
        return 0;
    }
    SetHandleLength(h, length + 1);
    return h;
}

// Picks one variant of a text in place. Variants are parted by ';' and counted from 0; within one,
// '$' and a letter open a section for that platform. "Cut;$mCmd$wCtrl" gives "Cut" for index 0,
// and for index 1 with letter 'w' it skips "Cmd" and gives "Ctrl". With too few variants s stays
// unchanged and the answer is false; a variant without a fitting section gives false and an empty
// s.
bool SelectStringVariant(StringPtr s, int32_t maxLen, int32_t variantIndex, bool dropMnemonics, char platformLetter) {
    if (!s || maxLen <= 0) return false;
    if (!platformLetter) platformLetter = 'w';
    const int n = std::min<int>(s[0], maxLen);
    // The source is copied aside because the result is written over s from its first byte.
    unsigned char text[256];
    std::memcpy(text, s + 1, static_cast<size_t>(n));
    int i = 0;
    for (int skipped = 0; skipped < variantIndex;) {
        if (i >= n) return false;
        if (text[i++] == ';') ++skipped;
    }
    int out = 0;
    bool taken = false;
    auto copyUntil = [&](bool stopAtDollar) {
        while (i < n && text[i] != ';' && !(stopAtDollar && text[i] == '$')) {
            const unsigned char c = text[i++];
            if (c == '&' && dropMnemonics) continue;
            s[1 + out++] = c;
        }
    };
    // A variant that starts with plain text is taken up to the first '$', and its sections are not
    // looked at: "Open$wX" gives "Open" whatever the letter.
    if (i < n && text[i] != '$') {
        copyUntil(true);
        taken = true;
    } else {
        while (i < n && text[i] != ';') {
            if (text[i] != '$') {
                ++i;
                continue;
            }
            // A '$' with no letter after it ends the text and is dropped.
            if (i + 1 >= n) {
                ++i;
                break;
            }
            const char letter = static_cast<char>(text[i + 1]);
            i += 2;
            if (letter == platformLetter) {
                // The loop goes on after a fitting section, so a second one with the same letter
                // is appended to the first.
                copyUntil(true);
                taken = true;
            } else {
                while (i < n && text[i] != '$' && text[i] != ';') ++i;
            }
        }
    }
    s[0] = static_cast<unsigned char>(out);
    return taken;
}

// Catalogue text n, counted from 1, lies in lists of 16 from list 800 on: n = 16 is item 16 of
// list 800, and n = 17 is item 1 of list 801. The variant is chosen in a local copy, so the
// destination is written only on success.
bool GetCatalogString(StringPtr destination, int32_t maxLen, int32_t n, int32_t variantIndex, bool dropMnemonics,
                      char platformLetter) {
    if (!destination || n < 1) return false;
    Str255 text;
    if (!GetListStringMax(text, 800 + (n - 1) / 16, (n - 1) % 16 + 1, 255)) return false;
    if (!SelectStringVariant(text, 255, variantIndex, dropMnemonics, platformLetter)) return false;
    PStrCopyMax(destination, text, std::clamp(maxLen, 0, 255));
    return true;
}

namespace {
// The conversions of a format, each as its length modifiers and conversion character; '*' and
// positional forms are kept in the token so that they must match too. Returns false for %n.
bool FormatConversions(const std::string& f, std::vector<std::string>* out) {
    // Width, precision and flags may differ between two formats, as they do not change which
    // argument is read: "%-5.2lf" and "%lf" both give "lf". A '*' is kept because it takes an
    // argument of its own, so "%.*s" gives "*s". "%%" takes none and gives no token.
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%') continue;
        if (++i >= f.size()) break;
        if (f[i] == '%') continue;
        std::string token;
        while (i < f.size() && std::strchr("-+ #0'", f[i])) ++i;
        while (i < f.size() && (std::isdigit(static_cast<unsigned char>(f[i])) || f[i] == '*' || f[i] == '$')) {
            if (f[i] == '*' || f[i] == '$') token += f[i];
            ++i;
        }
        if (i < f.size() && f[i] == '.') {
            ++i;
            while (i < f.size() && (std::isdigit(static_cast<unsigned char>(f[i])) || f[i] == '*')) {
                if (f[i] == '*') token += '*';
                ++i;
            }
        }
        while (i < f.size() && std::strchr("hlLqjzt", f[i])) token += f[i++];
        if (i >= f.size()) {
            // A conversion cut off by the end of the text, such as "%5", gives "?" at the end of
            // its token, so it does not equal a complete one.
            out->push_back(token + "?");
            break;
        }
        if (f[i] == 'n') return false;
        token += f[i];
        out->push_back(token);
    }
    return true;
}
}  // namespace

// Number, order and kind of the conversions must agree, since the arguments are passed for the
// built-in format: "%s: %d" does not match "%d: %s". A format with %n matches nothing, not even
// itself.
bool FormatConversionsMatch(const std::string& candidate, const std::string& builtIn) {
    std::vector<std::string> a, b;
    if (!FormatConversions(candidate, &a) || !FormatConversions(builtIn, &b)) return false;
    return a == b;
}

// Gives the chain's text only when its conversions match those of the module's own text, so that a
// localisation file cannot make the formatting read arguments that were not passed. Otherwise the
// module's text is used. When neither will do, out is emptied and the answer is false.
bool GetListFormat(int32_t listId, int32_t index, std::string* out) {
    std::string chainText, own;
    const bool chainFound = GetListText(listId, index, &chainText);
    Str255 s;
    // Before the chain starts and after it stops the module link is empty; the module file is then
    // asked directly.
    CResourceFile* module = gChain.links[kLinkModule] ? gChain.links[kLinkModule] : GetModuleResFile();
    const bool ownFound = module && module->GetListString(s, listId, index, 255, kCodePageUtf8);
    if (ownFound) own = PText(s);
    if (chainFound && (!ownFound || FormatConversionsMatch(chainText, own))) {
        // A text with no built-in counterpart is accepted only when it has no conversions at all.
        if (ownFound || FormatConversionsMatch(chainText, std::string())) {
            *out = chainText;
            return true;
        }
    }
    if (ownFound) {
        *out = own;
        return true;
    }
    out->clear();
    return false;
}

// The catalogue's counterpart of GetListFormat. The module's text has to go through
// SelectStringVariant as well, so that the same variant of both texts is compared.
bool GetCatalogFormat(int32_t n, std::string* out) {
    out->clear();
    if (n < 1) return false;
    const int32_t list = 800 + (n - 1) / 16, item = (n - 1) % 16 + 1;
    Str255 chainText, own;
    const bool chainFound = GetCatalogString(chainText, 255, n);
    CResourceFile* module = gChain.links[kLinkModule] ? gChain.links[kLinkModule] : GetModuleResFile();
    const bool ownFound = module && module->GetListString(own, list, item, 255, GetCurrentCodePage()) &&
                          SelectStringVariant(own, 255, 0, false, 0);
    const std::string chainString = chainFound ? PText(chainText) : std::string();
    const std::string ownString = ownFound ? PText(own) : std::string();
    // Without a built-in text ownString is empty, and the chain's text then passes only when it
    // has no conversions.
    if (chainFound && FormatConversionsMatch(chainString, ownString)) {
        *out = chainString;
        return true;
    }
    if (ownFound) *out = ownString;
    return ownFound;
}

// The entry is copied as it stands, so from here on its keyName block belongs to the list, which
// frees it later. When the list is full the answer is false and the block stays with the caller.
bool AddAcceleratorEntry(const AcceleratorEntry& entry) {
    if (gAccelerators.count >= kMaxAccelerators) return false;
    gAccelerators.entries[gAccelerators.count++] = entry;
    return true;
}

void FreeAcceleratorList() {
    for (int i = 0; i < gAccelerators.count; ++i) {
        if (gAccelerators.entries[i].keyName) FreeBlock(gAccelerators.entries[i].keyName);
        gAccelerators.entries[i] = AcceleratorEntry{};
    }
    gAccelerators.count = 0;
}

int CountAcceleratorEntries() { return gAccelerators.count; }

AcceleratorEntry* FindAcceleratorEntry(int32_t commandId) {
    // Only the low 16 bits are compared: 0x10005 finds the entry of command 5. The first match
    // wins, and the pointer returned leads into the list itself, whose entries FreeAcceleratorList
    // clears.
    const uint16_t id = static_cast<uint16_t>(commandId & 0xFFFF);
    for (int i = 0; i < gAccelerators.count; ++i)
        if (gAccelerators.entries[i].commandId == id) return &gAccelerators.entries[i];
    return nullptr;
}

// Builds " (" + modifier names + key + ")" in d and returns its length. The modifiers come from
// list 999 in the order control, alt, shift, whatever the order of the flag bits. With no entry,
// or a max of 4 or less, d is left empty and the result is 0.
int GetAcceleratorSuffix(StringPtr d, int32_t commandId, int32_t max) {
    if (!d) return 0;
    d[0] = 0;
    max = std::min(max, 255);
    AcceleratorEntry* entry = FindAcceleratorEntry(commandId);
    if (max <= 4 || !entry) return 0;
    AppendText(d, " (", max);
    const struct { uint8_t flag; int item; } parts[] = {{kAccelControl, 1}, {kAccelAlt, 2}, {kAccelShift, 3}};
    for (const auto& part : parts) {
        if (!(entry->flags & part.flag)) continue;
        Str255 item;
        if (GetListStringMax(item, 999, part.item, 40)) PStrAppendMax(d, item, max);
    }
    // A named key is shown by at most 39 bytes of its name, any other by its single character in
    // upper case.
    if (entry->keyName) {
        AppendText(d, std::string(entry->keyName).substr(0, 39), max);
    } else if (d[0] < max) {
        d[++d[0]] = static_cast<unsigned char>(std::toupper(entry->key));
    }
    if (d[0] < max) d[++d[0]] = ')';
    return d[0];
}

bool AppendExtensionForType(StringPtr name, int32_t max, FourCC type) {
    if (!name) return false;
    std::string entry;
    // The list has no stored length: the first index without a text ends it, so entries after a
    // gap are not reached.
    for (int index = 1; GetListText(10, index, &entry); ++index) {
        const size_t eq = entry.find('=');
        // Only the extension and the type are needed here, so "txt=TEXT" is enough: '=' at 3 and a
        // size of at least 8. ParseFileTypeEntry, by contrast, insists on the full form.
        if (eq == std::string::npos || eq < 1 || eq > 4 || entry.size() < eq + 5) continue;
        FourCC entryType = 0;
        if (!ParseFourCC(entry.substr(eq + 1, 4), &entryType) || entryType != type) continue;
        AppendText(name, "." + entry.substr(0, eq), std::min(max, 255));
        return true;
    }
    return false;
}

// The answer tells whether the type has an extension, not whether it fitted: a name with no room
// left stays unchanged and still gives true. The extension may also be cut. As max counts
// characters without the terminating zero, that zero can land at cName[max], so the buffer needs
// max + 1 bytes.
bool AppendExtensionForTypeC(char* cName, int32_t max, FourCC type) {
    if (!cName || max < 0) return false;
    Str255 extension;
    extension[0] = 0;
    if (!AppendExtensionForType(extension, 255, type)) return false;
    const size_t length = std::strlen(cName);
    if (length >= size_t(max)) return true;  // no room: the name stays as it is
    const size_t add = std::min<size_t>(extension[0], size_t(max) - length);
    std::memcpy(cName + length, extension + 1, add);
    cName[length + add] = '\0';
    return true;
}

int GetFileTypeForCName(const char* cName, FourCC* type, FourCC* creator) {
    if (!cName) return GetFileTypeForName(nullptr, type, creator);
    Str255 name;
    // strnlen stops at 255 bytes, the most a Pascal string holds, so only that much of a longer
    // name is looked at.
    StringToPStr(std::string(cName, strnlen(cName, 255)), name);
    return GetFileTypeForName(name, type, creator);
}

namespace {

// One entry of the file-type list in its full form: an extension of 1 to 4 characters, '=', the
// type, the creator and five characters whose last four are the icon number.
struct FileTypeEntry {
    std::string extension;
    FourCC type = 0;
    FourCC creator = 0;
    int32_t icon = 0;
};

bool ParseFileTypeEntry(const std::string& item, FileTypeEntry* entry) {
    const size_t eq = item.find('=');
    // The full form has a fixed length after the extension: '=', four bytes of type, four of
    // creator and five more make eq + 14. "txt=TEXTABCD 0128" has its '=' at 3 and 17 characters.
    if (item.size() > 31 || eq == std::string::npos || eq < 1 || eq > 4 || item.size() != eq + 14) return false;
    entry->extension = item.substr(0, eq);
    entry->type = MakeFourCC(item[eq + 1], item[eq + 2], item[eq + 3], item[eq + 4]);
    entry->creator = MakeFourCC(item[eq + 5], item[eq + 6], item[eq + 7], item[eq + 8]);
    // The icon number as a decimal number: leading spaces, then digits up to the first other one.
    entry->icon = 0;
    // Only the last four characters are read as the number; the one before them is ignored. In the
    // example above, "0128" gives 128. With no digit the icon stays 0.
    size_t at = item.size() - 4;
    while (at < item.size() && item[at] == ' ') ++at;
    for (; at < item.size() && item[at] >= '0' && item[at] <= '9'; ++at) entry->icon = entry->icon * 10 + (item[at] - '0');
    return true;
}

}  // namespace

// Type and creator must both be equal. When no entry fits, iconId still gets the default icon, so
// it can be used without looking at the answer. The list is parsed anew at each call.
bool GetIconForFileType(FourCC type, FourCC creator, int32_t* iconId) {
    std::string item;
    FileTypeEntry entry;
    for (int index = 1; GetListText(10, index, &item); ++index) {
        if (!ParseFileTypeEntry(item, &entry) || entry.type != type || entry.creator != creator) continue;
        if (iconId) *iconId = entry.icon;
        return true;
    }
    if (iconId) *iconId = kDefaultFileIcon;
    return false;
}

bool GetFileTypeAndIconForName(ConstStringPtr name, FourCC* type, FourCC* creator, int32_t* iconId) {
    // The defaults are set before the first return, so the outputs that are not null have values
    // even when the name is null or unknown.
    if (type) *type = kDefaultFileType;
    if (creator) *creator = 0;
    if (iconId) *iconId = 0;
    if (!name) return false;
    const std::string n = PText(name);
    std::string item;
    FileTypeEntry entry;
    for (int index = 1; GetListText(10, index, &item); ++index) {
        if (!ParseFileTypeEntry(item, &entry)) continue;
        const size_t length = entry.extension.size();
        // The name must have a '.' right before the extension's place: for "a.txt" and "txt" that
        // is n[1]. The length is tested first, as the index would otherwise wrap below zero.
        if (n.size() < length + 1 || n[n.size() - length - 1] != '.') continue;
        bool match = true;
        for (size_t i = 0; i < length && match; ++i)
            match = std::tolower(static_cast<unsigned char>(n[n.size() - length + i])) ==
                    std::tolower(static_cast<unsigned char>(entry.extension[i]));
        if (!match) continue;
        if (type) *type = entry.type;
        if (creator) *creator = entry.creator;
        if (iconId) *iconId = entry.icon;
        return true;
    }
    return false;
}

// Finds a resource in a resource-fork image held in memory and returns a pointer to its bytes
// inside that image, so the image must outlive the pointer. Offsets come from the image itself,
// and each is checked against its size before it is used. A bad offset gives null and length 0,
// just as a missing resource does.
const uint8_t* FindForkImageResource(const uint8_t* image, int32_t imageLength, FourCC type, int32_t id,
                                     int32_t* length) {
    if (length) *length = 0;
    if (!image || imageLength < 16) return nullptr;
    // 64-bit sums, so that adding 32-bit offsets from the image cannot wrap round and slip past
    // the checks.
    const int64_t size = imageLength;
    const int64_t dataOffset = RezGet32(image);
    const int64_t mapOffset = RezGet32(image + 4);
    if (mapOffset + 30 > size) return nullptr;
    const uint8_t* map = image + mapOffset;
    const int64_t typeListOffset = RezGet16(map + 24);
    const int64_t nameListOffset = RezGet16(map + 26);
    // The map stores the number of types less one. Read as signed, 0xFFFF becomes -1, a map
    // without types, and is turned away below.
    const int64_t t = static_cast<int16_t>(RezGet16(map + 28));
    if (t < 0 || mapOffset + nameListOffset > size || t * 8 + 10 > nameListOffset) return nullptr;
    const int64_t typeList = mapOffset + typeListOffset;
    if (typeList + 2 + (t + 1) * 8 > size) return nullptr;
    for (int64_t k = 0; k <= t; ++k) {
        const uint8_t* e = image + typeList + 2 + k * 8;
        if (RezGet32(e) != type) continue;
        const int64_t count = int64_t(RezGet16(e + 4)) + 1;
        // The stored offset counts from the start of the type list, where the references begin at
        // t * 8 + 10. Subtracting two less leaves a rest of 2 that the division by 12 drops: with
        // t = 1, offset 18 gives 2 and reference 0, offset 30 gives 14 and reference 1.
        const int64_t rel = int64_t(RezGet16(e + 6)) - (t * 8 + 8);
        if (rel < 0) return nullptr;
        const int64_t first = rel / 12;
        const int64_t refBase = typeList + 2 + (t + 1) * 8;
        for (int64_t r = 0; r < count; ++r) {
            const int64_t at = refBase + (first + r) * 12;
            if (at + 12 > size) return nullptr;
            const uint8_t* ref = image + at;
            if (static_cast<int16_t>(RezGet16(ref)) != id) continue;
            // The top byte holds the attributes; only the low 24 bits are the offset into the data
            // area.
            const int64_t pos = dataOffset + (RezGet32(ref + 4) & 0xFFFFFF);
            if (pos + 4 > size) return nullptr;
            const int64_t len = static_cast<int32_t>(RezGet32(image + pos));
            if (len < 0 || pos + 4 + len > size) return nullptr;
            if (length) *length = static_cast<int32_t>(len);
            return image + pos + 4;
        }
        // The type was found but not the id. Later entries are not searched, so a type is expected
        // once in the list.
        return nullptr;
    }
    return nullptr;
}

// Makes an image with a single unnamed resource, laid out so that FindForkImageResource can read
// it back. For 3 bytes of data the data area takes 7 bytes, the map starts at 23 and the image is
// 73 bytes long. Null data or data that is too long gives an empty vector.
std::vector<uint8_t> BuildForkImage(FourCC type, int16_t id, const uint8_t* data, size_t length) {
    // the header, the data (a 4-byte length and the bytes), then the map: a copy of the header,
    // 8 reserved bytes, the list offsets, one type entry and one reference without a name
    constexpr uint32_t kHeader = 16, kMap = 28 + 2 + 8 + 12;
    // Keeps the data area, with its 4-byte length, within what 24 bits can count.
    if (!data || length > 0xFFFFFF - 4) return {};
    const uint32_t dataLength = uint32_t(4 + length), mapOffset = kHeader + dataLength;
    std::vector<uint8_t> out(size_t(mapOffset) + kMap, 0);
    auto put16 = [&out](size_t at, uint32_t v) {
        out[at] = uint8_t(v >> 8);
        out[at + 1] = uint8_t(v);
    };
    auto put32 = [&](size_t at, uint32_t v) {
        put16(at, v >> 16);
        put16(at + 2, v & 0xFFFF);
    };
    put32(0, kHeader);
    put32(4, mapOffset);
    put32(8, dataLength);
    put32(12, kMap);
    put32(kHeader, uint32_t(length));
    std::copy(data, data + length, out.begin() + kHeader + 4);
    const size_t map = mapOffset;
    // The header's fields have to be filled in before this, as the map starts with a copy of them.
    std::copy(out.begin(), out.begin() + kHeader, out.begin() + map);
    put16(map + 24, 28);    // type list
    put16(map + 26, kMap);  // name list (empty)
    put16(map + 28, 0);     // one type
    put32(map + 30, type);
    put16(map + 34, 0);     // one resource
    put16(map + 36, 10);    // its reference, from the type list
    put16(map + 38, uint16_t(id));
    put16(map + 40, 0xFFFF);  // no name
    put32(map + 42, 0);       // attributes 0, data at offset 0
    return out;
}
