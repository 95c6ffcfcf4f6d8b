// Runs the crash probe (and other built tools) in a child process over a private settings and
// state folder, as the crash tests need: the child's own fault handling of the sanitizers is off,
// so that the crash layer sees the signals.
#pragma once
#include <string>
#include <vector>

namespace crashtest {

struct ProbeResult {
    int exitCode = -1;    // the exit status, or -1 when the child was ended by a signal
    int signal = 0;       // the signal that ended it
    std::string output;   // standard output
    std::string errors;   // standard error
};

// Runs `program` with `args`; XDG_CONFIG_HOME and XDG_STATE_HOME point at `home` + "/config" and
// `home` + "/state". No core files are written.
ProbeResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& home);
ProbeResult RunProbe(const std::vector<std::string>& args, const std::string& home);
// Writes the settings file "QN LOG VOZEVEVA.INI" under `home` with the given lines of [QNSetup]
// (and any other sections written out in `extra`).
void WriteSettings(const std::string& home, const std::string& setupLines, const std::string& extra = "");
std::string StateFolder(const std::string& home);
std::string ProbePath();
std::string RezcPath();
bool Contains(const std::string& text, const std::string& part);

}  // namespace crashtest
