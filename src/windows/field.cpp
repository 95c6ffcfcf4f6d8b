// The field bases: CField (class 14) and CVariableDataField (class 15), their factories and the
// catalogue's field classes that are served by them until their own classes exist.
#include "windows/field.h"

#include <cstring>

#include "graphics/drawing/drawing_context.h"
#include "runtime/objects/class_catalogue.h"
#include "runtime/services/settings.h"
#include "windows/command_handler.h"
#include "windows/group.h"
#include "windows/menu_state.h"

namespace {

// Gives text boxes their value, drawing and clipboard commands. CField places the text, enables
// menu items and runs Copy and Clear through GetDataLength, GetData and SetData, which
// CVariableDataField implements on a memory handle it owns. In those three calls the box's form,
// if there is one, is asked first and can supply or take over the data. A stored change then
// redraws the box and tells its parent. Copy reaches the clipboard only through the hooks held
// here, so SetFieldClipboardHooks has to run first.
FieldClipboardHooks gClipboard;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const PropertyTableEntry kFieldTable[] = {
    {"CField", propCString, 0, 0, 14},
    QN_BOX_PROPERTY_ROWS(CField),
    {"", 0, 0, 0, 0},
};
const PropertyTableEntry kVariableDataFieldTable[] = {
    {"CVariableDataField", propCString, 0, 0, 15},
    QN_BOX_PROPERTY_ROWS(CVariableDataField),
    {"h", propTextHandle, QN_PROPERTY_OFFSET(CVariableDataField, h_), 0, 9},
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop

// One set of numbers serves as menu items in UpdateMenus and as commands in DoCommand.
constexpr int32_t kCmdCut = 18, kCmdCopy = 19, kCmdPaste = 20, kCmdClear = 21;

CPropertyRoot* MakeField() { return new CField(); }
CPropertyRoot* MakeVariableDataField() { return new CVariableDataField(); }

}  // namespace

// Replaces the whole set by copy. A hook left null is allowed, since each use tests for it.
void SetFieldClipboardHooks(const FieldClipboardHooks& hooks) { gClipboard = hooks; }

// ---------------------------------------------------------------------------------------------
// CField

const PropertyTableEntry* CField::GetPropertyTable() const { return kFieldTable; }

// Passing other numbers to the base makes a field answer to its own class and to those it derives
// from.
bool CField::IsClass(int32_t classId) const { return classId == 14 || CBox::IsClass(classId); }

void CField::UpdateAbsoluteRects() {
    CBox::UpdateAbsoluteRects();
    // A cell of a fixed list is drawn in full; elsewhere the text keeps 2 pixels off the bounds.
    if (parent_ && parent_->GetClassId() == 37) return;
    // The inset is relative, so it relies on the base call having just set the rectangle;
    // otherwise the box would shrink with every update. Left 10 and right 110 become 12 and 108.
    contentRect_.left += 2;
    contentRect_.top += 2;
    contentRect_.right -= 2;
    contentRect_.bottom -= 2;
    frameRect_ = focusRect_ = contentRect_;
}

void CField::GetTextRect(RECT* rect) {
    // Has to come before GetFontMetrics, which measures the font selected at that time.
    SelectFont();
    RECT r = contentRect_;
    if (attrs_ & kBoxRightAligned) r.right -= 1;
    else r.left += 1;
    // Wrapped text keeps the full height; only a single line is placed vertically.
    if (!(attrs_ & kBoxWrap)) {
        FontInfo info;
        GetFontMetrics(&info);
        const int line = info.ascent + info.descent;
        if (attrs_ & kBoxTextBottom) {
            r.top = r.bottom - line;
        } else if (!(attrs_ & kBoxTextTop)) {
            // The spare height is split evenly: a line of 14 in a box from 10 to 30 leaves 6,
            // giving 13 to 27. A line one pixel too tall gives -1, and since -1 / 2 is 0 in C++,
            // that case moves the top up by itself.
            const int d = r.bottom - line - r.top;
            if (d == -1) {
                r.top -= 1;
            } else {
                r.top += d / 2;
                r.bottom -= d / 2;
            }
        }
    }
    *rect = r;
}

int CField::WantsEditor(int character, int) {
    if (!IsEditable() || IsDisabled()) return 0;
    // A space in a selectable box is not taken as the start of typing.
    if (character == ' ' && (attrs_ & kBoxSelectable)) return 0;
    return 1;
}

void CField::AdjustCursor() {
    // No cursor 132 is in the resources, so this falls back to the arrow.
    SetCursorById((attrs_ & kBoxDisabled) ? kCursorArrow : 132);
}

void CField::UpdateMenus() {
    if (!gMenuBar) return;
    const bool hasData = GetDataLength() > 0 || GetPictureDataLength() > 0;
    // While the form has an editor open, no item is enabled from here.
    if (CBoxFormLink* form = GetForm(); form && form->FormEditorOpen()) return;
    if (hasData) {
        if (IsEditable()) {
            gMenuBar->EnableItem(kCmdCut);
            gMenuBar->EnableItem(kCmdClear);
        }
        gMenuBar->EnableItem(kCmdCopy);
    }
    // Without a canPaste hook, pasting counts as possible. Items are only switched on in this
    // method, so they must have been switched off beforehand.
    if (IsEditable() && (!gClipboard.canPaste || gClipboard.canPaste())) gMenuBar->EnableItem(kCmdPaste);
}

int CField::DoCommand(int32_t command) {
    // An accepted Copy returns 1 even when there is no data or no memory. For a password box the
    // command falls through and returns 0.
    if (command == kCmdCopy && !(attrs_ & kBoxPassword)) {
        const int32_t length = GetDataLength();
        if (length <= 0) return 1;
        MemHandle copy = AllocHandle(static_cast<uint32_t>(length));
        if (!copy) return 1;
        {
            HandleLock lock(copy);
            // GetData may deliver fewer bytes than the length promised, so only `got` bytes are
            // passed on. The inner block releases the lock before the handle is freed.
            const int32_t got = lock ? GetData(lock.data(), length) : 0;
            if (got > 0 && gClipboard.copy) gClipboard.copy(lock.data(), got);
        }
        FreeHandle(&copy);
        return 1;
    }
    if (command == kCmdClear && IsEditable() && GetDataLength() > 0) SetData("", 0);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// CVariableDataField

CVariableDataField::CVariableDataField() { h_ = AllocHandle(0); }

CVariableDataField::~CVariableDataField() {
    // The handle is null if the constructor's allocation failed and no later SetData made one.
    if (h_) FreeHandle(&h_);
}

const PropertyTableEntry* CVariableDataField::GetPropertyTable() const { return kVariableDataFieldTable; }

bool CVariableDataField::IsClass(int32_t classId) const { return classId == 15 || CField::IsClass(classId); }

StatusCode CVariableDataField::SetData(const void* bytes, int32_t count) {
    if (count < 0 || (count > 0 && !bytes)) return -1;
    int hook = 0;
    // The form's answer decides: 1 means it dealt with the data and nothing more happens, 0 stores
    // the bytes here, and any other value skips the storing but still redraws and notifies.
    if (CBoxFormLink* form = GetForm()) hook = form->SetDataHook(this, bytes, count);
    if (hook == 1) return count;
    if (hook == 0) {
        const uint32_t length = GetHandleLength(h_);
        // Writing the same bytes again returns early, without a redraw or a ChildChanged call. The
        // lock ends with this block, before the handle is resized below.
        if (h_ && length == static_cast<uint32_t>(count)) {
            HandleLock lock(h_);
            if (count == 0 || (lock && std::memcmp(lock.data(), bytes, static_cast<size_t>(count)) == 0)) return count;
        }
        // Makes up for a failed allocation in the constructor.
        if (!h_) {
            if (HandleFromBytes(bytes, &h_, static_cast<uint32_t>(count)) != 0) return -1;
        } else if (SetHandleBytes(bytes, h_, static_cast<uint32_t>(count)) != 0) {
            return -1;
        }
    }
    Invalidate(1);
    if (parent_) parent_->ChildChanged(this);
    return count;
}

int32_t CVariableDataField::GetData(void* buffer, int32_t capacity) {
    if (CBoxFormLink* form = GetForm()) {
        int32_t count = capacity;
        // The hook receives the capacity in `count` and replaces it with its own result. It is
        // called even with a null buffer, which is only tested afterwards.
        if (form->GetDataHook(this, buffer, &count)) return count;
    }
    if (!buffer || capacity <= 0) return 0;
    uint32_t n = GetHandleLength(h_);
    // Longer data is cut without an error: 300 bytes into a buffer of 256 gives 256, with no
    // terminator added.
    if (n > static_cast<uint32_t>(capacity)) n = static_cast<uint32_t>(capacity);
    if (n == 0) return 0;
    HandleLock lock(h_);
    if (!lock) return 0;
    std::memcpy(buffer, lock.data(), n);
    return static_cast<int32_t>(n);
}

int32_t CVariableDataField::GetDataLength() {
    if (CBoxFormLink* form = GetForm()) {
        int32_t count = 0;
        // A null buffer with a count of 0 asks the form for the length only.
        if (form->GetDataHook(this, nullptr, &count)) return count;
    }
    return static_cast<int32_t>(GetHandleLength(h_));
}

void CVariableDataField::GetValueProperty(int32_t* id, int32_t* type) {
    // Number and type repeat the `h` row of kVariableDataFieldTable, so the two must change
    // together.
    if (id) *id = 9;
    if (type) *type = propTextHandle;
}

void CVariableDataField::Draw(int how) {
    if (!(how & 1) || !BoxRectInClip(this, absRect_)) return;
    // Painted from back to front: background, frame, text, and the focus mark last so that nothing
    // covers it.
    EraseBackground(true);
    if ((attrs_ & kBoxFramed) || IsEditable()) DrawFrame(absRect_);
    const int32_t length = GetDataLength();
    if (length > 0) {
        MemHandle text = AllocHandle(static_cast<uint32_t>(length));
        if (text) {
            {
                HandleLock lock(text);
                // The text is fetched through GetData and not from h_, so data supplied by the
                // form is what appears.
                const int32_t got = lock ? GetData(lock.data(), length) : 0;
                RECT r{};
                GetTextRect(&r);
                if (got > 0) DrawBoxText(r, lock.as<const char>(), got);
            }
            FreeHandle(&text);
        }
    }
    DrawFocus();
}

void InstallFieldClassFactories() {
    // The numbers are the ones that IsClass and the property tables use for these classes, and all
    // three must agree.
    InstallFrameworkClassFactory(14, "CField", &MakeField);
    InstallFrameworkClassFactory(15, "CVariableDataField", &MakeVariableDataField);
}
