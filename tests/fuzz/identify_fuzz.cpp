// Fuzzes the identification of an input file: the first lines of a file decide its kind, and a
// statistics header's key fields are parsed; any bytes must give a kind or a refusal, never a crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/vozeveva_app.h"
#include "files/textfile.h"

namespace {

CVozevevaApp& App() {
    static CVozevevaApp* app = [] {
        auto* a = new CVozevevaApp();
        return a;
    }();
    return *app;
}

std::string ScratchFile() {
    static std::string path = [] {
        char name[] = "/tmp/qn-identify-fuzz-XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        return std::string(name);
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    const std::string path = ScratchFile();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    // The kind hint comes from the input's length, so that all hints are reached.
    static const int kHints[] = {0, 0, 0, 5, 6};
    InputFile file;
    file.name = "fuzz.log";
    file.path = path;
    file.record.Kind = kHints[size % 5];
    const int result = App().IdentifyInputFile(file, file.record.Kind);
    if (result < 0 || result > 3) __builtin_trap();
    if (file.file && file.file->IsOpen()) __builtin_trap();  // every way out closes the file
    App().HeaderKeys.clear();
    return 0;
}
