// The `view` command: a template's box tree shown in a pane of a framed window sized by its header.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct ViewOptions {
    std::string source;
    std::string output;
    bool grab = false;  // read the pixels back from the display instead of the composed screen
    int width = 0;      // the window's inner size; 0 takes the template's
    int height = 0;
};

// Writes the picture; 0, or 1 with a line on stderr.
int ViewTemplate(const std::vector<uint8_t>& bytes, const ViewOptions& options);
