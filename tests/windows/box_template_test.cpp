// Form templates: kinds, headers, building box trees (template 153 among them), the reader's
// limits on damaged and hostile templates, the font map and the related-property helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "box_fixture.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/font_table.h"
#include "runtime/encoding/codepage_registry.h"
#include "windows/form_template.h"
#include "windows/template_stream.h"
#include "windows/template_text.h"

namespace qnwtest {
namespace {

// The code page list is loaded first because the compiler turns texts into the stream's code page.
// A failed compile is recorded with its message but does not stop the test.
std::vector<uint8_t> Compile(const std::string& text) {
    InitCodePageList();
    CompiledTemplate out;
    std::string error;
    EXPECT_TRUE(CompileTemplateText(text, "test.qnft", &out, &error)) << error;
    return out.bytes;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ProgramTemplate(const std::string& name) {
    return ReadText(std::string(QN_FIXTURES_DIR) + "/../../resources/forms/" + name);
}

struct Line {
    std::string cls;
    int16_t id;
    int level;
};

// Walks depth first and lists a box before its children, so a test can work out an index from the
// shape of the tree. The IsGroup test has to come before the cast.
void Collect(CBox* box, int level, std::vector<Line>* out) {
    out->push_back({box->GetClassName(), box->ID(), level});
    if (!box->IsGroup()) return;
    auto* g = static_cast<CGroup*>(box);
    for (int32_t i = 0; i < g->CountChildren(); ++i) Collect(g->GetChild(i), level + 1, out);
}

class BoxTemplates : public BoxTest {
protected:
    // Builds into the fixture's own root, the one that Tree lists and the id lookups search. A
    // nonzero status can still leave boxes in the tree, as the truncated template shows.
    StatusCode Build(const std::vector<uint8_t>& bytes) {
        return BuildBoxTreeFromBytes(&pane.root, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    std::vector<Line> Tree() {
        std::vector<Line> lines;
        Collect(&pane.root, 0, &lines);
        return lines;
    }
};

TEST(TemplateKinds, AreToldByTheFirstBytes) {
    // Seven bytes that open with the same version record as the typed array below are refused with
    // 255, while eight bytes are enough to tell the kinds apart.
    const uint8_t seven[7] = {4, 0xFD, 2, 0, 2, 0, 0};
    EXPECT_EQ(DetectTemplateKind(seven, 7), 255);
    const uint8_t records[8] = {0, 0, 0, 4, 0x53, 0x52, 0x53, 0x21};
    EXPECT_EQ(DetectTemplateKind(records, 8), 2);
    const uint8_t untyped[8] = {3, 0xFA, 0, 13, 0, 0, 0, 0};
    EXPECT_EQ(DetectTemplateKind(untyped, 8), 3);
    const uint8_t typed[8] = {4, 0xFD, 2, 0, 2, 4, 0xFA, 2};
    EXPECT_EQ(DetectTemplateKind(typed, 8), 3);
    const uint8_t zeros[8] = {0, 0, 0, 0, 1, 2, 3, 4};
    EXPECT_EQ(DetectTemplateKind(zeros, 8), 4);
    const uint8_t other[8] = {'h', 'e', 'l', 'l', 'o', '!', '!', '!'};
    EXPECT_EQ(DetectTemplateKind(other, 8), 255);
    FormTemplateHeader h;
    h.value24 = 77;
    EXPECT_EQ(ReadFormTemplateHeaderFromBytes(records, 8, &h), -1);
    EXPECT_EQ(ReadFormTemplateHeaderFromBytes(zeros, 8, &h), -1);
    EXPECT_EQ(h.value24, 77);  // nothing written on refusal
}

TEST(TemplateHeaders, TakeTheFirstBoundsTheTitleAndTheHeaderValues) {
    // The text sets traps for the reader: a second Bounds, a second version line and, inside the
    // braces, a record with the title's id 25 and text type 13. The header has to come from what
    // precedes the opening brace, and the first rectangle wins.
    const auto bytes = Compile(
        "version 2\n"
        "title \"Früh\"\n"
        "class CPaneBox\n"
        "  Bounds 0 0 300 200\n"
        "  Bounds 0 0 10 10\n"
        "  codepage 10000\n"
        "  value24 21400\n"
        "  check -23035\n"
        "  position -1\n"
        "  value88 -1\n"
        "  flags 0x178\n"
        "  rulesdeferred 5\n"
        "version 2\n"
        "{\n"
        "  class CRectField\n"
        "    @25:13 \"not the title\"\n"
        "}\n");
    FormTemplateHeader h;
    ASSERT_EQ(ReadFormTemplateHeaderFromBytes(bytes.data(), static_cast<uint32_t>(bytes.size()), &h), 0);
    EXPECT_EQ(h.bounds.right, 300);
    EXPECT_EQ(h.bounds.bottom, 200);
    // The title is a counted string: byte 0 holds the length and the text starts at byte 1. It
    // comes back as UTF-8 although the stream stores it in code page 10000, so the count here is
    // 5.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(h.title + 1), h.title[0]), "Früh");
    EXPECT_EQ(h.value24, 21400);
    EXPECT_EQ(h.value249, -23035);
    EXPECT_EQ(h.position19, -1);
    EXPECT_EQ(h.value88, -1);
    // This is 376, one less than the 377 given when the record is absent, so the check cannot pass
    // through the default.
    EXPECT_EQ(h.frameFlags, 0x178);
    EXPECT_EQ(h.codePage, 10000);
    EXPECT_EQ(h.rulesDeferred, 1);
}

TEST(TemplateHeaders, DefaultsWhenAbsent) {
    const auto bytes = Compile("version 2\nclass CPaneBox\n");
    FormTemplateHeader h;
    ASSERT_EQ(ReadFormTemplateHeaderFromBytes(bytes.data(), static_cast<uint32_t>(bytes.size()), &h), 0);
    EXPECT_EQ(h.frameFlags, 377);
    EXPECT_EQ(h.position19, -1);
    EXPECT_EQ(h.codePage, 10000);
    EXPECT_EQ(h.title[0], 0);
    EXPECT_EQ(h.rulesDeferred, 0);
    EXPECT_EQ(LoadFormTemplate(kFormTemplateType, 31999, &h), -1);
}

TEST_F(BoxTemplates, TemplateOneFiftyThreeBuildsTheColourSwatches) {
    const auto bytes = Compile(ProgramTemplate("153.qnft"));
    FormTemplateHeader h;
    ASSERT_EQ(ReadFormTemplateHeaderFromBytes(bytes.data(), static_cast<uint32_t>(bytes.size()), &h), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(h.title + 1), h.title[0]), "Color Chooser");
    EXPECT_EQ(h.bounds.left, 0);
    EXPECT_EQ(h.bounds.top, 0);
    EXPECT_EQ(h.bounds.right, 116);
    EXPECT_EQ(h.bounds.bottom, 123);
    EXPECT_EQ(h.codePage, 10000);
    ASSERT_EQ(Build(bytes), 0);
    const uint32_t colours[16] = {0xFFFFFF00, 0x000000FF, 0x55555500, 0x96969600, 0xDD000000, 0x66330000,
                                  0xFFFF0000, 0x80800000, 0x00FF0000, 0x00660000, 0xFF6600FF, 0x00808000,
                                  0x0000DD00, 0x00008000, 0xFF00CC00, 0x80008000};
    // The swatches form four columns and four rows: number 6 is in column 6 % 4 = 2 and row 6 / 4
    // = 1, hence left 61 and top 24. The last one sits one unit below its row, at 64.
    const int lefts[4] = {7, 34, 61, 88}, tops[4] = {5, 24, 43, 63};
    for (int i = 0; i < 16; ++i) {
        CBox* swatch = pane.root.GetBoxByIdAndIndex(static_cast<int16_t>(1000 + i), 0, true);
        ASSERT_NE(swatch, nullptr) << i;
        EXPECT_EQ(swatch->GetClassId(), 24);
        EXPECT_EQ(swatch->Attrs(), 0x28200u);
        EXPECT_EQ(swatch->Attrs2(), 0x1000u);
        EXPECT_EQ(swatch->Bounds().left, lefts[i % 4]);
        EXPECT_EQ(swatch->Bounds().top, i == 15 ? 64 : tops[i / 4]);
        EXPECT_EQ(swatch->Bounds().right - swatch->Bounds().left, 16);
        EXPECT_EQ(swatch->Bounds().bottom - swatch->Bounds().top, 16);
        EXPECT_EQ(swatch->GetBackClr(), colours[i]) << i;
    }
    CBox* custom = pane.root.GetBoxByIdAndIndex(1016, 0, true);
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->Attrs(), 0x28300u);
    EXPECT_TRUE(custom->IsHidden());
    EXPECT_EQ(custom->Bounds().left, 88);
    EXPECT_EQ(custom->Bounds().bottom, 107);
    CBox* button = pane.root.GetBoxByIdAndIndex(1020, 0, true);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetClassId(), 35);
    EXPECT_EQ(button->Cmd(), 57);
    EXPECT_EQ(button->Bounds().left, 9);
    EXPECT_EQ(button->Bounds().top, 88);
    EXPECT_EQ(button->Bounds().right, 79);
    EXPECT_EQ(button->Bounds().bottom, 110);
    int16_t position = 0;
    // GetProperty takes the buffer size in length and returns the value's size there, so length is
    // set again before the next call. The caption is then built from the returned length, not from
    // a terminator.
    int32_t length = 2;
    ASSERT_EQ(button->GetProperty(106, &position, &length, propShort), 0);
    EXPECT_EQ(position, 1);
    char caption[32] = {};
    length = 32;
    ASSERT_EQ(button->GetProperty(9, caption, &length, propTextHandle), 0);
    EXPECT_EQ(std::string(caption, static_cast<size_t>(length)), "Other...");
    // The root keeps the header records it does not declare; its template Attrs give 0x880.
    EXPECT_NE(pane.root.FindExtraProperty(25), nullptr);
    EXPECT_EQ(pane.root.Attrs() & 0x880u, 0x880u);
    EXPECT_EQ(pane.root.FormVersion(), 2);
}

// Mended: too deep a group is skipped whole instead of being attached a level too high.
TEST_F(BoxTemplates, GroupsBeyondTheReadersDepthAreSkippedWholeAndLaterSiblingsKeepTheirLevel) {
    // Twelve groups are nested, and each holds a field numbered 100 plus its own id before the
    // next group opens. After the twelve closing braces comes field 500, directly under the root.
    std::string text = "version 2\nclass CPaneBox\n{\n";
    for (int level = 1; level <= 12; ++level)
        text += "class CGroup\nID " + std::to_string(level) + "\n{\nclass CRectField\nID " +
                std::to_string(100 + level) + "\n";
    for (int level = 1; level <= 12; ++level) text += "}\n";
    text += "class CRectField\nID 500\n}\nend\n";
    ASSERT_EQ(Build(Compile(text)), 0);
    const auto lines = Tree();
    // The root, groups 1 to 9 with the fields inside groups 1 to 8, and the sibling at level 1.
    ASSERT_EQ(lines.size(), 19u);
    // In the depth-first list group n stands at index 2n - 1 and its field at 2n, one level
    // deeper: group 3 is entry 5 at level 3, field 103 is entry 6 at level 4. Group 9 is entry 17
    // and stays empty, as its contents are beyond the depth.
    for (int level = 1; level <= 9; ++level) {
        EXPECT_EQ(lines[static_cast<size_t>(2 * level - 1)].id, level);
        EXPECT_EQ(lines[static_cast<size_t>(2 * level - 1)].level, level);
    }
    for (int level = 1; level <= 8; ++level) {
        EXPECT_EQ(lines[static_cast<size_t>(2 * level)].id, 100 + level);
        EXPECT_EQ(lines[static_cast<size_t>(2 * level)].level, level + 1);
    }
    // The closing braces of skipped groups must be paired with their own opening ones. If they
    // closed groups that were really opened, field 500 would land on another level.
    EXPECT_EQ(lines[18].id, 500);
    EXPECT_EQ(lines[18].level, 1);
    int warnings = 0;
    for (const auto& l : LogLines()) warnings += l.find("propListBegin property stack overflow") != std::string::npos;
    EXPECT_EQ(warnings, 1);
}

TEST_F(BoxTemplates, UnknownClassesWindowsAndPanesNeverEnterTheTree) {
    // The first three objects carry records of their own, which must be dropped along with them.
    // The remaining field still having ID 3 shows that none of these ids spilled onto it.
    const auto bytes = Compile(
        "version 2\nclass CPaneBox\n{\n"
        "  class 39\n    @1:2 1\n"
        "  class CWind\n    @77:2 0x179\n"
        "  class CPane\n    @1:2 2\n"
        "  class CRectField\n    ID 3\n"
        "}\n");
    ASSERT_EQ(Build(bytes), 0);
    const auto lines = Tree();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].cls, "CRectField");
    EXPECT_EQ(lines[1].id, 3);
}

TEST_F(BoxTemplates, AStreamEndingInsideAnObjectStillFinishesIt) {
    // The text stops with two braces open, so no marker closes the field or its group. Both must
    // still be attached when the bytes run out.
    auto bytes = Compile(
        "version 2\nclass CPaneBox\n{\n"
        "  class CGroup\n    ID 1\n    Bounds 10 10 50 50\n  {\n"
        "    class CRectField\n      ID 2\n      Bounds 1 1 5 5\n      BackClr 0x12345600\n");
    ASSERT_EQ(Build(bytes), 0);
    CBox* inner = pane.root.GetBoxByIdAndIndex(2, 0, true);
    ASSERT_NE(inner, nullptr);
    // The stored colour becomes zero because the field lacks kBoxOwnColours; this happens when a
    // box is attached to its owner.
    EXPECT_EQ(inner->GetBackClr(), 0u);  // its reading fix-ups ran
    EXPECT_EQ(inner->AbsoluteRect().left, 11);
}

TEST_F(BoxTemplates, ATruncatedTemplateKeepsWhatCameBeforeTheDamage) {
    auto bytes = Compile(ProgramTemplate("153.qnft"));
    // Cut inside the first record that starts past the middle.
    size_t pos = 0;
    while (pos < bytes.size() / 2) pos += 1u + bytes[pos];
    // The walk steps by one length byte plus the bytes it counts, which suits records with a short
    // length. Keeping two bytes leaves the record unfinished, since even a brace marker takes
    // three: 02 FB 00.
    bytes.resize(pos + 2);
    // The damage is reported, but boxes finished earlier are not taken out again, so the first
    // swatch is still found.
    EXPECT_EQ(Build(bytes), 4800);
    EXPECT_NE(pane.root.GetBoxByIdAndIndex(1000, 0, true), nullptr);
}

TEST_F(BoxTemplates, WithoutATerminatorTheStreamIsReadToItsLastByte) {
    const auto bytes = Compile("version 2\nclass CPaneBox\n{\nclass CRectField\nID 4\n}\n");
    ASSERT_EQ(bytes.back(), 0x00);  // ends in the 252 marker
    ASSERT_EQ(Build(bytes), 0);
    EXPECT_NE(pane.root.GetBoxByIdAndIndex(4, 0, true), nullptr);
}

TEST_F(BoxTemplates, AnUntypedStreamIsReadWithoutTypeBytes) {
    // The length byte counts the id and the data, with no type byte between them: 04 19 covers the
    // id and three letters. A rectangle is stored as top, left, bottom, right, so 0005 0007 0015
    // 0017 reads as left 7, top 5, right 23, bottom 21.
    const std::vector<uint8_t> bytes = {
        0x03, 0xFA, 0x00, 0x0D,                                            // class 13
        0x09, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x28, 0x00, 0x50,        // Bounds 0 0 80 40
        0x04, 0x19, 'A', 'b', 'c',                                         // title
        0x01, 0xFB,                                                        // {
        0x03, 0xFA, 0x00, 0x18,                                            // class CRectField
        0x03, 0x01, 0x03, 0xE8,                                            // ID 1000
        0x09, 0x02, 0x00, 0x05, 0x00, 0x07, 0x00, 0x15, 0x00, 0x17,        // Bounds 7 5 23 21
        0x01, 0xFC,                                                        // }
    };
    FormTemplateHeader h;
    ASSERT_EQ(ReadFormTemplateHeaderFromBytes(bytes.data(), static_cast<uint32_t>(bytes.size()), &h), 0);
    EXPECT_EQ(h.bounds.right, 80);
    EXPECT_EQ(h.bounds.bottom, 40);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(h.title + 1), h.title[0]), "Abc");
    ASSERT_EQ(Build(bytes), 0);
    CBox* swatch = pane.root.GetBoxByIdAndIndex(1000, 0, true);
    ASSERT_NE(swatch, nullptr);
    EXPECT_EQ(swatch->Bounds().left, 7);
    EXPECT_EQ(swatch->Bounds().top, 5);
    EXPECT_EQ(swatch->Bounds().right, 23);
}

TEST_F(BoxTemplates, OldTemplatesGetTheOldLayoutAdjustment) {
    // Version 1 brings in the adjustment while the tree is built: this class grows by 2 at the
    // left and the right, so 10 to 20 becomes 8 to 22.
    ASSERT_EQ(Build(Compile("version 1\nclass CPaneBox\n{\nclass CStringField\nID 3\nBounds 10 10 20 20\n}\n")), 0);
    CBox* field = pane.root.GetBoxByIdAndIndex(3, 0, true);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->Bounds().left, 8);
    EXPECT_EQ(field->Bounds().right, 22);
}

int16_t FakeFontLookup(const char* face, int32_t length, uint8_t* charset) {
    const std::string name(face, static_cast<size_t>(length));
    *charset = 0;
    if (name == "Liberation Sans") return 7;
    return -1;
}

TEST_F(BoxTemplates, FontNumbersAreMappedThroughTheTemplatesFontTable) {
    SetTemplateFontLookup(&FakeFontLookup);
    const auto bytes = Compile(
        "version 2\nfont 3 \"Liberation Sans\"\nfont 4 \"No Such Face\"\nclass CPaneBox\n{\n"
        "class CRectField\nID 1\nFont 3\n"
        "class CRectField\nID 2\nFont 4\n"
        "class CRectField\nID 3\nFont 9\n"
        "class CRectField\nID 4\nFont 1\n"
        "class CRectField\nID 5\nFont 0\n}\n");
    ASSERT_EQ(Build(bytes), 0);
    SetTemplateFontLookup(nullptr);
    // Font 3 maps to 7 by its face. Font 4 names a face the lookup does not know and font 9 has no
    // font record, so both become -1. Fonts 1 and 0 have no record either but pass through
    // unchanged.
    const int16_t expected[5] = {7, -1, -1, 1, 0};
    for (int16_t id = 1; id <= 5; ++id) {
        CBox* box = pane.root.GetBoxByIdAndIndex(id, 0, true);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->Font(), expected[id - 1]) << id;
    }
}

TEST_F(BoxTemplates, FacesAreLookedUpInTheFrameworksFontTable) {
    InitFontState();
    ASSERT_NE(GetCurrentFontTable(), nullptr);
    const int32_t arial = GetFontNumber(1, "Arial");
    ASSERT_GE(arial, 0);
    const auto bytes = Compile(
        "version 2\nfont 5 \"Arial\"\nfont 6 \"No Such Face\"\nclass CPaneBox\n{\n"
        "class CRectField\nID 1\nFont 5\nclass CRectField\nID 2\nFont 6\n}\n");
    ASSERT_EQ(Build(bytes), 0);
    EXPECT_EQ(pane.root.GetBoxByIdAndIndex(1, 0, true)->Font(), arial);
    EXPECT_EQ(pane.root.GetBoxByIdAndIndex(2, 0, true)->Font(), -1);
}

TEST_F(BoxTemplates, WithoutFontRecordsFontNumbersStayAsWritten) {
    // With no font record at all the mapping is left out and 6 stays 6. Once a table is present,
    // an unlisted number such as 9 becomes -1.
    ASSERT_EQ(Build(Compile("version 2\nclass CPaneBox\n{\nclass CRectField\nID 1\nFont 6\n}\n")), 0);
    EXPECT_EQ(pane.root.GetBoxByIdAndIndex(1, 0, true)->Font(), 6);
}

TEST(TemplateStream, BitFieldsAndRelatedProperties) {
    // The last two arguments are shift and width. Reading shifts 0x1234 down to 0x123 and keeps
    // the low 8 bits, 0x23. Writing clears the same bits, leaving 0x1004, and puts 0xAB0 there,
    // which gives 0x1AB4.
    EXPECT_EQ(GetBitField(0x1234, 4, 8), 0x23u);
    EXPECT_EQ(SetBitField(0x1234, 0xAB, 4, 8), 0x1AB4u);
    InstallBoxClassFactories();
    CGroup group;
    group.Init(0, 9, {0, 0, 10, 10});
    CBox* shape = CreateBoxByClassId(24);
    shape->Init(0, 12, {0, 0, 5, 5});
    group.AddChild(shape, -1, false);
    int32_t id = 0, index = 5, width = 0, shift = 0;
    GetRelatedProperty(shape, &id, &index, &width, &shift);
    EXPECT_EQ(id, 12);  // a class without UserLong: its address in the parent
    EXPECT_EQ(index, 0);
    EXPECT_EQ(width, -1);
    EXPECT_EQ(shift, -1);
    CBox* button = CreateBoxByClassId(35);
    button->Init(0, 13, {0, 0, 5, 5});
    group.AddChild(button, -1, false);
    // UserLong, property 81, packs the id into the high 16 bits, the width into the next 8 and the
    // shift into the low 8. The result is 40, 8 and 4, in place of the button's own id 13.
    const int32_t userLong = (40 << 16) | (8 << 8) | 4;
    button->SetProperty(81, &userLong, 4, propLong);
    GetRelatedProperty(button, &id, &index, &width, &shift);
    EXPECT_EQ(id, 40);
    EXPECT_EQ(width, 8);
    EXPECT_EQ(shift, 4);
}

TEST(TemplateStream, TheHandleStreamReadsACopyAndRefusesWritesAndBadSeeks) {
    MemHandle h = 0;
    ASSERT_EQ(HandleFromBytes("abcdef", &h, 6), 0);
    CHandleStream stream;
    ASSERT_EQ(stream.SetHandle(h), 0);
    // The handle is freed before the first read, so the bytes read below have to come from the
    // stream's own copy.
    FreeHandle(&h);
    char buf[8] = {};
    int32_t n = 4;
    EXPECT_EQ(stream.Read(buf, &n), 0);
    EXPECT_EQ(n, 4);
    // n carries the wanted count in and the count read out: eight are asked for with two left, so
    // it returns as 2.
    n = 8;
    stream.Read(buf + 4, &n);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(std::string(buf, 6), "abcdef");
    int32_t w = 1;
    EXPECT_EQ(stream.Write("x", &w), 4102);
    // The content is 6 bytes long. A seek to 6, the end, is accepted below, while 7 is refused and
    // leaves 4100 as the last error.
    EXPECT_EQ(stream.Seek(7, 0), -1);
    EXPECT_EQ(stream.LastError(), 4100);
    EXPECT_EQ(stream.Seek(2, 1), -1);
    EXPECT_EQ(stream.Seek(6, 0), 0);
    EXPECT_EQ(stream.SetHandle(0), 6001);
}

}  // namespace
}  // namespace qnwtest
