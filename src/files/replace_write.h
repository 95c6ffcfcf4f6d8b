// Saving a whole file without losing the previous one: the bytes go to a file beside the target,
// which is then renamed over it.
#pragma once
#include <cstddef>
#include <ctime>
#include <string>

// 0 when the target now holds the bytes; 4101 when the file beside it cannot be made, 4104 when
// writing or renaming fails (the target is then as it was). `modified`, when given, becomes the
// file's access and modification time.
int WriteFileReplacing(const std::string& target, const void* bytes, size_t count, const timespec* modified = nullptr);
