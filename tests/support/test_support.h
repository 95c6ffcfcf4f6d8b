// Helpers shared by the test executables: scratch folders and a private settings environment.
#pragma once
#include <string>
#include <vector>

namespace qntest {

// A fresh folder under the system's temporary folder, removed (with its contents) on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    // path() + "/" + name
    std::string file(const std::string& name) const;
private:
    std::string path_;
};

// Points XDG_CONFIG_HOME, XDG_STATE_HOME, XDG_DOCUMENTS_DIR and XDG_RUNTIME_DIR at folders under a
// temporary folder for the lifetime of the object, and puts the previous values back afterwards.
class PrivateHome {
public:
    PrivateHome();
    ~PrivateHome();
    const TempDir& root() const { return root_; }
    std::string configDir() const;     // $XDG_CONFIG_HOME/Quillane
    std::string stateDir() const;      // $XDG_STATE_HOME/Quillane
    std::string documentsDir() const;  // $XDG_DOCUMENTS_DIR
private:
    TempDir root_;
    struct Saved;
    Saved* saved_;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
std::string FixturePath(const std::string& relative);
// The cells of one row of a table as the builders and exports write it, split at its tabs (a
// trailing tab gives a last empty cell).
std::vector<std::string> TabCells(const std::string& row);

// A program run to its end: its exit status (-1 when it did not exit normally), stdout and stderr.
struct ProgramResult {
    int status = -1;
    std::string out;
    std::string err;
};
// Runs `program` with `args`, its output kept in files under `folder`; the leak checker's
// suppression report is kept out of stderr.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& folder);
// As RunProgram, but a program still running after `seconds` is killed (its status then -1) and
// `*elapsed` (when given) is set to the seconds it ran.
ProgramResult RunProgramWithin(const std::string& program, const std::vector<std::string>& args,
                               const std::string& folder, double seconds, double* elapsed = nullptr);

// Runs the form viewer `viewer` (with `--rez rez` unless rez is empty) and `args` in settings, state
// and documents folders of `tmp`'s own, so that no user setting reaches its pictures; headless
// unless `display`. Its stdout and stderr go to tmp's "out" and "err" and are read back into `out`
// and `err` when given. Answers the exit status, -1 when it did not exit normally.
int RunFormViewer(const std::string& viewer, const std::string& rez, const std::vector<std::string>& args,
                  const TempDir& tmp, bool display, std::string* err, std::string* out = nullptr);

}  // namespace qntest
