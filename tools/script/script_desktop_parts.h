// What the parts of qn-script's player share: the player's state and the steps each part takes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/vozeveva_app.h"
#include "platform/os/sound_device.h"
#include "platform/ui/automation.h"
#include "script_desktop.h"
#include "windows/print_pages.h"

class CFormWind;
class CResourceFile;
class CWin;
class CZwtPane;

namespace scriptplay {

class CRecordingWrapper;

struct Player {
    ScriptPlayerOptions options;
    CVozevevaApp* app = nullptr;
    bool started = false;
    bool quit = false;
    int status = 0;
    std::vector<bool> done;      // lines already taken (answers armed ahead)
    std::deque<int> answers;     // armed `answer` lines, in order
    std::vector<int> choices;    // `choose` lines handed to the file dialogs, in order
    std::deque<int> picks;       // armed `pick` lines: the next popup menus' choices, in order
    int badPick = -1;            // a `pick` line whose item the menu did not hold enabled
    CResourceFile* rez = nullptr;
    std::unique_ptr<CRecordingWrapper> recorder;
    long steps = 0;
    double longestStep = 0;     // seconds, by the real clock
    double longestStepCpu = 0;  // seconds of this thread's processor time
    // --record-effects: the program's own hooks, wrapped, and what they and the sounds did.
    EngineHooks hooks;
    std::vector<std::string> effects;
    SoundRecording sound;
    bool handedOver = false;  // a second start's commands arrived
    PrintHooks printHooks;    // the program's own, put back at the end
    size_t mark = SIZE_MAX;   // the last `mark` line: the lines after it open the window a sweep sweeps
    HWND markFront = nullptr; // the front window at that line (a sweep's window is another)
    std::vector<HWND> markWindows;  // the windows open at that line
    std::string dialogStart;        // the kind and start folder of the last file or folder dialog
};
extern Player P;

// script_desktop.cpp: the lines, and the steps that let the program handle what a line caused.
const std::vector<ScriptLine>& Lines();
void Handle();
void Settle();
bool Idle();
bool RunLine(size_t i);

// script_answers.cpp: the answers to message boxes, popup menus and dialogs.
int AnswerBox(const qnui::BoxRequest& request, unsigned* afterMs);
bool AnswerPopup(HMENU menu, UINT* command);
void ArmChoice(size_t j);
void ArmAnswersAfter(size_t i);

// script_windows.cpp: the windows a line looks at, and what it prints or writes of them.
std::vector<CWin*> AppWindows();
CFormWind* FrontWindow();
CZwtPane* PaneOver(int id, bool evenUnseen = false);
bool ExportPane(CZwtPane* pane, const std::string& path);
bool ChooseMenuItem(int32_t command);
void ForgetScriptMenuBar();
std::string TitleOf(CWin* window);
std::string StatusOf(CFormWind* window);
bool Grab(const std::string& path, const RECT* crop);
StatusCode PrintLaunch(const std::vector<std::string>& argv, void*);
std::string WhyNotCarriedOut(const ScriptLine& line);

// script_sweep_lines.cpp: the sweep lines and the lines that open a sweep's window.
bool SweepFront(size_t i, bool main);
size_t SweepAfter(size_t i);

}  // namespace scriptplay
