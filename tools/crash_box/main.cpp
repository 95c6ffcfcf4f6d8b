// qn-crash-box: the message box a failing program shows when its settings ask the user what to
// do with an exception. The crash handler cannot draw from inside a signal handler, so it starts
// this program and waits for the answer, given back as the exit status.
//
//   qn-crash-box --fatal TEXT   "Fatal Exception" with OK (status 13)
//   qn-crash-box --ask TEXT     "Exception Detected -- Ignore to Debug" with Abort (10), Retry (11),
//                               Ignore (12)
// Status 2: wrong arguments or no display to show the box on.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/os/utf16_text.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/screen.h"
#include "platform/ui/wm_internal.h"

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "--fatal") != 0 && std::strcmp(argv[1], "--ask") != 0)) {
        std::fprintf(stderr, "qn-crash-box: usage: qn-crash-box (--fatal|--ask) TEXT\n");
        return 2;
    }
    const bool fatal = std::strcmp(argv[1], "--fatal") == 0;
    if (!InitWindowSystemX11(640, 300)) {
        std::fprintf(stderr, "qn-crash-box: no X display to show the message on\n");
        return 2;
    }
    const std::u16string text = qnos::Utf8ToUtf16(argv[2]);
    const int answer =
        fatal ? MessageBoxW(nullptr, text.c_str(), u"Fatal Exception", MB_OK | MB_ICONERROR | MB_SETFOREGROUND)
              : MessageBoxW(nullptr, text.c_str(), u"Exception Detected -- Ignore to Debug",
                            MB_ABORTRETRYIGNORE | MB_ICONERROR);
    ShutdownWindowSystem();
    if (fatal) return 13;
    return answer == IDRETRY ? 11 : answer == IDIGNORE ? 12 : 10;
}
