// Templates: compiling the text of a 500-box form and building its box tree as a form does.
#include <benchmark/benchmark.h>

#include <string>

#include "runtime/encoding/codepage_registry.h"
#include "runtime/objects/property_root.h"
#include "windows/box_classes.h"
#include "windows/form_template.h"
#include "windows/pane_box.h"
#include "windows/template_text.h"

namespace {

// 50 groups of 9 fields and a button each, with rules, texts and colours: 500 boxes.
std::string FiveHundredBoxes() {
    std::string t = "version 2\nclass CPaneBox\n  Bounds 0 0 800 6000\n  Attrs 0x880\n  title \"Bench\"\nversion 2\n{\n";
    for (int g = 0; g < 50; ++g) {
        // Groups stand 110 apart and are 100 high: g = 1 covers 110 to 210, and the last, g = 49,
        // ends at 5490, inside the root's 6000.
        const int top = g * 110;
        t += "  class CGroup\n    ID " + std::to_string(100 + g) + "\n    Bounds 0 " + std::to_string(top) +
             " 780 " + std::to_string(top + 100) + "\n    Attrs 0x20000\n    BackClr 0xF0F0F000\n  {\n";
        for (int f = 0; f < 9; ++f) {
            // Ids run on in tens: group g has its fields at 1000 + g * 10 up to + 8 and its button
            // at + 9, so none repeats. Each field's rule names id + 1, which for the last field, f
            // = 8, is the button, so the target lies in the same group.
            const int id = 1000 + g * 10 + f;
            t += "    class CStringField\n      ID " + std::to_string(id) + "\n      Bounds " +
                 std::to_string(f * 80) + " 5 " + std::to_string(f * 80 + 75) +
                 " 25\n      Attrs 0x8800\n      TabPos " + std::to_string(id) + "\n      h \"Field " +
                 std::to_string(id) + "\"\n      hOtherFields \"1/" + std::to_string(id + 1) + ":H;0/" +
                 std::to_string(id + 1) + ":S\"\n";
        }
        t += "    class CButton\n      ID " + std::to_string(1000 + g * 10 + 9) +
             "\n      Bounds 10 40 90 62\n      Cmd 57\n      h \"Go\"\n      BtnTextPosition 1\n  }\n";
    }
    return t + "}\nend\n";
}

void Setup() {
    // The static's initializer runs once per process, whichever benchmark comes first; both call
    // Setup because a name filter can run either one alone.
    static bool done = [] {
        InitCodePageList();
        EnsureFrameworkClassesRegistered();
        InstallBoxClassFactories();
        return true;
    }();
    (void)done;
}

void BM_CompileFiveHundredBoxTemplate(benchmark::State& state) {
    Setup();
    const std::string text = FiveHundredBoxes();
    for (auto _ : state) {
        // Made anew each pass, so creating and freeing the output is part of the time.
        CompiledTemplate out;
        std::string error;
        if (!CompileTemplateText(text, "bench", &out, &error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(out.bytes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_CompileFiveHundredBoxTemplate)->Unit(benchmark::kMillisecond);

void BM_BuildFiveHundredBoxTree(benchmark::State& state) {
    Setup();
    CompiledTemplate out;
    std::string error;
    CompileTemplateText(FiveHundredBoxes(), "bench", &out, &error);
    for (auto _ : state) {
        // The root is constructed and destroyed within the pass, and both count in the time; the
        // template is compiled once, before the loop.
        CPaneBox root;
        root.Init(0x80, 0, RECT{0, 0, 0, 0});  // as a form's root is before it reads
        if (BuildBoxTreeFromBytes(&root, out.bytes.data(), static_cast<uint32_t>(out.bytes.size())) != 0)
            state.SkipWithError("the template did not build");
        benchmark::DoNotOptimize(root.CountChildren());
    }
    // A fixed number, not a measured one: 50 times 10 fields and buttons. The 50 CGroup boxes and
    // the root come on top.
    state.counters["boxes"] = 500;
}
BENCHMARK(BM_BuildFiveHundredBoxTree)->Unit(benchmark::kMillisecond);

}  // namespace
