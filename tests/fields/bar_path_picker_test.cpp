// The path picker's "..." button and its dialog (through the file layer's dialog hook; none
// counts as cancelled), and the owner-drawn field's picture data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fields/path_picker.h"
#include "files/zwfile.h"
#include "graphics/drawing/drawing_context.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/screen.h"
#include "platform/ui/testhooks.h"
#include "runtime/resource_hooks.h"

namespace {

// Drives a path picker without a real file dialog, and checks how owner-drawn and password fields
// give out their data. FakeChooseFile takes the dialog's place through the file hooks: it notes
// each call in these globals and answers with gAnswer. The fixture saves the hooks that were
// installed and puts them back, since they are shared by the whole program. A picker test clicks,
// calls CreateEditor, and then compares the text and the number of dialogs.
int gDialogs = 0;
uint32_t gFlags = 0;
std::string gPrompt;
const char* gAnswer = nullptr;  // null: the dialog is cancelled

StatusCode FakeChooseFile(ZWFile* file, int32_t, uint32_t flags, const unsigned char* prompt) {
    ++gDialogs;
    gFlags = flags;
    // The prompt is a counted string: its first byte is the length and the text follows, so 6 and
    // "Browse" give "Browse". A null prompt is noted as empty.
    gPrompt = prompt ? std::string(reinterpret_cast<const char*>(prompt + 1), prompt[0]) : std::string();
    // Any status other than success leaves the picker's text alone; 4109 is the answer used here
    // for a cancelled dialog.
    if (!gAnswer) return 4109;
    return file->SetPathC(gAnswer);
}

bool Lists(int16_t list, int index, std::string* out) {
    // Entry 1 of list 445 is the prompt the picker asks for; every other lookup fails, so a wrong
    // list or index would show up in gPrompt.
    if (list != 445 || index != 1) return false;
    *out = "Browse";
    return true;
}

std::string Text(CBox* box) {
    char text[300] = {};
    return std::string(text, static_cast<size_t>(box->GetData(text, 299)));
}

class PathPickers : public ::testing::Test {
protected:
    void SetUp() override {
        ShutdownWindowSystem();
        InitWindowSystem(800, 600, true);
        gDialogs = 0;
        // Cancelling is the default, so a test must set a path before it expects a change.
        gAnswer = nullptr;
        saved_ = GetFileDialogHooks();
        ResourceHooks hooks;
        hooks.getListString = &Lists;
        SetResourceHooks(hooks);
        picker_.Init(0x8800, 1006, RECT{10, 10, 250, 27});
        // The tests take click positions from the button and content rectangles, so these have to
        // be worked out before the first click.
        picker_.UpdateAbsoluteRects();
        picker_.SetData("old", 3);
    }
    void TearDown() override {
        SetFileDialogHooks(saved_);
        SetResourceHooks(ResourceHooks());
        ShutdownWindowSystem();
    }
    void ClickButton() {
        const RECT& b = picker_.ButtonRect();
        picker_.Click(b.left + 3, (b.top + b.bottom) / 2);
    }
    FileDialogHooks saved_;
    CPathPicker picker_;
};

TEST_F(PathPickers, ButtonIsTheRightFifteenPixelsOfTheContent) {
    const RECT& b = picker_.ButtonRect();
    EXPECT_EQ(b.right - b.left, 15);
    // The content ends where the button begins. The field's right edge is 250 with two pixels of
    // border, so the button runs from 233 to 248 and the text stops at 233.
    EXPECT_EQ(picker_.ContentRect().right, b.left);
    EXPECT_EQ(b.right, 250 - 2);
}

TEST_F(PathPickers, WithoutADialogTheClickCountsAsCancelled) {
    // Empty hooks have no chooseFile, which must act like a cancelled dialog: no editor and the
    // old text kept.
    SetFileDialogHooks(FileDialogHooks());
    ClickButton();
    EXPECT_EQ(picker_.CreateEditor(), nullptr);
    EXPECT_EQ(Text(&picker_), "old");
}

TEST_F(PathPickers, ChosenPathBecomesTheTextAndCancelKeepsIt) {
    FileDialogHooks hooks;
    hooks.chooseFile = &FakeChooseFile;
    SetFileDialogHooks(hooks);
    ClickButton();
    EXPECT_EQ(picker_.CreateEditor(), nullptr);
    EXPECT_EQ(gDialogs, 1);
    EXPECT_EQ(gFlags, 14u);
    EXPECT_EQ(gPrompt, "Browse");
    // gAnswer is still null, so the dialog did open once but the text stays.
    EXPECT_EQ(Text(&picker_), "old");
    gAnswer = "/tmp/chosen-log.txt";
    ClickButton();
    EXPECT_EQ(picker_.CreateEditor(), nullptr);
    EXPECT_EQ(gDialogs, 2);
    EXPECT_EQ(Text(&picker_), "/tmp/chosen-log.txt");
    // A click on the text asks for no dialog (the in-place editor needs the form's window).
    picker_.Click(picker_.ContentRect().left + 3, picker_.ContentRect().top + 3);
    EXPECT_EQ(picker_.CreateEditor(), nullptr);
    EXPECT_EQ(gDialogs, 2);
}

TEST_F(PathPickers, TemplateFrameIsAlwaysSet) {
    CPathPicker p;
    // Clears all attributes first, so the bit 0x8000 found afterwards can only come from
    // AttachToOwner.
    p.SetAttrs(0);
    p.AttachToOwner(nullptr, 0);
    EXPECT_NE(p.Attrs() & 0x8000, 0u);
}

TEST(OwnerDrawFields, DataIsReachedOnlyAsPictureData) {
    COwnerDraw field;
    // The ordinary calls store and return nothing, with a result of 0; the seven bytes are
    // reachable only through the picture calls. The ordinary length stays 0 even after picture
    // data has been set.
    EXPECT_EQ(field.SetData("abc", 3), 0);
    EXPECT_EQ(field.SetPictureData("picture", 7), 7);
    char buffer[16] = {};
    EXPECT_EQ(field.GetData(buffer, 16), 0);
    EXPECT_EQ(field.GetDataLength(), 0);
    EXPECT_EQ(field.GetPictureDataLength(), 7);
    EXPECT_EQ(field.GetPictureData(buffer, 16), 7);
    EXPECT_EQ(std::string(buffer, 7), "picture");
    int32_t id = 0, type = 0;
    field.GetValueProperty(&id, &type);
    EXPECT_EQ(id, 28);
    EXPECT_EQ(type, 9);
    EXPECT_TRUE(field.IsClass(16));
    EXPECT_TRUE(field.IsClass(15));
}

}  // namespace

namespace {

TEST(PasswordExport, AsterisksOneAByteAtMostTen) {
    struct Case {
        const char* text;
        // The mask has one asterisk a byte and stops at ten: 3 bytes give 3, and 16 bytes give 10,
        // so longer texts do not show their length.
        const char* exported;
    } cases[] = {{"", ""}, {"abc", "***"}, {"0123456789abcdef", "**********"}};
    for (const Case& c : cases) {
        CStringField field;
        // The bit 0x200000 is what makes this a password field; the plain field below differs from
        // it by that bit and shows its text.
        field.Init(0x200800, 1, RECT{0, 0, 100, 18});
        field.SetData(c.text, static_cast<int32_t>(std::strlen(c.text)));
        char out[32] = {};
        EXPECT_EQ(std::string(out, static_cast<size_t>(field.GetDisplayText(out, 31))), c.exported) << c.text;
    }
    CStringField plain;
    plain.Init(0x800, 2, RECT{0, 0, 100, 18});
    plain.SetData("visible", 7);
    char out[32] = {};
    EXPECT_EQ(std::string(out, static_cast<size_t>(plain.GetDisplayText(out, 31))), "visible");
}

}  // namespace
