// Dropped and pasted address lists (text/uri-list): local files from file: addresses, every other
// address a link; and the file list of a drop that DragQueryFileMb reads.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Lists larger than this, or with more entries, are refused whole.
constexpr size_t kUriListMaxBytes = size_t(1) << 20;
constexpr size_t kUriListMaxEntries = 4096;

// Splits a list into local files (file: addresses whose host is empty or "localhost" and whose
// path is absolute, percent-escapes decoded; "%00" and bad escapes refused) and links (every
// other address with a scheme). Comment lines ('#') and blank lines are skipped. False when the
// list is refused whole (too large, too many entries); files and links are then empty.
bool ParseUriList(const std::string& list, std::vector<std::string>* files, std::vector<std::string>* links);

// The files of one drop.
struct DroppedFileList {
    std::vector<std::string> paths;
};
// With index 0xFFFFFFFF the number of files (nothing written); otherwise the path of that file
// into the buffer (cut to size - 1 bytes and terminated) and its whole length; 0 past the end.
uint32_t DragQueryFileMb(const DroppedFileList* drop, uint32_t index, char* buffer, uint32_t size);
