// Fuzzes template reading: templates come from lang.rez before the program's own resources, so
// any bytes must give a header, a box tree in a pane box and a text dump safely and in bounded work.
#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/encoding/codepage_registry.h"
#include "runtime/objects/property_root.h"
#include "windows/box_classes.h"
#include "windows/form_template.h"
#include "windows/pane_box.h"
#include "windows/template_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool initialised = [] {
        InitCodePageList();
        EnsureFrameworkClassesRegistered();
        InstallBoxClassFactories();
        return true;
    }();
    (void)initialised;
    if (size > (1u << 20)) return 0;
    FormTemplateHeader header;
    ReadFormTemplateHeaderFromBytes(data, static_cast<uint32_t>(size), &header);
    {
        CPaneBox root;
        BuildBoxTreeFromBytes(&root, data, static_cast<uint32_t>(size));
    }
    std::string text;
    size_t damagedAt = 0;
    if (DumpTemplateText(data, size, &text, &damagedAt)) {
        // What the dumper prints must compile back to the same bytes.
        CompiledTemplate again;
        std::string error;
        if (!CompileTemplateText(text, "fuzz", &again, &error) ||
            again.bytes != std::vector<uint8_t>(data, data + size))
            __builtin_trap();
    }
    return 0;
}
