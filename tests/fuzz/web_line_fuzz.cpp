// Fuzzes the web log's date parser (with the date and time formats of the first byte) and the
// request line handler.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/vozeveva_app.h"
#include "core/web_date.h"
#include "core/web_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 70000) return 0;
    static CVozevevaApp* app = [] {
        auto* a = new CVozevevaApp();
        GetPreferences().SetInt(pref::WebIP, 1);
        PrepareWebTables();
        return a;
    }();
    static int runs = 0;
    if (++runs % 5000 == 0) {
        app->ClearAnalysisTables();
        PrepareWebTables();
    }
    const uint8_t flags = data[0];
    std::vector<char> line(data + 1, data + size);
    line.push_back('\0');
    if (const DateRecord* date = ParseWebLogDateTime(line.data(), flags & 7, (flags >> 3) & 3)) {
        if (date->year > 2050) __builtin_trap();
    }
    GetPreferences().SetInt(pref::WebDateFormat, flags & 7);
    GetPreferences().SetInt(pref::WebTimeFormat, (flags >> 3) & 1);
    HandleWebLine(line.data(), size - 1, (flags >> 4) & 1 ? ' ' : '\t');
    return 0;
}
