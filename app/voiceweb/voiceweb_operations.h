// The web and voice builders by name, for the report-table tool: each takes its arguments as
// texts and numbers and gives a table text, or a chart's PNG bytes; no result is "no table".
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data/report_controller.h"

struct VoiceWebOperation {
    std::vector<const char*> args;  // "text" or "number" per argument
    std::function<TextTable(const std::vector<std::string>& texts, const std::vector<int32_t>& numbers)> run;
};
std::map<std::string, VoiceWebOperation> VoiceWebOperations();
// The PNG bytes of a chart handle (freed); no result without a handle.
TextTable PngTable(MemHandle handle);
