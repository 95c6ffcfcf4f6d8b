// Objects of the root class start on zero-filled memory and go through Dispose.
#include "runtime/objectbase.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

int gDestroyed = 0;

class Sample : public CObjectBase {
public:
    Sample() {}  // leaves its members alone on purpose
    ~Sample() override { ++gDestroyed; }
    int number;
    char text[32];
    void* pointer;
};

TEST(ObjectBase, MembersStartAtZero) {
    // Dirty the heap first so that zeros cannot come from fresh pages by chance.
    for (int i = 0; i < 8; ++i) {
        char* junk = new char[sizeof(Sample) + 16];
        memset(junk, 0xA5, sizeof(Sample) + 16);
        delete[] junk;
    }
    Sample* s = new Sample();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->number, 0);
    EXPECT_EQ(s->text[31], 0);
    EXPECT_EQ(s->pointer, nullptr);
    gDestroyed = 0;
    DisposeObject(s);
    EXPECT_EQ(gDestroyed, 1);
    DisposeObject(nullptr);
}

}  // namespace
