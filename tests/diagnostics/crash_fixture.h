// The fixture of the crash tests: a temporary home for child processes (settings and state
// folders) that is also the crash folder of in-process tests.
#pragma once
#include <string>

#include <gtest/gtest.h>

#include "diagnostics/crash/crash_files.h"
#include "diagnostics/probe_runner.h"
#include "support/test_support.h"

class CrashFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SetCrashFolderForTest(dir_.path().c_str());
        PrepareCrashFiles();
    }
    void TearDown() override {
        SetCrashFileName("");
        SetCrashFolderForTest(nullptr);
    }
    std::string Home() const { return dir_.path(); }
    std::string Path(const std::string& name) const { return dir_.file(name); }
    // A file in the state folder of the probe's runs.
    std::string State(const std::string& name) const { return crashtest::StateFolder(Home()) + "/" + name; }
    std::string Report() const { return qntest::ReadFileBytes(State("qn_crash_probe.RPT")); }
    qntest::TempDir dir_;
};

class CrashReport : public CrashFixture {};
class CrashRotation : public CrashFixture {};
class MiniDump : public CrashFixture {};
