// qn-formview: opens a form template in a form window of a framework application, as the program
// opens its windows, runs an input script against it and writes the screen, the window as the
// display shows it, or the window's text export.
//
//   qn-formview [--rez FILE]... [--size W H] (--form ID | --list) [--bar POS:ID]... [--input SCRIPT]
//               [--png OUT | --grab OUT] [--text OUT] [--split h|v]
//   qn-formview --table FILE [--sep tab|comma] [--sort COL[:desc]] [--group COL] [--filter TEXT]
//               [--attrs N] ...: the file's table in a window of its own
//
// --split puts the form pane and an empty second pane into a splitter layout pane, shared half
// and half, with the bar between them horizontal (h) or vertical (v).
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "diagnostics/base/clock.h"
#include "fields/layout_pane.h"
#include "fields/text_fields.h"
#include "fields/status_nav_bars.h"
#include "files/resources/resource_chain.h"
#include "graphics/date_picker.h"
#include "graphics/form_field_classes.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/image_codecs.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/input.h"
#include "platform/ui/menu.h"
#include "platform/ui/screen.h"
#include "platform/ui/testhooks.h"
#include "platform/ui/window.h"
#include "script_lines.h"
#include "script_player.h"
#include "table_window.h"
#include "windows/application.h"
#include "windows/form.h"
#include "windows/form_template.h"
#include "windows/form_wind.h"
#include "windows/window_utils.h"
#include "windows/windows_setup.h"

namespace {

uint64_t FakeClockMicros() { return qnui::NowMs() * 1000; }

const char* kSelf = "qn-formview";

int Usage() {
    std::fprintf(stderr,
                 "usage: %s [--rez FILE]... [--size W H] (--form ID | --list) [--bar POS:ID]... [--input SCRIPT] "
                 "[--png OUT | --grab OUT] [--text OUT] [--split h|v]\n"
                 "       %s --table FILE [--sep tab|comma] [--sort COL[:desc]] [--group COL] [--filter TEXT] "
                 "[--attrs N] [--input SCRIPT] [--png OUT | --grab OUT] [--text OUT]\n",
                 kSelf, kSelf);
    return 2;
}

bool ParseInt(const char* text, long min, long max, long* out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < min || v > max) return false;
    *out = v;
    return true;
}

// The links searched before the program's own resources, in the order the files are given.
const int kRezLinks[] = {kLinkFirstApp, kLinkSecondApp, kLinkSecondExtra, kLinkFirstExtra, kLinkSpare};

// A bar to open after the form: POS 0-3 and a template id above 0.
struct BarArgument {
    int position;
    int32_t formId;
};

bool ParseBar(const std::string& text, BarArgument* out) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    long position = 0, id = 0;
    if (!ParseInt(text.substr(0, colon).c_str(), 0, 3, &position) || !ParseInt(text.substr(colon + 1).c_str(), 1, 32767, &id))
        return false;
    *out = BarArgument{static_cast<int>(position), static_cast<int32_t>(id)};
    return true;
}

int ListTemplates() {
    std::map<int32_t, std::string> found;
    EnumResources(
        kFormTemplateType,
        [](FourCC, ConstStringPtr, uint16_t, int32_t id, void* data) {
            auto* map = static_cast<std::map<int32_t, std::string>*>(data);
            if (map->count(id)) return 0;
            FormTemplateHeader header;
            std::string title;
            if (LoadFormTemplate(kFormTemplateType, id, &header) == 0)
                title.assign(reinterpret_cast<const char*>(header.title + 1), header.title[0]);
            (*map)[id] = title;
            return 0;
        },
        &found);
    for (const auto& [id, title] : found) std::printf("%d %s\n", static_cast<int>(id), title.c_str());
    return 0;
}

class FileSink : public CTextExportSink {
public:
    void Write(const char* text, size_t length) override { data.append(text, length); }
    std::string data;
};

// A context menu that a script line opens would hold the script in its loop: it is closed from
// the next idle step, which the menu loop still runs.
class ViewerApp : public CFrameApplication {
public:
    int Idle() override {
        if (closeMenus) EndMenu();
        return CFrameApplication::Idle();
    }
    bool closeMenus = false;
};

// Runs the loop until no message and no queued command is left (bounded, so that a window that
// keeps posting cannot hold the viewer forever).
void Settle(ViewerApp* app) {
    for (int round = 0; round < 200; ++round) {
        MSG msg;
        bool any = false;
        for (int guard = 0; guard < 10000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++guard) {
            any = true;
            if (msg.message == WM_QUIT) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        const bool queued = !IsEventQueueEmpty();
        app->Idle();
        if (!any && !queued) return;
    }
}

// With --split the form is built inside a splitter layout pane that fills the window: the form
// moves into it as soon as its own window exists, before any box or child pane is made.
class SplitForm : public CForm {
public:
    explicit SplitForm(CSplitterLayoutPane* host) : host_(host) {}
    CPaneBox* CreateRootBox() override {
        if (host_ && host_->GetHWND() && GetHWND()) {
            CView::Attach(WhichView(), host_, GetNextHandler());
            ::SetParent(GetHWND(), host_->GetHWND());
        }
        return CForm::CreateRootBox();
    }

private:
    CSplitterLayoutPane* host_;
};

class SplitFormWind : public CFormWind {
public:
    explicit SplitFormWind(bool vertical) : vertical_(vertical) {}
    CForm* NewForm() override {
        RECT content{};
        GetLocalClientRect(&content);
        splitter = new CSplitterLayoutPane();
        if (splitter->CreateLayoutPane(1000, content, this, vertical_) != 0) {
            delete splitter;
            splitter = nullptr;
            return CFormWind::NewForm();
        }
        return new SplitForm(splitter);
    }
    // The empty second pane and the bar, half and half. The form keeps the extent the bar gives
    // it; both may be dragged down to nothing.
    bool Split() {
        CForm* form = GetForm();
        if (!splitter || !form || form->GetParent() != splitter) return false;
        RECT all{};
        splitter->GetLocalClientRect(&all);
        OffsetRectTo(&all, 0, 0);
        RECT first{}, second{}, bar{};
        SplitRectByPercent(all, 50, &first, &second, &bar, vertical_ ? 0 : 1, 0);
        auto* empty = new CPane();
        if (empty->CreateWithFlags(1002, 0x4000, &second, splitter, splitter) != 0) {
            delete empty;
            return false;
        }
        form->SetFrame(first);
        if (splitter->SetSplitPanes(form, empty, bar, PaneLimits{0x02, -1, 0, -1}, PaneLimits{0x01, -1, 0, -1}) != 0)
            return false;
        splitter->ArrangeBars(0, 0);
        for (CWin* w : {static_cast<CWin*>(splitter), static_cast<CWin*>(empty), static_cast<CWin*>(splitter->SplitBar())})
            ShowWindow(w->GetHWND(), SW_SHOW);
        InvalidateWindowTree(GetHWND());
        return true;
    }
    CSplitterLayoutPane* splitter = nullptr;

private:
    bool vertical_;
};

// 0, or the script line's number that could not run.
int RunScript(ViewerApp* app, const ScriptTarget& target, const std::vector<ScriptLine>& lines) {
    int number = 0;
    for (const ScriptLine& line : lines) {
        ++number;
        if (!RunInputLine(line, target, [app] { Settle(app); })) return number;
        Settle(app);
    }
    return 0;
}

bool WriteFile(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> rezFiles;
    long width = 1024, height = 768, formId = -1;
    bool list = false;
    std::string input, png, grab, text;
    TableOptions table;
    std::vector<BarArgument> bars;
    int split = 0;  // 'h' or 'v'
    for (int i = 1; i < argc; ++i) {
        if (const int taken = ParseTableOption(argc, argv, &i, &table)) {
            if (taken < 0) return Usage();
            continue;
        }
        const std::string a = argv[i];
        auto value = [&](std::string* out) {
            if (i + 1 >= argc) return false;
            *out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--rez") {
            if (!value(&v)) return Usage();
            rezFiles.push_back(v);
        } else if (a == "--size") {
            if (i + 2 >= argc || !ParseInt(argv[i + 1], 200, 4096, &width) || !ParseInt(argv[i + 2], 200, 4096, &height))
                return Usage();
            i += 2;
        } else if (a == "--form") {
            if (!value(&v) || !ParseInt(v.c_str(), -32768, 32767, &formId)) return Usage();
        } else if (a == "--bar") {
            BarArgument bar{};
            if (!value(&v) || !ParseBar(v, &bar)) return Usage();
            bars.push_back(bar);
        } else if (a == "--list") {
            list = true;
        } else if (a == "--input") {
            if (!value(&input)) return Usage();
        } else if (a == "--png") {
            if (!value(&png)) return Usage();
        } else if (a == "--grab" || a == "--x11-grab") {
            if (!value(&grab)) return Usage();
        } else if (a == "--text") {
            if (!value(&text)) return Usage();
        } else if (a == "--split") {
            if (!value(&v) || (v != "h" && v != "v")) return Usage();
            split = v[0];
        } else {
            return Usage();
        }
    }
    const bool tableMode = !table.file.empty();
    if (int(list) + int(formId != -1) + int(tableMode) != 1) return Usage();  // one of --form, --list and --table
    if (!png.empty() && !grab.empty()) return Usage();
    if (rezFiles.size() > sizeof kRezLinks / sizeof kRezLinks[0]) {
        std::fprintf(stderr, "%s: at most %zu resource files\n", kSelf, sizeof kRezLinks / sizeof kRezLinks[0]);
        return 2;
    }
    std::vector<ScriptLine> script;
    if (!input.empty()) {
        std::ifstream in(input, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "%s: cannot read %s\n", kSelf, input.c_str());
            return 2;
        }
        std::stringstream all;
        all << in.rdbuf();
        int bad = 0;
        if (!ParseScript(all.str(), &script, &bad)) {
            std::fprintf(stderr, "%s: %s:%d: not a script line\n", kSelf, input.c_str(), bad);
            return 2;
        }
    }

    if (!InstallFormFieldClasses()) {
        std::fprintf(stderr, "%s: the program's resources are missing\n", kSelf);
        return 1;
    }
    std::vector<CResourceFile*> opened;
    for (size_t i = 0; i < rezFiles.size(); ++i) {
        CResourceFile* file = OpenResourceFile(rezFiles[i].c_str());
        if (!file) {
            std::fprintf(stderr, "%s: %s is not a readable resource file\n", kSelf, rezFiles[i].c_str());
            for (CResourceFile* f : opened) f->Dispose();
            return 1;
        }
        opened.push_back(file);
        SetResourceLink(kRezLinks[i], file);
    }
    auto closeFiles = [&] {
        for (size_t i = 0; i < opened.size(); ++i) {
            SetResourceLink(kRezLinks[i], nullptr);
            opened[i]->Dispose();
        }
        SetResourceLink(kLinkModule, nullptr);
    };
    if (list) {
        const int st = ListTemplates();
        closeFiles();
        return st;
    }

    const bool output = !png.empty() || !grab.empty() || !text.empty();
    if (!grab.empty()) {
        if (!InitWindowSystemX11(static_cast<int>(width), static_cast<int>(height))) {
            std::fprintf(stderr, "%s: the display cannot be opened\n", kSelf);
            closeFiles();
            return 1;
        }
    } else {
        InitWindowSystem(static_cast<int>(width), static_cast<int>(height), output);
    }
    if (output) {
        // The framework's ticks (timer tasks) follow the fake clock too, so that waits are exact.
        qnui::UseFakeClock(true, 1000);
        SetRawClockSource(&FakeClockMicros);
    }
    StartDrawingWithDefaults();
    int status = 0;
    auto* app = new ViewerApp();
    if (app->Start(false) != 0) {
        std::fprintf(stderr, "%s: the application could not start\n", kSelf);
        ShutdownWindowSystem();
        closeFiles();
        return 1;
    }
    LoadWindowPlacementsFromBytes(nullptr, 0);
    app->DoCommand(133);  // no start-up splash
    Settle(app);
    auto* splitWindow = !tableMode && split ? new SplitFormWind(split == 'h') : nullptr;
    CFormWind* formWindow = tableMode ? nullptr : splitWindow ? splitWindow : new CFormWind();
    CTableViewWind* tableWindow = tableMode ? new CTableViewWind() : nullptr;
    CTBWind* window = formWindow ? static_cast<CTBWind*>(formWindow) : tableWindow;
    const ScriptTarget target = MakeScriptTarget(window);
    std::string why;
    const int opened_status = tableWindow ? tableWindow->Open(table, &why) : formWindow->Open(static_cast<int32_t>(formId));
    if (opened_status != 0) {
        if (tableWindow) std::fprintf(stderr, "%s: %s\n", kSelf, why.c_str());
        else std::fprintf(stderr, "%s: form %d could not be opened (status %d)\n", kSelf, static_cast<int>(formId), opened_status);
        status = opened_status == 2 ? 2 : 1;
    } else if (splitWindow && !splitWindow->Split()) {
        std::fprintf(stderr, "%s: the form's pane could not be split\n", kSelf);
        status = 1;
    } else {
        // The bars open after the form, as the program opens them.
        for (const BarArgument& bar : bars)
            if (target.Alive()) window->OpenBar(nullptr, false, false, bar.formId, bar.position, nullptr, 0, 0);
        Settle(app);
        if (target.Alive() && target.GetForm()) target.GetForm()->Focus();
        Settle(app);
        if (!output) {
            app->Run();
        } else {
            app->closeMenus = true;
            const int bad = RunScript(app, target, script);
            app->closeMenus = false;
            if (bad) {
                std::fprintf(stderr, "%s: %s:%d: the line cannot be carried out\n", kSelf, input.c_str(), bad);
                status = 2;
            }
        }
        if (status == 0 && !png.empty() && WriteScreenPng(png.c_str()) != 0) {
            std::fprintf(stderr, "%s: cannot write %s\n", kSelf, png.c_str());
            status = 1;
        }
        if (status == 0 && !grab.empty()) {
            PresentScreen();
            cairo_surface_t* grabbed = GrabDisplayedScreen();
            if (!grabbed || GdiWriteSurfacePng(grabbed, grab.c_str()) != 0) {
                std::fprintf(stderr, "%s: could not read the display back into %s\n", kSelf, grab.c_str());
                status = 1;
            }
            if (grabbed) cairo_surface_destroy(grabbed);
        }
        if (status == 0 && !text.empty()) {
            FileSink sink;
            if (target.Alive() && target.GetForm()) target.GetForm()->PrintContents(&sink);
            else if (target.Alive() && tableWindow) tableWindow->Pane()->PrintContents(&sink);
            if (!WriteFile(text, sink.data)) {
                std::fprintf(stderr, "%s: cannot write %s\n", kSelf, text.c_str());
                status = 1;
            }
        }
    }
    if (target.Alive()) window->Close();
    Settle(app);
    app->Dispose();
    ShutdownWindowSystem();
    closeFiles();
    return status;
}
