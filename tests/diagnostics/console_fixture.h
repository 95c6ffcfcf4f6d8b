// A headless window system, a private settings file and captured log lines for the console tests.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnostics/console/console_window.h"
#include "support/test_support.h"

class ConsoleFixture : public ::testing::Test {
public:
    static std::vector<std::string>& Logged();
    // Keys through the window system's input, with Shift held when asked.
    void Key(int vk, bool shift = false);

protected:
    void SetUp() override;
    void TearDown() override;
    // Replaces the settings file with these lines (section [Console] unless a line names one).
    void WriteSettings(const std::string& consoleLines);
    int Setting(const char* key);
    void Write(const std::string& text) { ConsoleWriteText(text.data(), text.size()); }
    void Command(int id);

    qntest::PrivateHome home_;
};
