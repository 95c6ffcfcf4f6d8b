// Formatted printing to C streams through the framework formatter.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "runtime/debuglog.h"
#include "runtime/formatter.h"
#include "support/test_support.h"

namespace {

TEST(FilePrint, OtherStreamsGetTheText) {
    qntest::TempDir dir;
    std::string path = dir.file("out.txt");
    FILE* f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The framework's own conversions apply before the stream sees the text.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"  // conversions of the framework's own that the C library lacks
    EXPECT_EQ(FilePrint(f, "%I64d|%#s|%e", static_cast<int64_t>(-2), (const unsigned char*)"\2ok", 1.0), 19);
#pragma GCC diagnostic pop
    EXPECT_EQ(ZWfprintf(f, "%s!", "z"), 2);
    fclose(f);
    EXPECT_EQ(qntest::ReadFileBytes(path), "-2|ok|1.000000e+000z!");
}

}  // namespace
