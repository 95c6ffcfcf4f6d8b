// qn-formview: opens a form template in a form window of a framework application, as the program
// opens its windows, runs an input script against it and writes the screen, the window as the
// display shows it, or the window's text export.
//
//   qn-formview [--rez FILE]... [--size W H] (--form ID | --list) [--input SCRIPT]
//               [--png OUT | --grab OUT] [--text OUT]
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fields/choice_setup.h"
#include "fields/date_res_setup.h"
#include "fields/text_fields.h"
#include "files/resources/resource_chain.h"
#include "files/runtime_file_hooks.h"
#include "graphics/date_picker.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/image_codecs.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/input.h"
#include "platform/ui/menu.h"
#include "platform/ui/screen.h"
#include "platform/ui/testhooks.h"
#include "platform/ui/window.h"
#include "script.h"
#include "windows/application.h"
#include "windows/form.h"
#include "windows/form_template.h"
#include "windows/form_wind.h"
#include "windows/window_utils.h"
#include "windows/windows_setup.h"

namespace {

const char* kSelf = "qn-formview";

int Usage() {
    std::fprintf(stderr,
                 "usage: %s [--rez FILE]... [--size W H] (--form ID | --list) [--input SCRIPT] "
                 "[--png OUT | --grab OUT] [--text OUT]\n",
                 kSelf);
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

struct Target {
    CFormWind* window;
    HandlerRef ref;
    bool Alive() const { return ResolveHandlerRef(ref) != nullptr && window->GetHWND(); }
};

// A script point in screen coordinates; false when the box is not in the form or the window is gone.
bool ScreenPoint(const Target& target, const ScriptPoint& p, POINT* out) {
    if (!target.Alive()) return false;
    if (p.boxId >= 0) {
        CForm* form = target.window->GetForm();
        RECT r{};
        if (!form || !form->GetBoxBounds(static_cast<int16_t>(p.boxId), &r)) return false;
        POINT c{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        form->LocalToScreen(&c);
        *out = c;
        return true;
    }
    POINT c{p.x, p.y};
    ClientToScreen(target.window->GetHWND(), &c);
    *out = c;
    return true;
}

void Click(ViewerApp* app, POINT p, int button) {
    qnui::InjectMouseMove(p.x, p.y);
    // Loops that poll the button while it is down see it released at the point.
    qnui::ScriptPointer({qnui::PointerStep{p.x, p.y, false, false, 1}});
    qnui::InjectMouseButton(button, true, p.x, p.y);
    Settle(app);
    qnui::InjectMouseButton(button, false, p.x, p.y);
    Settle(app);
}

void Modifiers(bool shift, bool control, bool down) {
    if (down) qnui::SetInjectedModifiers(shift, control, false);
    if (control) qnui::InjectKey(VK_CONTROL, down);
    if (shift) qnui::InjectKey(VK_SHIFT, down);
    if (!down) qnui::SetInjectedModifiers(false, false, false);
}

// 0, or the script line's number that could not run.
int RunScript(ViewerApp* app, const Target& target, const std::vector<ScriptLine>& lines) {
    int number = 0;
    for (const ScriptLine& line : lines) {
        ++number;
        POINT a{}, b{};
        switch (line.kind) {
        case ScriptLine::kClick:
        case ScriptLine::kDoubleClick:
        case ScriptLine::kRightClick:
            if (!ScreenPoint(target, line.a, &a)) return number;
            Click(app, a, line.kind == ScriptLine::kRightClick ? 1 : 0);
            if (line.kind == ScriptLine::kDoubleClick) Click(app, a, 0);
            break;
        case ScriptLine::kMove:
            if (!ScreenPoint(target, line.a, &a)) return number;
            qnui::InjectMouseMove(a.x, a.y);
            break;
        case ScriptLine::kDrag:
            if (!ScreenPoint(target, line.a, &a) || !ScreenPoint(target, line.b, &b)) return number;
            qnui::InjectMouseMove(a.x, a.y);
            qnui::ScriptPointer({qnui::PointerStep{a.x, a.y, true, false, 1}, qnui::PointerStep{b.x, b.y, true, false, 3},
                                 qnui::PointerStep{b.x, b.y, false, false, 1}});
            qnui::InjectMouseButton(0, true, a.x, a.y);
            Settle(app);
            qnui::InjectMouseMove(b.x, b.y);
            qnui::InjectMouseButton(0, false, b.x, b.y);
            break;
        case ScriptLine::kKey:
            Modifiers(line.shift, line.control, true);
            qnui::InjectKeyPress(line.vk, line.ch);
            Settle(app);
            Modifiers(line.shift, line.control, false);
            break;
        case ScriptLine::kType:
            for (char c : line.text) {
                const int vk = std::isalnum(static_cast<unsigned char>(c)) ? std::toupper(static_cast<unsigned char>(c))
                                                                          : (c == ' ' ? VK_SPACE : 0);
                qnui::InjectKeyPress(vk, static_cast<char32_t>(static_cast<unsigned char>(c)));
                Settle(app);
            }
            break;
        case ScriptLine::kWait:
            for (long left = line.number; left > 0; left -= 20) {
                qnui::AdvanceFakeTime(left < 20 ? static_cast<uint64_t>(left) : 20);
                Settle(app);
            }
            break;
        case ScriptLine::kCommand:
            PostCommand(static_cast<int32_t>(line.number), static_cast<intptr_t>(line.value));
            break;
        }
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
    for (int i = 1; i < argc; ++i) {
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
        } else {
            return Usage();
        }
    }
    if (list == (formId != -1)) return Usage();  // one of --form and --list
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

    InstallRuntimeFileHooks();
    InstallWindowLayerHooks();
    InstallTextFieldFactories();
    InstallChoiceClassFactories();
    InstallDateAndResourceFieldFactories();
    InstallDatePickerHooks();
    InstallImageCodecs();
    if (!GetProgramModule()) {
        std::fprintf(stderr, "%s: the program's resources are missing\n", kSelf);
        return 1;
    }
    InstallModuleResourceHooks();
    CModuleResFile* module = GetModuleResFile();
    if (module) module->Attach(GetProgramModule());
    SetResourceLink(kLinkModule, module);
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
    if (output) qnui::UseFakeClock(true, 1000);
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
    auto* window = new CFormWind();
    Target target{window, MakeHandlerRef(window)};
    const int opened_status = window->Open(static_cast<int32_t>(formId));
    if (opened_status != 0) {
        std::fprintf(stderr, "%s: form %d could not be opened (status %d)\n", kSelf, static_cast<int>(formId), opened_status);
        status = 1;
    } else {
        Settle(app);
        if (target.Alive() && window->GetForm()) window->GetForm()->Focus();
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
            if (target.Alive() && window->GetForm()) window->GetForm()->PrintContents(&sink);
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
