// Regions: combinations of rectangles give the expected rectangle lists, boxes and kinds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_internal.h"

namespace {

std::string Rects(HRGN rgn) {
    int n = GdiGetRegionRects(rgn, nullptr, 0);
    std::vector<RECT> v(static_cast<size_t>(n));
    GdiGetRegionRects(rgn, v.data(), n);
    std::string s;
    for (const RECT& r : v)
        s += "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
             std::to_string(r.bottom) + ")";
    return s;
}

struct Rgn {
    explicit Rgn(int l, int t, int r, int b) : h(CreateRectRgn(l, t, r, b)) {}
    Rgn() : h(CreateRectRgn(0, 0, 0, 0)) {}
    ~Rgn() { DeleteObject(h); }
    HRGN h;
};

TEST(GdiRegions, CombinationsOfTwoOverlappingRectangles) {
    struct Case {
        int mode;
        int kind;
        const char* rects;
        RECT box;
    } cases[] = {
        {RGN_AND, SIMPLEREGION, "(5,5,10,10)", {5, 5, 10, 10}},
        {RGN_OR, COMPLEXREGION, "(0,0,10,5)(0,5,15,10)(5,10,15,15)", {0, 0, 15, 15}},
        {RGN_DIFF, COMPLEXREGION, "(0,0,10,5)(0,5,5,10)", {0, 0, 10, 10}},
        {RGN_XOR, COMPLEXREGION, "(0,0,10,5)(0,5,5,10)(10,5,15,10)(5,10,15,15)", {0, 0, 15, 15}},
        {RGN_COPY, SIMPLEREGION, "(0,0,10,10)", {0, 0, 10, 10}},
    };
    for (const Case& k : cases) {
        Rgn a(0, 0, 10, 10), b(5, 5, 15, 15), out;
        EXPECT_EQ(CombineRgn(out.h, a.h, b.h, k.mode), k.kind) << k.mode;
        EXPECT_EQ(Rects(out.h), k.rects) << k.mode;
        RECT box;
        EXPECT_EQ(GetRgnBox(out.h, &box), k.kind);
        EXPECT_EQ(box.left, k.box.left);
        EXPECT_EQ(box.top, k.box.top);
        EXPECT_EQ(box.right, k.box.right);
        EXPECT_EQ(box.bottom, k.box.bottom);
    }
}

TEST(GdiRegions, DisjointAndTouchingRectangles) {
    Rgn a(0, 0, 4, 4), b(10, 0, 14, 4), c(4, 0, 10, 4), out;
    EXPECT_EQ(CombineRgn(out.h, a.h, b.h, RGN_AND), NULLREGION);
    EXPECT_EQ(Rects(out.h), "");
    RECT box;
    EXPECT_EQ(GetRgnBox(out.h, &box), NULLREGION);
    EXPECT_EQ(box.right, 0);
    EXPECT_EQ(CombineRgn(out.h, a.h, b.h, RGN_OR), COMPLEXREGION);
    // Filling the gap merges everything into one rectangle.
    EXPECT_EQ(CombineRgn(out.h, out.h, c.h, RGN_OR), SIMPLEREGION);
    EXPECT_EQ(Rects(out.h), "(0,0,14,4)");
    // A hole punched in the middle and filled again gives back the same region.
    Rgn hole(5, 1, 7, 3), whole(0, 0, 14, 4), punched;
    CombineRgn(punched.h, whole.h, hole.h, RGN_DIFF);
    EXPECT_EQ(Rects(punched.h), "(0,0,14,1)(0,1,5,3)(7,1,14,3)(0,3,14,4)");
    EXPECT_FALSE(EqualRgn(punched.h, whole.h));
    CombineRgn(punched.h, punched.h, hole.h, RGN_OR);
    EXPECT_TRUE(EqualRgn(punched.h, whole.h));
}

TEST(GdiRegions, PointsRectanglesOffsetsAndReset) {
    Rgn a(0, 0, 10, 10), b(20, 0, 30, 10), u;
    CombineRgn(u.h, a.h, b.h, RGN_OR);
    EXPECT_TRUE(PtInRegion(u.h, 0, 0));
    EXPECT_TRUE(PtInRegion(u.h, 29, 9));
    EXPECT_FALSE(PtInRegion(u.h, 10, 5));  // right edges are outside
    EXPECT_FALSE(PtInRegion(u.h, 15, 5));
    RECT between{10, 0, 20, 10}, touching{5, 5, 25, 6};
    EXPECT_FALSE(RectInRegion(u.h, &between));
    EXPECT_TRUE(RectInRegion(u.h, &touching));
    EXPECT_EQ(OffsetRgn(u.h, 5, -5), COMPLEXREGION);
    EXPECT_TRUE(PtInRegion(u.h, 5, -5));
    EXPECT_FALSE(PtInRegion(u.h, 4, 0));
    EXPECT_TRUE(SetRectRgn(u.h, 8, 8, 2, 2));  // normalised
    EXPECT_EQ(Rects(u.h), "(2,2,8,8)");
    RECT r{1, 1, 3, 3};
    HRGN indirect = CreateRectRgnIndirect(&r);
    EXPECT_EQ(Rects(indirect), "(1,1,3,3)");
    DeleteObject(indirect);
    EXPECT_EQ(CombineRgn(u.h, u.h, nullptr, RGN_AND), ERROR);
}

// One rectangle with one rectangle (the shortcut every drawing call takes) gives what the banded
// combination gives for the same area: an empty rectangle added to a side changes nothing of the
// area but sends the combination the long way.
TEST(GdiRegions, OneRectangleWithOneEqualsTheBandedCombination) {
    const RECT empty{3, 3, 3, 9};
    const RECT pairs[][2] = {
        {{0, 0, 10, 10}, {5, 5, 15, 15}},   // overlapping
        {{0, 0, 10, 10}, {2, 3, 4, 5}},     // one inside the other
        {{0, 0, 10, 10}, {10, 0, 20, 10}},  // touching: nothing in common
        {{0, 0, 10, 10}, {20, 20, 30, 30}}, // apart
        {{4, 4, 4, 8}, {0, 0, 10, 10}},     // an empty one
        {{-5, -5, 5, 5}, {-5, -5, 5, 5}},   // the same
    };
    for (const auto& p : pairs) {
        for (int mode : {RGN_AND, RGN_COPY}) {
            const std::vector<RECT> quick = qn::gdi::RegionCombine({p[0]}, {p[1]}, mode);
            const std::vector<RECT> banded = qn::gdi::RegionCombine({p[0], empty}, {p[1]}, mode);
            ASSERT_EQ(quick.size(), banded.size()) << mode << " " << p[0].left << "," << p[1].left;
            for (size_t i = 0; i < quick.size(); ++i) {
                EXPECT_EQ(quick[i].left, banded[i].left);
                EXPECT_EQ(quick[i].top, banded[i].top);
                EXPECT_EQ(quick[i].right, banded[i].right);
                EXPECT_EQ(quick[i].bottom, banded[i].bottom);
            }
        }
    }
}

}  // namespace
