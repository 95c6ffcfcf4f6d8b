// CFormWind: opening a form window from its template, and the form window's commands and keys.
#include "windows/form_wind.h"


#include "windows/application.h"
#include "windows/form.h"
#include "windows/form_template.h"
#include "windows/window_utils.h"

// Opens a window around one form and handles the commands that accept or cancel it. OpenForm reads
// the template's header, picks a starting rectangle, creates the window, then resizes it by the
// difference between the template's size and the client area it really got. Only then is the form
// built in that client area, filled through ExchangeFormData and shown. The two rectangle helpers
// centre a window in the area and keep it inside. DoCommand passes what it doesn't finish itself
// to CTBWind.
RECT CentreRectInArea(const RECT& rect, const RECT& area) {
    const int dx = (area.left + area.right - rect.left - rect.right) >> 1;
    const int dy = (area.top + area.bottom - rect.top - rect.bottom) >> 1;
    return RECT{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

namespace {

// The rectangle moved (and at worst cut) so that it lies inside the area.
RECT KeepRectInArea(RECT rect, const RECT& area) {
    // Cutting comes before moving, since the move corrects only one side per axis. In an area from
    // 0 to 800, a rectangle from 700 to 900 moves by -100 to 600 to 800.
    if (rect.right - rect.left > area.right - area.left) rect.right = rect.left + (area.right - area.left);
    if (rect.bottom - rect.top > area.bottom - area.top) rect.bottom = rect.top + (area.bottom - area.top);
    const int dx = rect.right > area.right ? area.right - rect.right : rect.left < area.left ? area.left - rect.left : 0;
    const int dy = rect.bottom > area.bottom ? area.bottom - rect.bottom : rect.top < area.top ? area.top - rect.top : 0;
    return RECT{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

}  // namespace

CForm* CFormWind::NewForm() { return new CForm(); }

int CFormWind::OpenForm(int32_t templateId, int32_t flags, int32_t toolbarFormId, int32_t statusFormId, int menuMode,
                        int32_t context1, int32_t context2, CEmbeddingParent* embeddingParent) {
    context1_ = context1;
    context2_ = context2;
    FormTemplateHeader header;
    // A failed load isn't returned here: the window is still created from a default header, whose
    // empty bounds skip the resizing below.
    if (LoadFormTemplate(kFormTemplateType, templateId, &header) != 0) {
        header = FormTemplateHeader();
        header.frameFlags = 377;
        header.title[0] = 0;
        header.bounds = RECT{0, 0, 0, 0};
    }
    RECT rect = header.bounds;
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    const int16_t placement = static_cast<int16_t>(templateId + 1000);
    RECT saved{};
    int32_t value = 0;
    const bool hasSaved = GetSavedWindowRect(placement, &saved, &value);
    if (hasSaved) {
        rect = saved;
        // A saved rectangle gives the position, but the template's size wins. Saved 50,60,450,360
        // with a 300 by 200 template becomes 50,60,350,260.
        if (width > 0) {
            rect.right = rect.left + width;
            rect.bottom = rect.top + height;
        }
    } else {
        RECT area{};
        const bool sdi = IsSdiMode();
        GetWindowAreaRect(&area, sdi, sdi, nullptr);
        rect = CentreRectInArea(rect, area);
    }
    const uint32_t windowFlags = flags == -1 ? static_cast<uint32_t>(header.frameFlags | 0x20)
                                             : static_cast<uint32_t>(static_cast<int16_t>(flags));
    int st = Create(windowFlags, &rect, gApplication, placement, toolbarFormId, statusFormId, menuMode,
                    embeddingParent, 0, 0);
    if (st) return st;
    RECT content{};
    GetLocalClientRect(&content);
    if (width > 0 && height > 0) {
        // The template's size is the form's; the window grows by its frame, caption and bars so
        // that the form fits without scroll bars, as far as the window area allows.
        const int dw = width - (content.right - content.left), dh = height - (content.bottom - content.top);
        // A template 400 wide in a client area of 380 widens the frame by 20. A window without a
        // saved place is centred again, as growth moves only the right and bottom edges.
        if (dw || dh) {
            RECT frame{};
            GetFrame(&frame);
            frame.right += dw;
            frame.bottom += dh;
            RECT area{};
            const bool sdi = IsSdiMode();
            GetWindowAreaRect(&area, sdi, sdi, nullptr);
            if (!hasSaved) frame = CentreRectInArea(frame, area);
            frame = KeepRectInArea(frame, area);
            SetFrame(frame);
            // The frame has changed, so the content rectangle is read again before the form is
            // created with it.
            GetLocalClientRect(&content);
        }
    }
    if (!form_) {
        form_ = NewForm();
        if (!form_) return 6001;
    }
    st = form_->CreateFromTemplate(1001, 0x7000, &content, this, this, kFormTemplateType, templateId, "", 0);
    if (st) return st;
    form_->SetEditable(true);
    if (!ActiveChild()) SetActiveChild(form_);
    ExchangeFormData(1);
    SetTitle(header.title);
    int16_t focusId = -1;
    int32_t focusIndex = -1;
    form_->GetFocusInfo(&focusId, &focusIndex, nullptr);
    // Data exchange runs first and may already have set a focus; a default is chosen only when no
    // focus id is reported.
    if (focusId == -1) form_->ChooseInitialFocus(false, nullptr);
    Show();
    return 0;
}

int CFormWind::DoCommand(int32_t command) {
    switch (command) {
    case 100:
        if (form_) {
            form_->ClearLastCharacter();
            // Editing ends before the exchange so that the data is taken after the current field
            // is finished. ExchangeFormData can then return 0 to keep the window open.
            form_->EndEdit();
        }
        if (ExchangeFormData(0)) Close();
        return 0;
    case 101:
        Close();
        return 0;
    case 278:
        // A value already set by the event is kept; only 0 is replaced by the form's template id.
        if (gEventValue == 0 && form_) gEventValue = form_->TemplateID();
        return CTBWind::DoCommand(command);
    default:
        return CTBWind::DoCommand(command);
    }
}

void CFormWind::GetContextValues(int32_t* first, int32_t* second) {
    if (!first || !second) return;
    *first = context1_;
    *second = context2_;
}
