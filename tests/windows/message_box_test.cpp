// Error boxes, alerts and dialogs, parameter substitution, the runtime's alert hook and saved
// window placements.
#include <cstring>

#include "support/automation_support.h"
#include "platform/ui/input.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/testhooks.h"
#include "runtime/services/settings.h"
#include "runtime/status_text.h"
#include "windows/message_box.h"
#include "windows/view.h"
#include "windows/window_utils.h"
#include "windows/windows_setup.h"
#include "windows_fixture.h"

using namespace qnwtest;

namespace {

// Drives the message layer with injected strings and checks the recorded boxes, the log and the
// return values. Error codes lead to texts in the string lists filled by SetUp, and hooks set with
// AnswerBoxes stand in for the user. Tests that enter through the runtime's calls install the
// window layer's hooks first. The later tests cover helpers that work without a box: parameter
// substitution, the last error record, saved placements and dialog item texts.
class MessageBoxTest : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        // A code is split into list and string number: 4101 is string 1 of list 410, and 6001 is
        // string 1 of list 600.
        FakeStrings()[{410, 1}] = "File not found";
        FakeStrings()[{600, 1}] = "Out of memory";
    }
    // Compares whole log lines, so a line with extra text before or after does not count as a
    // match.
    bool LogHas(const std::string& line) {
        for (const std::string& l : LogLines())
            if (l == line) return true;
        return false;
    }
};

// Reads a length-prefixed string: p[0] is the length and the text starts at p + 1, with no
// terminating zero needed.
std::string P(ConstStringPtr p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

}  // namespace

TEST_F(MessageBoxTest, ErrorWithAFirstCodeShowsTextBlankLineDetailAndTagUnderTheDefaultTitle) {
    ShowErrorMessage(4101, 0, "x");
    const auto& boxes = qnui::RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "File not found\n\nx\n\n[4101]");
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].type & MB_TYPEMASK, MB_OK);
    // The log keeps the same parts on one line, with spaces in place of the blank lines.
    EXPECT_TRUE(LogHas("Msg: File not found x [4101]"));
}

TEST_F(MessageBoxTest, ErrorWithOnlyASecondCodeHasAnEmptyTitle) {
    // With the first code 0 the second one supplies text and tag, and the empty detail leaves no
    // blank paragraph between them.
    ShowErrorMessage(0, 6001, "");
    const auto& boxes = qnui::RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Out of memory\n\n[6001]");
    EXPECT_EQ(boxes[0].caption, "");
}

TEST_F(MessageBoxTest, ErrorWithoutCodesShowsOnlyTheText) {
    ShowErrorMessage(0, 0, "x");
    ASSERT_EQ(qnui::RecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(qnui::RecordedMessageBoxes()[0].text, "x");
}

TEST_F(MessageBoxTest, AFourthNestedBoxIsNotShownButIsLogged) {
    // Static, so that the lambda can count without a capture; the reset below is needed because
    // the value outlives one run of the test.
    static int depth = 0;
    depth = 0;
    qntest::AnswerBoxes([](const qnui::BoxRequest&, unsigned* afterMs) {
        *afterMs = 0;
        // The limit of 5 lies beyond the nesting limit, so it is the refused box that ends the
        // recursion. The outer box, \"nested 1\" and \"nested 2\" are shown; \"nested 3\" is only
        // logged, its answer hook is not called, and depth stays at 3.
        if (++depth < 5) ShowErrorMessage(0, 0, ("nested " + std::to_string(depth)).c_str());
        return IDOK;
    });
    ShowErrorMessage(0, 0, "outer");
    EXPECT_EQ(qnui::RecordedMessageBoxes().size(), 3u);
    EXPECT_TRUE(LogHas("Msg: outer"));
    EXPECT_TRUE(LogHas("Msg: nested 3"));
    // The count of open boxes must be back at zero once the nested calls have unwound, or later
    // errors would be held back.
    EXPECT_EQ(OpenErrorMessageBoxes(), 0);
}

TEST_F(MessageBoxTest, RuntimeErrorReportsReachTheErrorBox) {
    InstallWindowLayerHooks();
    // The formatted text \"y\" ends up where ShowErrorMessage puts its detail argument.
    AlertStatus(4101, 0, 0, "%s", "y");
    ASSERT_EQ(qnui::RecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(qnui::RecordedMessageBoxes()[0].text, "File not found\n\ny\n\n[4101]");
}

TEST_F(MessageBoxTest, AlertsGoThroughTheMessageBox) {
    InstallWindowLayerHooks();
    qntest::AnswerBoxes([](const qnui::BoxRequest& request, unsigned* afterMs) {
        *afterMs = 0;
        // Answers with a button the box really has, chosen by its type, so each alert's result can
        // be told from its default.
        return (request.type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDCANCEL;
    });
    EXPECT_EQ(::ShowAlert("Continue?", "Title", kAlertYesNo), kAlertResultNo);
    EXPECT_EQ(::ShowAlert("Go?", "Title", kAlertOkCancel), kAlertResultCancel);
    ASSERT_EQ(qnui::RecordedMessageBoxes().size(), 2u);
    EXPECT_EQ(qnui::RecordedMessageBoxes()[0].text, "Continue?");
    EXPECT_EQ(qnui::RecordedMessageBoxes()[0].caption, "Title");
}

TEST_F(MessageBoxTest, HeadlessAlertWithoutAHookTakesTheDefaultButtonAndTellsStderr) {
    InstallWindowLayerHooks();
    // Capture starts just before the alert and must be ended by GetCapturedStderr before another
    // capture can begin.
    testing::internal::CaptureStderr();
    int answer = ::ShowAlert("Overwrite the file?", "Save", kAlertYesNoCancel);
    std::string err = testing::internal::GetCapturedStderr();
    // No answer hook is set here, so the result is the first button, Yes, and the call returns
    // without waiting.
    EXPECT_EQ(answer, kAlertResultYes);
    EXPECT_NE(err.find("Overwrite the file?"), std::string::npos);
    EXPECT_TRUE(LogHas("Alert: Overwrite the file?"));
}

TEST_F(MessageBoxTest, CursorAndKeyHooksFollowTheWindowSystem) {
    InstallWindowLayerHooks();
    SetCursorById(kCursorWait);
    EXPECT_EQ(GetCursorShapeId(GetCursor()), IDC_WAIT);
    SetCursorById(kCursorArrow);
    EXPECT_EQ(GetCursorShapeId(GetCursor()), IDC_ARROW);
    qnui::SetInjectedModifiers(true, false, false);
    EXPECT_TRUE(IsKeyDown(VK_SHIFT));
    // Checks the released state and also takes back the injected Shift.
    qnui::SetInjectedModifiers(false, false, false);
    EXPECT_FALSE(IsKeyDown(VK_SHIFT));
}

TEST_F(MessageBoxTest, AlertsWithoutDialogTemplates) {
    EXPECT_EQ(ShowAlert(620, nullptr, nullptr, nullptr, nullptr), 2);  // no item 1
    FakeStrings()[{620, 1}] = "Invalid Time Format";
    FakeStrings()[{620, 2}] = "Please reformat your time (hh:mm  am/pm).";
    FakeStrings()[{620, 3}] = "OK";
    // Once string 1 exists the result changes from 2 to -1001, so a caller can tell a missing text
    // from a missing template.
    EXPECT_EQ(ShowAlert(620, nullptr, nullptr, nullptr, nullptr), -1001);
    Str255 buffer = {0};
    EXPECT_EQ(RunTextDialog(620, buffer, 40), -1001);
    EXPECT_EQ(RunModalDialog(1, nullptr, nullptr, 2), -1);
    // None of these calls falls back to a message box.
    EXPECT_EQ(qnui::RecordedMessageBoxes().size(), 0u);
}

TEST_F(MessageBoxTest, ListsCountUpToTheirFirstGapAndAtMostTen) {
    // Twelve strings without a gap, two more than the count will report.
    for (int i = 1; i <= 12; ++i) FakeStrings()[{700, i}] = "item";
    EXPECT_EQ(CountDialogStrings(700), 10);
    FakeStrings()[{701, 1}] = "a";
    FakeStrings()[{701, 2}] = "b";
    FakeStrings()[{701, 4}] = "d";
    // String 4 exists but lies behind the gap at 3, so the count stops at 2.
    EXPECT_EQ(CountDialogStrings(701), 2);
    EXPECT_EQ(CountDialogStrings(702), 0);
}

TEST_F(MessageBoxTest, ParameterSubstitution) {
    struct Case {
        const char* in;
        int capacity;
        const char* out;
    };
    const Case cases[] = {
        {"File ^0 not found", 255, "File report.txt not found"},
        {"[^1]", 255, "[]"},         // a null parameter gives an empty text
        {"^9", 255, "9"},            // any other character stands for itself
        {"a^^b", 255, "a^b"},        // two carets give one
        {"end^", 255, "end"},        // a final caret is dropped
        {"^0^0", 12, "report.txtre"},  // cut at the capacity
    };
    // Parameters are length-prefixed strings like the text itself; the other three stay null,
    // which the \"^1\" case relies on.
    Str255 p0;
    CToPStr(p0, "report.txt");
    for (const Case& c : cases) {
        Str255 text;
        CToPStr(text, c.in);
        // The text is rewritten in place, so each case starts from a fresh copy. With \"^0^0\" and
        // capacity 12, the first \"report.txt\" takes 10 characters and the second is cut to
        // \"re\".
        SubstituteParamText(text, c.capacity, p0, nullptr, nullptr, nullptr);
        EXPECT_EQ(P(text), c.out) << c.in;
    }
}

TEST_F(MessageBoxTest, LastErrorRecord) {
    // Only the address matters: the record is expected to give back the same pointer.
    int object = 0;
    RecordLastError(4101, &object, "missing");
    EXPECT_TRUE(GetLastErrorRecord().set);
    EXPECT_EQ(GetLastErrorRecord().code, 4101);
    EXPECT_EQ(GetLastErrorRecord().object, &object);
    EXPECT_EQ(GetLastErrorRecord().text, "missing");
}

// ---------------------------------------------------------------------------------------------
// Placements

TEST_F(MessageBoxTest, PlacementFlagsAreReadInMachineOrder) {
    // One 18-byte entry. The numbers are stored high byte first, so 0x7D 0x00 is 32000, but the
    // flags at the end are low byte first: 0x00 0x20 is 0x2000, not 0x0020.
    uint8_t entry[18] = {0x7D, 0x00,  // key 32000
                         0, 0,
                         0x00, 0x14,  // top 20
                         0x00, 0x0A,  // left 10
                         0x01, 0x2C,  // bottom 300
                         0x01, 0x90,  // right 400
                         0, 0, 0, 7,  // value 7
                         0x00, 0x20};  // flags 0x2000, little-endian
    LoadWindowPlacementsFromBytes(entry, sizeof entry);
    RECT r{};
    int32_t value = 0;
    ASSERT_EQ(GetSavedWindowRect(32000, &r, &value), 1);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 400);
    EXPECT_EQ(r.bottom, 300);
    EXPECT_EQ(value, 7);
    // Flag 0x2000 marks the window as maximized and leaves the minimized answer at 0.
    EXPECT_EQ(IsSavedMaximized(32000), 1);
    EXPECT_EQ(IsSavedMinimized(32000), 0);
    // the other 249 entries are free: a new key takes the second entry
    EXPECT_EQ(GetSavedWindowRect(5, &r, &value), 0);
    int stored = 0;
    // The table holds 250 entries and key 32000 has one, so of 300 new keys 249 are stored and the
    // other 51 add 0 to the sum.
    for (int16_t k = 1; k <= 300; ++k) stored += SaveWindowRect(k, RECT{0, 0, 10, 10}, 0);
    EXPECT_EQ(stored, 249);
}

TEST_F(MessageBoxTest, EmptyRectanglesAreNotRecorded) {
    // The rectangle is 0 wide (10 to 10). The call still returns 1, so that result does not prove
    // that an entry exists.
    EXPECT_EQ(SaveWindowRect(9, RECT{10, 10, 10, 50}, 0), 1);
    RECT r{};
    EXPECT_EQ(GetSavedWindowRect(9, &r, nullptr), 0);
    EXPECT_EQ(IsSavedMaximized(9), 0);
}

TEST_F(MessageBoxTest, ShortRectanglesKeepTheLowSixteenBits) {
    // 0x10003 keeps its low half, 3, while -4 fits in sixteen signed bits and survives with its
    // sign.
    ShortRect s = RectToShortRect(RECT{1, 2, 0x10003, -4});
    EXPECT_EQ(s.left, 1);
    EXPECT_EQ(s.top, 2);
    EXPECT_EQ(s.right, 3);
    EXPECT_EQ(s.bottom, -4);
    RECT back = ShortRectToRect(s);
    // Converting back cannot restore the lost high half.
    EXPECT_EQ(back.right, 3);
}

TEST_F(MessageBoxTest, DialogItemTextsDoubleAmpersandsAndReadBackWithinCapacity) {
    // The window class must be registered before CreateWindowUtf8 can use its name.
    ASSERT_TRUE(RegisterFrameworkWindowClass(nullptr));
    HWND dialog = CreateWindowUtf8(0, "ZWWindow", "", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(dialog, nullptr);
    // For a child window the menu argument carries the control id, here 1006, by which the dialog
    // calls below find the item.
    HWND item = CreateWindowUtf8(0, "ZWWindow", "", WS_CHILD, 0, 0, 50, 20, dialog,
                                 reinterpret_cast<HMENU>(static_cast<uintptr_t>(1006)), nullptr, nullptr);
    ASSERT_NE(item, nullptr);
    Str255 text;
    CToPStr(text, "&Save & close");
    // Passing true writes to the item. Each ampersand is doubled so that it is displayed instead
    // of marking a shortcut letter.
    TransferDialogItemText(dialog, 1006, text, 255, true);
    EXPECT_EQ(GetWindowTextUtf8(item), "&&Save && close");
    Str255 back;
    // Passing false reads the item. A capacity of 5 gives four characters, and the doubled
    // ampersands come back as they are.
    TransferDialogItemText(dialog, 1006, back, 5, false);
    EXPECT_EQ(P(back), "&&Sa");
    EXPECT_EQ(TransferInteger(dialog, 1006, -42, true), -42);
    SetWindowTextUtf8(item, "17");
    // When reading, the value comes from the item's text and the 0 passed in is not used.
    EXPECT_EQ(TransferInteger(dialog, 1006, 0, false), 17);
    FakeStrings()[{620, 2}] = "Time ^0 is wrong";
    DialogTextRecord record;
    record.listId = 620;
    Str255 p0;
    CToPStr(p0, "25:00");
    record.params[0] = p0;
    // String 2 of list 620 is the pattern, and params[0] replaces its ^0.
    EXPECT_TRUE(SetDialogItemFromList(dialog, 2, 1006, record));
    EXPECT_EQ(GetWindowTextUtf8(item), "Time 25:00 is wrong");
    // The item must be visible first, or the check that it gets hidden would pass without proving
    // anything.
    ShowWindow(item, SW_SHOW);
    // List 620 has no string 3: the call returns false and hides the item.
    EXPECT_FALSE(SetDialogItemFromList(dialog, 3, 1006, record));
    EXPECT_FALSE(GetWindowLongPtrW(item, GWL_STYLE) & WS_VISIBLE);
    DestroyWindow(dialog);
}
