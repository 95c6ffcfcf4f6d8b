// Input-method support. The window system has no input methods (composed input arrives as
// ordinary characters), so there is no state to switch off for a password pane or to give back:
// the object keeps the framework's calls and answers as a system without an input method does.
#pragma once
#include <cstdint>

class CView;

class CImeSupport {
public:
    // Nothing to read: no input context. The caret position in a composition starts at -1.
    CImeSupport();
    ~CImeSupport();
    CImeSupport(const CImeSupport&) = delete;
    CImeSupport& operator=(const CImeSupport&) = delete;

    // Switching the input method off for a password pane: there is no input context, so 0.
    int SuspendInput();
    // Giving the user's setting back: nothing was changed, nothing to restore.
    void RestoreInput();
    // Whether the focus may pass when a pane gains (1) or loses (0) it: 1 when the flag is 0,
    // else 0.
    int AllowFocusChange(int activating, CView* pane);

    int32_t CaretPosition() const { return caret_; }
    bool WasOpen() const { return open_; }

private:
    int32_t caret_ = -1;
    bool open_ = false;
};

// Whether the object exists (made at start-up, once the frame window is there).
bool ImeSupportExists();
