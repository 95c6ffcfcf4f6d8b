// A text writer that keeps what it is given in a string: what an export or a save would have written.
#pragma once
#include <string>

#include "graphics/controls/text_writer.h"

namespace qntest {

class StringWriter : public CTextWriter {
public:
    StatusCode Write(const void* bytes, int32_t count) override {
        ++writes;
        text.append(static_cast<const char*>(bytes), static_cast<size_t>(count));
        return 0;
    }
    std::string text;
    int writes = 0;
};

}  // namespace qntest
