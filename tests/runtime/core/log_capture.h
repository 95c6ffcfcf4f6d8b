// Test aid: collects the framework's level-tagged debug messages (handle and heap errors) through
// the log hook for the lifetime of the object.
#pragma once
#include <cstdarg>
#include <string>
#include <vector>

#include "runtime/debuglog.h"
#include "runtime/formatter.h"

class LogCapture {
public:
    LogCapture() {
        Lines().clear();
        previous_ = GetLogHook();
        SetLogHook(&Hook);
    }
    ~LogCapture() { SetLogHook(previous_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& lines() const { return Lines(); }
    bool Contains(const std::string& text) const {
        for (const auto& line : Lines()) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }
    void Clear() { Lines().clear(); }

private:
    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }
    static void Hook(int32_t, int32_t, const char* format, va_list args) {
        Lines().push_back(FormatTextStringV(format, args));
    }
    LogHookProc previous_;
};
