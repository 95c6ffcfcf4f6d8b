// Pieces shared inside the file layer: the listing store behind the find requests.
#pragma once
#include <cstdint>

#include "files/folderlist.h"

// Listing flag of the file layer itself: the pattern's last part is a name taken literally.
constexpr uint32_t kListExactPath = 0x40000000;

// Opens a listing of `pattern` (folder '/' name-or-wildcard), sorted byte-wise by name, and
// delivers its first entry. Results are system error numbers: 0, 2/3 (not found), 18 (no entry).
uint32_t ListingOpen(const char* pattern, uint32_t flags, int32_t* handle, FolderEntry* first);
// The next entry: 0, 18 at the end, 6 for a handle that is not open.
uint32_t ListingNext(int32_t handle, FolderEntry* entry);
uint32_t ListingClose(int32_t handle);
// The entry of one path (stat): 0 or a system error number.
uint32_t StatEntry(const char* path, FolderEntry* entry);
// The information of an open descriptor.
uint32_t StatDescriptor(int fd, FolderEntry* entry);

class CDiskFile;
struct FileBlockIndex;
// The per-file block index of the read cache.
FileBlockIndex* NewFileBlockIndex();
void DeleteFileBlockIndex(FileBlockIndex* index);

// Moves a file or folder without replacing an existing target: 0 or a system error number.
uint32_t MovePathNoReplace(const char* from, const char* to);
