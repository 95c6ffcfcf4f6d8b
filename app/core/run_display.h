// The run display: where a run sends what it shows while it works (status line, progress, the
// details boxes, the run's buttons, the title). The main window is one; the headless one logs the
// texts and keeps them; the recording one keeps every call, for tests.
#pragma once
#include <string>
#include <vector>

// Which window of the program a call is meant for.
// Speedtally and LiveStats are the windows of those two runs: their readers show their progress there.
enum class RunWindow { Main = 0, Compact = 1, Speedtally = 2, LiveStats = 3 };

class CRunDisplay {
public:
    virtual ~CRunDisplay() = default;
    // Part 1 to 3 of the status bar; the run uses part 2.
    virtual void SetStatusText(RunWindow window, int part, const std::string& text) = 0;
    virtual void SetTitle(RunWindow window, const std::string& text) = 0;
    // The progress indicator shown or hidden, and its value out of the maximum.
    virtual void ShowProgress(RunWindow window, bool on) = 0;
    virtual void SetProgress(RunWindow window, int value, int maximum) = 0;
    // Boxes of the window's form by id.
    virtual void SetBoxText(RunWindow window, int box, const std::string& text) = 0;
    virtual void SetBoxPicture(RunWindow window, int box, int picture) = 0;
    virtual void EnableBox(RunWindow window, int box, bool on) = 0;
    virtual void ShowBox(RunWindow window, int box, bool shown) = 0;
    // The working indicator (the wait cursor of a window).
    virtual void SetWorking(bool on) = 0;
    // Whether the window exists (the Compact Mode window usually does not).
    virtual bool HasWindow(RunWindow window) const { return window == RunWindow::Main; }
    // Called after every idle step: a display that holds back changes that come with every chunk
    // of a run draws them now (`all`: the run is not reading, or a script looks at the windows) or
    // once its drawing interval has passed.
    virtual void DrawPending(bool all) { (void)all; }
};

// Runs without a screen: status texts go to the debug log and are kept in order.
class CHeadlessRunDisplay : public CRunDisplay {
public:
    void SetStatusText(RunWindow window, int part, const std::string& text) override;
    void SetTitle(RunWindow window, const std::string& text) override;
    void ShowProgress(RunWindow, bool) override {}
    void SetProgress(RunWindow window, int value, int maximum) override;
    void SetBoxText(RunWindow, int, const std::string&) override {}
    void SetBoxPicture(RunWindow, int, int) override {}
    void EnableBox(RunWindow, int, bool) override {}
    void ShowBox(RunWindow, int, bool) override {}
    void SetWorking(bool) override {}

    // Every non-empty status text shown, in order (a text shown again at once kept once), and the
    // last one (empty texts included).
    const std::vector<std::string>& StatusTexts() const { return statusTexts_; }
    const std::string& LastStatus() const { return lastStatus_; }

private:
    std::vector<std::string> statusTexts_;
    std::string lastStatus_;
    int lastPercent_ = -1;
};

// Keeps every call as one line of text ("status main 2 Done...", "box main 1010 900.00 KB",
// "enable main 1014 1", "show main 1027 0", "progress main 50/100", "shown main 1", "title compact
// ...", "picture main 1038 11218", "working 1"), and the last text and state of every box.
class CRecordingRunDisplay : public CRunDisplay {
public:
    void SetStatusText(RunWindow window, int part, const std::string& text) override;
    void SetTitle(RunWindow window, const std::string& text) override;
    void ShowProgress(RunWindow window, bool on) override;
    void SetProgress(RunWindow window, int value, int maximum) override;
    void SetBoxText(RunWindow window, int box, const std::string& text) override;
    void SetBoxPicture(RunWindow window, int box, int picture) override;
    void EnableBox(RunWindow window, int box, bool on) override;
    void ShowBox(RunWindow window, int box, bool shown) override;
    void SetWorking(bool on) override;
    bool HasWindow(RunWindow window) const override { return window == RunWindow::Main || compactExists; }

    bool compactExists = false;
    std::vector<std::string> calls;
    // The last status text of part 2 of the main window.
    std::string lastStatus;
    // Last text of a main-window box ("" when never set).
    std::string BoxText(int box) const;
    // Lines of `calls` that begin with the prefix.
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const;
};
