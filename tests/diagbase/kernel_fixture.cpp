// Settings table, captured lines and the kernel run of the task-kernel tests.
#include "kernel_fixture.h"

#include <mutex>

#include "diagnostics/base/clock.h"
#include "diagnostics/base/iorequest.h"

namespace {

// Gives task-kernel tests a settings table, a log capture and a way to run code inside the kernel.
// The hooks are plain functions, so the table and the lines are shared by the whole process under
// one mutex. Creating an environment empties them and installs the hooks, and destroying it puts
// the saved hooks back, so only one environment should exist at a time. Run hands its body to
// MainRoutine, while Spawn stores a body and passes its address to BodyEntry.
std::mutex gMutex;
std::map<std::string, int> gSettings;
std::vector<std::string> gLines;

int TableSetting(const char* section, const char* key, int defaultValue) {
    std::lock_guard<std::mutex> guard(gMutex);
    auto it = gSettings.find(std::string(section) + "/" + key);
    return it == gSettings.end() ? defaultValue : it->second;
}

void CaptureLine(const char* text) {
    std::lock_guard<std::mutex> guard(gMutex);
    gLines.emplace_back(text ? text : "");
}

void BodyEntry(ZWTaskHandle handle) {
    ZWTaskTCB* task = ZWTaskFromHandle(handle);
    (*static_cast<std::function<void()>*>(task->argument))();
}

int MainRoutine(void* argument) {
    auto* body = static_cast<const std::function<void()>*>(argument);
    // The main routine starts inside a critical section. It leaves it so that tasks can switch
    // while the body runs, and enters it again before returning.
    ZWTaskLeaveCritical(false);
    (*body)();
    ZWTaskYield();
    ZWTaskEnterCritical(false);
    return 7;
}

}  // namespace

KernelTestEnv::KernelTestEnv() {
    {
        std::lock_guard<std::mutex> guard(gMutex);
        gSettings.clear();
        gLines.clear();
    }
    DiagHooks hooks;
    hooks.getSettingInt = TableSetting;
    hooks.printLine = CaptureLine;
    saved_ = SetDiagHooks(hooks);
    ZWTaskResetSettingsForTest();
    ResetThreadReportsForTest();
}

KernelTestEnv::~KernelTestEnv() {
    ResetIOPoolsForTest();
    ClearFakeMicroseconds();
    ZWTaskResetSettingsForTest();
    ForgetMainThreadForTest();
    SetDiagHooks(saved_);
}

void KernelTestEnv::Set(const std::string& section, const std::string& key, int value) {
    std::lock_guard<std::mutex> guard(gMutex);
    gSettings[section + "/" + key] = value;
}

std::vector<std::string> KernelTestEnv::Lines() const {
    std::lock_guard<std::mutex> guard(gMutex);
    return gLines;
}

int KernelTestEnv::CountLines(const std::string& text) const {
    std::lock_guard<std::mutex> guard(gMutex);
    int n = 0;
    for (const auto& line : gLines)
        if (line.find(text) != std::string::npos) ++n;
    return n;
}

void KernelTestEnv::ClearLines() {
    std::lock_guard<std::mutex> guard(gMutex);
    gLines.clear();
}

int KernelTestEnv::Run(const std::function<void()>& body, size_t stackBytes) {
    void* currentArgument = nullptr;
    return ZWTaskRunKernel(stackBytes, &currentArgument, 0, MainRoutine, const_cast<std::function<void()>*>(&body));
}

ZWTaskHandle KernelTestEnv::Spawn(std::function<void()> body, size_t stackSize) {
    // A std::list never moves its elements, so the address given to the task stays valid when
    // later calls add more bodies.
    bodies_.push_back(std::move(body));
    return ZWTaskCreate(stackSize, BodyEntry, &bodies_.back());
}
