// File type codes by extension (string list 10: "ext=TYPECRTRxxxxx") and short 8.3 names.
#pragma once
#include "platform/os/base_types.h"

constexpr FourCC kDefaultFileType = MakeFourCC('m', 'd', 'o', 's');

// 1 with type and creator from the first entry whose extension ends the name (after a '.');
// 0 with type 'mdos' and creator 0 when none matches. `name` is length-prefixed.
int GetFileTypeForName(const unsigned char* name, FourCC* type, FourCC* creator);
// Reduces a name in place to at most 8 allowed characters, a dot and at most 3 (the last dot
// counts; other dots are dropped). With `severalNames` the text is split at ':', '/' and '\' and
// each part is reduced on its own.
void MakeShortFileName(char* text, bool severalNames);
