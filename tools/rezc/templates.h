// Form and tool-bar templates for the resource container: every forms/*.qnft and toolbars/*.qntb
// under the resource folder, compiled from text.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/base_types.h"

struct CompiledTemplateResource {
    FourCC type;
    int16_t id;
    std::vector<uint8_t> data;
    std::string origin;  // the source file
};

// False after a line on stderr (a compile error names file:line; two sources of one type and id).
bool CompileTemplateSources(const std::filesystem::path& resourceDir, std::vector<CompiledTemplateResource>* out);
