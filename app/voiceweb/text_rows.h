// Row formatting shared by the web and voice tables: printf into a growing text, and 64-bit
// sums held within the 32 bits the rows print.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

namespace voiceweb {

template <typename... Args>
void AppendRow(std::string& out, const char* format, Args... args) {
    char small[512];
    const int n = std::snprintf(small, sizeof small, format, args...);
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof small) {
        out.append(small, static_cast<size_t>(n));
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), format, args...);
    out.append(big.data(), static_cast<size_t>(n));
}

inline int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace voiceweb
