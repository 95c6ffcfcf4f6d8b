// Compiles the template sources of a resource folder.
#include "templates.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "runtime/encoding/codepage_registry.h"
#include "windows/template_text.h"

namespace fs = std::filesystem;

namespace {

// Sources without a `template` line take the folder's type and the file's number as id.
bool CompileFolder(const fs::path& folder, const std::string& extension, FourCC type,
                   std::vector<CompiledTemplateResource>* out) {
    // A folder that doesn't exist counts as success with nothing added, so a resource folder may
    // lack forms or toolbars.
    if (!fs::is_directory(folder)) return true;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.is_regular_file() && e.path().extension() == extension) files.push_back(e.path());
    // Directory iteration has no specified order; sorting keeps the output order, and which of two
    // clashing files gets reported, the same from run to run.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "%s: cannot read\n", file.c_str());
            return false;
        }
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        CompiledTemplate compiled;
        std::string error;
        if (!CompileTemplateText(text, file.string(), &compiled, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return false;
        }
        CompiledTemplateResource r;
        // A `template` line overrides the folder's type as well as the file's number, so a source
        // under forms can yield a resource of another type.
        r.type = compiled.hasResourceId ? compiled.type : type;
        r.origin = file.string();
        if (compiled.hasResourceId) {
            r.id = compiled.id;
        } else {
            const std::string stem = file.stem().string();
            char* end = nullptr;
            const long id = std::strtol(stem.c_str(), &end, 10);
            // The whole stem must parse and fit int16_t before the cast below: 128.qnft gives 128,
            // 128a.qnft stops at the a, and 40000.qnft is refused instead of wrapping to -25536.
            if (*end || stem.empty() || id < -32768 || id > 32767) {
                std::fprintf(stderr, "%s: no `template TYPE ID` line and the file name is no id\n", file.c_str());
                return false;
            }
            r.id = static_cast<int16_t>(id);
        }
        // The scan covers everything already in *out, including what an earlier folder added; one
        // id may recur under different types.
        for (const auto& other : *out)
            if (other.type == r.type && other.id == r.id) {
                std::fprintf(stderr, "%s: template %d already defined by %s\n", file.c_str(), r.id, other.origin.c_str());
                return false;
            }
        r.data = std::move(compiled.bytes);
        out->push_back(std::move(r));
    }
    return true;
}

}  // namespace

bool CompileTemplateSources(const fs::path& resourceDir, std::vector<CompiledTemplateResource>* out) {
    InitCodePageList();
    // A failure in forms leaves toolbars uncompiled, and *out keeps the templates added before the
    // error.
    return CompileFolder(resourceDir / "forms", ".qnft", MakeFourCC('Q', 'N', 'f', 't'), out) &&
           CompileFolder(resourceDir / "toolbars", ".qntb", MakeFourCC('Q', 'N', 't', 'b'), out);
}
