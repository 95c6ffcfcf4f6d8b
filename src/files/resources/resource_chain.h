// The resource chain: an ordered set of resource files searched in turn (form, document,
// localisation, extra files, the program's own resources), and the texts built on it: string
// lists, single strings, catalogue messages with platform variants, accelerator texts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "files/resources/resource_file.h"
#include "files/resources/module_res_file.h"

// Links in search order.
enum ResourceLink : int {
    kLinkFirstApp = 0,
    kLinkForm = 1,
    kLinkSecondApp = 2,
    kLinkDocument = 3,
    kLinkSecondExtra = 4,
    kLinkLocalisation = 5,
    kLinkFirstExtra = 6,
    kLinkSpare = 7,
    kLinkModule = 8,
    kResourceLinkCount = 9
};

// Fills the chain: the module link, the localisation file ("lang.rez", looked for in the settings
// folder, then the program folder, then the user's locale names there; an empty one is created in
// the settings folder when none exists, and a damaged one there is renamed to "<name>.damaged"
// first), the extra files of list 161; installs the runtime's
// resource hooks. `module` is the program module (null: the embedded one).
StatusCode StartResources(ModuleHandle module = nullptr);
// Disposes the files the chain opened, empties it and the accelerator list, frees the code-page
// list, and leaves the runtime's hooks answering from the program module alone.
void StopResources();
void OnResourcesStarted();
// Lets the framework's start-up start the chain and its shutdown stop it (installed when the
// program's embedded resources register themselves).
void InstallResourceStartupHooks();
void SetResourceChainFlag(bool enableExtraLinks);

// The links. The windows layer stores its form and document files here (returning the previous
// value so that it can restore it after a build); the chain never disposes what it did not open.
CResourceFile* GetResourceLink(int link);
CResourceFile* SetResourceLink(int link, CResourceFile* file);
// The first file of the chain in search order, or null when the chain holds none: the store of the
// preferences and of the windows' view states.
CResourceFile* GetResourceChainHead();
inline CResourceFile* SetFormLink(CResourceFile* file) { return SetResourceLink(kLinkForm, file); }
inline CResourceFile* SetDocumentLink(CResourceFile* file) { return SetResourceLink(kLinkDocument, file); }

// Opens a resource container by its full path (read-write, else read-only); null on failure.
CResourceFile* OpenResourceFile(const char* path);

// Look-ups over the chain.
MemHandle GetResource(FourCC type, int32_t id);
MemHandle GetNamedResource(FourCC type, ConstStringPtr name);
MemHandle GetChainDetachedResource(FourCC type, int32_t id);
MemHandle GetChainDetachedNamedResource(FourCC type, ConstStringPtr name);
int32_t GetResourceSize(FourCC type, int32_t id);
using ChainEnumProc = int (*)(FourCC type, ConstStringPtr name, uint16_t codePage, int32_t id, void* userValue);
int32_t EnumResources(FourCC type, ChainEnumProc callback, void* userValue);
void ReleaseChainResource(MemHandle* handle);
void PurgeChainResources();
bool ReloadChainResource(MemHandle handle);

// String lists and strings.
bool GetListStringInCodePage(StringPtr destination, int32_t listId, int32_t index, int32_t max, uint16_t codePage);
bool GetListStringMax(StringPtr destination, int32_t listId, int32_t index, int32_t max);
void GetListString(StringPtr destination, int32_t listId, int32_t index);
void GetListCString(char* destination, int32_t listId, int32_t index);
bool GetListCStringMax(char* destination, int32_t listId, int32_t index, int32_t max);
bool GetListCStringInCodePage(char* destination, int32_t listId, int32_t index, int32_t max, uint16_t codePage);
bool GetStringResourceInCodePage(char* destination, int32_t id, int32_t max, uint16_t codePage);
bool GetStringResource(char* destination, int32_t id, int32_t max);
MemHandle GetStringResourceHandle(int32_t id, uint16_t codePage);
// Item of a list as text; false when absent.
bool GetListText(int32_t listId, int32_t index, std::string* out);

// Message n of the catalogue: item ((n - 1) mod 16) + 1 of list 800 + (n - 1) div 16.
bool GetCatalogString(StringPtr destination, int32_t maxLen, int32_t n, int32_t variantIndex = 0,
                      bool dropMnemonics = false, char platformLetter = 0);
// Keeps one variant (';'-separated) and this platform's part ("$w..."), in place.
bool SelectStringVariant(StringPtr s, int32_t maxLen, int32_t variantIndex, bool dropMnemonics,
                         char platformLetter);

// Texts from a localisation or extra file may be used as formats only when they have the same
// conversions, in the same order, as the built-in text (and never %n).
bool FormatConversionsMatch(const std::string& candidate, const std::string& builtIn);
// Item of a list meant as a format: the chain's text when its conversions match the program's
// own text, else the program's own text. False when neither exists.
bool GetListFormat(int32_t listId, int32_t index, std::string* out);
// Catalogue message n (this platform's part of its first variant) meant as a format, checked the
// same way.
bool GetCatalogFormat(int32_t n, std::string* out);

// The accelerator list, filled by the windows layer from its menu texts.
constexpr uint8_t kAccelShift = 4;
constexpr uint8_t kAccelControl = 8;
constexpr uint8_t kAccelAlt = 16;
constexpr int kMaxAccelerators = 100;
struct AcceleratorEntry {
    uint8_t flags = 0;
    uint8_t key = 0;
    uint16_t commandId = 0;
    char* keyName = nullptr;  // from AllocBlock, or null
};
// Appends an entry (the list takes the key name block); false when the list is full.
bool AddAcceleratorEntry(const AcceleratorEntry& entry);
void FreeAcceleratorList();
int CountAcceleratorEntries();
AcceleratorEntry* FindAcceleratorEntry(int32_t commandId);
int GetAcceleratorSuffix(StringPtr destination, int32_t commandId, int32_t max);

// File-type list (string list 10, entries "ext=TYPECREA"): appends "." and the extension of the
// first entry of the type; false when there is none.
bool AppendExtensionForType(StringPtr name, int32_t max, FourCC type);
// The same on a C string: the text is kept to at most `max` characters (the destination holds
// max + 1 bytes).
bool AppendExtensionForTypeC(char* cName, int32_t max, FourCC type);
// GetFileTypeForName on a C string (at most 255 bytes of it are looked at): 1 and the entry's
// type and creator, or 0 with type 'mdos' and creator 0.
int GetFileTypeForCName(const char* cName, FourCC* type, FourCC* creator);
// The icon of the first well-formed entry ("ext=TYPECREA" and five characters, the last four a
// decimal icon number) of the type and creator: true; none: icon 9630 and false.
bool GetIconForFileType(FourCC type, FourCC creator, int32_t* iconId);
// Type, creator and icon of the first well-formed entry whose extension, after a '.', ends the
// name without regard to case: true; none: 'mdos', 0, 0 and false.
bool GetFileTypeAndIconForName(ConstStringPtr name, FourCC* type, FourCC* creator, int32_t* iconId);
constexpr int32_t kDefaultFileIcon = 9630;

// A resource in a classic resource-fork image held in memory; every offset is checked against
// the image's length. Null (and length 0) when absent or damaged.
const uint8_t* FindForkImageResource(const uint8_t* image, int32_t imageLength, FourCC type, int32_t id,
                                     int32_t* length);

// A resource-fork image holding one resource of the type and id with no name (the layout
// FindForkImageResource reads); empty when the data is too large for it.
std::vector<uint8_t> BuildForkImage(FourCC type, int16_t id, const uint8_t* data, size_t length);

// The locale name used for localisation files ("de-CH"; "en-US" when unknown).
std::string GetResourceLocaleName();
