// The kept shaped texts: a text drawn from the store gives the pixels and width of one shaped anew,
// the store keeps no more than its bound and gives the oldest up first, and faces that differ in
// any way (weight, size, slant, family, underline) never answer for each other.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/gdi_canvas.h"
#include "platform/gdi/gdi_text_layouts.h"

using qntest::Canvas;

namespace {

struct FontCase {
    const char* name;
    int height;
    const char16_t* face;
    int weight;
    bool italic;
    bool underline;
};

const FontCase kFonts[] = {
    {"regular", -11, u"Arial", FW_NORMAL, false, false},
    {"bold", -11, u"Arial", FW_BOLD, false, false},
    {"larger", -13, u"Arial", FW_NORMAL, false, false},
    {"italic", -11, u"Arial", FW_NORMAL, true, false},
    {"underlined", -11, u"Arial", FW_NORMAL, false, true},
    {"serif", -11, u"Times New Roman", FW_NORMAL, false, false},
    {"mono", -12, u"Courier New", FW_NORMAL, false, false},
};

const char* const kTexts[] = {"Settings", "Filter Statistics", "Log Folder:", "Été 10:05 — Ωmega", "W", ""};

class Selected {
public:
    Selected(HDC dc, const FontCase& f)
        : dc_(dc),
          font_(CreateFontW(f.height, 0, 0, 0, f.weight, f.italic, f.underline, 0, DEFAULT_CHARSET, 0, 0, 0, 0, f.face)),
          old_(SelectObject(dc, font_)) {}
    ~Selected() {
        SelectObject(dc_, old_);
        DeleteObject(font_);
    }
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

private:
    HDC dc_;
    HFONT font_;
    HGDIOBJ old_;
};

int Width(HDC dc, const char* text) {
    SIZE s{};
    EXPECT_TRUE(GetTextExtentPointUtf8(dc, text, static_cast<int>(std::strlen(text)), &s));
    return s.cx;
}

void Draw(HDC dc, const char* text) {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    EXPECT_TRUE(TextOutUtf8(dc, 2, 2, text, static_cast<int>(std::strlen(text))));
}

std::vector<uint32_t> Pixels(const Canvas& c) {
    cairo_surface_flush(c.surface());
    const auto* data = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(c.surface()));
    const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(c.surface())) / 4;
    return std::vector<uint32_t>(data, data + stride * static_cast<size_t>(c.height()));
}

// What a face draws and measures for a text: its pixels and its width.
struct Result {
    std::vector<uint32_t> pixels;
    int width = 0;
};

Result DrawAndMeasure(const FontCase& f, const char* text) {
    Canvas c(160, 24);
    Selected s(c.dc(), f);
    Result r;
    r.width = Width(c.dc(), text);
    Draw(c.dc(), text);
    r.pixels = Pixels(c);
    return r;
}

class GdiTextLayouts : public ::testing::Test {
protected:
    void SetUp() override { kept_ = GdiGetTextLayoutFigures().capacity; }
    void TearDown() override { GdiSetTextLayoutCapacity(kept_); }
    size_t kept_ = 0;
};

TEST_F(GdiTextLayouts, KeptTextsDrawAndMeasureAsTextsShapedAnew) {
    // Every face and text drawn twice from a large store: the second time is answered from it.
    GdiSetTextLayoutCapacity(4096);
    std::vector<Result> kept;
    for (const FontCase& f : kFonts)
        for (const char* text : kTexts) {
            DrawAndMeasure(f, text);
            const GdiTextLayoutFigures before = GdiGetTextLayoutFigures();
            kept.push_back(DrawAndMeasure(f, text));
            const GdiTextLayoutFigures after = GdiGetTextLayoutFigures();
            EXPECT_EQ(after.shaped, before.shaped) << f.name << " " << text;
            if (*text) {  // nothing to shape in ""
                EXPECT_GT(after.hits, before.hits) << f.name << " " << text;
            }
        }
    // A store of one, visited in the other order with another text in between: every text is
    // shaped anew and gives the same pixels and width.
    GdiSetTextLayoutCapacity(1);
    size_t i = kept.size();
    for (auto f = std::rbegin(kFonts); f != std::rend(kFonts); ++f)
        for (auto text = std::rbegin(kTexts); text != std::rend(kTexts); ++text) {
            --i;
            DrawAndMeasure(kFonts[0], "something else");
            const GdiTextLayoutFigures before = GdiGetTextLayoutFigures();
            const Result anew = DrawAndMeasure(*f, *text);
            if (**text) {
                EXPECT_GT(GdiGetTextLayoutFigures().shaped, before.shaped) << f->name << " " << *text;
            }
            EXPECT_EQ(anew.width, kept[i].width) << f->name << " " << *text;
            EXPECT_TRUE(anew.pixels == kept[i].pixels) << f->name << " " << *text;
        }
    EXPECT_EQ(i, 0u);
}

TEST_F(GdiTextLayouts, TheStoreKeepsItsBoundAndGivesUpTheOldestFirst) {
    GdiSetTextLayoutCapacity(4);
    Canvas c(160, 24);
    Selected s(c.dc(), kFonts[0]);
    const std::vector<std::string> texts = {"one", "two", "three", "four", "five", "six", "seven", "eight"};
    for (const std::string& t : texts) Draw(c.dc(), t.c_str());
    GdiTextLayoutFigures f = GdiGetTextLayoutFigures();
    EXPECT_EQ(f.entries, 4u);
    EXPECT_EQ(f.capacity, 4u);
    // The newest is kept; the oldest was given up and is shaped again.
    const uint64_t shaped = f.shaped;
    Draw(c.dc(), "eight");
    EXPECT_EQ(GdiGetTextLayoutFigures().shaped, shaped);
    Draw(c.dc(), "one");
    EXPECT_EQ(GdiGetTextLayoutFigures().shaped, shaped + 1);
    // "one" took the place of the oldest, "five"; "six" is still kept.
    Draw(c.dc(), "six");
    EXPECT_EQ(GdiGetTextLayoutFigures().shaped, shaped + 1);
    Draw(c.dc(), "five");
    EXPECT_EQ(GdiGetTextLayoutFigures().shaped, shaped + 2);
    EXPECT_EQ(GdiGetTextLayoutFigures().entries, 4u);
    // A smaller bound drops entries at once.
    GdiSetTextLayoutCapacity(2);
    EXPECT_EQ(GdiGetTextLayoutFigures().entries, 2u);
    // A long text has a slot of its own and does not push the kept ones out.
    const std::string longText(5000, 'x');
    Draw(c.dc(), longText.c_str());
    EXPECT_EQ(GdiGetTextLayoutFigures().entries, 2u);
    const uint64_t afterLong = GdiGetTextLayoutFigures().shaped;
    Draw(c.dc(), longText.c_str());
    EXPECT_EQ(GdiGetTextLayoutFigures().shaped, afterLong);
}

TEST_F(GdiTextLayouts, FacesThatDifferNeverAnswerForEachOther) {
    const char* text = "Illumination 1234";
    // Each face measured and drawn first in an empty store ...
    std::vector<Result> alone;
    for (const FontCase& f : kFonts) {
        GdiSetTextLayoutCapacity(1);
        GdiSetTextLayoutCapacity(4096);
        alone.push_back(DrawAndMeasure(f, text));
    }
    // ... and then all of them one after another in one store: each gets its own.
    GdiSetTextLayoutCapacity(1);
    GdiSetTextLayoutCapacity(4096);
    for (size_t i = 0; i < std::size(kFonts); ++i) {
        const Result shared = DrawAndMeasure(kFonts[i], text);
        EXPECT_EQ(shared.width, alone[i].width) << kFonts[i].name;
        EXPECT_TRUE(shared.pixels == alone[i].pixels) << kFonts[i].name;
    }
    // Every two faces draw the text differently.
    for (size_t i = 0; i < alone.size(); ++i)
        for (size_t j = i + 1; j < alone.size(); ++j)
            EXPECT_FALSE(alone[i].pixels == alone[j].pixels) << kFonts[i].name << " / " << kFonts[j].name;
    EXPECT_NE(alone[0].width, alone[1].width);  // regular and bold
    EXPECT_EQ(alone[0].width, alone[4].width);  // an underline takes no room
}

}  // namespace
