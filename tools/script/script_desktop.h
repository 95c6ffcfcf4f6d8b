// qn-script's player: runs the script's lines inside the program's own loop, aimed at the front
// window, and answers its message boxes and dialogs.
#pragma once
#include <string>
#include <vector>

#include "script_lines.h"

class CVozevevaApp;

struct ScriptPlayerOptions {
    const std::vector<ScriptLine>* lines = nullptr;
    std::string rezPath;  // a resource file searched before the program's own (empty: none)
    long idleBound = 10000000;  // idle steps one `idle` line may take
    // When set, every call the run makes on its display during the script is written here, one a
    // line, as the recording run display writes them (tests compare them with an in-process run).
    std::string recordPath;
    // Prints how many idle steps the program took while the script ran and the longest one
    // (benchmarks).
    bool stepTimes = false;
    // When set, the windows the program asks to open (Settings, reports) and what its sounds hand
    // the sound device are written here, one a line ("settings TAB", "reports KIND", "sound open
    // FORMAT", ... and at the end "sound bytes N"); sounds then play into a recording sink.
    std::string effectsPath;
    // Above 0: after start-up the program waits, by the real clock at most this long, for a second
    // start to hand over to it, and fails (status 1) when none does (tests of the single instance).
    long awaitSecondStartMs = 0;
};
void PrepareScriptPlayer(const ScriptPlayerOptions& options);

// The desktop loop: plays the script, then lets the program end.
void PlayScript(CVozevevaApp& app);

// Whether the program got as far as the script, and the exit status it left (0, 1 or 2).
bool ScriptStarted();
int ScriptStatus();
