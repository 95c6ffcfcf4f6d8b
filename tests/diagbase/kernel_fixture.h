// Helpers of the task-kernel tests: settings from a table, captured log lines, and a kernel run
// whose main routine runs a test body with switching enabled.
#pragma once
#include <functional>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "diagnostics/base/diag_hooks.h"
#include "diagnostics/base/tasks.h"

class KernelTestEnv {
public:
    KernelTestEnv();
    ~KernelTestEnv();
    void Set(const std::string& section, const std::string& key, int value);
    std::vector<std::string> Lines() const;
    int CountLines(const std::string& text) const;
    void ClearLines();
    // Runs the kernel; `body` runs on the mainline with switching enabled, then yields once so
    // that the tasks it made run until only the idle task is left.
    int Run(const std::function<void()>& body, size_t stackBytes = 8u << 20);

    // A task that runs `body` (kept alive by the environment).
    ZWTaskHandle Spawn(std::function<void()> body, size_t stackSize = 64 * 1024);

private:
    DiagHooks saved_;
    std::list<std::function<void()>> bodies_;
};
