// The pinned font set: the files, their kept patterns (gdi_font_patterns.inc), the check that a
// file is still the one its pattern was made from, and the configuration built from both.
#include "platform/gdi/gdi_font_set.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace qn::gdi {

namespace {

// Only the files of fonts-liberation and fonts-dejavu-core, so that every machine with those two
// packages lays out and draws the same pixels.
const char* const kFontFiles[] = {
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Italic.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-BoldItalic.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSerif-Bold.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSerif-Italic.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSerif-BoldItalic.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationMono-Bold.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationMono-Italic.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationMono-BoldItalic.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf",
};

#include "platform/gdi/gdi_font_patterns.inc"

// The rows end with an empty one, so that a table without rows still compiles.
const KeptFontPattern kKept[] = {QN_KEPT_FONT_PATTERN_ROWS{nullptr, 0, 0, nullptr}};

uint32_t Be32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

bool ReadAt(int fd, unsigned char* buffer, size_t count, off_t offset) {
    size_t got = 0;
    while (got < count) {
        const ssize_t n = pread(fd, buffer + got, count - got, offset + off_t(got));
        if (n <= 0) return false;
        got += size_t(n);
    }
    return true;
}

// The application set of a configuration, made empty when it has none yet. Adding a folder that
// cannot exist (a path under a device file) makes the set and scans nothing; a configuration
// that still has no set afterwards is left to scanning.
FcFontSet* ApplicationSet(FcConfig* config) {
    if (FcFontSet* set = FcConfigGetFonts(config, FcSetApplication)) return set;
    FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>("/dev/null/none"));
    return FcConfigGetFonts(config, FcSetApplication);
}

const KeptFontPattern* KeptFor(const std::vector<KeptFontPattern>& kept, const char* path) {
    for (const KeptFontPattern& k : kept)
        if (k.path && std::strcmp(k.path, path) == 0) return &k;
    return nullptr;
}

void AppendQuoted(std::string& out, const char* text) {
    // Adjacent literals of at most 100 characters, each on its own line.
    size_t column = 0;
    out += "\"";
    for (const char* p = text; *p; ++p) {
        if (column >= 100) {
            out += "\" \\\n        \"";
            column = 0;
        }
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
            column += 2;
        } else if (c < 0x20 || c >= 0x7F) {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            out += octal;
            column += 4;
        } else {
            out += char(c);
            ++column;
        }
    }
    out += "\"";
}

}  // namespace

const std::vector<const char*>& PinnedFontFiles() {
    static const std::vector<const char*> files(std::begin(kFontFiles), std::end(kFontFiles));
    return files;
}

const std::vector<KeptFontPattern>& KeptFontPatterns() {
    static const std::vector<KeptFontPattern> kept(std::begin(kKept), std::end(kKept) - 1);
    return kept;
}

bool ReadFontFileStamp(const char* path, int64_t* size, uint32_t* checksum) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool found = false;
    struct stat st {};
    unsigned char header[12];
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ReadAt(fd, header, sizeof header, 0)) {
        const uint32_t version = Be32(header);
        const unsigned tables = (unsigned(header[4]) << 8) | header[5];
        std::vector<unsigned char> records(size_t(tables) * 16);
        if ((version == 0x00010000u || version == 0x74727565u || version == 0x4F54544Fu) && tables > 0 &&
            ReadAt(fd, records.data(), records.size(), 12)) {
            for (unsigned i = 0; i < tables && !found; ++i) {
                const unsigned char* r = records.data() + size_t(i) * 16;
                if (std::memcmp(r, "head", 4) != 0) continue;
                unsigned char adjustment[4];
                if (Be32(r + 12) >= 12 && ReadAt(fd, adjustment, 4, off_t(Be32(r + 8)) + 8)) {
                    *size = int64_t(st.st_size);
                    *checksum = Be32(adjustment);
                    found = true;
                }
                break;
            }
        }
    }
    close(fd);
    return found;
}

FcConfig* MakePinnedFontConfig(const std::vector<KeptFontPattern>* kept, int* scanned) {
    FcConfig* config = FcConfigCreate();
    if (!config) return nullptr;
    // A system root shifts every file's path; only a scan knows how.
    const char* root = std::getenv("FONTCONFIG_SYSROOT");
    if (root && *root) kept = nullptr;
    int scans = 0;
    for (const char* file : kFontFiles) {
        const KeptFontPattern* k = kept ? KeptFor(*kept, file) : nullptr;
        int64_t size = 0;
        uint32_t checksum = 0;
        if (k && ReadFontFileStamp(file, &size, &checksum) && size == k->size && checksum == k->checksum) {
            FcFontSet* set = ApplicationSet(config);
            if (FcPattern* pattern = set ? FcNameParse(reinterpret_cast<const FcChar8*>(k->pattern)) : nullptr) {
                if (FcFontSetAdd(set, pattern)) continue;
                FcPatternDestroy(pattern);
            }
        }
        ++scans;
        FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(file));
    }
    if (scanned) *scanned = scans;
    return config;
}

bool SamePattern(FcPattern* a, FcPattern* b) {
    if (!a || !b) return a == b;
    if (FcPatternObjectCount(a) != FcPatternObjectCount(b)) return false;
    FcPatternIter it;
    FcPatternIterStart(a, &it);
    if (!FcPatternIterIsValid(a, &it)) return true;
    do {
        const char* object = FcPatternIterGetObject(a, &it);
        const int count = FcPatternIterValueCount(a, &it);
        for (int i = 0; i <= count; ++i) {
            FcValue va{}, vb{};
            FcValueBinding binding;
            const bool inB = FcPatternGet(b, object, i, &vb) == FcResultMatch;
            if (i == count) {
                if (inB) return false;
                break;
            }
            if (!inB || FcPatternIterGetValue(a, &it, i, &va, &binding) != FcResultMatch) return false;
            if (va.type != vb.type || !FcValueEqual(va, vb)) return false;
        }
    } while (FcPatternIterNext(a, &it));
    return true;
}

std::string KeptFontPatternsSource() {
    std::string out =
        "// Generated by KeptFontPatternsSource (gdi_font_set.cpp) from the pinned font files; do not edit.\n"
        "// Regenerate with QN_UPDATE_GOLDENS=1 and the platform tests when the font packages change.\n"
        "// Each row: path, size, 'head' checksum adjustment, the scanned pattern in name form.\n"
        "#define QN_KEPT_FONT_PATTERN_ROWS \\\n";
    for (const char* file : kFontFiles) {
        int64_t size = 0;
        uint32_t checksum = 0;
        if (!ReadFontFileStamp(file, &size, &checksum)) continue;
        FcConfig* config = FcConfigCreate();
        if (!config) continue;
        FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(file));
        FcFontSet* set = FcConfigGetFonts(config, FcSetApplication);
        // Only a file of one face whose name form reads back as the same pattern is kept.
        if (set && set->nfont == 1) {
            if (FcChar8* text = FcNameUnparse(set->fonts[0])) {
                FcPattern* back = FcNameParse(text);
                if (back && SamePattern(set->fonts[0], back)) {
                    char numbers[64];
                    std::snprintf(numbers, sizeof numbers, ", %lld, 0x%08Xu,", static_cast<long long>(size), checksum);
                    out += "    {\"";
                    out += file;
                    out += "\"";
                    out += numbers;
                    out += " \\\n        ";
                    AppendQuoted(out, reinterpret_cast<const char*>(text));
                    out += "}, \\\n";
                }
                if (back) FcPatternDestroy(back);
                FcStrFree(text);
            }
        }
        FcConfigDestroy(config);
    }
    out += "\n";
    return out;
}

}  // namespace qn::gdi
