// The open, save and folder dialogs drawn headless equal their golden pictures, and the same
// dialogs shown through the X11 backend and read back from the display equal them too.
#include <cairo.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/ui/file_dialog.h"
#include "platform/ui/folder_dialog.h"
#include "platform/ui/screen.h"
#include "platform/ui/testhooks.h"
#include "support/test_support.h"

namespace {

// A fixed folder, so that the folder shown is the same in every run.
constexpr char kFolder[] = "/tmp/qn-dialog-golden";

void MakeFolder() {
    mkdir(kFolder, 0755);
    for (const char* sub : {"archive", "reports"}) mkdir((std::string(kFolder) + "/" + sub).c_str(), 0755);
    for (const char* name : {"access.log", "error.log", "notes.txt", "Server.log"})
        qntest::WriteFileBytes(std::string(kFolder) + "/" + name, "x");
}

uint32_t Pixel(cairo_surface_t* s, int x, int y) {
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    return *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0x00FFFFFFu;
}

// The window's part of a screen picture, as a new RGB surface.
cairo_surface_t* Crop(cairo_surface_t* screen, const RECT& r) {
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, r.right - r.left, r.bottom - r.top);
    cairo_t* cr = cairo_create(out);
    cairo_set_source_surface(cr, screen, -r.left, -r.top);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(out);
    return out;
}

long Differences(cairo_surface_t* a, cairo_surface_t* b, std::string* first) {
    const int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
    if (w != cairo_image_surface_get_width(b) || h != cairo_image_surface_get_height(b)) {
        *first = "sizes differ";
        return -1;
    }
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    long n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (Pixel(a, x, y) != Pixel(b, x, y) && n++ == 0)
                *first = "first at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return n;
}

enum class Kind { Open, Save, Folder };

struct Scene {
    std::u16string file, start;
    OPENFILENAMEW record;
    qnui::FileDialogRun run;
    BROWSEINFOW info;
    qnui::FolderDialogRun folderRun;
    HWND dialog = nullptr;
};

// Builds the dialog of the kind over the fixed folder and gives its window.
HWND Build(Kind kind, Scene& s) {
    static const char16_t kFilter[] = u"Log Files (*.log)\0*.log\0All Files\0*\0";
    s.start = qnui::DialogPathToWide(kFolder);
    s.file.assign(4096, u'\0');
    if (kind == Kind::Folder) {
        s.info.lpszTitle = u"Choose a Folder Contain Log Files";
        s.folderRun.info = &s.info;
        s.dialog = qnui::CreateFolderDialog(nullptr, &s.folderRun);
        const std::u16string status = s.start + u"/reports";
        SendMessageW(s.dialog, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(status.c_str()));
        SendMessageW(s.dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(s.start.c_str()));
    } else {
        const std::u16string name = kind == Kind::Save ? u"report" : u"";
        std::copy(name.begin(), name.end(), s.file.begin());
        s.record.lpstrFilter = kFilter;
        s.record.lpstrFile = s.file.data();
        s.record.nMaxFile = static_cast<DWORD>(s.file.size());
        s.record.lpstrInitialDir = s.start.c_str();
        s.record.lpstrTitle = kind == Kind::Save ? u"Save Report" : nullptr;
        s.run.record = &s.record;
        s.run.save = kind == Kind::Save;
        s.dialog = qnui::CreateFileDialog(nullptr, &s.run);
    }
    qnui::PumpMessages();
    return s.dialog;
}

struct GoldenCase {
    Kind kind;
    const char* golden;
};

const GoldenCase kCases[] = {
    {Kind::Open, "dialogs/open.png"},
    {Kind::Save, "dialogs/save.png"},
    {Kind::Folder, "dialogs/folder.png"},
};

class FileDialogGolden : public ::testing::TestWithParam<GoldenCase> {
protected:
    void SetUp() override {
        ShutdownWindowSystem();
        MakeFolder();
    }
    void TearDown() override { ShutdownWindowSystem(); }
};

TEST_P(FileDialogGolden, HeadlessDrawingEqualsTheGolden) {
    InitWindowSystem(1280, 1024, true);
    qnui::UseFakeClock(true, 100000);
    Scene s;
    ASSERT_NE(Build(GetParam().kind, s), nullptr);
    RECT r{};
    GetWindowRect(s.dialog, &r);
    cairo_surface_t* picture = Crop(GetComposedScreen(), r);
    const std::string path = qntest::FixturePath(GetParam().golden);
    const char* update = getenv("QN_UPDATE_GOLDENS");
    if (update && std::string(update) == "1") {
        ASSERT_EQ(cairo_surface_write_to_png(picture, path.c_str()), CAIRO_STATUS_SUCCESS);
        cairo_surface_destroy(picture);
        GTEST_SKIP() << "golden written to " << path;
    }
    cairo_surface_t* golden = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(golden), CAIRO_STATUS_SUCCESS) << "missing golden " << path;
    std::string first;
    EXPECT_EQ(Differences(picture, golden, &first), 0) << first;
    cairo_surface_destroy(golden);
    cairo_surface_destroy(picture);
}

TEST_P(FileDialogGolden, TheX11GrabEqualsTheGolden) {
    const char* display = getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
    if (!InitWindowSystemX11(1280, 1024)) GTEST_SKIP() << "the display cannot be opened";
    qnui::UseFakeClock(true, 100000);
    Scene s;
    ASSERT_NE(Build(GetParam().kind, s), nullptr);
    PresentScreen();
    cairo_surface_t* grabbed = GrabDisplayedScreen();
    ASSERT_NE(grabbed, nullptr);
    RECT r{};
    GetWindowRect(s.dialog, &r);
    cairo_surface_t* picture = Crop(grabbed, r);
    cairo_surface_t* golden = cairo_image_surface_create_from_png(qntest::FixturePath(GetParam().golden).c_str());
    ASSERT_EQ(cairo_surface_status(golden), CAIRO_STATUS_SUCCESS);
    std::string first;
    EXPECT_EQ(Differences(picture, golden, &first), 0) << first;
    cairo_surface_destroy(golden);
    cairo_surface_destroy(picture);
    cairo_surface_destroy(grabbed);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, FileDialogGolden, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.golden).substr(8, 4); });

}  // namespace
