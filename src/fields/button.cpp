// Push buttons.
#include "fields/button.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <cstring>
#include <string>

#include "graphics/drawing/classic_controls.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/drawing_text.h"
#include "runtime/services/settings.h"
#include "windows/command_handler.h"
#include "windows/form.h"
#include "windows/timer_task.h"
#include "windows/window_utils.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#define QN_BUTTON_ROWS(Class)                                                                   \
    QN_BOX_PROPERTY_ROWS(Class), {"h", propTextHandle, QN_PROPERTY_OFFSET(Class, h_), 0, 9},   \
        {"MaxChars", propLong, QN_PROPERTY_OFFSET(Class, maxChars_), 0, 26},                   \
        {"ResourceID", propShort, QN_PROPERTY_OFFSET(Class, resourceId_), 0, 12},              \
        {"HelpID", propLong, QN_PROPERTY_OFFSET(Class, helpId_), 0, 90},                       \
        {"AutoRepeat", propShort, QN_PROPERTY_OFFSET(Class, autoRepeat_), 0, 100},             \
        {"DefaultBtn", propShort, QN_PROPERTY_OFFSET(Class, defaultBtn_), 0, 101},             \
        {"BtnTextPosition", propShort, QN_PROPERTY_OFFSET(Class, btnTextPosition_), 0, 106},   \
        {"UserLong", propLong, QN_PROPERTY_OFFSET(Class, userLong_), 0, 81},                   \
        {"TBBOptions", propLong, QN_PROPERTY_OFFSET(Class, tbbOptions_), 0, 125}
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
const PropertyTableEntry kDuplicationTable[] = {
    {"CDuplicationButton", propCString, 0, 0, 96},
    QN_BUTTON_ROWS(CDuplicationButton),
    {"DuplicationGroupID", propLong, QN_PROPERTY_OFFSET(CDuplicationButton, groupId_), 0, 94},
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop

constexpr int32_t kCmdOpenTemplateForm = 278;
constexpr uint32_t kKeyFireTicks = 10;

constexpr size_t kMostPostedUrls = 64;
std::deque<std::unique_ptr<std::string>>& PostedUrls() {
    static std::deque<std::unique_ptr<std::string>> urls;
    return urls;
}

CPropertyRoot* MakeUrl() { return new CUrlButton(); }
CPropertyRoot* MakeButton() { return new CButton(); }
CPropertyRoot* MakeOpenForm() { return new COpenFormButton(); }
CPropertyRoot* MakeDuplication() { return new CDuplicationButton(); }

}  // namespace

CButton::CButton() = default;

const PropertyTableEntry* CButton::GetPropertyTable() const { return kButtonTable; }
bool CButton::IsClass(int32_t classId) const { return classId == 35 || CStringField::IsClass(classId); }

StatusCode CButton::SetProperty(int32_t id, const void* data, int32_t length, int32_t sourceType) {
    StatusCode st = CStringField::SetProperty(id, data, length, sourceType);
    if (id == 101) attrs_ = defaultBtn_ ? (attrs_ | kBoxFramed) : (attrs_ & ~kBoxFramed);
    if (id == 3) SyncDefaultFromAttrs();
    return st;
}

StatusCode CButton::AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) {
    if (attrs_ & kBoxFramed) defaultBtn_ = 1;
    if (defaultBtn_) attrs_ |= kBoxFramed;
    return CStringField::AttachToOwner(owner, moreFollows);
}

StatusCode CButton::Init(uint32_t attrs, int16_t id, const RECT& bounds) {
    RECT b = bounds;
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
    const int taken = FormTakesValue(this, value);
    if (taken == 1) return 1;
    if (taken == 2 || value != resourceId_) {
        if (taken == 0) resourceId_ = static_cast<int16_t>(value);
        Invalidate(1);
    }
    return 1;
}

int32_t CButton::GetToolTipText(char* buffer, int32_t capacity) {
    int32_t n = CStringField::GetToolTipText(buffer, capacity);
    if (n > 0) return n;
    return GetData(buffer, capacity);
}

StatusCode CButton::QueueData(int32_t key, const void* bytes, int32_t length) {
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
    if (key == 99 && bytes && length >= 20) {
        int16_t icon;
        std::memcpy(&icon, static_cast<const uint8_t*>(bytes) + 18, 2);
        resourceId_ = icon;
        iconLookedUp_ = false;
    }
    return CStringField::QueueData(key, bytes, length);
}

void CButton::GetValueProperty(int32_t* id, int32_t* type) {
    if (id) *id = 12;
    if (type) *type = propShort;
}

void CButton::Draw(int) { DrawPressed((attrs_ & kButtonHeld) ? 1 : 0, 0); }

void CButton::DrawPressed(int pressed, int asked) {
    // Too narrow a button shows neither icon nor caption.
    if (!HasRoomToDraw()) return;
    int state = kStateNormal;
    if (attrs_ & kBoxDisabled) state = kStateDisabled;
    else if (pressed) state = kStatePressed;
    else if (asked == 1) state = kStateHot;
    ++drawCount_;
    std::string caption;
    if (ShowsText()) {
        caption.resize(255);
        int32_t n = GetData(caption.data(), 255);
        caption.resize(static_cast<size_t>(std::max(0, n)));
    }
    SelectFont();
    unsigned char p[256];
    p[0] = static_cast<unsigned char>(caption.size());
    std::memcpy(p + 1, caption.data(), caption.size());
    CaptionRecord cap;
    cap.text = p;
    cap.textRect = contentRect_;
    if (attrs_ & 0x20) {
        if (!caption.empty()) {
            RECT r = contentRect_;
            if (state == kStatePressed || (attrs_ & kButtonHeld)) {
                r.left += 1;
                r.top += 1;
                r.right += 1;
                r.bottom += 1;
            }
            DrawTextBox(caption.data(), static_cast<int>(caption.size()), r, 1);
        }
        return;
    }
    DrawPushButton(this, contentRect_, state, IsToolBarButton() ? 1 : 0, (state_ & 0x1) ? 1 : 0, attrs_, backClr_,
                   caption.empty() ? nullptr : &cap, nullptr, 0);
}

void CButton::Activate() {
    if (cmd_ == kCmdOpenTemplateForm) {
        auto* form = dynamic_cast<CForm*>(GetForm());
        PostCommand(cmd_, form ? form->TemplateID() : 0);
        return;
    }
    if (cmd_ != 0) {
        PostCommand(cmd_, PostedValue());
        return;
    }
    if (auto* form = dynamic_cast<CForm*>(GetForm())) form->SetFocusBox(this, 0);
}

void CButton::RepeatStep(bool inside, uint32_t now) {
    CBoxFormLink* form = GetForm();
    if (!autoRepeat_ || !form) return;
    if (!inside) {
        repeatInterval_ = 30;
        return;
    }
    if (static_cast<int32_t>(now - nextRepeat_) < 0) return;
    if (cmd_ != 0) {
        intptr_t saved = gEventValue;
        gEventValue = id_;
        if (auto* handler = dynamic_cast<CCommandHandler*>(form)) handler->DoCommand(cmd_);
        gEventValue = saved;
    } else if (auto* f = dynamic_cast<CForm*>(form)) {
        f->SetFocusBox(this, 0);
    }
    nextRepeat_ = now + static_cast<uint32_t>(repeatInterval_);
    repeatInterval_ = repeatInterval_ < 8 ? 4 : repeatInterval_ - 4;
}

void CButton::TrackResult(bool inside) {
    if (autoRepeat_) RepeatStep(inside, FrameworkTicks());
}

void CButton::Click(int, int) {
    if (gRightClick) return;
    if (autoRepeat_) {
        nextRepeat_ = FrameworkTicks();
        repeatInterval_ = 30;
        TrackMouse();
        return;
    }
    if (TrackMouse()) Activate();
}

void CButton::FireFromKeyboard() {
    DrawPressed(1, 0);
    if (CPane* w = GetWindow()) w->Update();
    WaitTicks(kKeyFireTicks);
    DrawPressed(0, 0);
    Activate();
}

void CButton::DoKey(int character, int keyCode) {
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
        if (length < 0 || (length > 0 && !bytes)) return -1;
        if (hUrl_) FreeHandle(&hUrl_);
        return HandleFromBytes(bytes, &hUrl_, static_cast<uint32_t>(length));
    }
    return CButton::QueueData(key, bytes, length);
}

int32_t CUrlButton::GetDisplayText(void* buffer, int32_t capacity) {
    if (!buffer || capacity <= 0 || !hUrl_) return 0;
    uint32_t n = std::min(GetHandleLength(hUrl_), static_cast<uint32_t>(capacity));
    HandleLock lock(hUrl_);
    if (!lock || n == 0) return 0;
    std::memcpy(buffer, lock.data(), n);
    return static_cast<int32_t>(n);
}

void CUrlButton::Activate() {
    const uint32_t n = hUrl_ ? GetHandleLength(hUrl_) : 0;
    if (n == 0 || n > 255) return;
    std::string url;
    {
        HandleLock lock(hUrl_);
        if (!lock) return;
        url.assign(lock.as<const char>(), n);
    }
    // A copy per press: a second press cannot overwrite the text of a command still waiting.
    auto& urls = PostedUrls();
    urls.push_back(std::make_unique<std::string>(std::move(url)));
    const intptr_t value = reinterpret_cast<intptr_t>(urls.back()->c_str());
    while (urls.size() > kMostPostedUrls) urls.pop_front();
    PostCommand(cmd_, value);
}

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

void InstallButtonFactories() {
    InstallFrameworkClassFactory(35, "CButton", &MakeButton);
    InstallFrameworkClassFactory(44, "URLButton", &MakeUrl);
    InstallFrameworkClassFactory(46, "OpenFormButton", &MakeOpenForm);
    InstallFrameworkClassFactory(96, "CDuplicationButton", &MakeDuplication);
}
