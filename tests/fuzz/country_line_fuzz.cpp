// Fuzzes the IP-to-country data line and the look-up: a stored range is never reversed, and a
// look-up answers a code of the table or "Unknown".
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/analysis_data.h"
#include "core/ip_country.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 70000) return 0;
    static bool filled = [] {
        FillNameTables(Analysis());
        IpCountryRanges() = {{167772160, 184549375, {'D', 'E'}}, {3221225984u, 3221226239u, {'F', 'R'}}};
        return true;
    }();
    (void)filled;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    IpCountryRange range{};
    if (ParseCountryLine(text, data[0] & 1, &range) && range.To < range.From) __builtin_trap();
    const char* code = CountryCodeOfAddress(text);
    if (std::strcmp(code, "Unknown") != 0 && Analysis().CountryCodes.Find(std::string_view(code)) < 0) __builtin_trap();
    return 0;
}
