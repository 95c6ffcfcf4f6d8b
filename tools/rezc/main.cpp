// qn-rezc: compiles the text sources under resources/ into one resource container (and the C++
// file that embeds it in the program), lists a container's resources, and extracts one of them.
//
//   qn-rezc --build OUT.rez [--cpp OUT.cpp] RESOURCES_DIR
//   qn-rezc --list FILE
//   qn-rezc --extract FILE TYPE ID OUT
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "files/resources/module_res_file.h"
#include "files/resources/rez_container.h"
#include "templates.h"

namespace fs = std::filesystem;

namespace {

struct Source {
    FourCC type;
    int16_t id;
    bool hasName;
    std::string name;
    std::vector<uint8_t> data;
    std::string origin;  // file:line, for messages
};

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteWholeFile(const std::string& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

bool ParseNumber(const std::string& text, long min, long max, long* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (*end || v < min || v > max) return false;
    *out = v;
    return true;
}

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return std::string();
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Escapes: \\ \t \n \r \xHH.
bool Unescape(const std::string& in, std::string* out, std::string* error) {
    out->clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\') {
            *out += in[i];
            continue;
        }
        if (++i >= in.size()) {
            *error = "backslash at end of line";
            return false;
        }
        switch (in[i]) {
        case '\\': *out += '\\'; break;
        case 't': *out += '\t'; break;
        case 'n': *out += '\n'; break;
        case 'r': *out += '\r'; break;
        case 'x': {
            if (i + 2 >= in.size() + 0 && i + 2 > in.size()) {
                *error = "short \\x escape";
                return false;
            }
            const std::string hex = in.substr(i + 1, 2);
            if (hex.size() != 2 || !std::isxdigit(static_cast<unsigned char>(hex[0])) ||
                !std::isxdigit(static_cast<unsigned char>(hex[1]))) {
                *error = "bad \\x escape";
                return false;
            }
            *out += static_cast<char>(std::strtol(hex.c_str(), nullptr, 16));
            i += 2;
            break;
        }
        default:
            *error = std::string("unknown escape \\") + in[i];
            return false;
        }
    }
    return true;
}

// The string table: entry number -> text, where it was defined and what defined it. Item i of
// list N is entry N x 16 + i - 1 taken modulo 65536, so lists far apart can meet on one entry.
struct TableEntry {
    std::string text;
    std::string origin;
    long listId = -1;  // -1: a [string N] section
    long index = 0;
};
using StringTable = std::map<uint32_t, TableEntry>;

std::string Owner(long listId, long index, uint32_t entry) {
    if (listId < 0) return "string " + std::to_string(entry);
    return "list " + std::to_string(listId) + " item " + std::to_string(index);
}

bool AddEntry(StringTable* table, uint32_t entry, const std::string& text, const std::string& origin, long listId,
              long index) {
    auto it = table->find(entry);
    if (it != table->end()) {
        const TableEntry& had = it->second;
        if (had.listId != listId || (listId >= 0 && had.index != index)) {
            std::fprintf(stderr, "%s: %s and %s (%s) both land on string-table entry %u\n", origin.c_str(),
                         Owner(listId, index, entry).c_str(), Owner(had.listId, had.index, entry).c_str(),
                         had.origin.c_str(), entry);
            return false;
        }
        if (had.text != text) {
            std::fprintf(stderr, "%s: %s already defined at %s\n", origin.c_str(), Owner(listId, index, entry).c_str(),
                         had.origin.c_str());
            return false;
        }
    }
    (*table)[entry] = TableEntry{text, origin, listId, index};
    return true;
}

bool ReadStringFile(const fs::path& path, StringTable* table) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read\n", path.c_str());
        return false;
    }
    enum { kNone, kList, kString } section = kNone;
    long sectionId = 0;
    bool stringDone = false;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string origin = path.string() + ":" + std::to_string(lineNo);
        const std::string trimmed = Trim(line);
        if (section != kString || stringDone) {
            if (trimmed.empty() || trimmed[0] == '#') continue;
        }
        if (!trimmed.empty() && trimmed[0] == '[' && trimmed.back() == ']' && (section != kString || stringDone)) {
            std::istringstream words(trimmed.substr(1, trimmed.size() - 2));
            std::string kind, number;
            words >> kind >> number;
            if ((kind != "list" && kind != "string") || !ParseNumber(number, 0, 65535, &sectionId)) {
                std::fprintf(stderr, "%s: bad section %s\n", origin.c_str(), trimmed.c_str());
                return false;
            }
            // List ids are 16-bit resource ids: 0 to 32767.
            if (kind == "list" && sectionId > 32767) {
                std::fprintf(stderr, "%s: list number above 32767\n", origin.c_str());
                return false;
            }
            section = kind == "list" ? kList : kString;
            stringDone = false;
            continue;
        }
        std::string text, error;
        if (section == kString && !stringDone) {
            // A comment line right after [string N] is still a comment.
            if (!trimmed.empty() && trimmed[0] == '#') continue;
            if (!Unescape(line, &text, &error)) {
                std::fprintf(stderr, "%s: %s\n", origin.c_str(), error.c_str());
                return false;
            }
            if (!AddEntry(table, static_cast<uint32_t>(sectionId), text, origin, -1, 0)) return false;
            stringDone = true;
            continue;
        }
        if (section != kList) {
            std::fprintf(stderr, "%s: text outside a section\n", origin.c_str());
            return false;
        }
        const size_t eq = line.find('=');
        long index = 0;
        if (eq == std::string::npos || !ParseNumber(Trim(line.substr(0, eq)), 1, 65535, &index)) {
            std::fprintf(stderr, "%s: expected index=text\n", origin.c_str());
            return false;
        }
        if (!Unescape(line.substr(eq + 1), &text, &error)) {
            std::fprintf(stderr, "%s: %s\n", origin.c_str(), error.c_str());
            return false;
        }
        const uint32_t entry = static_cast<uint32_t>(sectionId * 16 + index - 1) & 0xFFFF;
        if (!AddEntry(table, entry, text, origin, sectionId, index)) return false;
    }
    if (section == kString && !stringDone) {
        std::fprintf(stderr, "%s: [string %d] without text\n", path.c_str(), static_cast<int>(sectionId));
        return false;
    }
    return true;
}

bool ParseTypeToken(std::istringstream& words, FourCC* type) {
    words >> std::ws;
    std::string token;
    if (words.peek() == '\'') {
        words.get();
        std::getline(words, token, '\'');
    } else {
        words >> token;
    }
    return ParseFourCC(token, type);
}

// One manifest file: lines "TYPE ID path [name]", paths relative to the resources folder.
bool ReadRawManifestFile(const fs::path& dir, const fs::path& manifest, std::vector<Source>* out) {
    std::ifstream in(manifest);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        const std::string origin = manifest.string() + ":" + std::to_string(lineNo);
        const std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == '#') continue;
        std::istringstream words(trimmed);
        Source s;
        std::string idText, path;
        long id = 0;
        if (!ParseTypeToken(words, &s.type) || !(words >> idText >> path) || !ParseNumber(idText, -32768, 32767, &id)) {
            std::fprintf(stderr, "%s: expected TYPE ID path [name]\n", origin.c_str());
            return false;
        }
        s.id = static_cast<int16_t>(id);
        std::string name;
        std::getline(words, name);
        name = Trim(name);
        s.hasName = !name.empty();
        s.name = name.substr(0, 255);
        if (!ReadWholeFile((dir / path).string(), &s.data)) {
            std::fprintf(stderr, "%s: cannot read %s\n", origin.c_str(), path.c_str());
            return false;
        }
        s.origin = origin;
        for (const auto& other : *out)
            if (other.type == s.type && other.id == s.id) {
                std::fprintf(stderr, "%s: %s %d already defined at %s\n", origin.c_str(), FourCCText(s.type).c_str(),
                             s.id, other.origin.c_str());
                return false;
            }
        out->push_back(std::move(s));
    }
    return true;
}

// raw.txt, then every raw/*.txt in byte order: each window's pictures keep a manifest of their own.
bool ReadRawManifest(const fs::path& dir, std::vector<Source>* out) {
    std::vector<fs::path> manifests;
    if (fs::exists(dir / "raw.txt")) manifests.push_back(dir / "raw.txt");
    std::vector<fs::path> more;
    std::error_code ec;
    if (fs::is_directory(dir / "raw", ec))
        for (const auto& entry : fs::directory_iterator(dir / "raw", ec))
            if (entry.is_regular_file() && entry.path().extension() == ".txt") more.push_back(entry.path());
    std::sort(more.begin(), more.end());
    manifests.insert(manifests.end(), more.begin(), more.end());
    for (const auto& manifest : manifests)
        if (!ReadRawManifestFile(dir, manifest, out)) return false;
    return true;
}

std::string CppSource(const std::vector<uint8_t>& image) {
    std::string s;
    s += "// The program's embedded resources, written by qn-rezc from resources/; do not edit.\n";
    s += "#include \"files/resources/module_res_file.h\"\n\nnamespace {\n\n";
    s += "alignas(8) const unsigned char kModuleResources[" + std::to_string(image.size()) + "] = {\n";
    char buf[8];
    for (size_t i = 0; i < image.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%u,", image[i]);
        s += buf;
        if (i % 24 == 23) s += '\n';
    }
    s += "\n};\n\n";
    s += "// Registered before the entry function runs, so that start-up can read its texts at once.\n";
    s += "struct ModuleResourcesRegistrar {\n";
    s += "    ModuleResourcesRegistrar() { RegisterModuleResourceImage(kModuleResources, sizeof kModuleResources); }\n";
    s += "} gModuleResourcesRegistrar;\n\n}  // namespace\n";
    return s;
}

int Build(const std::string& outRez, const std::string& outCpp, const std::string& dirText) {
    const fs::path dir(dirText);
    std::vector<Source> sources;
    if (!ReadRawManifest(dir, &sources)) return 1;
    std::vector<CompiledTemplateResource> templates;
    if (!CompileTemplateSources(dir, &templates)) return 1;
    for (auto& t : templates) {
        for (const auto& other : sources)
            if (other.type == t.type && other.id == t.id) {
                std::fprintf(stderr, "%s: %s %d already defined at %s\n", t.origin.c_str(), FourCCText(t.type).c_str(),
                             t.id, other.origin.c_str());
                return 1;
            }
        sources.push_back(Source{t.type, t.id, false, std::string(), std::move(t.data), t.origin});
    }

    StringTable table;
    std::vector<fs::path> stringFiles;
    if (fs::is_directory(dir / "strings"))
        for (const auto& e : fs::directory_iterator(dir / "strings"))
            if (e.is_regular_file() && e.path().extension() == ".txt") stringFiles.push_back(e.path());
    std::sort(stringFiles.begin(), stringFiles.end());
    for (const auto& f : stringFiles)
        if (!ReadStringFile(f, &table)) return 1;
    for (const auto& [entry, text] : table) {
        Source s;
        s.type = kModuleStringTableType;
        s.id = static_cast<int16_t>(entry);
        s.hasName = false;
        s.data.assign(text.text.begin(), text.text.end());
        sources.push_back(std::move(s));
    }

    RezMap map;
    std::vector<const std::vector<uint8_t>*> data;
    for (const auto& s : sources) {
        RezRef ref;
        ref.id = s.id;
        ref.hasName = s.hasName;
        ref.name = s.name;
        ref.nameOrder = map.nextNameOrder++;
        ref.changed = true;
        ref.cache = static_cast<uint32_t>(data.size());
        data.push_back(&s.data);
        RezTypeEntry* t = map.FindType(s.type);
        if (!t) {
            map.types.push_back(RezTypeEntry{s.type, {}});
            t = &map.types.back();
        }
        t->refs.push_back(std::move(ref));
    }
    std::vector<uint8_t> image;
    std::vector<uint32_t> offsets;
    StatusCode err = BuildRezImage(
        map, nullptr,
        [&](const RezRef& ref, std::vector<uint8_t>* out) {
            *out = *data[ref.cache];
            return true;
        },
        &image, &offsets);
    if (err) {
        std::fprintf(stderr, "qn-rezc: cannot build the container (%d)\n", err);
        return 1;
    }
    if (!WriteWholeFile(outRez, image.data(), image.size())) {
        std::fprintf(stderr, "qn-rezc: cannot write %s\n", outRez.c_str());
        return 1;
    }
    if (!outCpp.empty()) {
        const std::string cpp = CppSource(image);
        if (!WriteWholeFile(outCpp, cpp.data(), cpp.size())) {
            std::fprintf(stderr, "qn-rezc: cannot write %s\n", outCpp.c_str());
            return 1;
        }
    }
    return 0;
}

bool LoadContainer(const std::string& path, std::vector<uint8_t>* bytes, RezMap* map) {
    if (!ReadWholeFile(path, bytes)) {
        std::fprintf(stderr, "qn-rezc: cannot read %s\n", path.c_str());
        return false;
    }
    RezMemorySource source(bytes->data(), bytes->size());
    StatusCode err = ReadRezMap(source, map);
    if (err) {
        std::fprintf(stderr, "qn-rezc: %s is not a valid resource file (%d)\n", path.c_str(), err);
        return false;
    }
    return true;
}

std::string Printable(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int List(const std::string& path) {
    std::vector<uint8_t> bytes;
    RezMap map;
    if (!LoadContainer(path, &bytes, &map)) return 1;
    RezMemorySource source(bytes.data(), bytes.size());
    std::printf("%zu resources in %zu types\n", map.RefCount(), map.types.size());
    for (const auto& t : map.types)
        for (const auto& r : t.refs) {
            int64_t position = 0;
            int32_t length = -1;
            std::string size;
            if (r.dataOffset == kRezNoDataOffset)
                size = "no data";
            else if (LocateRezData(source, map, r, &position, &length))
                size = "damaged";
            else
                size = std::to_string(length) + " bytes";
            std::printf("'%s' %6d %s%s%s\n", Printable(FourCCText(t.type)).c_str(), r.id, size.c_str(),
                        r.hasName ? " name \"" : "", r.hasName ? (Printable(r.name) + "\"").c_str() : "");
        }
    return 0;
}

int Extract(const std::string& path, const std::string& typeText, const std::string& idText, const std::string& out) {
    std::vector<uint8_t> bytes;
    RezMap map;
    if (!LoadContainer(path, &bytes, &map)) return 1;
    FourCC type = 0;
    long id = 0;
    if (!ParseFourCC(typeText, &type) || !ParseNumber(idText, -32768, 32767, &id)) {
        std::fprintf(stderr, "qn-rezc: TYPE must be four characters and ID a 16-bit number\n");
        return 2;
    }
    RezRef* ref = map.Find(type, static_cast<int16_t>(id));
    if (!ref) {
        std::fprintf(stderr, "qn-rezc: no resource '%s' %d\n", typeText.c_str(), static_cast<int>(id));
        return 1;
    }
    RezMemorySource source(bytes.data(), bytes.size());
    std::vector<uint8_t> data;
    if (ReadRezData(source, map, *ref, &data)) {
        std::fprintf(stderr, "qn-rezc: the data of '%s' %d is damaged\n", typeText.c_str(), static_cast<int>(id));
        return 1;
    }
    if (!WriteWholeFile(out, data.data(), data.size())) {
        std::fprintf(stderr, "qn-rezc: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: qn-rezc --build OUT.rez [--cpp OUT.cpp] RESOURCES_DIR\n"
                 "       qn-rezc --list FILE\n"
                 "       qn-rezc --extract FILE TYPE ID OUT\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return Usage();
    if (args[0] == "--list" && args.size() == 2) return List(args[1]);
    if (args[0] == "--extract" && args.size() == 5) return Extract(args[1], args[2], args[3], args[4]);
    if (args[0] == "--build") {
        std::string outRez, outCpp, dir;
        for (size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "--cpp" && i + 1 < args.size()) {
                outCpp = args[++i];
            } else if (outRez.empty()) {
                outRez = args[i];
            } else if (dir.empty()) {
                dir = args[i];
            } else {
                return Usage();
            }
        }
        if (outRez.empty() || dir.empty()) return Usage();
        return Build(outRez, outCpp, dir);
    }
    return Usage();
}
