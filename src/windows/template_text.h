// The text form of form and tool-bar templates: one record per line, property names from the class
// catalogue. Compiling gives the property-list bytes the reader takes; dumping gives the text back,
// so that compile (dump (B)) = B for every stream B and dump (compile (T)) = T for dumped text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/base_types.h"

struct CompiledTemplate {
    std::vector<uint8_t> bytes;
    bool hasResourceId = false;  // a `template TYPE ID` line was given
    FourCC type = 0;
    int16_t id = 0;
};

// On an error, `error` holds "file:line: message" and the result is false.
bool CompileTemplateText(const std::string& text, const std::string& fileName, CompiledTemplate* out,
                         std::string* error);

// Appends the text of the stream's records to `text`. At a record that does not lie inside the
// bytes the result is false and `damagedAt` is its offset; the text holds the records before it.
bool DumpTemplateText(const uint8_t* bytes, size_t length, std::string* text, size_t* damagedAt);

// Whether bytes look like a compiled template rather than text (the kinds the loaders recognise).
bool LooksLikeCompiledTemplate(const uint8_t* bytes, size_t length);
