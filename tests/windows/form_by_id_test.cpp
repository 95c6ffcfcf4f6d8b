// The form's operations by box id on template 9341 (a popup, a text field, a 400 x 300 picture box,
// three tabs, a duplication list, a box array, nested groups and an anchored field), in-process and
// headless with the real field classes: texts and pictures from handles, editing, visibility,
// moving and replacing boxes, tab relays, list rows and the time-zone context value.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fields/button.h"
#include "fields/choice_field.h"
#include "fields/choice_setup.h"
#include "fields/date_res_setup.h"
#include "fields/duplication_list.h"
#include "fields/form_layout_setup.h"
#include "fields/image_ops.h"
#include "fields/tab_group.h"
#include "fields/text_fields.h"
#include "form_fixture.h"
#include "graphics/image_codecs.h"
#include "platform/ui/screen.h"
#include "runtime/services/checksum.h"
#include "runtime/time/time_zones.h"
#include "windows/form_by_id.h"

namespace {

using qnwtest::EventForm;

// 9999 serves throughout as the id, and once as the class, that nothing has, so no box on the
// template may take it.
constexpr int16_t kPopup = 4444, kText = 1100, kKind = 1500, kPicture = 1009, kZone = 8030, kTabs = 2000,
                  kList = 3000, kRowField = 3001, kArray = 3100, kOuter = 4000, kInner = 4010, kAnchored = 1200;
// The lowest int32_t stands for "no such box": GetValueByID writes it to its out value for an
// unknown id, and GetBoxValue answers it for a null box.
constexpr int32_t kNoValue = static_cast<int32_t>(0x80000000u);

// Red follows x, green follows y and blue is x ^ y, so a shifted picture or swapped channels show
// up in a pixel comparison. With seed 0, the pixel at x 10, y 20 has red 50, green 60 and blue 30,
// which makes 0xFF323C1E.
std::vector<uint8_t> Png(int width, int height, int seed = 0) {
    DecodedImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                0xFF000000u | static_cast<uint32_t>(((x * 5 + seed) & 0xFF) << 16) |
                static_cast<uint32_t>(((y * 3) & 0xFF) << 8) | static_cast<uint32_t>((x ^ y) & 0xFF);
    std::vector<uint8_t> bytes;
    // This is EXPECT and not ASSERT because gtest's ASSERT macros return without a value and so
    // compile only in functions returning void.
    EXPECT_EQ(EncodeImage(image, kCodecPng, 100, &bytes), 0);
    return bytes;
}

// A PNG whose header claims the size; the rest is a valid small picture's.
std::vector<uint8_t> PngClaiming(uint32_t width, uint32_t height) {
    // Starting from a real 4 x 4 picture keeps every other chunk well formed, so the claimed size
    // is all that is out of the ordinary.
    std::vector<uint8_t> bytes = Png(4, 4);
    // signature (8), length (4), "IHDR" (4), width, height ... then the chunk's CRC over type and data
    auto put = [&](size_t at, uint32_t v) {
        // PNG stores its integers with the high byte first: 100000 is 0x000186A0 and goes in as 00
        // 01 86 A0.
        for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (24 - 8 * i));
    };
    put(16, width);
    put(20, height);
    // The checksum covers the 4 type bytes and 13 data bytes from offset 12, so it sits at 12 + 17
    // = 29. It has to be computed after both sizes are written; with the old one, a decoder could
    // refuse the file for its checksum and never get to look at the size.
    put(29, Crc32(bytes.data() + 12, 17));
    return bytes;
}

// The caller owns the handle that comes back and releases it with FreeHandle.
MemHandle HandleOf(const std::string& bytes) {
    MemHandle h = 0;
    EXPECT_EQ(HandleFromBytes(bytes.data(), &h, static_cast<uint32_t>(bytes.size())), 0);
    return h;
}

// Building the string from iterators keeps zero bytes, which a PNG contains.
MemHandle HandleOf(const std::vector<uint8_t>& bytes) {
    return HandleOf(std::string(bytes.begin(), bytes.end()));
}

// The length comes from the handle and not from a terminator, so binary contents compare in full.
// A handle that cannot be locked reads as an empty string.
std::string HandleText(MemHandle h) {
    HandleLock lock(h);
    return lock ? std::string(static_cast<const char*>(lock.data()), GetHandleLength(h)) : std::string();
}

// A missing box reads as "(none)", so a text comparison fails with a clear message and can't
// mistake it for an empty box.
std::string Text(CBox* box) {
    if (!box) return "(none)";
    // The buffer has 600 bytes to spare beyond the length the box reports, so a box whose GetData
    // gives more than GetDataLength promised still shows its text. A reported 13 gives a buffer of
    // 613 bytes, which the next line cuts to what GetData answered.
    std::string text(static_cast<size_t>(std::max<int32_t>(box->GetDataLength(), 0)) + 600, '\0');
    // A negative answer counts as 0; cast to size_t directly, it would ask for an enormous string.
    text.resize(static_cast<size_t>(std::max<int32_t>(box->GetData(text.data(), static_cast<int32_t>(text.size())), 0)));
    return text;
}

// Makes a length-prefixed string: "Other" becomes six bytes, a 5 and then the letters. The length
// has to fit in one byte, so texts must stay within 255 characters; 300 would be stored as 44.
std::vector<uint8_t> PString(const std::string& text) {
    // Sized once and filled: GCC 12 warns, wrongly, about the growth an insert would take.
    std::vector<uint8_t> p(text.size() + 1, static_cast<uint8_t>(text.size()));
    // The vector starts out filled with the length value, and this copy overwrites all but the
    // first byte, which stays as the prefix.
    std::copy(text.begin(), text.end(), p.begin() + 1);
    return p;
}

// Adds the real field classes to the base fixture and opens the template through Open. The base's
// TearDown disposes the window and the application, so tests only release the handles they make
// themselves.
class FormById : public qnwtest::FormTest {
protected:
    // The base goes first, as it puts the test templates on the resource chain and installs the
    // basic box classes. The factories have to be in place before Open, where the template's boxes
    // are built.
    void SetUp() override {
        qnwtest::FormTest::SetUp();
        InstallTextFieldFactories();
        InstallChoiceClassFactories();
        InstallFormLayoutFactories();
        InstallDateAndResourceFieldFactories();
        InstallImageCodecs();
    }
    // Starts the application on first use. A failed open is only recorded by the EXPECT and the
    // result may be null, which is why each test begins by asserting on it. The messages are
    // settled once before the form takes the focus and again after, so tests start from a quiet
    // form.
    EventForm* Open(int32_t zone = 0) {
        if (!app) StartApp();
        window = new qnwtest::EventFormWind();
        EXPECT_EQ(window->Open(9341, zone, 0), 0);
        Settle();
        form = window->Form();
        if (form) form->Focus();
        Settle();
        return form;
    }
    // The index chooses among boxes that share an id, as kRowField does once per list row. The box
    // is looked up afresh on each call, which matters after a class change or a deletion makes an
    // earlier pointer stale.
    CBox* Box(int16_t id, int32_t index = 0) { return form->FindBoxByID(id, index, true); }
    // Null when the box is missing and also when it is of a class without choices.
    CFieldWithChoices* Popup() { return dynamic_cast<CFieldWithChoices*>(Box(kPopup)); }
    CMainTabGroup* Tabs() { return dynamic_cast<CMainTabGroup*>(form->FindGroupByID(kTabs)); }
    // The RGB pixels of a box's rectangle as the screen shows them.
    std::vector<uint32_t> ScreenOf(CBox* box) {
        // Pending paint messages have to run first, or the screen would still show the state
        // before the last change.
        Settle();
        const RECT r = box->AbsoluteRect();
        POINT origin{r.left, r.top};
        // The box's rectangle is relative to the form, while the composed surface is addressed in
        // screen coordinates.
        form->LocalToScreen(&origin);
        cairo_surface_t* screen = GetComposedScreen();
        // Cairo requires a flush before the pixels of a surface are read directly, so that pending
        // drawing has reached memory.
        cairo_surface_flush(screen);
        const unsigned char* data = cairo_image_surface_get_data(screen);
        // The stride is in bytes and may be larger than four times the width, so rows are stepped
        // on the byte pointer and only then read as 32-bit pixels.
        const int stride = cairo_image_surface_get_stride(screen);
        std::vector<uint32_t> pixels;
        for (int y = 0; y < r.bottom - r.top; ++y)
            for (int x = 0; x < r.right - r.left; ++x) {
                const int sx = origin.x + x, sy = origin.y + y;
                const bool inside = sx >= 0 && sy >= 0 && sx < GetScreenWidth() && sy < GetScreenHeight();
                // A position off the screen adds a 0, so the result has width x height entries in
                // row order wherever the box lies. The mask drops the top byte, which holds no
                // colour.
                pixels.push_back(inside ? reinterpret_cast<const uint32_t*>(data + sy * stride)[sx] & 0xFFFFFF : 0);
            }
        return pixels;
    }
    // Null until Open has run; Box, Popup and Tabs use it without a check.
    EventForm* form = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Texts and pictures from handles

class FormPictures : public FormById {};

// The cases run in order on one form, and later checks rest on what earlier ones left: the damaged
// picture follows a good one in the same box, and the final checks expect the list from the first
// case.
TEST_F(FormPictures, SetBoxTextFromHandleTakesChoicesTextsAndPicturesAndLeavesTheHandleToTheCaller) {
    ASSERT_NE(Open(), nullptr);
    ASSERT_NE(Popup(), nullptr);
    // The template's popup starts with five items, so the three found later prove that the list is
    // replaced; appending would give eight.
    ASSERT_EQ(Popup()->ChoiceItems().size(), 5u);
    const std::string choices = "All Files=0;a.log=1;b.log=2;";
    // The picture is exactly as large as its box, so it is drawn without scaling and can be
    // compared pixel by pixel.
    const std::vector<uint8_t> png = Png(400, 300);
    std::vector<uint8_t> damaged = png;
    // The damage starts at byte 60, past the signature and size header, which end at byte 33, so
    // the data still looks like a PNG and has to fail in decoding. XOR with a nonzero value
    // changes every byte it touches.
    for (size_t i = 60; i < damaged.size() - 20; i += 7) damaged[i] ^= 0x5A;
    struct Case {
        const char* what;
        int16_t id;
        std::string bytes;
        bool accepted;
    } cases[] = {
        {"choices", kPopup, choices, true},
        {"text", kText, "From a handle", true},
        {"picture", kPicture, std::string(png.begin(), png.end()), true},
        {"damaged picture", kPicture, std::string(damaged.begin(), damaged.end()), false},
        {"unknown id", 9999, "x=1;", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemHandle h = HandleOf(c.bytes);
        EXPECT_EQ(form->SetBoxTextFromHandle(c.id, h), c.accepted);
        // the handle is still the caller's, valid and unchanged
        EXPECT_TRUE(ValidateHandle(h));
        // A lock left behind would show up here even when the contents are intact.
        EXPECT_FALSE(IsHandleLocked(h));
        EXPECT_EQ(HandleText(h), c.bytes);
        // Freed before the box is examined, so what the box shows below can't depend on the
        // caller's memory.
        FreeHandle(&h);
        if (std::strcmp(c.what, "choices") == 0) {
            EXPECT_EQ(Popup()->ChoiceItems().size(), 3u);
            // The template's value 2 survives the new list and now names its third item, "b.log".
            EXPECT_EQ(form->GetValueByID(kPopup), 2);
            EXPECT_EQ(Text(Box(kPopup)), "b.log");
        } else if (std::strcmp(c.what, "text") == 0) {
            EXPECT_EQ(Text(Box(kText)), "From a handle");
        } else if (std::strcmp(c.what, "picture") == 0) {
            CBox* box = Box(kPicture);
            ASSERT_EQ(box->AbsoluteRect().right - box->AbsoluteRect().left, 400);
            ASSERT_EQ(box->AbsoluteRect().bottom - box->AbsoluteRect().top, 300);
            DecodedImage expected;
            ASSERT_EQ(DecodeImage(png.data(), png.size(), kCodecPng, &expected), 0);
            const std::vector<uint32_t> shown = ScreenOf(box);
            // The loop below reads both arrays with one index, so unequal sizes have to stop the
            // test here.
            ASSERT_EQ(shown.size(), expected.pixels.size());
            size_t differing = 0;
            // Counting gives one result for 120,000 pixels where a check on each could print as
            // many failures.
            for (size_t i = 0; i < shown.size(); ++i) differing += shown[i] != (expected.pixels[i] & 0xFFFFFF);
            EXPECT_EQ(differing, 0u);
        } else if (std::strcmp(c.what, "damaged picture") == 0) {
            // The refused picture also removes the one shown by the case before it; the box ends
            // up empty and doesn't keep the old picture.
            EXPECT_EQ(Box(kPicture)->GetPictureDataLength(), 0);
        }
    }
    // a null handle and an empty one change nothing
    EXPECT_FALSE(form->SetBoxTextFromHandle(kPopup, 0));
    // Unlike the 0 above, this is a real handle with a length of zero.
    MemHandle empty = AllocHandle(0);
    EXPECT_FALSE(form->SetBoxTextFromHandle(kPopup, empty));
    FreeHandle(&empty);
    EXPECT_FALSE(SetBoxTextFromHandle(nullptr, 0));
    EXPECT_EQ(Popup()->ChoiceItems().size(), 3u);
    EXPECT_EQ(form->GetValueByID(kPopup), 2);
}

// The new list has items for 0 and 1 only, while the popup still holds 2 from the template.
TEST_F(FormPictures, ABuiltPopupKeepsItsValueOnlyWhileItsItemExists) {
    ASSERT_NE(Open(), nullptr);
    MemHandle h = HandleOf(std::string("One=0;Two=1;"));
    EXPECT_TRUE(form->SetBoxTextFromHandle(kPopup, h));
    FreeHandle(&h);
    EXPECT_EQ(Popup()->ChoiceItems().size(), 2u);
    // value 2 has no item any more: the popup shows no name for it
    EXPECT_EQ(Text(Box(kPopup)), "");
}

TEST_F(FormPictures, OversizedChoiceListsAndPictureHeadersAreHandledOrRefused) {
    ASSERT_NE(Open(), nullptr);
    std::string many;
    // One entry takes 10 characters plus its number twice, so the whole list comes to about 2 MB.
    for (int i = 0; i < 100000; ++i) many += "file" + std::to_string(i) + ".log=" + std::to_string(i) + ";";
    const std::string huge = std::string(1 << 20, 'n') + "=1;";
    // The product is 10,000,000,000 pixels, more than 32 bits hold: cut to 32 bits it would pass
    // for 1,410,065,408. A size check therefore has to multiply in a wider type.
    const std::vector<uint8_t> claims = PngClaiming(100000, 100000);
    struct Case {
        const char* what;
        int16_t id;
        std::string bytes;
    } cases[] = {
        {"100,000 choices", kPopup, many},
        {"one 1 MB choice", kPopup, huge},
        {"1 MB text", kText, huge},
        {"100,000 x 100,000 picture", kPicture, std::string(claims.begin(), claims.end())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemHandle h = HandleOf(c.bytes);
        // The answer is ignored on purpose: these inputs may be taken or refused, as long as the
        // call returns and the handle's contents stay as they were.
        form->SetBoxTextFromHandle(c.id, h);
        EXPECT_EQ(HandleText(h), c.bytes);
        FreeHandle(&h);
    }
    // An upper bound only, since the list may be cut short or refused.
    EXPECT_LE(Popup()->ChoiceItems().size(), 100000u);
    // the picture claiming ten billion pixels is refused and leaves the box empty
    MemHandle h = HandleOf(claims);
    EXPECT_FALSE(form->SetBoxTextFromHandle(kPicture, h));
    FreeHandle(&h);
    EXPECT_EQ(Box(kPicture)->GetPictureDataLength(), 0);
}

TEST_F(FormPictures, PictureDataAndQueuedDataGoToPlainBoxesOnly) {
    ASSERT_NE(Open(), nullptr);
    const std::vector<uint8_t> png = Png(40, 30);
    CBox* picture = Box(kPicture);
    EXPECT_EQ(form->SetBoxPictureData(picture, png.data(), static_cast<int32_t>(png.size())), 1);
    // Ten bytes longer than the picture, so the expected answer can only be the length of the data
    // and not that of the buffer.
    std::vector<uint8_t> back(png.size() + 10);
    EXPECT_EQ(form->GetBoxPictureData(picture, back.data(), static_cast<int32_t>(back.size())),
              static_cast<int32_t>(png.size()));
    EXPECT_TRUE(std::equal(png.begin(), png.end(), back.begin()));
    EXPECT_EQ(form->SetBoxPictureData(nullptr, png.data(), 4), 0);
    // queued data: a popup takes a list under key 80; a group answers 0
    const std::string list = "Yes=1;No=0;";
    EXPECT_EQ(form->QueueBoxData(kPopup, list.data(), static_cast<int32_t>(list.size())), 1);
    // The list is in place as soon as the call returns; no messages are pumped in between.
    EXPECT_EQ(Popup()->ChoiceItems().size(), 2u);
    EXPECT_EQ(form->QueueBoxData(kOuter, list.data(), static_cast<int32_t>(list.size())), 0);
    EXPECT_EQ(form->QueueBoxData(9999, list.data(), static_cast<int32_t>(list.size())), 0);
}

// ---------------------------------------------------------------------------------------------
// Values

TEST_F(FormById, ValuesByIdAnswerWithTheirOutValue) {
    ASSERT_NE(Open(), nullptr);
    int32_t value = 0;
    EXPECT_EQ(form->GetValueByID(kKind, &value), 1);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(form->GetValueByID(9999, &value), 0);
    // The out value is overwritten even on failure, so the 1 from the lookup before can't be taken
    // for an answer.
    EXPECT_EQ(value, kNoValue);
    EXPECT_EQ(form->GetBoxValue(nullptr), kNoValue);
    EXPECT_EQ(form->GetBoxValue(Box(kKind)), 1);
    // set and notified: the form hears of the change
    EXPECT_EQ(form->SetBoxValueAndNotify(kKind, 0), 1);
    EXPECT_EQ(form->GetValueByID(kKind), 0);
    EXPECT_EQ(form->SetBoxValueAndNotify(9999, 0), 0);
    // bits to boxes and back: 1033 (a check box) holds bit 0
    form->BitsToBoxes(1033, 1033, 1, false);
    EXPECT_EQ(form->GetValueByID(1033), 1);
    uint32_t bits = 0;
    form->BoxesToBits(1033, 1033, &bits, false, false);
    EXPECT_EQ(bits, 1u);
    form->BitsToBoxes(1033, 1033, 0x80000000u, true);
    // With true as the last argument, a value holding only the top bit leaves the box at 1,
    // although its own bit 0 is clear. The call after it passes plain 0 and does clear the box.
    EXPECT_EQ(form->GetValueByID(1033), 1);
    form->BitsToBoxes(1033, 1033, 0, true);
    EXPECT_EQ(form->GetValueByID(1033), 0);
}

// The window opens with zone 0x0ACE0000, yet both context values are expected to be 0 when the box
// holds an unknown zone or none. Only a known zone in the box gives a pair.
TEST_F(FormById, TheTimeZoneBoxGivesTheSecondContextValueWhenTheZoneIsKnown) {
    ASSERT_NE(Open(0x0ACE0000), nullptr);
    struct Case {
        int32_t zone;
        int32_t first, second;
    } cases[] = {
        {0x0ACE0004, 0x0ACE0000, 0x0ACE0004},
        {12345, 0, 0},
        {0, 0, 0},  // no zone in the box: the window's second value, 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        EXPECT_EQ(form->SetValueByID(kZone, c.zone), 1);
        // Both start at -1, so a value the call never wrote can't pass for the expected 0.
        int32_t first = -1, second = -1;
        form->GetContextValues(&first, &second);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
    }
    EXPECT_TRUE(IsKnownTimeZone(0x0ACE0004));
    EXPECT_FALSE(IsKnownTimeZone(12345));
}

// ---------------------------------------------------------------------------------------------
// Editing

TEST_F(FormById, SetPStringByIdGivesTheOpenEditorTheNewTextAllSelected) {
    ASSERT_NE(Open(), nullptr);
    // The field has to have an open editor before the text is set; otherwise only the box's stored
    // text would be tested.
    form->GoToBox(Box(kText));
    ASSERT_EQ(form->FocusBox(), Box(kText));
    ASSERT_NE(form->Editor(), nullptr);
    const std::vector<uint8_t> text = PString("Replaced text");
    EXPECT_EQ(form->SetPStringByID(kText, 0, text.data()), 1);
    EXPECT_EQ(Text(Box(kText)), "Replaced text");
    char shown[64] = {};
    const int32_t n = form->Editor()->GetText(shown, sizeof shown);
    EXPECT_EQ(std::string(shown, static_cast<size_t>(std::max(n, 0))), "Replaced text");
    int32_t start = -1, end = -1;
    form->Editor()->GetSelection(&start, &end);
    EXPECT_EQ(start, 0);
    // "Replaced text" has 13 characters, so 0 to 13 is the whole text.
    EXPECT_EQ(end, 13);
    // an unknown id changes nothing
    const std::vector<uint8_t> other = PString("Other");
    EXPECT_EQ(form->SetPStringByID(9999, 0, other.data()), 0);
    EXPECT_EQ(Text(Box(kText)), "Replaced text");
    // Still 13 characters; "Other" would have given 5.
    EXPECT_EQ(form->Editor()->GetText(shown, sizeof shown), 13);
}

// ---------------------------------------------------------------------------------------------
// Visibility and editability

TEST_F(FormById, HidingAGroupHidesItsChildrenAndHidingTheFocusedBoxDropsTheFocus) {
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(form->SetBoxVisibleByID(kOuter, false), 1);
    EXPECT_TRUE(Box(4001)->IsHiddenInChain());
    // 4001 is a direct child and 4011 sits one group deeper, so this shows that hiding works
    // through more than one level.
    EXPECT_TRUE(Box(4011)->IsHiddenInChain());
    EXPECT_EQ(form->SetBoxVisibleByID(kOuter, true), 1);
    EXPECT_FALSE(Box(4011)->IsHiddenInChain());
    EXPECT_EQ(form->SetBoxVisibleByID(9999, false), 0);

    form->GoToBox(Box(kText));
    ASSERT_EQ(form->FocusBox(), Box(kText));
    EXPECT_EQ(form->SetBoxVisibleByID(kText, false), 1);
    // no other box takes the focus, and no editor opens: the popup's list stays closed
    EXPECT_EQ(form->FocusBox(), nullptr);
    EXPECT_EQ(form->Editor(), nullptr);
}

TEST_F(FormById, SetBoxesVisibleWithAGroupTouchesItsDirectChildrenOnly) {
    ASSERT_NE(Open(), nullptr);
    form->SetBoxesVisible(false, form->FindGroupByID(kOuter));
    EXPECT_TRUE(Box(4001)->IsHidden());
    EXPECT_TRUE(form->FindGroupByID(kInner)->IsHidden());
    // Only the box's own flag is asked here. 4011 belongs to the inner group, which is hidden as a
    // direct child, but its own flag is left alone.
    EXPECT_FALSE(Box(4011)->IsHidden());
    EXPECT_FALSE(form->FindGroupByID(kOuter)->IsHidden());
    EXPECT_FALSE(Box(kText)->IsHidden());
    // Without a group the call reaches boxes at every depth, including 4011, which the call above
    // passed over.
    form->SetBoxesVisible(false, nullptr);
    EXPECT_TRUE(Box(4011)->IsHidden());
    EXPECT_TRUE(Box(kText)->IsHidden());
    form->SetBoxesVisible(true, nullptr);
    EXPECT_FALSE(Box(4011)->IsHidden());
}

TEST_F(FormById, EnableEditingClearsDisabledAndSetsEditable) {
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(form->DisableEditingByID(kText), 1);
    // Masking both flags and comparing with one proves that the other is clear as well.
    EXPECT_EQ(Box(kText)->Attrs() & (kBoxDisabled | kBoxEditable), kBoxDisabled);
    EXPECT_EQ(form->EnableEditingByID(kText), 1);
    EXPECT_EQ(Box(kText)->Attrs() & (kBoxDisabled | kBoxEditable), kBoxEditable);
    EXPECT_EQ(form->EnableEditingByID(9999), 0);
}

// ---------------------------------------------------------------------------------------------
// Moving, resizing, replacing, deleting

TEST_F(FormById, MoveBoxMovesTheOpenEditorByTheSameAmount) {
    ASSERT_NE(Open(), nullptr);
    CBox* text = Box(kText);
    form->GoToBox(text);
    ASSERT_NE(form->Editor(), nullptr);
    // A copy is needed, since Bounds refers to the box's own rectangle and would follow the move.
    const RECT bounds = text->Bounds();
    RECT before{}, after{};
    form->Editor()->GetFrame(&before);
    form->MoveBox(text, 10, 5);
    form->Editor()->GetFrame(&after);
    EXPECT_EQ(after.left - before.left, 10);
    EXPECT_EQ(after.top - before.top, 5);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(text->Bounds().left, bounds.left + 10);
    EXPECT_EQ(text->Bounds().bottom, bounds.bottom + 5);
    // edges stay 16-bit coordinates
    form->MoveBox(text, 40000, -40000);
    // 40000 lies outside the 16-bit range, and cut to 16 bits it would become -25536, throwing the
    // box to the other side. The move has to stop at the limit instead.
    EXPECT_LE(text->Bounds().right, 32767);
    EXPECT_GE(text->Bounds().top, -32768);
    // The limit applies to the box as a whole: holding back the right edge alone would make the
    // box narrower.
    EXPECT_EQ(text->Bounds().right - text->Bounds().left, bounds.right - bounds.left);
}

TEST_F(FormById, ResizeRootGrowsAnAnchoredBox) {
    ASSERT_NE(Open(), nullptr);
    const RECT before = Box(kAnchored)->Bounds();
    // The picture box isn't anchored, so it serves as the control that must not change.
    const RECT fixed = Box(kPicture)->Bounds();
    form->ResizeRoot(50, 20);
    const RECT after = Box(kAnchored)->Bounds();
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, before.right + 50);
    EXPECT_EQ(after.bottom, before.bottom + 20);
    EXPECT_EQ(std::memcmp(&Box(kPicture)->Bounds(), &fixed, sizeof fixed), 0);
}

TEST_F(FormById, ChangeBoxClassKeepsIdBoundsAttributesTextAndFocus) {
    ASSERT_NE(Open(), nullptr);
    CBox* old = Box(kText);
    form->GoToBox(old);
    const RECT bounds = old->Bounds();
    const uint32_t attrs = old->Attrs();
    // 28 is the popup's class. The old box is replaced, so its bounds and attributes are copied
    // beforehand and the box is looked up again by id afterwards.
    EXPECT_EQ(form->ChangeBoxClass(kText, 28), 1);
    CBox* fresh = Box(kText);
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->IsClass(28));
    EXPECT_EQ(fresh->ID(), kText);
    EXPECT_EQ(std::memcmp(&fresh->Bounds(), &bounds, sizeof bounds), 0);
    // The attributes carry over with one addition: the new class makes the box selectable. The
    // parent becomes selectable too and takes 28 as its child type.
    EXPECT_EQ(fresh->Attrs(), attrs | kBoxSelectable);
    EXPECT_EQ(Text(fresh), "Plain text");
    EXPECT_EQ(form->FocusBox(), fresh);
    EXPECT_TRUE(fresh->GetParent()->Attrs() & kBoxSelectable);
    EXPECT_EQ(fresh->GetParent()->ChildType(), 28);
}

TEST_F(FormById, ChangeBoxClassToAnUnknownClassLeavesTheOldBox) {
    ASSERT_NE(Open(), nullptr);
    CBox* old = Box(kText);
    const uint32_t attrs = old->Attrs();
    const int16_t childType = old->GetParent()->ChildType();
    EXPECT_EQ(form->ChangeBoxClass(kText, 9999), 0);
    // The same pointer comes back, so the old box was never taken out and rebuilt; the parent's
    // child type has to be untouched as well.
    EXPECT_EQ(Box(kText), old);
    EXPECT_EQ(old->Attrs(), attrs);
    EXPECT_EQ(Text(old), "Plain text");
    EXPECT_EQ(old->GetParent()->ChildType(), childType);
    EXPECT_EQ(form->ChangeBoxClass(9999, 28), 0);
}

TEST_F(FormById, DeleteBoxAndDeleteAllBoxes) {
    ASSERT_NE(Open(), nullptr);
    form->GoToBox(Box(kText));
    // Deleting the focused box has to drop the focus and the editor with it, or both would point
    // at a box that is gone.
    EXPECT_EQ(form->DeleteBox(Box(kText)), 1);
    EXPECT_EQ(Box(kText), nullptr);
    EXPECT_EQ(form->FocusBox(), nullptr);
    EXPECT_EQ(form->Editor(), nullptr);
    // The root refuses deletion, and even DeleteAllBoxes only empties it.
    EXPECT_EQ(form->DeleteBox(form->FormRootBox()), 0);
    form->DeleteAllBoxes();
    EXPECT_EQ(form->FormRootBox()->CountChildren(), 0);
    EXPECT_EQ(Box(kPopup), nullptr);
}

TEST_F(FormById, ClearBoxesKeepsRunTimeButtonsUnlessTheyAreRemovable) {
    ASSERT_NE(Open(), nullptr);
    // Parent id 0 puts the button directly into the root. The last constructor argument is what
    // tells the two buttons apart: false survives ClearBoxes and true does not.
    CBox* kept = form->AddBox(0, -1, new CDynamicTBButton(0, 700, false));
    CBox* removable = form->AddBox(0, -1, new CDynamicTBButton(0, 701, true));
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(removable, nullptr);
    form->ClearBoxes();
    CPaneBox* root = form->FormRootBox();
    ASSERT_EQ(root->CountChildren(), 1);
    EXPECT_EQ(root->GetChild(0), kept);
    EXPECT_EQ(root->GetChild(0)->Cmd(), 700);
}

TEST_F(FormById, AttributesOnEveryBoxAndTheWrappingArrayById) {
    ASSERT_NE(Open(), nullptr);
    form->SetAttrs2OnAll(0x10000);
    // The casts give all elements of the list one type; a bare 4001 would be an int and the list's
    // type could not be deduced.
    for (int id : {kPopup, kText, kPicture, kRowField, int16_t{4001}, int16_t{4011}}) EXPECT_TRUE(Box(static_cast<int16_t>(id))->Attrs2() & 0x10000) << id;
    EXPECT_TRUE(form->FindGroupByID(kInner)->Attrs2() & 0x10000);
    form->ClearAttrs2OnAll(0x10000);
    for (int id : {kPopup, kText, kPicture, kRowField, int16_t{4001}, int16_t{4011}}) EXPECT_FALSE(Box(static_cast<int16_t>(id))->Attrs2() & 0x10000) << id;
    EXPECT_EQ(form->FindWrappingArrayByID(kArray), form->FindGroupByID(kArray));
    EXPECT_NE(form->FindWrappingArrayByID(kArray), nullptr);
    // An ordinary group exists under this id, but it isn't a wrapping array, so the answer is null
    // just as for an unknown id.
    EXPECT_EQ(form->FindWrappingArrayByID(kOuter), nullptr);
    EXPECT_EQ(form->FindWrappingArrayByID(9999), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Tabs

class FormTabs : public FormById {};

TEST_F(FormTabs, HideTabOfTheCurrentTabMakesTheNextEnabledTabCurrent) {
    ASSERT_NE(Open(), nullptr);
    ASSERT_NE(Tabs(), nullptr);
    ASSERT_EQ(Tabs()->GetCurrentIndex(), 0);
    Tabs()->HideTab(0, true);
    EXPECT_EQ(Tabs()->GetCurrentIndex(), 1);
    EXPECT_TRUE(Tabs()->TabAt(0)->Attrs() & kBoxDisabled);
    // the form's relay: disabling tab 1 moves on to tab 2; enabling gives tab 0 back
    EXPECT_EQ(form->HideTab(kTabs, 1, true), 63);
    // Tab 0 is still disabled at this point, so tab 2 is the only one left to become current.
    EXPECT_EQ(Tabs()->GetCurrentIndex(), 2);
    EXPECT_EQ(form->EnableTab(kTabs, 0, true), 63);
    EXPECT_FALSE(Tabs()->TabAt(0)->Attrs() & kBoxDisabled);
}

TEST_F(FormTabs, RelaysAnswerZeroForNothingAndTheClassIdForAnotherClass) {
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(form->DisableTab(9999, 0, true), 0);
    EXPECT_EQ(form->EnableTab(9999, 0, true), 0);
    // A relay answers with the class id of whatever it found, here 28 for the popup and 11 for a
    // plain group. Only 63, the tab group's, means that a tab was reached, so a nonzero answer
    // alone is no sign of success.
    EXPECT_EQ(form->DisableTab(kPopup, 0, true), 28);
    EXPECT_EQ(form->EnableTab(kOuter, 0, true), 11);
    const int tabs[] = {1};
    EXPECT_EQ(form->SetTabsShown(false, 9999, tabs), 0);
    EXPECT_EQ(Tabs()->GetCurrentIndex(), 0);
}

TEST_F(FormTabs, ATabNotShownCannotBeClicked) {
    ASSERT_NE(Open(), nullptr);
    const int hide[] = {1, 7, -1, 3};  // indexes outside the three tabs are skipped
    EXPECT_EQ(form->SetTabsShown(false, kTabs, hide), 63);
    EXPECT_FALSE(Tabs()->TabAt(1)->IsShown());
    EXPECT_TRUE(Tabs()->TabAt(2)->IsShown());
    auto clickHeader = [&](int index) {
        RECT header{};
        // The header rectangle is available even for a tab that isn't shown, so the click lands
        // where that header would be. ASSERT is allowed here because the lambda returns nothing.
        ASSERT_TRUE(Tabs()->GetTabHeaderRect(index, &header));
        Tabs()->Click((header.left + header.right) / 2, (header.top + header.bottom) / 2);
    };
    clickHeader(1);
    EXPECT_EQ(Tabs()->GetCurrentIndex(), 0);
    clickHeader(2);
    EXPECT_EQ(Tabs()->GetCurrentIndex(), 2);
    const int show[] = {1};
    form->SetTabsShown(true, kTabs, show);
    clickHeader(1);
    EXPECT_EQ(Tabs()->GetCurrentIndex(), 1);
}

TEST_F(FormTabs, GoToBoxSelectsTheTabThatHoldsTheBox) {
    ASSERT_NE(Open(), nullptr);
    ASSERT_EQ(Tabs()->GetCurrentIndex(), 0);
    CBox* onThird = Box(2103);
    // The box lies on the third tab while the first is current, so it starts out hidden by its
    // parents.
    ASSERT_TRUE(onThird->IsHiddenInChain());
    form->GoToBox(onThird);
    EXPECT_EQ(Tabs()->GetCurrentIndex(), 2);
    EXPECT_EQ(form->FocusBox(), onThird);
    EXPECT_FALSE(onThird->IsHiddenInChain());
}

// ---------------------------------------------------------------------------------------------
// Lists

TEST_F(FormById, InsertDuplicateRowAddsAtTheCurrentRow) {
    ASSERT_NE(Open(), nullptr);
    auto* list = dynamic_cast<CDuplicationList*>(form->FindGroupByID(kList));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->CountChildren(), 1);
    // -1 appends, and the answer is the new row's index: the list starts with one row, so the two
    // calls give 1 and 2.
    EXPECT_EQ(form->AddDuplicateRow(kList, -1), 1);
    EXPECT_EQ(form->AddDuplicateRow(kList, -1), 2);
    for (int i = 0; i < 3; ++i) {
        const std::vector<uint8_t> name = PString("row" + std::to_string(i));
        ASSERT_EQ(form->SetPStringByID(kRowField, i, name.data()), 1);
    }
    // A middle row is made current so that inserting there can be told from adding at either end.
    list->Select(static_cast<CDuplicationGroup*>(list->GetChild(1)));
    ASSERT_EQ(list->IndexOfCurrent(), 1);
    EXPECT_EQ(form->InsertDuplicateRow(kList), 1);
    ASSERT_EQ(list->CountChildren(), 4);
    EXPECT_EQ(Text(Box(kRowField, 0)), "row0");
    // The new row takes index 1, the place of the current row, so "row1" moves from 1 to 2 and
    // "row2" from 2 to 3, while "row0" stays.
    EXPECT_EQ(Text(Box(kRowField, 2)), "row1");
    EXPECT_EQ(Text(Box(kRowField, 3)), "row2");
    // 0 is a valid row index, so failure is -1, both for a group that isn't a list and for an
    // unknown id.
    EXPECT_EQ(form->InsertDuplicateRow(kOuter), -1);
    EXPECT_EQ(form->InsertDuplicateRow(9999), -1);
}

TEST_F(FormById, AddBoxWithValueSetsTheNewBoxsValue) {
    ASSERT_NE(Open(), nullptr);
    CGroup* outer = form->FindGroupByID(kOuter);
    // AddBoxWithValue gets no class, so the new box takes the group's child type, which has to be
    // set before the call.
    outer->childType_ = 20;  // number fields
    CBox* added = form->AddBoxWithValue(kOuter, -1, 42);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetParent(), outer);
    int32_t value = 0;
    added->GetValue(&value);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(form->AddBoxWithValue(9999, -1, 1), nullptr);
}

}  // namespace
