// The icon chooser over 2,000 icon ids (and the program's own), headless: filling its grid
// (collecting the ids of the resource chain, sorting them, making the items, the first paint) and
// one scroll step of the grid with its repaint (a column of 40 x 40 cells drawn as icons).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "files/resources/module_res_file.h"
#include "files/resources/resource_chain.h"
#include "files/resources/rez_fmt.h"
#include "files/zwfile.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/icon_chooser.h"
#include "graphics/image_codecs.h"
#include "platform/ui/screen.h"
#include "platform/ui/testhooks.h"
#include "platform/ui/window.h"
#include "windows/box_classes.h"
#include "windows/windows_setup.h"
#include "windows/wind.h"

namespace {

constexpr int kIds = 2000;

struct Bench {
    CWin* window = nullptr;
    CIconChooser* chooser = nullptr;
    bool ready = false;
};

// 2,000 'PNGi' icons (ids 22000 on, which the chooser takes), all with the bytes of one of the
// program's own icons, in a resource file first in the chain.
bool LinkIcons() {
    MemHandle icon = GetModuleResFile()->GetResource(MakeFourCC('P', 'N', 'G', 'i'), 15001);
    if (!icon) return false;
    const std::string path = "/tmp/qn-icon-chooser-bench.rez";
    ZWFile* file = ZWFile::New();
    file->SetPathC(path.c_str());
    auto* rez = new CRezFmt();
    if (rez->Create(&file, 0, 0) != 0) return false;
    for (int i = 0; i < kIds; ++i)
        rez->AddResource(CloneHandle(icon), MakeFourCC('P', 'N', 'G', 'i'), 22000 + i, nullptr);
    GetModuleResFile()->ReleaseResource(&icon);
    const bool saved = rez->UpdateFile() == 0;
    rez->Dispose();
    CResourceFile* icons = saved ? OpenResourceFile(path.c_str()) : nullptr;
    if (!icons) return false;
    SetResourceLink(kLinkFirstApp, icons);
    return true;
}

Bench& Setup() {
    static Bench bench;
    if (bench.ready || bench.window) return bench;
    InitWindowSystem(1280, 1024, true);
    InstallWindowLayerHooks();
    InstallBoxClassFactories();
    InstallImageCodecs();
    StartDrawingWithDefaults();
    SetResourceLink(kLinkModule, GetModuleResFile());
    if (!LinkIcons()) {
        std::fprintf(stderr, "icon chooser bench: cannot write its icons\n");
        return bench;
    }
    bench.window = new CWin();
    RECT r{20, 20, 560, 560};
    if (bench.window->Create(&r, 0, 0x0020 | 0x0100 | 0x0400, nullptr, nullptr, false) != 0) {
        std::fprintf(stderr, "icon chooser bench: no window\n");
        return bench;
    }
    bench.window->Show();
    bench.chooser = new CIconChooser();
    // The chooser's grid inside the window rather than in a popup: the same list and drawing.
    const uint32_t flags = CIconChooser::kListFlags & ~CIconChooser::kPopupList;
    bench.ready = bench.chooser->OpenIconChooser(CIconChooser::kPaneId, flags, 4, 4, 0, 0, bench.window, bench.window,
                                                 nullptr, CIconChooser::kCell, CIconChooser::kCell) == 0 &&
                  bench.chooser->List() && bench.chooser->List()->GetCount() >= kIds;
    qnui::PumpMessages();
    if (!bench.ready)
        std::fprintf(stderr, "icon chooser bench: the chooser lists %d ids\n",
                     bench.chooser->List() ? bench.chooser->List()->GetCount() : -1);
    return bench;
}

void BM_IconChooserFill(benchmark::State& state) {
    Bench& b = Setup();
    if (!b.ready) {
        state.SkipWithError("no icon chooser");
        return;
    }
    CListEditor* list = b.chooser->List();
    for (auto _ : state) {
        list->ResetContent();
        list->SetRedraw(false);
        b.chooser->Fill();
        list->SetRedraw(true);
        qnui::PumpMessages();  // the first paint
    }
    state.counters["ids"] = list->GetCount();
}
BENCHMARK(BM_IconChooserFill)->Unit(benchmark::kMillisecond);

void BM_IconChooserScrollStep(benchmark::State& state) {
    Bench& b = Setup();
    if (!b.ready) {
        state.SkipWithError("no icon chooser");
        return;
    }
    HWND list = b.chooser->List()->GetHWND();
    int step = 0;
    for (auto _ : state) {
        // Along the grid and back, a column at a time.
        SendMessageW(list, WM_HSCROLL, (step++ / 20) % 2 ? SB_LINELEFT : SB_LINERIGHT, 0);
        qnui::PumpMessages();
    }
}
BENCHMARK(BM_IconChooserScrollStep)->Unit(benchmark::kMillisecond);

}  // namespace
