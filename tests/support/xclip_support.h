// The clipboard tests' other program: xclip run to its end while our side serves the display,
// and xclip holding a file as the clipboard until the test ends it.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace xcliptest {

// Lets the window system serve the display's requests for a moment.
void Pump();
// A file of the bytes in the temporary folder (the caller removes it).
std::string TempFile(const std::string& name, const std::string& bytes);
// Runs xclip with the arguments to its end while our side serves the selection; what it printed.
std::string RunXclip(const std::vector<std::string>& args, int* status = nullptr);

class XclipOwner {
public:
    XclipOwner(const std::string& path, const std::string& type);
    ~XclipOwner();
    XclipOwner(const XclipOwner&) = delete;
    XclipOwner& operator=(const XclipOwner&) = delete;
    // Whether xclip owns the clipboard (and our side has learnt that it lost it).
    bool ready() const { return ready_; }

private:
    pid_t pid_ = 0;
    bool ready_ = false;
};

}  // namespace xcliptest
