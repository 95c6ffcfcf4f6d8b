// The EDIT control: text in and out, typing, selection by keys and mouse, undo, the clipboard,
// the limit, read-only, multi-line wrapping and scrolling, notifications and subclassing.
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/ui/edit.h"
#include "ui_fixture.h"

using namespace uitest;

namespace {

// Drives an EDIT control through messages and injected input, then reads back its text, selection
// and scroll position. Make creates the control under the top window and gives it the focus, Type
// and Key inject presses and pump them through, and Text and Sel read the outcome. Notifications
// go to the parent, where the log keeps them for counting. The clipboard and the injected
// modifiers outlive a test, so the fixture resets them. Blinking and double clicks are steered by
// moving the fake clock.
class EditTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        qnui::EmptyClipboardText();
        top_ = MakeTop(50, 50, 400, 300);
        qnui::PumpMessages();
    }
    void TearDown() override {
        qnui::SetInjectedModifiers(false, false, false);
        qnui::EmptyClipboardText();
        UiTest::TearDown();
    }
    // For a child window the menu argument carries the control id, here 77, which ChangesSeen
    // looks for. Each call moves the focus to the new control, so injected keys no longer reach
    // one made earlier.
    HWND Make(DWORD style, int w = 200, int h = 20, const WCHAR* text = u"") {
        HWND e = CreateWindowExW(0, u"EDIT", text, WS_CHILD | WS_VISIBLE | style, 10, 10, w, h, top_,
                                 reinterpret_cast<HMENU>(static_cast<uintptr_t>(77)), nullptr, nullptr);
        SetFocus(e);
        qnui::PumpMessages();
        return e;
    }
    static std::u16string Text(HWND e) {
        WCHAR buf[512];
        // Room for 511 units and the null; a longer text would come back cut. The count returned
        // leaves out the null.
        int n = GetWindowTextW(e, buf, 512);
        return std::u16string(buf, static_cast<size_t>(n));
    }
    // Passes a key code and a character for each press. For 'a' (97) the key is 97 - 32 = 65 while
    // the character stays 97. Other characters use their own code for both, which makes "\r" (13)
    // and "\t" (9) the Return and Tab keys.
    static void Type(const char* s) {
        for (; *s; ++s) {
            char c = *s;
            int vk = (c >= 'a' && c <= 'z') ? c - 32 : c;
            qnui::InjectKeyPress(vk, static_cast<char32_t>(c));
        }
        qnui::PumpMessages();
    }
    // The modifiers stay set until the press has been pumped through and are released afterwards;
    // otherwise a later Type would arrive as Ctrl or Shift input.
    static void Key(int vk, bool shift = false, bool ctrl = false) {
        qnui::SetInjectedModifiers(shift, ctrl, false);
        qnui::InjectKeyPress(vk);
        qnui::PumpMessages();
        qnui::SetInjectedModifiers(false, false, false);
    }
    // Takes the positions through the two pointers, since the packed return value has only 16 bits
    // for each. The smaller one comes first, so the pair does not tell at which end the caret is.
    static std::pair<DWORD, DWORD> Sel(HWND e) {
        DWORD a = 0, b = 0;
        SendMessageW(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
        return {a, b};
    }
    // The high word of wp is the notification code and the low word the control id. The whole log
    // is counted, so a test clears it before the input it wants to measure.
    int ChangesSeen() const {
        int n = 0;
        for (const Seen& s : Log())
            if (s.hwnd == top_ && s.msg == WM_COMMAND && HIWORD(s.wp) == EN_CHANGE && LOWORD(s.wp) == 77) ++n;
        return n;
    }
    HWND top_ = nullptr;
};

TEST_F(EditTest, TextRoundTripAndTruncatedGet) {
    HWND e = Make(0, 200, 20, u"hello");
    EXPECT_EQ(Text(e), u"hello");
    EXPECT_EQ(GetWindowTextLengthW(e), 5);
    WCHAR small[3];
    // Three units hold two characters and the null, so "hello" is cut to "he" and the result is 2.
    EXPECT_EQ(GetWindowTextW(e, small, 3), 2);
    EXPECT_EQ(std::u16string(small), u"he");
    SetWindowTextW(e, u"abc");
    EXPECT_EQ(Text(e), u"abc");
    // Setting the text from the program does not count as a change by the user.
    EXPECT_EQ(SendMessageW(e, EM_GETMODIFY, 0, 0), FALSE);
    // a single-line control keeps only the first line
    SetWindowTextW(e, u"one\r\ntwo");
    EXPECT_EQ(Text(e), u"one");
}

TEST_F(EditTest, TypingInsertsAndNotifiesEachChange) {
    HWND e = Make(0);
    // Drops whatever creating the control logged, so the three changes counted below come from the
    // typing.
    Log().clear();
    Type("abc");
    EXPECT_EQ(Text(e), u"abc");
    EXPECT_EQ(ChangesSeen(), 3);
    EXPECT_EQ(SendMessageW(e, EM_GETMODIFY, 0, 0), TRUE);
    SendMessageW(e, EM_SETMODIFY, FALSE, 0);
    EXPECT_EQ(SendMessageW(e, EM_GETMODIFY, 0, 0), FALSE);
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{3, 3}));
}

TEST_F(EditTest, KeysMoveSelectDeleteAndTypeOver) {
    HWND e = Make(0, 200, 20, u"hello world");
    SendMessageW(e, EM_SETSEL, 11, 11);
    // The anchor stays at 11 while the caret goes to 10 and then 9, which selects "ld". The X
    // typed next replaces both letters.
    Key(VK_LEFT, true);
    Key(VK_LEFT, true);
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{9, 11}));
    Type("X");
    EXPECT_EQ(Text(e), u"hello worX");
    Key(VK_HOME);
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{0, 0}));
    Key(VK_DELETE);
    EXPECT_EQ(Text(e), u"ello worX");
    Key(VK_END);
    Key(VK_BACK);
    EXPECT_EQ(Text(e), u"ello wor");
    // The text is "ello wor", 8 units long, and the last word begins at 5.
    Key(VK_LEFT, true, true);  // Ctrl+Shift+Left: the word
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{5, 8}));
    Key(VK_RIGHT);  // collapses to the end of the selection
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{8, 8}));
    // Home at 0 and Delete at the end change nothing
    Key(VK_DELETE);
    EXPECT_EQ(Text(e), u"ello wor");
}

TEST_F(EditTest, SetSelForms) {
    HWND e = Make(0, 200, 20, u"abcdef");
    // An end of -1 stands for the end of the text, so this selects everything.
    SendMessageW(e, EM_SETSEL, 0, -1);
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{0, 6}));
    SendMessageW(e, EM_SETSEL, 4, 2);  // the caret end may come first
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{2, 4}));
    // A position past the end is cut to the length, 6.
    SendMessageW(e, EM_SETSEL, 2, 99);
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{2, 6}));
    // A start of -1 drops the selection and leaves an empty one at 6, where the selection before
    // it ended.
    SendMessageW(e, EM_SETSEL, static_cast<WPARAM>(-1), 0);
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{6, 6}));
    SendMessageW(e, EM_SETSEL, 1, 3);
    // Replaces "bc", the units from 1 up to but not including 3.
    SendMessageW(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"ZZZ"));
    EXPECT_EQ(Text(e), u"aZZZdef");
}

TEST_F(EditTest, UndoTakesBackATypingRunAndRedoes) {
    HWND e = Make(0, 200, 20, u"x");
    // The text given at creation is not something that can be undone.
    EXPECT_EQ(SendMessageW(e, EM_CANUNDO, 0, 0), FALSE);
    SendMessageW(e, EM_SETSEL, 1, 1);
    Type("abc");
    EXPECT_EQ(SendMessageW(e, EM_CANUNDO, 0, 0), TRUE);
    // One undo removes all three letters, because typing without a break is kept as a single step.
    SendMessageW(e, WM_UNDO, 0, 0);
    EXPECT_EQ(Text(e), u"x");
    SendMessageW(e, EM_UNDO, 0, 0);  // undoing the undo puts it back
    EXPECT_EQ(Text(e), u"xabc");
    // Takes off the c, giving "xab", so Ctrl+Z has a fresh step to undo.
    Key(VK_BACK);
    Key('Z', false, true);  // Ctrl+Z
    EXPECT_EQ(Text(e), u"xabc");
}

TEST_F(EditTest, CutCopyPasteThroughTheClipboard) {
    HWND a = Make(0, 200, 20, u"copy me");
    SendMessageW(a, EM_SETSEL, 0, 4);
    SendMessageW(a, WM_COPY, 0, 0);
    EXPECT_EQ(qnui::GetClipboardUtf8(), "copy");
    SendMessageW(a, WM_CUT, 0, 0);
    EXPECT_EQ(Text(a), u" me");
    // The cut left " me", 3 units long, so this puts the caret at the end and the paste appends.
    SendMessageW(a, EM_SETSEL, 3, 3);
    SendMessageW(a, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(a), u" mecopy");
    SendMessageW(a, EM_SETSEL, 0, 1);
    SendMessageW(a, WM_CLEAR, 0, 0);
    EXPECT_EQ(Text(a), u"mecopy");
    // keyboard forms
    SendMessageW(a, EM_SETSEL, 0, 2);
    // Copies "me" from the start; Ctrl+V then adds it at position 6, the end of "mecopy".
    Key('C', false, true);
    SendMessageW(a, EM_SETSEL, 6, 6);
    Key('V', false, true);
    EXPECT_EQ(Text(a), u"mecopyme");
    // a password is never copied out
    HWND p = Make(ES_PASSWORD, 200, 20, u"secret");
    SendMessageW(p, EM_SETSEL, 0, -1);
    SendMessageW(p, WM_COPY, 0, 0);
    SendMessageW(p, WM_CUT, 0, 0);
    // Still the "me" of the Ctrl+C above, so neither the copy nor the cut wrote the password. The
    // cut must not delete the text either.
    EXPECT_EQ(qnui::GetClipboardUtf8(), "me");
    EXPECT_EQ(Text(p), u"secret");
    // pasting several lines into a single-line control keeps the first
    qnui::SetClipboardUtf8("first\nsecond");
    // Selects everything, so the paste replaces the old text instead of adding to it.
    SendMessageW(a, EM_SETSEL, 0, -1);
    SendMessageW(a, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(a), u"first");
}

TEST_F(EditTest, LimitStopsTypingAndPasting) {
    HWND e = Make(0);
    SendMessageW(e, EM_LIMITTEXT, 3, 0);
    Log().clear();
    // The first three letters fill the limit; d and e are refused and the parent is told with
    // EN_MAXTEXT.
    Type("abcde");
    EXPECT_EQ(Text(e), u"abc");
    EXPECT_NE(Find(top_, WM_COMMAND), -1);
    bool maxText = false;
    for (const Seen& s : Log())
        if (s.hwnd == top_ && s.msg == WM_COMMAND && HIWORD(s.wp) == EN_MAXTEXT) maxText = true;
    EXPECT_TRUE(maxText);
    // With "b" selected, the text that stays has 2 units, which leaves room for one under the
    // limit of 3. Only the X of "XYZ" goes in.
    SendMessageW(e, EM_SETSEL, 1, 2);
    qnui::SetClipboardUtf8("XYZ");
    SendMessageW(e, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(e), u"aXc");
}

TEST_F(EditTest, ReadOnlyRefusesChanges) {
    HWND e = Make(ES_READONLY, 200, 20, u"fixed");
    SendMessageW(e, EM_SETSEL, 5, 5);
    Type("zz");
    Key(VK_BACK);
    // With everything selected, a cut that ignored the style would empty the control.
    SendMessageW(e, EM_SETSEL, 0, -1);
    SendMessageW(e, WM_CUT, 0, 0);
    EXPECT_EQ(Text(e), u"fixed");
    SendMessageW(e, WM_COPY, 0, 0);  // copying is still allowed
    EXPECT_EQ(qnui::GetClipboardUtf8(), "fixed");
    // Lifts the restriction on the existing control, so the same kind of typing that was refused
    // above now works.
    SendMessageW(e, EM_SETREADONLY, FALSE, 0);
    SendMessageW(e, EM_SETSEL, 5, 5);
    Type("!");
    EXPECT_EQ(Text(e), u"fixed!");
}

TEST_F(EditTest, MultiLineBreaksReturnAndWrap) {
    HWND m = Make(ES_MULTILINE | WS_VSCROLL, 100, 32);
    SetWindowTextW(m, u"a\rb");  // a lone CR becomes CR LF
    EXPECT_EQ(Text(m), u"a\r\nb");
    EXPECT_EQ(SendMessageW(m, EM_GETLINECOUNT, 0, 0), 2);
    // The text is a, CR, LF, b. From position 1 the right arrow has to land on 3, because a caret
    // between CR and LF would split the break.
    SendMessageW(m, EM_SETSEL, 1, 1);
    Key(VK_RIGHT);  // over the whole break
    EXPECT_EQ(Sel(m), (std::pair<DWORD, DWORD>{3, 3}));
    Key(VK_BACK);   // removes the whole break
    EXPECT_EQ(Text(m), u"ab");
    // Ctrl+End puts the caret after "ab", so that Return and Tab are added at the end. A
    // multi-line control keeps both as text.
    Key(VK_END, false, true);
    Type("\r");
    EXPECT_EQ(Text(m), u"ab\r\n");
    Type("\t");
    EXPECT_EQ(Text(m), u"ab\r\n\t");
    // long text wraps at spaces into more lines than it has breaks
    SetWindowTextW(m, u"one two three four five six seven eight nine ten eleven twelve");
    // The text has no breaks, so every line after the first comes from wrapping at the control's
    // width. The check of the text below shows that wrapping adds no characters to it.
    LRESULT lines = SendMessageW(m, EM_GETLINECOUNT, 0, 0);
    EXPECT_GT(lines, 2);
    EXPECT_EQ(Text(m), u"one two three four five six seven eight nine ten eleven twelve");
    EXPECT_EQ(SendMessageW(m, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    SendMessageW(m, EM_LINESCROLL, 0, 1);
    EXPECT_EQ(SendMessageW(m, EM_GETFIRSTVISIBLELINE, 0, 0), 1);
    SendMessageW(m, EM_LINESCROLL, 0, -100);
    EXPECT_EQ(SendMessageW(m, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    // the caret going to the end scrolls it into view
    Key(VK_END, false, true);
    EXPECT_GT(SendMessageW(m, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    // From the end of the text, Up must bring the caret to an earlier line, hence to a position
    // below the length.
    Key(VK_UP);
    DWORD caret = Sel(m).second;
    EXPECT_LT(caret, static_cast<DWORD>(Text(m).size()));
}

TEST_F(EditTest, SingleLineDropsReturnAndTabAndScrollsSideways) {
    HWND e = Make(ES_AUTOHSCROLL, 60, 20);
    Type("\r\t");
    EXPECT_EQ(Text(e), u"");
    Type("abcdefghijklmnopqrstuvwxyz");
    // For a single-line control this message gives the index of the first visible character, not a
    // line. A value above 0 means that the 26 letters have scrolled sideways in the 60 pixel box.
    EXPECT_GT(SendMessageW(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    Key(VK_HOME);
    EXPECT_EQ(SendMessageW(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    // There are no lines to scroll here, so the message is refused.
    EXPECT_EQ(SendMessageW(e, EM_LINESCROLL, 0, 1), FALSE);
    // The control does not claim all keys, which leaves a dialog free to use Return and Tab
    // itself.
    EXPECT_EQ(SendMessageW(e, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, 0);
}

TEST_F(EditTest, MouseClickPlacesCaretDragSelectsDoubleClickTakesWord) {
    HWND e = Make(0, 300, 20, u"alpha beta gamma");
    // With no margins, a distance from the left edge of the window equals a distance in the text,
    // which the measured click on "beta" relies on.
    SendMessageW(e, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(0, 0));
    EXPECT_EQ(SendMessageW(e, EM_GETMARGINS, 0, 0), 0);
    RECT r;
    GetWindowRect(e, &r);
    qnui::InjectClick(r.left + 1, r.top + 10);
    qnui::PumpMessages();
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{0, 0}));
    qnui::AdvanceFakeTime(2000);  // not a double click
    // Press, move and release are injected separately to make a drag. It runs from before the
    // first letter to the far right, so it takes all 16 characters.
    qnui::InjectMouseButton(0, true, r.left + 1, r.top + 10);
    qnui::InjectMouseMove(r.right - 2, r.top + 10);
    qnui::InjectMouseButton(0, false, r.right - 2, r.top + 10);
    qnui::PumpMessages();
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{0, 16}));
    // The mouse capture must be given back on release, or later input would still go to this
    // control.
    EXPECT_EQ(GetCapture(), nullptr);
    // a double click on "beta"
    HDC dc = GetDC(e);
    // A fresh DC has another font selected, so the GUI font is chosen before measuring. The width
    // of "alpha be" then falls inside "beta", which covers 6 to 10.
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE sz{};
    GetTextExtentPoint32W(dc, u"alpha be", 8, &sz);
    ReleaseDC(e, dc);
    // Separates the next click from the drag. The clock does not move between the two clicks
    // below, so they count as a double click.
    qnui::AdvanceFakeTime(2000);
    qnui::InjectClick(r.left + sz.cx, r.top + 10);
    qnui::InjectClick(r.left + sz.cx, r.top + 10);
    qnui::PumpMessages();
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{6, 10}));
}

TEST_F(EditTest, CaretBlinksOnTheClockWhileFocused) {
    HWND e = Make(0, 100, 20, u"");
    // Puts the left margin at 4 pixels. In an empty control the caret then stands in column 4, the
    // one scanned below.
    SendMessageW(e, EM_SETMARGINS, EC_LEFTMARGIN, MAKELPARAM(4, 0));
    qnui::PumpMessages();
    // Paints first, then looks for the text colour in column 4 over the full height of 20. With no
    // text in the control, such a pixel can only be the caret.
    auto caretShown = [&] {
        UpdateWindow(e);
        HDC dc = GetDC(e);
        bool dark = false;
        for (int y = 0; y < 20; ++y)
            if (GetPixel(dc, 4, y) == GetSysColor(COLOR_WINDOWTEXT)) dark = true;
        ReleaseDC(e, dc);
        return dark;
    };
    EXPECT_TRUE(caretShown());
    // One interval hides the caret and a second one shows it again.
    qnui::AdvanceFakeTime(kEditCaretBlinkMs);
    qnui::PumpMessages();
    EXPECT_FALSE(caretShown());
    qnui::AdvanceFakeTime(kEditCaretBlinkMs);
    qnui::PumpMessages();
    EXPECT_TRUE(caretShown());
    // The caret was just shown, so its absence afterwards comes from losing the focus, as the
    // clock has not moved.
    SetFocus(top_);
    qnui::PumpMessages();
    EXPECT_FALSE(caretShown());
}

// The framework form has a single CR for a break, the control form CR LF. CR, LF and CR LF are all
// accepted going in, so "a\nb\r" comes back as "a\rb\r" and not as it was. The framework side is
// UTF-8 and the control side UTF-16: the two bytes C3 A9 become the one unit 00E9.
TEST(EditTextForms, FrameworkAndControlBreaks) {
    struct Case {
        std::string in;
        std::u16string control;
        std::string back;
    } cases[] = {
        {"a\rb", u"a\r\nb", "a\rb"},
        {"a\r\nb", u"a\r\nb", "a\rb"},
        {"a\nb\r", u"a\r\nb\r\n", "a\rb\r"},
        {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9", "\xC3\xA9t\xC3\xA9"},
        {"", u"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qnui::FrameworkToControlText(c.in.data(), c.in.size()), c.control) << c.in;
        EXPECT_EQ(qnui::ControlToFrameworkText(c.control), c.back) << c.in;
    }
    // an LF with nothing before it is dropped coming out
    EXPECT_EQ(qnui::ControlToFrameworkText(u"x\ny"), "xy");
}

LRESULT NoDigitsProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
// The procedure the control had before it was subclassed. It is global because a plain window
// procedure has no other place here to find it.
WNDPROC gOldProc = nullptr;
// Returning 0 for a digit ends the handling, so the control never gets that character. Everything
// else must be passed on, or the control would stop painting, moving its caret and taking text.
LRESULT NoDigitsProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_CHAR && wp >= '0' && wp <= '9') return 0;
    return CallWindowProcW(gOldProc, h, msg, wp, lp);
}

TEST_F(EditTest, SubclassedControlSeesKeysFirst) {
    HWND e = Make(0);
    gOldProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(NoDigitsProc)));
    ASSERT_NE(gOldProc, nullptr);
    Type("a1b2");
    EXPECT_EQ(Text(e), u"ab");
    // A second control with its own procedure: digits get through, which shows that the subclass
    // applies to one window. Here ES_NUMBER drops the x instead.
    HWND n = Make(ES_NUMBER);
    Type("4x2");
    EXPECT_EQ(Text(n), u"42");
}

}  // namespace
