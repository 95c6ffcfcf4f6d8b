// The picture's own viewer window: opened from a picture field (its thumbnail with Shift) framed
// as the field's form window is, titled for what it shows, brought forward when open, closed with
// the field's picture.
#include "fields/blob_field.h"

#include <algorithm>
#include <string>

#include "fields/tab_group.h"
#include "fields/toolbar_form.h"
#include "runtime/pstring.h"
#include "windows/application.h"
#include "windows/form_wind.h"
#include "windows/pane.h"
#include "windows/tbwind.h"
#include "windows/view.h"
#include "windows/wind.h"
#include "windows/window_utils.h"

bool CBlobField::ViewerImage(bool thumbnail, DecodedImage* out) {
    if (thumbnail) {
        std::vector<uint8_t> bytes;
        if (GetThumbnailBytes(&bytes)) {
            const int codec = ::DetectImageFormat(bytes.data(), bytes.size());
            if (codec != kCodecNone && ::DecodeImage(bytes.data(), bytes.size(), codec, out) == 0 && !out->empty())
                return true;
        }
    }
    if (picture_.empty()) return false;
    *out = picture_;
    return true;
}

CWind* CBlobField::Viewer() const { return dynamic_cast<CWind*>(ResolveHandlerRef(viewer_)); }

void CBlobField::CloseViewer() {
    if (CWind* viewer = Viewer()) viewer->DoCommand(4);
    viewer_ = HandlerRef{};
}

namespace {

// What a viewer shows, named for its title: the trimmed title of the tab page holding the field
// (the Summary's chart is on its " Chart " page), else "Picture".
std::string ViewerCaption(const CBox* field) {
    for (const CGroup* group = field ? field->GetParent() : nullptr; group; group = group->GetParent()) {
        auto* page = dynamic_cast<const CSingleTabGroup*>(group);
        if (!page) continue;
        const uint32_t length = GetHandleLength(page->hTabTitle_);
        std::string title;
        if (length > 0 && length <= 255) {
            const void* p = LockHandle(page->hTabTitle_);
            if (p) title.assign(static_cast<const char*>(p), length);
            UnlockHandle(page->hTabTitle_);
        }
        const size_t first = title.find_first_not_of(' ');
        if (first != std::string::npos) return title.substr(first, title.find_last_not_of(' ') - first + 1);
        break;
    }
    return "Picture";
}

}  // namespace

StatusCode CBlobField::OpenViewer(bool thumbnail) {
    if (codec_ == kCodecNone || picture_.empty()) return 6001;
    if (CWind* viewer = Viewer()) {
        viewer->BringToFront();
        return 0;
    }
    if (!GetBlobPictureHooks().newViewerPane) return 6001;
    DecodedImage shown;
    if (!ViewerImage(thumbnail, &shown)) return 6001;
    // The viewer is framed as the form's window is, a form window without a form: the same tool
    // and status bars and icon, no menu bar of its own (no window beside it has one), and Escape
    // closes it.
    CPane* formPane = GetWindow();
    CView* framed = formPane ? formPane->GetWindow() : nullptr;
    auto* owner = dynamic_cast<CTBWind*>(framed);
    const int32_t toolBar = owner ? owner->GetBarFormID(kBarTool) : 0;
    const int32_t statusBar = owner ? owner->GetBarFormID(kBarStatus) : 0;
    auto* wind = new CFormWind();
    RECT rect{0, 0, shown.width, shown.height};
    if (wind->Create(377, &rect, nullptr, kPictureViewerView, toolBar, statusBar, -1, nullptr, 0, 0) != 0) {
        wind->Dispose();
        return 6001;
    }
    for (const int position : {kBarTool, kBarStatus}) {
        const int32_t bar = wind->GetBarFormID(position);
        if (bar > 0) wind->OpenBar(nullptr, false, false, bar, position, nullptr, 0, 0);
    }
    auto* ownerBar = owner ? dynamic_cast<ToolBarForm*>(owner->GetBarForm(kBarTool)) : nullptr;
    if (auto* bar = dynamic_cast<ToolBarForm*>(wind->GetBarForm(kBarTool)); bar && ownerBar) {
        bar->SetButtonSizeMode(ownerBar->SizeMode());
        bar->SetButtonLabels(ownerBar->LabelsShown());
        bar->LayoutButtons(-1);
    }
    // The picture's size inside the bars, the window centred where its siblings open.
    RECT content{};
    wind->GetLocalClientRect(&content);
    RECT frame{};
    wind->GetFrame(&frame);
    frame.right += shown.width - (content.right - content.left);
    frame.bottom += shown.height - (content.bottom - content.top);
    RECT area{};
    GetWindowAreaRect(&area, IsSdiMode(), IsSdiMode(), nullptr);
    frame = CentreRectInArea(frame, area);
    // A picture larger than the area keeps its top left corner in view.
    const int dx = frame.left < area.left ? area.left - frame.left : 0, dy = frame.top < area.top ? area.top - frame.top : 0;
    frame = RECT{frame.left + dx, frame.top + dy, frame.right + dx, frame.bottom + dy};
    wind->SetFrame(frame);
    wind->GetLocalClientRect(&content);
    if (!GetBlobPictureHooks().newViewerPane(wind, content, shown)) {
        wind->Dispose();
        return 6001;
    }
    if (owner && owner->IconResourceId() > 0) wind->SetIconFromResource(owner->IconResourceId());
    // The form window's title and what the viewer shows.
    if (framed) {
        Str255 title;
        framed->GetTitle(title);
        std::string text(reinterpret_cast<const char*>(title + 1), title[0]);
        text += " - " + ViewerCaption(this);
        Str255 own;
        BytesToPStrMax(own, text.data(), static_cast<int>(std::min<size_t>(text.size(), 255)), 255);
        wind->SetTitle(own);
    }
    wind->Show();
    wind->Activate();
    viewer_ = MakeHandlerRef(wind);
    viewerThumbnail_ = thumbnail;
    return 0;
}

int CBlobField::MouseDownAt(int, int) {
    if (codec_ == kCodecNone) return 0;
    OpenViewer(gShiftDown);
    return 1;
}
