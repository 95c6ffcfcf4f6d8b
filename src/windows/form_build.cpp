// CForm built from a template: the pane and its root box, the box tree from the template's bytes,
// the default button, tab numbering, the concatenation links, fitting the tree to the pane.
#include "windows/form.h"

#include "files/resources/resource_chain.h"
#include "windows/field.h"
#include "windows/form_boxes.h"
#include "windows/group.h"
#include "windows/pane_box.h"

using formboxes::AllBoxes;

// ---------------------------------------------------------------------------------------------
// Building

int CForm::CreateFromTemplate(int16_t paneId, uint32_t paneFlags, const RECT* rect, CView* parent,
                              CCommandHandler* handler, FourCC type, int32_t templateId, const char*, int reveal) {
    MemHandle templ = GetResource(type, templateId);
    // Without a template nothing changes: an already built form keeps its boxes.
    if (!templ) return -1;
    renumberTabs_ = 1;
    built_ = 0;
    const int st = BuildFromTemplate(paneId, paneFlags, rect, parent, handler, templ, templateId);
    ReleaseChainResource(&templ);
    if (reveal && root_) {
        for (CBox* box : AllBoxes(root_)) {
            if (!(box->Attrs() & 0x4000000u)) continue;
            box->SetAttrs((box->Attrs() & ~(kBoxDisabled | kBoxHidden)) | kBoxEditable);
            box->Invalidate(7);
        }
    }
    // Runs even after a failed build, as long as a root exists. It must follow the build, which
    // sets the template size the fit is measured from.
    if (root_) FitToPane();
    CollectConcatenationLinks();
    return st;
}

// Fills a flat list of pairs, source id then concatenation id, that RunConcatenationUpdates steps
// through by twos. With no root the list just ends up empty.
void CForm::CollectConcatenationLinks() {
    concatenationLinks_.clear();
    for (CBox* box : AllBoxes(root_)) {
        if (!box->IsClass(99)) continue;
        // Decimal ids, each ended by ";"; what follows the last ";" does not count.
        char text[1024];
        int32_t length = static_cast<int32_t>(sizeof text);
        if (box->GetProperty(104, text, &length, propTextHandle) != 0 || length <= 0) continue;
        std::vector<int32_t> ids;
        int64_t value = 0;
        bool digits = false;
        for (int32_t i = 0; i < length; ++i) {
            const char c = text[i];
            if (c >= '0' && c <= '9') {
                // Growth stops once the value reaches 100000, so a long run of digits cannot
                // overflow and still fails the 32767 test below. "12;40000;7;" gives 12 and 7.
                if (value < 100000) value = value * 10 + (c - '0');
                digits = true;
            } else if (c == ';') {
                // The digits flag keeps an empty entry, as in ";;", from adding id 0.
                if (digits && value <= 32767) ids.push_back(static_cast<int32_t>(value));
                value = 0;
                digits = false;
            }
        }
        // Goes backwards through the ids: "5;9;" on box 20 appends 9, 20, 5, 20.
        for (size_t i = ids.size(); i-- > 0;) {
            concatenationLinks_.push_back(ids[i]);
            concatenationLinks_.push_back(box->ID());
        }
    }
}

void CForm::RunConcatenationUpdates(int16_t fieldId) {
    for (size_t i = 0; i + 1 < concatenationLinks_.size(); i += 2) {
        if (concatenationLinks_[i] != fieldId) continue;
        const int16_t concatenation = static_cast<int16_t>(concatenationLinks_[i + 1]);
        for (CBox* box : AllBoxes(root_))
            if (box->ID() == concatenation && box->IsClass(99)) box->RebuildConcatenation();
    }
}

int CForm::BuildFromTemplate(int16_t paneId, uint32_t paneFlags, const RECT* rect, CView* parent,
                             CCommandHandler* handler, MemHandle templ, int32_t templateId) {
    // Starts from defaults so that no header value of an earlier template carries over.
    header_ = FormTemplateHeader();
    ReadFormTemplateHeader(templ, &header_);
    templateWidth_ = header_.bounds.right - header_.bounds.left;
    templateHeight_ = header_.bounds.bottom - header_.bounds.top;
    templateId_ = templateId;
    const RECT paneRect = rect ? *rect : header_.bounds;
    renumberTabs_ = 1;
    built_ = 0;
    if (!root_) {
        // The pane and root are created only on the first build; later builds empty the existing
        // root and reuse it.
        const int st = CreateWithFlags(paneId, paneFlags, &paneRect, parent, handler);
        if (st) return st;
        root_ = CreateRootBox();
        if (!root_) return 6001;
    } else {
        ClearBoxes();
    }
    root_->AttachToPane(this, editable_ != 0);
    SetFormState(0);
    templateVersion_ = 0;
    // Stays -1 when the bytes are of neither known kind, which makes the build fail.
    int st = -1;
    const uint32_t length = GetHandleLength(templ);
    {
        HandleLock lock(templ);
        if (lock) {
            const int kind = DetectTemplateKind(lock.data(), length);
            if (kind == kTemplatePropList) {
                // The root's own attributes are put back after the build, whatever the template's
                // bytes set on it.
                const uint32_t attrs = root_->Attrs();
                st = BuildBoxTreeFromBytes(root_, lock.data(), length);
                root_->SetAttrs(attrs);
                templateVersion_ = root_->FormVersion();
            } else if (kind == kTemplateRecords) {
                st = BuildBoxTreeFromBytes(root_, lock.data(), length);
            }
        } else {
            st = 0;
        }
    }
    // A failed build leaves built_ at 0 and keeps the former default button.
    if (st) return st;
    // The first framed box of class 35 in tree order that is not hidden through its chain wins; 0
    // means there is none.
    int16_t button = 0;
    for (CBox* box : AllBoxes(root_))
        if (box->IsClass(35) && (box->Attrs() & kBoxFramed) && !box->IsHiddenInChain()) {
            button = box->ID();
            break;
        }
    defaultButton_ = templateDefaultButton_ = button;
    FinishBuild();
    return 0;
}

void CForm::FinishBuild() {
    built_ = 1;
    if (!root_) return;
    const std::vector<CBox*> boxes = AllBoxes(root_);
    if (formState_ != 2 && !header_.rulesDeferred)
        for (CBox* box : boxes) box->NotifyValueChanged(1);
    // Plain boxes and groups of class 37 are numbered from 1 in tree order; other groups get no
    // number.
    if (renumberTabs_ == 1) {
        int16_t next = 1;
        for (CBox* box : boxes)
            if (!box->IsGroup() || box->GetClassId() == 37) box->SetTabPos(next++);
    }
    // Comes after the numbering because it overrides it: children of these groups go to 0 and
    // their numbers are not reused. If boxes 2 and 3 of four are such children, the rest keep 1
    // and 4.
    for (CBox* box : boxes) {
        CGroup* parent = box->GetParent();
        if (parent && (parent->GetClassId() == 37 || parent->IsClass(12))) box->SetTabPos(0);
    }
}

void CForm::FitToPane() {
    if (!root_) return;
    RECT view{};
    GetViewRect(&view);
    // The change is measured from the template's size, not the root's current one, so a repeated
    // call without a rebuild would apply it again. With no pending shrink, a 400 by 300 view and a
    // 380 by 280 template give 20 and 16.
    const int dx = (view.right - view.left) + pendingShrinkH_ - templateWidth_;
    const int dy = (view.bottom - view.top) + pendingShrinkV_ - templateHeight_ - 4;
    if (dx || dy) root_->ResizeBy(dx, dy);
    TakeKnownPaneRect();
}

void CForm::TakeKnownPaneRect() { GetClientScreenRect(&knownPaneRect_); }

void CForm::SetFormState(int state) {
    formState_ = state;
    // State 1 is the only one that makes the form read-only.
    SetEditable(state != 1);
}

void CForm::SetEditable(bool on) {
    CInputPane::SetEditable(on);
    if (root_) root_->SetEditable(on);
}

bool CForm::IsModified() { return CInputPane::IsModified() || (editor_ && editor_->IsModified()); }
