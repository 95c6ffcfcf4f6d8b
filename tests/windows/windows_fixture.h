// Shared set-up of the windows layer's tests: a fresh headless window system on the fake clock
// (the framework's tick clock follows it), fake string lists, and recording handlers.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "windows/application.h"
#include "windows/command_handler.h"
#include "windows/view.h"

namespace qnwtest {

// String lists the tests define: list id and item (from 1) to text.
std::map<std::pair<int, int>, std::string>& FakeStrings();

// Records the commands it takes; optionally takes none (passes them on).
class RecordingHandler : public CCommandHandler {
public:
    int DoCommand(int32_t command) override {
        commands.push_back(command);
        controlAtDelivery.push_back(gControlDown);
        valueAtDelivery.push_back(gEventValue);
        if (passOn) return CCommandHandler::DoCommand(command);
        return 1;
    }
    std::vector<int32_t> commands;
    std::vector<bool> controlAtDelivery;
    std::vector<intptr_t> valueAtDelivery;
    bool passOn = false;
};

class RecordingWin : public CWin {
public:
    int DoCommand(int32_t command) override {
        commands.push_back(command);
        return CWin::DoCommand(command);
    }
    void DoKey(int character, int keyCode) override {
        keys.emplace_back(character, keyCode);
        CWin::DoKey(character, keyCode);
    }
    std::vector<int32_t> commands;
    std::vector<std::pair<int, int>> keys;
};

class WindowsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Debug-log lines written since SetUp.
    std::vector<std::string> LogLines();
};

}  // namespace qnwtest
