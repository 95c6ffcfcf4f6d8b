// CForm's input: keys to the focused box and focus moves, clicks and double clicks, the in-place
// editor's mouse, mouse-over feedback and help, the form-level commands and the default button.
#include <cstring>

#include "platform/ui/input.h"
#include "platform/ui/window.h"
#include "runtime/debuglog.h"
#include "runtime/services/settings.h"
#include "runtime/textops/number_format.h"
#include "windows/application.h"
#include "windows/form.h"
#include "windows/group.h"
#include "windows/menu_state.h"
#include "windows/pane_box.h"
#include "windows/timer_task.h"
#include "windows/window_utils.h"

namespace {

// The exact class decides first: some classes always track, others only while editable. Only
// classes absent from the switch reach the test for class 35, where state bit 0x4 turns tracking
// off.
bool IsHotTracked(CBox* box) {
    switch (box->GetClassId()) {
    case 37: case 44: case 46: case 98: case 106: case 108: case 112: return true;
    case 21: case 27: case 28: case 58: case 59: case 61: case 62: case 66: case 68: case 81: case 113:
        return box->IsEditable();
    default: break;
    }
    if (box->IsClass(35)) return !(box->StateFlags() & 0x4);
    return false;
}

bool NotDisabledOrHidden(CBox* box, void*) { return !(box->Attrs() & (kBoxDisabled | kBoxHidden)); }
// Disabled boxes pass this filter, so AdjustCursor can still show their help, while MouseDown's
// filter leaves them out.
bool NotHidden(CBox* box, void*) { return !(box->Attrs() & kBoxHidden); }

// Without a status bar of its own the window's help texts go to the application's status part 2.
void ShowStatus(ConstStringPtr text) {
    if (gApplication) gApplication->ShowStatusText(2, text);
}

}  // namespace

// The box under a point of the pane, the root for its empty area, none outside it.
static CBox* HitBox(CPaneBox* root, int x, int y, BoxFilterProc filter) {
    if (!root) return nullptr;
    const RECT& b = root->Bounds();
    // Right and bottom edges are exclusive: for bounds 10 to 50, x = 49 is inside and 50 is not.
    // FindBoxAt then gets the point relative to the root's corner, here 39.
    if (x < b.left || y < b.top || x >= b.right || y >= b.bottom) return nullptr;
    return root->FindBoxAt(x - b.left, y - b.top, filter, nullptr, 0);
}

// ---------------------------------------------------------------------------------------------
// Keys

void CForm::MoveFocus(int keyCode, bool backwards, bool editEnded) {
    bool edited = true;
    // With editEnded the caller has already committed, as DoKey does for Enter, and a second
    // EndEdit is avoided.
    if (!editEnded) edited = EndEdit() != 0;
    // The commit can run handlers that leave the form inactive. The focus box then stays, and the
    // current handler gets the keyboard.
    if (!IsActive()) {
        if (gCurrentHandler && gCurrentHandler != this) {
            gCurrentHandler->Focus();
        } else {
            PostCommand(110, 0);
            DeselectAll();
        }
        return;
    }
    // A refused edit keeps the focus on its box.
    if (!edited) return;
    bool wrapped = false;
    CBox* next = FindNextFocusable(focusBox_, backwards, &wrapped, keyCode);
    if (!next) {
        // ChooseInitialFocus sets the focus itself, so next equals focusBox_ afterwards and the
        // block below is skipped; only the wrap is still handled.
        ChooseInitialFocus(true, nullptr);
        wrapped = true;
        next = focusBox_;
    }
    if (next && next != focusBox_) {
        // Shift with an arrow key keeps the earlier boxes selected; Shift+Tab, key 9, still clears
        // them.
        if (!(gShiftDown && keyCode != 9)) DeselectAll();
        SetFocusBox(next, 0);
        ActivateFocusedBox(0);
        // Handlers may have sent the focus elsewhere, so the box is selected only if it still
        // holds it.
        if (focusBox_ == next && (next->Attrs() & kBoxSelectable)) {
            next->SetAttrs(next->Attrs() | kBoxSelected);
            if (!editor_) next->Invalidate(7);
        }
    }
    if (wrapped) {
        PostCommand(110, 0);
        DeselectAll();
    }
}

void CForm::DoKey(int character, int keyCode) {
    // Event handlers may destroy the form, so the reference is resolved again after calls that can
    // run them, before members are touched.
    HandlerRef self = MakeHandlerRef(this);
    lastCharacter_ = character;
    lastKeyCode_ = keyCode;
    ReportEvent(7, focusBox_);
    if (!ResolveHandlerRef(self)) return;
    const int previewed = keyCode ? keyCode : character;
    // Boxes see the key from the focused one outwards, and the first to return true swallows it.
    // This comes before BeginDraw, so the early return has nothing to close.
    for (CBox* b = focusBox_; b; b = b->GetParent())
        if (b->PreviewKey(previewed)) return;
    BeginDraw();
    switch (keyCode) {
    case 27:
        EndDraw();
        CView::DoKey(character, keyCode);
        return;
    case 33: case 34: case 35: case 36:
        CView::DoKey(character, keyCode);
        EndDraw();
        return;
    case 13:
    case 145: {
        const bool hadEditor = editor_ != nullptr;
        if (hadEditor) {
            // Drawing is closed around EndEdit, and only a form that is still alive opens it
            // again.
            EndDraw();
            const int ended = EndEdit();
            if (!ResolveHandlerRef(self)) return;
            BeginDraw();
            // A refused commit neither presses the default button nor moves the focus.
            if (!ended) break;
        }
        if (PressDefaultButton()) {
            if (ResolveHandlerRef(self)) EndDraw();
            return;
        }
        // Without a default button, Enter acts as Tab, but only when it ended an edit.
        if (!hadEditor) break;
        MoveFocus(9, gShiftDown, true);
        break;
    }
    case 9:
        if (gControlDown) break;
        MoveFocus(9, gShiftDown, false);
        break;
    case 38:
    case 40:
        // For up and down the direction travels in keyCode alone; backwards stays false for both.
        MoveFocus(keyCode, false, false);
        break;
    default: {
        if (character == 9 || character == 13) break;
        // A key that reaches the form while an editor is open has no use here and only beeps.
        if (editor_) {
            MessageBeep(0);
            break;
        }
        if (!focusBox_) break;
        const bool leftRight = keyCode == 37 || keyCode == 39;
        // A box that wants no editor for this key gets the key itself, except left and right,
        // which move the focus.
        if (!focusBox_->WantsEditor(character, keyCode)) {
            if (leftRight) MoveFocus(keyCode, false, false);
            else focusBox_->DoKey(character, keyCode);
            break;
        }
        // Shift with left or right goes to MoveFocus, which keeps the selection, and opens no
        // editor.
        if (gShiftDown && leftRight) {
            MoveFocus(keyCode, false, false);
            break;
        }
        OpenEditor();
        if (editor_) {
            editor_->DoCommandLocally(23);
            // Tested again because the command may have closed the editor.
            if (editor_) editor_->DoKey(character, keyCode);
        } else if (leftRight) {
            MoveFocus(keyCode, false, false);
        } else if (focusBox_) {
            focusBox_->DoKey(character, keyCode);
        }
        break;
    }
    }
    // Every case that breaks ends here. A destroyed form must not reach EndDraw.
    if (!ResolveHandlerRef(self)) return;
    RECT focus{};
    GetFocusRect(&focus);
    if (focus.right > focus.left) ScrollRectIntoView(&focus);
    EndDraw();
}

// ---------------------------------------------------------------------------------------------
// Clicks

void CForm::MouseDown(int x, int y) {
    HandlerRef self = MakeHandlerRef(this);
    auto alive = [&] { return ResolveHandlerRef(self) != nullptr; };
    // A handler may also have ended or taken over the click, so the form being alive is not enough
    // to go on to an editor or a drag.
    auto stillClicked = [&] { return alive() && gMouseDownWindow == this; };
    CBox* box = HitBox(root_, x, y, &NotDisabledOrHidden);
    if (!box) {
        DeselectAll();
        EndEdit();
        return;
    }
    const int dx = x - lastClick_.x, dy = y - lastClick_.y;
    const int32_t since = gEventTicks - gMouseUpTicks;
    // The second click must hit the same box less than 20 pixels away: offsets 12 and 15 give 369
    // and pass, 12 and 16 give 400 and fail. A double-click time of 500 ms gives 31 ticks. Because
    // secondClick_ must be clear, a third quick click counts as a first one again.
    const bool second = !secondClick_ && !gRightClick && box == lastMouseDownBox_ &&
                        since < static_cast<int32_t>(GetDoubleClickTime() / 16) && dx * dx + dy * dy < 400;
    secondClick_ = second ? 1 : 0;
    CBox* kept = nullptr;
    if (box == root_) {
        ReportEvent(second ? 11 : 10, root_);
        if (!alive()) return;
        lastMouseDownBox_ = root_;
        DeselectAll();
        EndEdit();
    } else if (box->GetClassId() == 11) {
        ReportEvent(5, box);
    } else {
        if (second) {
            ReportEvent(6, box);
            // The handler may have removed the box, so its membership is checked before it is used
            // again.
            if (!alive() || !ContainsBox(box)) return;
            if (box->MouseDownAt(x, y)) return;
            if (box->Attrs() & 0x1000) {
                PostDefaultCommand();
                return;
            }
        } else {
            ReportEvent(5, box);
            if (!alive() || !ContainsBox(box)) return;
        }
        lastMouseDownBox_ = box;
        kept = box;
        if (box != focusBox_) {
            // The selection survives a click on classes 35 and 37, on the group around the focused
            // box, with Shift or Ctrl held, or by the right button on a box already selected.
            const bool keepSelection = box->GetClassId() == 37 || box->GetClassId() == 35 ||
                                       (focusBox_ && focusBox_->GetParent() == box) || gShiftDown || gControlDown ||
                                       (gRightClick && box->IsSelected());
            if (!keepSelection) DeselectAll();
            if (!box->IsDisabled()) {
                int ended = 1;
                if (editor_) {
                    EndDraw();
                    ended = EndEdit();
                    if (!alive()) return;
                    BeginDraw();
                    if (!ContainsBox(box)) return;
                }
                Update();
                // When the commit is refused, the clicked box gets neither the focus nor the
                // click.
                if (ended) {
                    SetFocusBox(box, 1);
                    box->Click(x, y);
                    if (!alive()) return;
                    if (ContainsBox(box)) {
                        if (CGroup* parent = box->GetParent()) parent->ChildClicked(box);
                    } else {
                        kept = nullptr;
                    }
                    if (focusBox_ && (focusBox_->IsEditable() || (focusBox_->Attrs() & kBoxSelectable)) &&
                        !gShiftDown && !gControlDown && !gRightClick) {
                        // Mode 1 applies the list of classes that open no editor on a click; if
                        // the focus ended on another box, mode 3 skips that list.
                        ActivateFocusedBox(focusBox_ == box ? 1 : 3);
                        // Without an editor no later EndEdit will run these updates, so they run
                        // now.
                        if (!editor_ && focusBox_) RunConcatenationUpdates(focusBox_->ID());
                    }
                }
            }
        } else if (editor_) {
            CBox* tracked = box;
            // A result of 0 ends the edit; any other leaves the editor open.
            if (box->TrackEditorMouse(this, &tracked, POINT{x, y}) == 0) {
                EndDraw();
                EndEdit();
                if (!alive()) return;
                BeginDraw();
                // The commit may have moved or removed the box; it can be dragged only while it is
                // still under the point.
                if (HitBox(root_, x, y, &NotDisabledOrHidden) != box) kept = nullptr;
                Update();
            }
        } else if (!gRightClick) {
            box->Click(x, y);
            if (!alive()) return;
            if (ContainsBox(box) && stillClicked()) {
                OpenEditor();
                if (!editor_) {
                    RunConcatenationUpdates(box->ID());
                } else if (!(box->Attrs() & kBoxWrap)) {
                    BeginDraw();
                    editor_->DoCommandLocally(23);
                    EndDraw();
                }
            } else {
                kept = nullptr;
            }
        }
    }
    // The checks are repeated after WaitMouseMoved because the form, the click or the box may be
    // gone once the wait is over.
    if (kept && stillClicked() && ContainsBox(kept) && IsMouseDown() && WaitMouseMoved() && stillClicked() &&
        ContainsBox(kept))
        DragStarted(kept);
    if (!alive()) return;
    lastCharacter_ = 0;
    lastClick_ = POINT{x, y};
}

// ---------------------------------------------------------------------------------------------
// Mouse-over

void CForm::AdjustCursor(int x, int y) {
    CBox* box = HitBox(root_, x, y, &NotHidden);
    if (box) box->AdjustCursor();
    else SetCursorById(kCursorArrow);
    const bool moved = x != lastTracked_.x || y != lastTracked_.y;
    // Resting the mouse repaints nothing, and moving within the same box does so only if that box
    // wants hover moves.
    if (moved && (box != hotBox_ || (box && box->WantsHoverMoves()))) {
        BeginDraw();
        // The remembered box may have left the form since the last move, so it is looked up before
        // it is drawn.
        if (hotBox_ && hotBox_ != box && ContainsBox(hotBox_)) {
            CBox* test = hotBox_;
            // A tab is judged by its group's visibility, so its own hidden flag does not stop the
            // highlight from being removed.
            if (test->GetClassId() == 66) test = test->GetParent();
            if (test && !test->IsHiddenInChain()) {
                hotBox_->SelectFont();
                hotBox_->DrawPressed(0, 2);
            }
        }
        hotBox_ = nullptr;
        if (box && box != root_ && IsHotTracked(box)) {
            hotBox_ = box;
            box->SelectFont();
            box->DrawPressed(0, 1);
        }
        EndDraw();
        lastTracked_ = POINT{x, y};
    }
    CBox* help = box == root_ ? nullptr : box;
    const bool inspect = gShiftDown && gControlDown;
    // Help is not repeated for the same box, except with Shift and Ctrl held, when it is refreshed
    // on each call.
    if (help == helpBox_ && !(inspect && help)) return;
    helpBox_ = help;
    if (!help) {
        const unsigned char empty[1] = {0};
        ShowStatus(empty);
        return;
    }
    char text[256] = {};
    // A limit of 254 leaves room for the closing zero in text and, after a length byte, fits
    // status as well.
    int32_t length = 254;
    if (help->GetProperty(30, text, &length, propTextHandle) != 0 || length < 0) length = 0;
    if (length > 254) length = 254;
    text[length] = 0;
    // Text after an embedded zero is dropped; a failed property read leaves an empty text.
    length = static_cast<int32_t>(std::strlen(text));
    POINT screen{x + 8, y + 8};
    LocalToScreen(&screen);
    if (inspect) {
        help->SetAttrs(help->Attrs() | kBoxFramed);
        help->Invalidate(7);
        unsigned char label[256] = {};
        FormatListString(label, kFormStringList, 4, static_cast<int>(help->ID()));
        ShowHoverHelp(this, &help->AbsoluteRect(), reinterpret_cast<const char*>(label + 1), label[0], screen.x,
                      screen.y, false, nullptr);
        DebugPrintLevel(0, 0, "Mouse overed FID:%d, CID: %d, Class: %s\n", static_cast<int>(help->ID()),
                        static_cast<int>(help->GetClassId()), help->GetClassName() ? help->GetClassName() : "");
        return;
    }
    // Without the flag or a text the status line is used instead, so a box without help clears the
    // previous box's text.
    if ((help->Attrs2() & kBoxHoverHelp) && length > 0) {
        ShowHoverHelp(this, &help->AbsoluteRect(), text, length, screen.x, screen.y, true, nullptr);
        return;
    }
    unsigned char status[256] = {};
    status[0] = static_cast<unsigned char>(length);
    std::memcpy(status + 1, text, static_cast<size_t>(length));
    ShowStatus(status);
}

void CForm::MouseExit() {
    const unsigned char empty[1] = {0};
    ShowStatus(empty);
    // Forgetting the box makes its help appear again when the mouse comes back to it.
    helpBox_ = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Commands

int CForm::DoCommand(int32_t command) {
    // Boxes get the command first, from the focused one outwards; the first nonzero answer ends
    // the search.
    for (CBox* b = focusBox_; b; b = b->GetParent())
        if (int r = b->DoCommand(command)) return r;
    switch (command) {
    case 15: DeselectAll(); return 1;
    case 16:
    // Both commands drop the editor without committing; command 251 is the one that commits.
    case 255: DestroyEditor(); return 1;
    case 18:
    case 20:
        OpenEditor();
        if (editor_) {
            editor_->DoCommandLocally(23);
            // The first command may have closed the editor. If none could be opened, the command
            // still counts as handled.
            if (editor_) editor_->DoCommandLocally(command);
        }
        return 1;
    case 111: AddDuplicateRow(static_cast<int16_t>(gEventValue), -1); return 1;
    case 112: RemoveDuplicateRow(static_cast<int16_t>(gEventValue), -1); return 1;
    case 113: InsertDuplicateRow(static_cast<int16_t>(gEventValue)); return 1;
    case 250: OpenEditor(); return 1;
    case 251:
        if (editor_) {
            // Cleared so that handlers of the commit do not see an earlier key as its cause.
            lastCharacter_ = 0;
            EndEdit();
        } else if (focusBox_) {
            // With no edit to commit, the focused box is still reported as changed.
            NotifyBoxChanged(focusBox_);
        }
        return 1;
    case 257:
        ReportEvent(6, focusBox_);
        return PostDefaultCommand();
    case 258: {
        const POINT saved = lastClick_;
        ReportEvent(5, focusBox_);
        // The event's handlers may change the last click point, so it is put back before the base
        // class acts.
        lastClick_ = saved;
        return CWin::DoCommand(command);
    }
    case 262:
    case 263:
        if (focusBox_) focusBox_->SetFocusFrame(command == 263, false);
        return 1;
    case 279:
    case 280: PostCommand(static_cast<int32_t>(gEventValue), 0); return 1;
    default: return CWin::DoCommand(command);
    }
}

void CForm::UpdateMenus() {
    if (focusBox_ && gRightClick) {
        const int32_t cls = focusBox_->GetClassId();
        // A right click on a focused box of these classes leaves the menus alone: neither the
        // boxes nor the next handler are asked.
        if (cls == 35 || cls == 27 || cls == 68 || focusBox_->IsClass(35)) return;
    }
    // Unlike in DoCommand no box ends the walk; the whole chain takes part before the next
    // handler.
    for (CBox* b = focusBox_; b; b = b->GetParent()) b->UpdateMenus();
    if (CCommandHandler* next = GetNextHandler()) next->UpdateMenus();
}
