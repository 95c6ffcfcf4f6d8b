// The open and save dialogs: what they list and in which order, typed paths and what they resolve
// to, the type pop-up, Backspace, type-ahead, refusals that keep the dialog up, and the answers
// given through AnswerNextFileDialog; a headless system with nobody to answer cancels at once.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/automation_support.h"
#include "platform/ui/edit.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/listbox.h"
#include "platform/ui/msgbox.h"
#include "support/test_support.h"
#include "ui_fixture.h"

using namespace uitest;

namespace {

using Names = std::vector<std::string>;

// The tests look at names, kinds and permissions and never at contents, so one byte is enough to
// make a regular file.
void Touch(const std::string& path) { qntest::WriteFileBytes(path, "x"); }

// Builds a small tree for each test and drives the dialog in one of two ways. With
// CreateFileDialog the test keeps a FileDialogRun, injects keys itself and reads run.result while
// the dialog is up. With GetOpenFileNameW or GetSaveFileNameW the call returns only when the
// dialog has ended, so the answers or keys must be queued before it.
class FileDialogTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Queued answers and recorded boxes belong to no window, so leftovers from an earlier test
        // would be taken or counted here.
        qnui::ClearFileDialogAnswers();
        qnui::ClearRecordedMessageBoxes();
        root_ = tmp_.path();
        folder_ = root_ + "/dir";
        mkdir(folder_.c_str(), 0755);
        // The names are created out of order and with mixed case, so a listing in creation order
        // or one ignoring case would differ from the expected byte order.
        for (const char* n : {"b.log", "a.log", "B.txt", ".hidden", "x.txt"}) Touch(folder_ + "/" + n);
        mkdir((folder_ + "/sub").c_str(), 0755);
        Touch(folder_ + "/sub/c.log");
        // A pipe is neither a folder nor a regular file: it must appear in no list and be refused
        // when typed.
        mkfifo((folder_ + "/pipe").c_str(), 0644);
        // One level above the start folder, as the target of "../up.log".
        Touch(root_ + "/up.log");
        top_ = MakeTop(50, 50, 600, 500);
        qnui::PumpMessages();
    }
    void TearDown() override {
        // An answer that no dialog took must not reach the dialog of the next test.
        qnui::ClearFileDialogAnswers();
        UiTest::TearDown();
    }

    // A record over the dialog's buffers, starting in the test folder.
    OPENFILENAMEW Record(DWORD flags, const char16_t* filter = nullptr, const char16_t* defExt = nullptr) {
        // The record only points into file_ and start_, so both must stay untouched while a dialog
        // uses them. A second Record wipes the first answer, so Chosen() has to be read before it.
        file_.assign(4096, u'\0');
        start_ = qnui::DialogPathToWide(folder_);
        OPENFILENAMEW r;
        r.hwndOwner = top_;
        r.lpstrFilter = filter;
        r.lpstrFile = file_.data();
        // Counted in UTF-16 units, 4096 here, not in bytes.
        r.nMaxFile = static_cast<DWORD>(file_.size());
        r.lpstrInitialDir = start_.c_str();
        r.Flags = flags;
        r.lpstrDefExt = defExt;
        return r;
    }
    // file_ keeps its full length of 4096, so c_str() is what cuts the text at the first NUL
    // before it is turned back into path bytes.
    std::string Chosen() const { return qnui::DialogPathFromWide(std::u16string(file_.c_str())); }

    // Typed into the focused part, then Return, as a user would.
    static void Type(const std::string& text, bool enter = true) {
        // Key code 0 with a character: the part with the focus sees text only, so the focus
        // decides whether this fills the name field or is type-ahead in a list.
        for (char16_t c : qnui::DialogPathToWide(text)) qnui::InjectKeyPress(0, c);
        if (enter) qnui::InjectKeyPress(VK_RETURN, u'\r');
        qnui::PumpMessages();
    }
    // The opposite of Type: a key code without a character, for keys that act by their code, such
    // as Tab, the arrows and Backspace.
    static void Key(int vk) {
        qnui::InjectKeyPress(vk, 0);
        qnui::PumpMessages();
    }
    static std::u16string ItemText(HWND list, int i) {
        // LB_GETTEXT is given no buffer size, so the buffer must be longer than any name used
        // here. Zero filling makes a failed read come back as an empty string.
        WCHAR buffer[300] = {};
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer));
        return buffer;
    }

    qntest::TempDir tmp_;
    std::string root_, folder_;
    // The storage behind lpstrFile and lpstrInitialDir.
    std::u16string file_, start_;
    HWND top_ = nullptr;
};

TEST_F(FileDialogTest, ListsFoldersAndRegularFilesByteWiseWithoutHiddenNamesOrPipes) {
    OPENFILENAMEW rec = Record(OFN_FILEMUSTEXIST);
    // The second member selects the kind of dialog, false for open and true for save. The run must
    // live as long as the dialog, which reports its result there.
    qnui::FileDialogRun run{&rec, false};
    HWND dialog = qnui::CreateFileDialog(top_, &run);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(qnui::FileDialogFolder(dialog), folder_);
    EXPECT_EQ(qnui::FileDialogListNames(dialog, qnui::kFileDialogFolderList), Names({"sub"}));
    // 'B' is 0x42 and 'a' is 0x61, so byte order puts B.txt before a.log. Neither .hidden nor pipe
    // is listed.
    EXPECT_EQ(qnui::FileDialogListNames(dialog, qnui::kFileDialogFileList), Names({"B.txt", "a.log", "b.log", "x.txt"}));
    HWND files = GetDlgItem(dialog, qnui::kFileDialogFileList);
    // Reads the control itself as well, so that its rows are known to agree with the names the
    // helper returns.
    ASSERT_EQ(SendMessageW(files, LB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(ItemText(files, 0), u"B.txt");
    EXPECT_EQ(ItemText(files, 2), u"b.log");
    EXPECT_EQ(GetWindowTextUtf8(dialog), "Open");
    // The name field has the focus from the start, which is why other tests can call Type straight
    // after creating the dialog.
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, qnui::kFileDialogName));
    DestroyWindow(dialog);
}

TEST_F(FileDialogTest, TypedNameAndReturnChooseTheFile) {
    OPENFILENAMEW rec = Record(OFN_FILEMUSTEXIST);
    // Queued first, because the next call does not return until the dialog has ended.
    qnui::AnswerNextFileDialog("b.log");
    ASSERT_TRUE(GetOpenFileNameW(&rec));
    EXPECT_EQ(Chosen(), folder_ + "/b.log");
    // Zero shows that the dialog took the answer, so the path did not come about some other way.
    EXPECT_EQ(qnui::PendingFileDialogAnswers(), 0u);
    EXPECT_TRUE(IsWindowEnabled(top_));
}

TEST_F(FileDialogTest, EscapeCancelsAndLeavesTheRecordAlone) {
    OPENFILENAMEW rec = Record(OFN_FILEMUSTEXIST);
    const std::u16string name = u"a.log";
    // Writes into the storage rec.lpstrFile already points to, like a caller proposing a name;
    // cancelling must leave it as it was.
    std::copy(name.begin(), name.end(), file_.begin());
    qnui::InjectKeyPress(VK_ESCAPE, 0);
    EXPECT_FALSE(GetOpenFileNameW(&rec));
    // Cancelling and failing both return FALSE; only the error code, 0 for a cancel, tells them
    // apart.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(std::u16string(file_.c_str()), u"a.log");
    EXPECT_TRUE(IsWindowEnabled(top_));
}

TEST_F(FileDialogTest, HeadlessWithNobodyToAnswerCancelsWithoutAWindow) {
    OPENFILENAMEW rec = Record(0);
    std::vector<HWND> before;
    // Collects the top-level windows in z-order, so the comparison at the end notices a window
    // left behind as well as a changed order.
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) before.push_back(h);
    EXPECT_FALSE(qnui::SomebodyCanAnswerDialog());
    EXPECT_FALSE(GetSaveFileNameW(&rec));
    std::vector<HWND> after;
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) after.push_back(h);
    EXPECT_EQ(before, after);
}

// What typed text resolves to. An empty `chosen` means the dialog stays up (then `folder` is where
// it is, and `said` whether a message box told the user why).
struct TypedCase {
    // Chooses both the kind of dialog and the flags of the record.
    bool save;
    // One row points into the local string `absolute`, which therefore has to outlive the table.
    const char* typed;
    const char* chosen;  // relative to the test root, "" none
    const char* folder;  // relative to the test root
    bool said;
};

TEST_F(FileDialogTest, TypedPathsResolveAsAUserExpects) {
    mkdir((root_ + "/abs").c_str(), 0755);
    Touch(root_ + "/abs/d.log");
    mkdir((root_ + "/home").c_str(), 0755);
    Touch(root_ + "/home/e.log");
    // The text is copied because setenv may invalidate the pointer from getenv. Afterwards
    // savedHome only tells whether HOME was set at all.
    const char* savedHome = getenv("HOME");
    const std::string oldHome = savedHome ? savedHome : "";
    setenv("HOME", (root_ + "/home").c_str(), 1);
    const std::string absolute = root_ + "/abs/d.log";
    // "./sub//../b.log" goes from dir into sub and back, giving dir/b.log. "sub" names a folder,
    // so the dialog enters it without a message. "nosuch/e.log" fails even when saving because its
    // folder is missing, and "pipe" is refused by both kinds of dialog.
    const TypedCase cases[] = {
        {false, "sub/c.log", "/dir/sub/c.log", "/dir", false},
        {true, "sub/c.log", "/dir/sub/c.log", "/dir", false},
        {false, "../up.log", "/up.log", "/dir", false},
        {false, absolute.c_str(), "/abs/d.log", "/dir", false},
        {false, "~/e.log", "/home/e.log", "/dir", false},
        {true, "./sub//../b.log", "/dir/b.log", "/dir", false},
        {false, "sub", "", "/dir/sub", false},
        {false, "missing.log", "", "/dir", true},
        {true, "nosuch/e.log", "", "/dir", true},
        {false, "pipe", "", "/dir", true},
        {true, "pipe", "", "/dir", true},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.typed);
        // Makes the box count below belong to this row alone.
        qnui::ClearRecordedMessageBoxes();
        // The conditional binds more loosely than |, so the open rows get both flags and the save
        // rows only OFN_PATHMUSTEXIST.
        OPENFILENAMEW rec = Record(c.save ? OFN_PATHMUSTEXIST : OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST);
        qnui::FileDialogRun run{&rec, c.save};
        HWND dialog = qnui::CreateFileDialog(top_, &run);
        ASSERT_NE(dialog, nullptr);
        Type(c.typed);
        if (*c.chosen) {
            EXPECT_EQ(run.result, IDOK);
            EXPECT_EQ(Chosen(), root_ + c.chosen);
        } else {
            // A result of 0 means that no answer has been given and the dialog is still up. The
            // folder column is compared only on these rows.
            EXPECT_EQ(run.result, 0);
            EXPECT_EQ(qnui::FileDialogFolder(dialog), root_ + c.folder);
        }
        EXPECT_EQ(qnui::RecordedMessageBoxes().size(), c.said ? 1u : 0u);
        DestroyWindow(dialog);
    }
    // An unset HOME is removed again and not set to an empty string, which would be a different
    // state.
    if (savedHome) setenv("HOME", oldHome.c_str(), 1);
    else unsetenv("HOME");
}

TEST_F(FileDialogTest, WildcardNamesAndTheTypePopupFilterTheFileList) {
    // Pairs of label and pattern, each part ended by NUL. The terminator of the literal adds the
    // second NUL that closes the list.
    static const char16_t kFilter[] = u"Log Files\0*.log\0All Files\0*\0";
    OPENFILENAMEW rec = Record(0, kFilter);
    qnui::FileDialogRun run{&rec, false};
    HWND dialog = qnui::CreateFileDialog(top_, &run);
    ASSERT_NE(dialog, nullptr);
    // With nothing typed, the first pair, *.log, is in force.
    EXPECT_EQ(qnui::FileDialogListNames(dialog, qnui::kFileDialogFileList), Names({"a.log", "b.log"}));
    Type("*.txt");
    // A name with wildcards is a filter and not a choice, so Return leaves the dialog up.
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(qnui::FileDialogListNames(dialog, qnui::kFileDialogFileList), Names({"B.txt", "x.txt"}));
    // the type pop-up: Down picks the next pair and the typed filter goes
    SetFocus(GetDlgItem(dialog, qnui::kFileDialogType));
    Key(VK_DOWN);
    // The pattern * brings back all four regular files, but still neither .hidden nor the pipe.
    EXPECT_EQ(qnui::FileDialogListNames(dialog, qnui::kFileDialogFileList), Names({"B.txt", "a.log", "b.log", "x.txt"}));
    Key(VK_UP);
    // Going back gives *.log again, not the *.txt typed earlier.
    EXPECT_EQ(qnui::FileDialogListNames(dialog, qnui::kFileDialogFileList), Names({"a.log", "b.log"}));
    DestroyWindow(dialog);
}

TEST_F(FileDialogTest, SaveAppendsTheDefaultExtensionAndAsksBeforeReplacing) {
    int answers = 0;
    // The first box is answered No and later ones Yes. The handler refers to the local counter, so
    // it is taken out again at the end of the test.
    qntest::AnswerBoxes([&](const qnui::BoxRequest&, unsigned*) { return ++answers == 1 ? IDNO : IDYES; });
    OPENFILENAMEW rec = Record(OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST, nullptr, u"txt");
    // a new name gets the extension and is taken without a question
    qnui::AnswerNextFileDialog("new");
    ASSERT_TRUE(GetSaveFileNameW(&rec));
    EXPECT_EQ(Chosen(), folder_ + "/new.txt");
    // new.txt does not exist, so nothing is asked, and the two boxes counted below both come from
    // x.txt.
    EXPECT_TRUE(qnui::RecordedMessageBoxes().empty());
    // x.txt exists: No keeps the dialog, which takes the next answer, and Yes chooses it
    rec = Record(OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST, nullptr, u"txt");
    // There is no file called "x": the question arises because the extension is added before the
    // check for an existing file. Two answers are queued since the first ends in No.
    qnui::AnswerNextFileDialog("x");
    qnui::AnswerNextFileDialog("x");
    ASSERT_TRUE(GetSaveFileNameW(&rec));
    EXPECT_EQ(Chosen(), folder_ + "/x.txt");
    ASSERT_EQ(qnui::RecordedMessageBoxes().size(), 2u);
    EXPECT_EQ(qnui::RecordedMessageBoxes()[0].text, "x.txt already exists.\nDo you want to replace it?");
    EXPECT_EQ(qnui::RecordedMessageBoxes()[0].caption, "Save As");
    qntest::AnswerBoxes(nullptr);
}

TEST_F(FileDialogTest, BackspaceGoesUpFromAnEmptyNameOrAList) {
    OPENFILENAMEW rec = Record(0);
    qnui::FileDialogRun run{&rec, false};
    HWND dialog = qnui::CreateFileDialog(top_, &run);
    ASSERT_NE(dialog, nullptr);
    Type("sub");
    ASSERT_EQ(qnui::FileDialogFolder(dialog), folder_ + "/sub");
    // in the name field Backspace first deletes what is typed
    Type("ab", false);
    // "ab" shrinks to "a" and then to nothing while the folder stays; only the third Backspace
    // finds the field empty and goes up.
    Key(VK_BACK);
    Key(VK_BACK);
    EXPECT_EQ(qnui::FileDialogFolder(dialog), folder_ + "/sub");
    Key(VK_BACK);
    EXPECT_EQ(qnui::FileDialogFolder(dialog), folder_);
    // the folder come from is selected in the folder list, where Backspace goes up again
    HWND folders = GetDlgItem(dialog, qnui::kFileDialogFolderList);
    // sub is the only folder listed, so its index is 0. With no selection the result would be
    // LB_ERR, which is -1.
    EXPECT_EQ(SendMessageW(folders, LB_GETCURSEL, 0, 0), 0);
    SetFocus(folders);
    Key(VK_BACK);
    EXPECT_EQ(qnui::FileDialogFolder(dialog), root_);
    // Return in the folder list enters the selected folder
    Key(VK_RETURN);
    // Going up to the root selected dir, the folder come from, so Return leads back into it.
    EXPECT_EQ(qnui::FileDialogFolder(dialog), folder_);
    DestroyWindow(dialog);
}

TEST_F(FileDialogTest, TabRunsThroughThePartsAndTypeAheadJumps) {
    // Together with c.log, sub then lists apple, apricot, banana and c.log, at indices 0 to 3.
    for (const char* n : {"apple.log", "apricot.log", "banana.log"}) Touch(folder_ + "/sub/" + n);
    OPENFILENAMEW rec = Record(0);
    qnui::FileDialogRun run{&rec, false};
    HWND dialog = qnui::CreateFileDialog(top_, &run);
    ASSERT_NE(dialog, nullptr);
    Type("sub");
    const int order[] = {qnui::kFileDialogName, qnui::kFileDialogFolderList, qnui::kFileDialogFileList,
                         qnui::kFileDialogType, IDOK, IDCANCEL, qnui::kFileDialogName};
    // The focus is compared before each Tab, so entry i is the part reached after i Tabs.
    for (size_t i = 0; i + 1 < std::size(order); ++i) {
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, order[i])) << i;
        Key(VK_TAB);
    }
    SetFocus(GetDlgItem(dialog, qnui::kFileDialogFileList));
    HWND files = GetDlgItem(dialog, qnui::kFileDialogFileList);
    // "a" and "ap" still fit apple.log; the "r" moves the selection on to apricot.log.
    Type("apr", false);
    EXPECT_EQ(SendMessageW(files, LB_GETCURSEL, 0, 0), 1);  // apple, apricot, banana, c.log
    HWND name = GetDlgItem(dialog, qnui::kFileDialogName);
    EXPECT_EQ(GetWindowTextUtf8(name), "apricot.log");
    qnui::AdvanceFakeTime(2000);  // a pause starts the typing afresh
    // Without the pause this would extend the search to "aprc", which no name begins with.
    Type("c", false);
    EXPECT_EQ(SendMessageW(files, LB_GETCURSEL, 0, 0), 3);
    Key(VK_RETURN);
    EXPECT_EQ(run.result, IDOK);
    EXPECT_EQ(Chosen(), folder_ + "/sub/c.log");
    DestroyWindow(dialog);
}

TEST_F(FileDialogTest, ANameThatIsNotUtf8IsShownReplacedAndChosenByItsBytes) {
    // The bytes 0xff and 0xfe never occur in UTF-8, so this file name cannot be decoded.
    const std::string odd = std::string("odd\xff\xfe") + ".log";
    Touch(folder_ + "/" + odd);
    OPENFILENAMEW rec = Record(OFN_FILEMUSTEXIST);
    qnui::FileDialogRun run{&rec, false};
    HWND dialog = qnui::CreateFileDialog(top_, &run);
    ASSERT_NE(dialog, nullptr);
    HWND files = GetDlgItem(dialog, qnui::kFileDialogFileList);
    const Names names = qnui::FileDialogListNames(dialog, qnui::kFileDialogFileList);
    // The helper returns names as their raw bytes, which lets the row be found although its
    // displayed text differs.
    const auto at = std::find(names.begin(), names.end(), odd);
    ASSERT_NE(at, names.end());
    const int index = static_cast<int>(at - names.begin());
    RECT item{};
    SendMessageW(files, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    // LB_GETITEMRECT answers in client coordinates of the list while clicks are injected in screen
    // coordinates, hence the conversion below.
    POINT p{item.left + 10, (item.top + item.bottom) / 2};
    ClientToScreen(files, &p);
    qnui::InjectClick(p.x, p.y);
    qnui::PumpMessages();
    EXPECT_EQ(SendMessageW(files, LB_GETCURSEL, 0, 0), index);
    // Each undecodable byte shows as U+FFFD, written here as EF BF BD. The shown text can no
    // longer give the name back, so the choice has to carry the original bytes.
    EXPECT_EQ(GetWindowTextUtf8(GetDlgItem(dialog, qnui::kFileDialogName)), "odd\xEF\xBF\xBD\xEF\xBF\xBD.log");
    Key(VK_RETURN);
    EXPECT_EQ(run.result, IDOK);
    EXPECT_EQ(Chosen(), folder_ + "/" + odd);
    DestroyWindow(dialog);
}

TEST_F(FileDialogTest, AFolderThatCannotBeListedIsSaidAndTheDialogStays) {
    mkdir((folder_ + "/gone").c_str(), 0755);
    OPENFILENAMEW rec = Record(0);
    qnui::FileDialogRun run{&rec, false};
    HWND dialog = qnui::CreateFileDialog(top_, &run);
    ASSERT_NE(dialog, nullptr);
    HWND folders = GetDlgItem(dialog, qnui::kFileDialogFolderList);
    ASSERT_EQ(qnui::FileDialogListNames(dialog, qnui::kFileDialogFolderList), Names({"gone", "sub"}));
    // Removed after the dialog has read its folder, so the list still offers an entry that is
    // gone.
    rmdir((folder_ + "/gone").c_str());
    SetFocus(folders);
    // gone sorts before sub and so has index 0.
    SendMessageW(folders, LB_SETCURSEL, 0, 0);
    Key(VK_RETURN);
    EXPECT_EQ(qnui::FileDialogFolder(dialog), folder_);
    ASSERT_EQ(qnui::RecordedMessageBoxes().size(), 1u);
    EXPECT_NE(qnui::RecordedMessageBoxes()[0].text.find("cannot be opened"), std::string::npos);
    if (geteuid() != 0) {
        // a folder without permissions (the superuser reads any folder)
        mkdir((folder_ + "/locked").c_str(), 0);
        // Typed text goes to the part with the focus, which is still the folder list.
        SetFocus(GetDlgItem(dialog, qnui::kFileDialogName));
        Type("locked");
        EXPECT_EQ(qnui::FileDialogFolder(dialog), folder_);
        // The records were not cleared in between, so this is the earlier box plus one new one.
        EXPECT_EQ(qnui::RecordedMessageBoxes().size(), 2u);
        chmod((folder_ + "/locked").c_str(), 0755);
    }
    EXPECT_EQ(run.result, 0);
    DestroyWindow(dialog);
}

TEST_F(FileDialogTest, APathLongerThanTheCallersBufferIsRefusedNotCut) {
    OPENFILENAMEW rec = Record(0);
    // Only the stated size shrinks; the buffer behind it still has 4096 units.
    rec.nMaxFile = 64;
    // The name alone has 84 characters, more than the 64 allowed even before the folder is put in
    // front.
    qnui::AnswerNextFileDialog(std::string(80, 'n') + ".log");
    EXPECT_FALSE(GetSaveFileNameW(&rec));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
}

TEST(FileDialogPaths, ResolveAndMatch) {
    EXPECT_EQ(qnui::ResolveTypedPath("/a/b", "c"), "/a/b/c");
    // Two steps up from /a/b reach the root, and the third stays there.
    EXPECT_EQ(qnui::ResolveTypedPath("/a/b", "../../../x"), "/x");
    // An absolute path ignores the folder; the doubled slash, the "." and the trailing slash drop
    // out.
    EXPECT_EQ(qnui::ResolveTypedPath("/a/b", "/p//q/./r/"), "/p/q/r");
    EXPECT_EQ(qnui::ResolveTypedPath("/", ".."), "/");
    // "*.*" matches a name without a dot too, as is usual on Windows.
    EXPECT_TRUE(qnui::NameMatchesPatterns("noext", "*.*"));
    EXPECT_TRUE(qnui::NameMatchesPatterns("a.log", "*.txt; *.log"));
    EXPECT_FALSE(qnui::NameMatchesPatterns("a.log", "*.txt"));
    // 0xff is never valid UTF-8, and 0xc3 opens a two-byte sequence that "(" cannot complete. The
    // last three bytes are a proper euro sign.
    const std::string odd = "a\xff\xc3(\xe2\x82\xac.log";
    const std::u16string wide = qnui::DialogPathToWide(odd);
    // A bad byte becomes the lone surrogate 0xDC00 plus its value: 0xff gives 0xdcff and 0xc3
    // gives 0xdcc3. Valid UTF-8 never decodes to these, so the way back is unambiguous.
    EXPECT_EQ(wide, std::u16string(u"a\xdcff\xdcc3(\x20ac.log"));
    EXPECT_EQ(qnui::DialogPathFromWide(wide), odd);
}

}  // namespace

namespace {

// A save dialog asked not to return read-only files says so and stays open for another name; an
// open dialog with the same flag still takes a read-only file, which it only reads.
TEST_F(FileDialogTest, ASaveDialogRefusesAReadOnlyFileItWasToldNotToReturn) {
    const std::string locked = folder_ + "/locked.txt";
    Touch(locked);
    // Mode 0444 has no write bit, which makes the file read-only.
    ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
    qntest::AnswerBoxes([](const qnui::BoxRequest&, unsigned*) { return IDOK; });
    OPENFILENAMEW rec = Record(OFN_NOREADONLYRETURN | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT);
    qnui::AnswerNextFileDialog("locked.txt");
    // Taken by the same dialog after it has refused locked.txt.
    qnui::AnswerNextFileDialog("free.txt");
    ASSERT_TRUE(GetSaveFileNameW(&rec));
    EXPECT_EQ(Chosen(), folder_ + "/free.txt");
    // One box only: the refusal comes in place of the question about replacing, and free.txt is
    // new.
    ASSERT_EQ(qnui::RecordedMessageBoxes().size(), 1u);
    // The refusal names the full path, while the question about replacing gives just the file
    // name.
    EXPECT_EQ(qnui::RecordedMessageBoxes()[0].text,
              locked + "\nThis file is set to read-only.\nTry again with a different file name.");
    // without the flag the same file is only asked about, as any existing one
    qnui::ClearRecordedMessageBoxes();
    qntest::AnswerBoxes([](const qnui::BoxRequest&, unsigned*) { return IDYES; });
    rec = Record(OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT);
    qnui::AnswerNextFileDialog("locked.txt");
    ASSERT_TRUE(GetSaveFileNameW(&rec));
    EXPECT_EQ(Chosen(), locked);
    ASSERT_EQ(qnui::RecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(qnui::RecordedMessageBoxes()[0].text, "locked.txt already exists.\nDo you want to replace it?");
    // an open dialog reads it
    qnui::ClearRecordedMessageBoxes();
    // Overwrites the buffer that still held the previous choice, so the path checked below comes
    // from the open dialog.
    rec = Record(OFN_NOREADONLYRETURN | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST);
    qnui::AnswerNextFileDialog("locked.txt");
    ASSERT_TRUE(GetOpenFileNameW(&rec));
    EXPECT_EQ(Chosen(), locked);
    EXPECT_TRUE(qnui::RecordedMessageBoxes().empty());
    qntest::AnswerBoxes(nullptr);
}

}  // namespace
