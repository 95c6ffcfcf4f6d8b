// Helpers for the text-encoding tests: byte vectors and a fixture that builds the converter list.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/encoding/codepage_converters.h"
#include "runtime/encoding/codepage_registry.h"

using Bytes = std::vector<uint8_t>;

inline Bytes B(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) out.push_back(uint8_t(v));
    return out;
}

inline Bytes S(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The converter list with the framework's own tables, rebuilt for every test.
class EncodingTest : public ::testing::Test {
public:
    void SetUp() override {
        UseBuiltInCodePageTables(true);
        InitCodePageList();
    }
    void TearDown() override {
        FreeCodePageList();
        UseBuiltInCodePageTables(true);
    }

    // ConvertCodePage over a whole buffer; `consumed` receives the bytes used.
    static Bytes Convert(const Bytes& in, uint16_t from, uint16_t to, int mode = kLineEndNone, uint8_t options = 3,
                         uint32_t capacity = 4096, uint32_t* consumed = nullptr, int norm = 0) {
        Bytes out(capacity + 16, 0xCC);
        uint32_t written = capacity;
        uint16_t s = from, t = to;
        uint32_t used = ConvertCodePage(in.data(), uint32_t(in.size()), &s, out.data(), &written, &t, mode, options, norm);
        if (consumed) *consumed = used;
        for (size_t i = capacity; i < out.size(); ++i) EXPECT_EQ(out[i], 0xCC) << "wrote past the destination";
        out.resize(written);
        return out;
    }
};
