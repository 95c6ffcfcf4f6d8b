// Push buttons.
#include "fields/button.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <cstring>
#include <string>

#include "files/resources/resource_chain.h"
#include "graphics/controls/edit_pane.h"
#include "graphics/drawing/classic_controls.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/drawing_shapes.h"
#include "graphics/drawing/drawing_text.h"
#include "graphics/drawing/icon_resources.h"
#include "runtime/services/settings.h"
#include "windows/command_handler.h"
#include "windows/form.h"
#include "windows/timer_task.h"
#include "windows/window_utils.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The number in a class row also appears in the class's IsClass and in InstallButtonFactories;
// change them together.
const PropertyTableEntry kButtonTable[] = {
    {"CButton", propCString, 0, 0, 35},
    QN_BUTTON_ROWS(CButton),
    {"", 0, 0, 0, 0},
};
const PropertyTableEntry kUrlTable[] = {
    {"URLButton", propCString, 0, 0, 44},
    QN_BUTTON_ROWS(CUrlButton),
    {"hURL", propTextHandle, QN_PROPERTY_OFFSET(CUrlButton, hUrl_), 0, 43},
    {"", 0, 0, 0, 0},
};
const PropertyTableEntry kOpenFormTable[] = {
    {"OpenFormButton", propCString, 0, 0, 46},
    QN_BUTTON_ROWS(COpenFormButton),
    {"FormID", propLong, QN_PROPERTY_OFFSET(COpenFormButton, formId_), 0, 87},
    {"", 0, 0, 0, 0},
};
const PropertyTableEntry kOpenDocumentTable[] = {
    {"OpenDocumentButton", propCString, 0, 0, 110},
    QN_BUTTON_ROWS(COpenDocumentButton),
    {"FormID", propLong, QN_PROPERTY_OFFSET(COpenDocumentButton, formId_), 0, 87},
    {"", 0, 0, 0, 0},
};
const PropertyTableEntry kDynamicTable[] = {
    {"CDynamicTBButton", propCString, 0, 0, 98},
    QN_BUTTON_ROWS(CDynamicTBButton),
    {"", 0, 0, 0, 0},
};
const PropertyTableEntry kDuplicationTable[] = {
    {"CDuplicationButton", propCString, 0, 0, 96},
    QN_BUTTON_ROWS(CDuplicationButton),
    {"DuplicationGroupID", propLong, QN_PROPERTY_OFFSET(CDuplicationButton, groupId_), 0, 94},
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop

constexpr int32_t kCmdOpenTemplateForm = 278;
// How long FireFromKeyboard keeps the button looking pressed.
constexpr uint32_t kKeyFireTicks = 10;
constexpr int16_t kCaptionEditorId = 32000;

constexpr size_t kMostPostedUrls = 64;
// Holds the texts of posted URL commands. Every string sits behind its own pointer, so its address
// stays the same while the queue grows and shrinks; that address is the value the command carries.
std::deque<std::unique_ptr<std::string>>& PostedUrls() {
    static std::deque<std::unique_ptr<std::string>> urls;
    return urls;
}

CPropertyRoot* MakeUrl() { return new CUrlButton(); }
CPropertyRoot* MakeButton() { return new CButton(); }
CPropertyRoot* MakeOpenForm() { return new COpenFormButton(); }
CPropertyRoot* MakeDuplication() { return new CDuplicationButton(); }
CPropertyRoot* MakeOpenDocument() { return new COpenDocumentButton(); }
CPropertyRoot* MakeDynamic() { return new CDynamicTBButton(); }

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }
bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Centres a w x h rectangle in R; a side longer than R's (or, with `touching`, one that would
// reach R's edge) runs from 1 pixel inside R's edge instead.
RECT CentreClamped(const RECT& R, int w, int h, bool touching) {
    // A 40 x 12 rectangle in a 100 x 20 one at the origin lands at left 30, top 4.
    RECT r{R.left + (Width(R) - w) / 2, R.top + (Height(R) - h) / 2, 0, 0};
    r.right = r.left + w;
    r.bottom = r.top + h;
    // A height of 30 in 20 pixels runs from 1 to 19. With touching set, a height of exactly 20
    // does the same; without it, that height fills R from edge to edge.
    if (h > Height(R) || (touching && r.top <= R.top)) {
        r.top = R.top + 1;
        r.bottom = std::min(r.top + h, static_cast<int>(R.bottom) - 1);
    }
    if (w > Width(R) || (touching && r.left <= R.left)) {
        r.left = R.left + 1;
        r.right = std::min(r.left + w, static_cast<int>(R.right) - 1);
    }
    return r;
}

// The largest rectangle inside r with the proportion w : h, centred, in whole pixels.
RECT FitProportion(const RECT& r, int w, int h) {
    if (w <= 0 || h <= 0 || IsEmpty(r)) return r;
    // Tries the full width first and falls back to the full height: a square picture in 40 x 20
    // would need 40 pixels of height, so it becomes 20 x 20, set in 10 from the left. The 64 bit
    // product avoids overflow.
    int fw = Width(r), fh = static_cast<int>(static_cast<int64_t>(fw) * h / w);
    if (fh > Height(r)) {
        fh = Height(r);
        fw = static_cast<int>(static_cast<int64_t>(fh) * w / h);
    }
    const int x = r.left + (Width(r) - fw) / 2, y = r.top + (Height(r) - fh) / 2;
    return RECT{x, y, x + fw, y + fh};
}

}  // namespace

CButton::CButton() = default;

const PropertyTableEntry* CButton::GetPropertyTable() const { return kButtonTable; }
bool CButton::IsClass(int32_t classId) const { return classId == 35 || CStringField::IsClass(classId); }

StatusCode CButton::SetProperty(int32_t id, const void* data, int32_t length, int32_t sourceType) {
    // The base class stores the value first, because the two lines below read the new defaultBtn_
    // or attrs_.
    StatusCode st = CStringField::SetProperty(id, data, length, sourceType);
    // defaultBtn_ and the kBoxFramed bit state the same thing twice. Property 101 copies the field
    // into the bit; after property 3 the bit is carried back to the field.
    if (id == 101) attrs_ = defaultBtn_ ? (attrs_ | kBoxFramed) : (attrs_ & ~kBoxFramed);
    if (id == 3) SyncDefaultFromAttrs();
    return st;
}

StatusCode CButton::AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) {
    // Either of the two marks is enough to set both, and this is done before the base class
    // attaches the button.
    if (attrs_ & kBoxFramed) defaultBtn_ = 1;
    if (defaultBtn_) attrs_ |= kBoxFramed;
    return CStringField::AttachToOwner(owner, moreFollows);
}

StatusCode CButton::Init(uint32_t attrs, int16_t id, const RECT& bounds) {
    RECT b = bounds;
    // A framed button grows by 2 pixels on all four sides, so one of 60 x 20 becomes 64 x 24.
    if (attrs & kBoxFramed) {
        b.left -= 2;
        b.top -= 2;
        b.right += 2;
        b.bottom += 2;
        defaultBtn_ = 1;
    }
    return CStringField::Init(attrs, id, b);
}

StatusCode CButton::GetValue(int32_t* value) {
    if (!value) return 0;
    *value = FormValue(this, resourceId_);
    return 1;
}

StatusCode CButton::SetValue(int32_t value) {
    // The form is asked first. On 1 nothing is left to do here; on 2 the button only redraws; on 0
    // it keeps the value itself as its picture id and redraws if that changed.
    const int taken = FormTakesValue(this, value);
    if (taken == 1) return 1;
    if (taken == 2 || value != resourceId_) {
        if (taken == 0) resourceId_ = static_cast<int16_t>(value);
        Invalidate(1);
    }
    return 1;
}

// A button without a tip of its own shows its caption as the tip.
int32_t CButton::GetToolTipText(char* buffer, int32_t capacity) {
    int32_t n = CStringField::GetToolTipText(buffer, capacity);
    if (n > 0) return n;
    return GetData(buffer, capacity);
}

StatusCode CButton::QueueData(int32_t key, const void* bytes, int32_t length) {
    // The command number may come in 1, 2 or 4 bytes. One byte is read unsigned (0xFF is 255), two
    // bytes signed (0xFFFF is -1), and other lengths give 0, which means no command.
    if (key == 84) {
        int32_t v = 0;
        if (bytes && length == 1) v = *static_cast<const uint8_t*>(bytes);
        else if (bytes && length == 2) {
            int16_t s;
            std::memcpy(&s, bytes, 2);
            v = s;
        } else if (bytes && length == 4) {
            std::memcpy(&v, bytes, 4);
        }
        cmd_ = v;
        return 0;
    }
    // The icon id occupies bytes 18 and 19, hence the minimum of 20. The record still goes on to
    // the base class below.
    if (key == 99 && bytes && length >= 20) {
        int16_t icon;
        std::memcpy(&icon, static_cast<const uint8_t*>(bytes) + 18, 2);
        resourceId_ = icon;
        // A new id deserves a new search, even if the previous icon was not found.
        iconLookedUp_ = false;
    }
    return CStringField::QueueData(key, bytes, length);
}

void CButton::GetValueProperty(int32_t* id, int32_t* type) {
    if (id) *id = 12;
    if (type) *type = propShort;
}

StatusCode CButton::WriteProperties(CPropListStream* stream) {
    // While accelerators exist a tool-bar button's caption comes from its command's text, so the
    // caption is not saved with it.
    if (!IsToolBarButton() || CountAcceleratorEntries() <= 0 || !h_) return CStringField::WriteProperties(stream);
    const MemHandle caption = h_;
    // The handle is only set aside so that the base class sees no caption. It must be put back on
    // all paths, or the button loses its text; the status is therefore kept until that is done.
    h_ = 0;
    const StatusCode st = CStringField::WriteProperties(stream);
    h_ = caption;
    return st;
}

CInputPane* CButton::CreateEditor() {
    CPane* window = GetWindow();
    // The caption can be edited in place only while designing; otherwise the caller gets null.
    if (!IsDesignState() || !window) return nullptr;
    auto* editor = new CEditPane();
    editor->SetLineMode(CEditPane::kWrapped);
    RECT r = contentRect_;
    SelectFont();
    // An editor whose control could not be created is deleted here; on success the pointer goes to
    // the caller.
    if (editor->CreateControl(kCaptionEditorId, 0x40000, &r, window, window) != 0) {
        delete editor;
        return nullptr;
    }
    editor->SetSizing(1, 3);
    static const uint8_t kKeys[] = {9, 13, 27, 0x91, 0};
    editor->SetKeyFilter(kKeys);
    std::string caption(255, '\0');
    const int32_t n = GetData(caption.data(), 255);
    if (n > 0) editor->SetText(caption.data(), n);
    return editor;
}

void CButton::SetToolTip(const std::string& text, bool explicitTip) {
    SetProperty(124, text.data(), static_cast<int32_t>(text.size()), propTextHandle);
    // Bit 0x20 marks a tip that was not given explicitly.
    tbbOptions_ = explicitTip ? (tbbOptions_ & ~0x20) : (tbbOptions_ | 0x20);
}

RECT CButton::GetIconRect() const {
    RECT r{0, 0, 0, 0};
    // The picture must exist before the bar's iconBox_ can replace its size, so a tool bar button
    // with a missing icon still yields an empty rectangle.
    if (DrawnPicture() == 0 || !GetPictureResourceBounds(&r, DrawnPicture(), 0)) return RECT{0, 0, 0, 0};
    if (IsToolBarButton() && !IsEmpty(iconBox_)) r = iconBox_;
    return r;
}

int CButton::CalcTextRect(const RECT&, RECT* out) {
    RECT r{0, 0, 0, 0};
    // The base class is named on purpose: CButton's own GetBestSize calls this method, and a
    // virtual call would recurse without end.
    if (!CStringField::GetBestSize(&r, 0, 0)) r = RECT{0, 0, 0, 0};
    r = RECT{0, 0, Width(r), Height(r)};
    if (IsEmpty(r)) r = RECT{0, 0, 0, 0};
    if (out) *out = r;
    return Height(r);
}

// Works out where icon and caption go inside R; an empty result means that part is not drawn.
// Below 4 pixels of width both stay empty. DrawPressed calls it at each drawing, so no positions
// are stored.
void CButton::LayoutIconAndCaption(const RECT& R, RECT* iconOut, RECT* captionOut) {
    RECT icon{0, 0, 0, 0}, caption{0, 0, 0, 0};
    if (Width(R) >= 4) {
        const RECT I = GetIconRect();
        RECT T{0, 0, 0, 0};
        if (ShowsText()) CalcTextRect(R, &T);
        const bool hasIcon = !IsEmpty(I), hasText = !IsEmpty(T);
        if (hasText && !hasIcon) {
            caption = CentreClamped(R, Width(T), Height(T), false);
        } else if (hasIcon && !hasText) {
            // An icon alone is shrunk to fit when it is too large, keeping its proportions.
            icon = FitProportion(CentreClamped(R, Width(I), Height(I), true), Width(I), Height(I));
        } else if (hasIcon && hasText) {
            // The icon goes above the caption only if both and a gap of 3 fit the height;
            // otherwise they are set side by side, whatever btnTextPosition_ asks.
            if (btnTextPosition_ != 0 && Height(R) >= Height(T) + Height(I) + 3) {
                icon = CentreClamped(R, Width(I), Height(I), true);
                caption = CentreClamped(R, Width(T), Height(T), false);
                // The icon's height follows the width it was given. In a 60 x 60 button, a 32 x 32
                // icon and a 12 pixel high caption make S = 47, so the icon runs 6 to 38 and the
                // caption 41 to 53.
                const int H = static_cast<int>(static_cast<int64_t>(Height(I)) * Width(icon) / Width(I));
                const int S = H + 3 + Height(T);
                if (Height(R) >= S) {
                    icon.top = R.top + (Height(R) - S) / 2;
                    icon.bottom = icon.top + H;
                    caption.top = icon.bottom + 3;
                    caption.bottom = caption.top + Height(T);
                } else {
                    icon.top = R.top + 1;
                    icon.bottom = H >= Height(R) - 2 ? R.bottom - 1 : R.top + 1 + H;
                    caption.top = icon.bottom + 3;
                    caption.bottom = R.bottom - 1;
                    if (caption.bottom <= caption.top) caption = RECT{0, 0, 0, 0};
                }
            } else {
                icon = CentreClamped(R, Width(I), Height(I), true);
                caption = CentreClamped(R, Width(T), Height(T), false);
                // Here the width follows the height the icon was given, which narrows an icon that
                // had to be cut to fit.
                const int W = static_cast<int>(static_cast<int64_t>(Width(I)) * Height(icon) / Height(I));
                const int S = W + 3 + Width(T);
                if (Width(R) >= S) {
                    // In 120 pixels, a 16 wide icon and a 50 wide caption make S = 69: centred,
                    // the icon runs 25 to 41 and the caption 44 to 94; otherwise 5 to 21 and 24 to
                    // 74.
                    icon.left = centred_ ? R.left + (Width(R) - S) / 2 : R.left + 5;
                    icon.right = icon.left + W;
                    caption.left = icon.right + 3;
                    caption.right = caption.left + Width(T);
                } else {
                    // Too narrow for both: the icon goes first and the caption has the rest. In 60
                    // pixels the same icon runs 1 to 17 and the caption is left with 20 to 59.
                    icon.left = R.left + 1;
                    icon.right = W >= Width(R) - 2 ? R.right - 1 : R.left + 1 + W;
                    caption.left = icon.right + 3;
                    caption.right = R.right - 1;
                    // With no room behind the icon the caption is dropped, not drawn reversed.
                    if (caption.right <= caption.left) caption = RECT{0, 0, 0, 0};
                }
            }
        }
    }
    if (iconOut) *iconOut = icon;
    if (captionOut) *captionOut = caption;
}

// Keeps the left and top of rect and moves the other two edges; h and v are extra space added to
// the width and height.
bool CButton::GetBestSize(RECT* rect, int h, int v) {
    if (!rect) return false;
    const RECT I = GetIconRect();
    RECT T{0, 0, 0, 0};
    if (ShowsText()) CalcTextRect(contentRect_, &T);
    int width = 0, height = 0;
    if (btnTextPosition_ != 0) {
        height = Height(T) + Height(I) + v + (Height(T) > 0 && Height(I) > 0 ? 3 : 0);
        width = std::max(Width(T), Width(I)) + h;
    } else {
        // The allowance of 11 applies only when both parts are present. A 50 x 12 caption and a 16
        // x 16 icon with h = 10 and v = 6 need 87 x 22, and 89 wide once the line below adds its
        // 2.
        width = Width(T) + Width(I) + h + (Width(T) > 0 && Width(I) > 0 ? 11 : 0);
        height = std::max(Height(T), Height(I)) + v;
    }
    if (!(attrs_ & 0x20)) width += 2;
    rect->right = rect->left + width;
    rect->bottom = rect->top + height;
    return true;
}

void CButton::GetDrawRect(RECT* rect) const {
    *rect = absRect_;
    // With bit 0x20 DrawPressed enlarges the icon by 4 pixels on all sides when hot, so the area
    // reported has to be larger by as much.
    if (attrs_ & 0x20) {
        *rect = contentRect_;
        rect->left -= 4;
        rect->top -= 4;
        rect->right += 4;
        rect->bottom += 4;
    }
}

void CButton::AdjustCursor() {
    CStringField::AdjustCursor();
    // Testing kBoxFramed as well keeps further pointer moves over an already framed button from
    // redrawing it again.
    if (IsToolBarButton() && !(attrs_ & (kBoxDisabled | kBoxFramed))) {
        attrs_ |= kBoxFramed;
        Invalidate(7);
    }
}

void CButton::Draw(int) { DrawPressed((attrs_ & kButtonHeld) ? 1 : 0, 0); }

void CButton::DrawPressed(int pressed, int asked) {
    // Too narrow a button shows neither icon nor caption.
    if (!HasRoomToDraw()) return;
    RECT iconRect{}, captionRect{};
    LayoutIconAndCaption(contentRect_, &iconRect, &captionRect);
    int state = kStateNormal, iconMode = 0;
    // The order sets the precedence: disabled hides pressed, and pressed hides hot. A hot button
    // keeps the normal icon mode.
    if (attrs_ & kBoxDisabled) {
        state = kStateDisabled;
        iconMode = kIconDisabled;
    } else if (pressed) {
        state = kStatePressed;
        iconMode = kIconPressed;
    } else if (asked == 1) {
        state = kStateHot;
    }
    ++drawCount_;
    std::string caption;
    // Buttons with bit 0x20 fetch their text in their own branch below, so it is not read here for
    // them.
    if (ShowsText() && !(attrs_ & 0x20) && !IsEmpty(captionRect)) {
        caption.resize(255);
        int32_t n = GetData(caption.data(), 255);
        // GetData may report a negative count, which is taken as an empty caption.
        caption.resize(static_cast<size_t>(std::max(0, n)));
    }
    SelectFont();
    if (attrs_ & 0x20) {
        RECT ir = iconRect;
        if (state == kStateHot || (state_ & 0x8)) ir = RECT{ir.left - 4, ir.top - 4, ir.right + 4, ir.bottom + 4};
        // Tests the icon's own rectangle, because ir may have been enlarged, and an empty one
        // enlarged by 4 would no longer look empty.
        if (!IsEmpty(iconRect)) DrawIconResource(ir, DrawnPicture(), iconMode);
        if (ShowsText() && !IsEmpty(captionRect)) {
            std::string text(255, '\0');
            const int32_t n = GetData(text.data(), 255);
            text.resize(static_cast<size_t>(std::max(0, n)));
            RECT r = captionRect;
            // The caption moves one pixel right and down while the button is held.
            if (state == kStatePressed || (attrs_ & kButtonHeld)) r = RECT{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
            if (!text.empty()) DrawTextBox(text.data(), static_cast<int>(text.size()), r, 1);
        }
    } else {
        unsigned char p[256];
        // The text is passed with its length in the first byte; 255 characters at most were read,
        // so the length fits that byte and the text fits the array.
        p[0] = static_cast<unsigned char>(caption.size());
        std::memcpy(p + 1, caption.data(), caption.size());
        CaptionRecord cap;
        cap.text = p;
        cap.textRect = captionRect;
        IconRecord icon;
        icon.rect = iconRect;
        icon.id = DrawnPicture();
        DrawPushButton(this, contentRect_, state, IsToolBarButton() ? 1 : 0, (state_ & 0x1) ? 1 : 0, attrs_, backClr_,
                       caption.empty() ? nullptr : &cap, IsEmpty(iconRect) ? nullptr : &icon, 0);
    }
    // The insertion mark of a bar being edited.
    const uint32_t mark = (state_ >> 4) & 3;
    if (IsToolBarButton() && mark) {
        POINT pointer{contentRect_.left, 0};
        if (CBoxFormLink* form = GetForm()) form->FormMousePosition(&pointer);
        const int x = mark == 1 ? absRect_.left + 1 : mark == 2 ? absRect_.right - 2 : pointer.x;
        DrawColoredLine(x, absRect_.top, x, absRect_.bottom, 0, 2);
    }
    if (DrawnPicture() && IsEmpty(iconRect) && !iconLookedUp_) {
        // No colour icon of that id: the caption stands alone, and the button looks only once.
        iconLookedUp_ = true;
    }
}

void CButton::Activate() {
    // This command carries the template id of the button's own form, or 0 without a form, so it is
    // handled before the general case.
    if (cmd_ == kCmdOpenTemplateForm) {
        auto* form = dynamic_cast<CForm*>(GetForm());
        PostCommand(cmd_, form ? form->TemplateID() : 0);
        return;
    }
    if (cmd_ != 0) {
        PostCommand(cmd_, PostedValue());
        return;
    }
    // Without a command, pressing the button just makes it the form's focus box.
    if (auto* form = dynamic_cast<CForm*>(GetForm())) form->SetFocusBox(this, 0);
}

void CButton::RepeatStep(bool inside, uint32_t now) {
    CBoxFormLink* form = GetForm();
    if (!autoRepeat_ || !form) return;
    // With the pointer off the button nothing fires, and the interval returns to its slow start.
    if (!inside) {
        repeatInterval_ = 30;
        return;
    }
    // The signed difference stays right when the tick counter wraps: now = 5 against a due time of
    // 0xFFFFFFFB gives 10, so the step is due.
    if (static_cast<int32_t>(now - nextRepeat_) < 0) return;
    if (cmd_ != 0) {
        // The handler finds the button's id in gEventValue during the call; the old value is put
        // back afterwards, as the command runs at once and is not posted.
        intptr_t saved = gEventValue;
        gEventValue = id_;
        if (auto* handler = dynamic_cast<CCommandHandler*>(form)) handler->DoCommand(cmd_);
        gEventValue = saved;
    } else if (auto* f = dynamic_cast<CForm*>(form)) {
        f->SetFocusBox(this, 0);
    }
    // The wait is set before the interval shortens, so the steps follow after 30, 26, 22, 18, 14,
    // 10 and 6 ticks, and then every 4.
    nextRepeat_ = now + static_cast<uint32_t>(repeatInterval_);
    repeatInterval_ = repeatInterval_ < 8 ? 4 : repeatInterval_ - 4;
}

void CButton::TrackResult(bool inside) {
    if (autoRepeat_) RepeatStep(inside, FrameworkTicks());
}

void CButton::Click(int, int) {
    if (gRightClick) return;
    if (autoRepeat_) {
        // Due at once, so the first step inside the button fires without waiting.
        nextRepeat_ = FrameworkTicks();
        repeatInterval_ = 30;
        // The result is ignored because RepeatStep has already carried out the command while
        // tracking; calling Activate as well would run it once more.
        TrackMouse();
        return;
    }
    if (TrackMouse()) Activate();
}

// Imitates a click: the pressed look is drawn, held for the wait, and undone before the command
// goes out. The wait holds up the caller.
void CButton::FireFromKeyboard() {
    DrawPressed(1, 0);
    if (CPane* w = GetWindow()) w->Update();
    WaitTicks(kKeyFireTicks);
    DrawPressed(0, 0);
    Activate();
}

void CButton::DoKey(int character, int keyCode) {
    // Space and Return press the button, Return being accepted as a character or as a key code;
    // other keys go to the string field.
    if (character == 32 || character == 13 || keyCode == 13) {
        FireFromKeyboard();
        return;
    }
    CStringField::DoKey(character, keyCode);
}

// ---------------------------------------------------------------------------------------------
// URL buttons

CUrlButton::CUrlButton() {
    cmd_ = 605;
    tbbOptions_ = 0x10;
}

CUrlButton::~CUrlButton() {
    if (hUrl_) FreeHandle(&hUrl_);
}

const PropertyTableEntry* CUrlButton::GetPropertyTable() const { return kUrlTable; }
bool CUrlButton::IsClass(int32_t classId) const { return classId == 44 || CButton::IsClass(classId); }

StatusCode CUrlButton::QueueData(int32_t key, const void* bytes, int32_t length) {
    if (key == 122) {
        // Bad arguments are turned away before the old URL is freed, so it survives them. Length 0
        // is allowed, even without bytes.
        if (length < 0 || (length > 0 && !bytes)) return -1;
        if (hUrl_) FreeHandle(&hUrl_);
        return HandleFromBytes(bytes, &hUrl_, static_cast<uint32_t>(length));
    }
    return CButton::QueueData(key, bytes, length);
}

int32_t CUrlButton::GetDisplayText(void* buffer, int32_t capacity) {
    if (!buffer || capacity <= 0 || !hUrl_) return 0;
    // Text longer than the buffer is cut to its capacity, and no terminating zero is added; the
    // caller must use the returned count.
    uint32_t n = std::min(GetHandleLength(hUrl_), static_cast<uint32_t>(capacity));
    HandleLock lock(hUrl_);
    if (!lock || n == 0) return 0;
    std::memcpy(buffer, lock.data(), n);
    return static_cast<int32_t>(n);
}

void CUrlButton::Activate() {
    const uint32_t n = hUrl_ ? GetHandleLength(hUrl_) : 0;
    // A URL over 255 bytes is not shortened: the press does nothing.
    if (n == 0 || n > 255) return;
    std::string url;
    {
        HandleLock lock(hUrl_);
        if (!lock) return;
        url.assign(lock.as<const char>(), n);
    }
    // A copy per press: a second press cannot overwrite the text of a command still waiting.
    auto& urls = PostedUrls();
    // The string is stored before its address is taken, since the command must carry the address
    // of the stored copy and not of the local one.
    urls.push_back(std::make_unique<std::string>(std::move(url)));
    const intptr_t value = reinterpret_cast<intptr_t>(urls.back()->c_str());
    while (urls.size() > kMostPostedUrls) urls.pop_front();
    // Whoever handles the command gets the text through TakePostedUrl. Once 64 newer presses have
    // pushed a text out of the queue, its command finds nothing.
    PostCommand(cmd_, value);
}

// The value is only compared with the stored addresses and not read through, so one whose text is
// gone simply gives false. A match is removed, which means a text can be taken once; a null url
// discards it.
bool TakePostedUrl(intptr_t value, std::string* url) {
    auto& urls = PostedUrls();
    for (auto it = urls.begin(); it != urls.end(); ++it) {
        if (reinterpret_cast<intptr_t>((*it)->c_str()) != value) continue;
        if (url) *url = **it;
        urls.erase(it);
        return true;
    }
    return false;
}

size_t PostedUrlCount() { return PostedUrls().size(); }

const PropertyTableEntry* COpenFormButton::GetPropertyTable() const { return kOpenFormTable; }
bool COpenFormButton::IsClass(int32_t classId) const { return classId == 46 || CButton::IsClass(classId); }
const PropertyTableEntry* CDuplicationButton::GetPropertyTable() const { return kDuplicationTable; }
bool CDuplicationButton::IsClass(int32_t classId) const { return classId == 96 || CButton::IsClass(classId); }
const PropertyTableEntry* COpenDocumentButton::GetPropertyTable() const { return kOpenDocumentTable; }
// Hands on to the open form button's test, so class 110 also answers to 46 and 35.
bool COpenDocumentButton::IsClass(int32_t classId) const { return classId == 110 || COpenFormButton::IsClass(classId); }
const PropertyTableEntry* CDynamicTBButton::GetPropertyTable() const { return kDynamicTable; }
bool CDynamicTBButton::IsClass(int32_t classId) const { return classId == 98 || CButton::IsClass(classId); }

void InstallButtonFactories() {
    InstallFrameworkClassFactory(35, "CButton", &MakeButton);
    InstallFrameworkClassFactory(44, "URLButton", &MakeUrl);
    InstallFrameworkClassFactory(46, "OpenFormButton", &MakeOpenForm);
    InstallFrameworkClassFactory(96, "CDuplicationButton", &MakeDuplication);
    InstallFrameworkClassFactory(110, "OpenDocumentButton", &MakeOpenDocument);
    InstallFrameworkClassFactory(98, "CDynamicTBButton", &MakeDynamic);
}
