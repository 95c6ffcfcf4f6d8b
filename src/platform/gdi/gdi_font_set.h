// The pinned font files and the fontconfig set made of them. Scanning a font file (opening it,
// reading its character map and names) costs a desktop start some twenty milliseconds for the
// eighteen files, so each file's pattern is kept in the program as scanning gives it, with the
// file's size and checksum; a file that no longer matches is scanned as before.
#pragma once
#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qn::gdi {

// A pinned file's pattern kept from a scan: the file's size and its 'head' checksum adjustment (a
// sum over the whole file) when the pattern was made, and the pattern in fontconfig's name form.
struct KeptFontPattern {
    const char* path;
    int64_t size;
    uint32_t checksum;
    const char* pattern;
};

// The pinned files, in the order the set lists them.
const std::vector<const char*>& PinnedFontFiles();

// The patterns kept in the program (one per pinned file that had exactly one face).
const std::vector<KeptFontPattern>& KeptFontPatterns();

// A file's size and 'head' checksum adjustment; false when it cannot be read or is no font.
bool ReadFontFileStamp(const char* path, int64_t* size, uint32_t* checksum);

// A new configuration whose application set holds the pinned files, in their order: a file whose
// stamp matches its kept pattern is added from the pattern, any other is scanned. `kept` null
// scans every file. `scanned`, when given, counts the files scanned.
FcConfig* MakePinnedFontConfig(const std::vector<KeptFontPattern>* kept, int* scanned = nullptr);

// Whether two patterns hold the same objects with the same values of the same types, in order.
bool SamePattern(FcPattern* a, FcPattern* b);

// The source text of the kept patterns' table as scanning the pinned files gives it now (the
// file gdi_font_patterns.inc is this text).
std::string KeptFontPatternsSource();

}  // namespace qn::gdi
