// The tool-bar palette window and form, the command that opens it and the hooks through which
// the bars' customising drags and hover help reach it.
#include "graphics/toolbar_palette.h"

#include <algorithm>
#include <cstring>

#include "fields/choice_field.h"
#include "fields/toolbar_form.h"
#include "files/resources/resource_chain.h"
#include "graphics/data_items.h"
#include "graphics/icon_chooser.h"
#include "windows/application.h"
#include "windows/bar_form.h"
#include "windows/form_template.h"
#include "windows/local_drag.h"
#include "windows/menu_state.h"

namespace {

constexpr int32_t kCmdOpenPalette = 670, kCmdPaletteClosed = 673, kCmdHideBar = 651;
constexpr int16_t kShownBarPane = 2002, kOwnBarPane = 2004;
constexpr FourCC kToolBarType = MakeFourCC('Q', 'N', 't', 'b');

// Set together in ShowToolbarPalette and cleared together by the window's destructor. The pointer
// counts only while the reference still resolves, so other code should ask OpenToolbarPalette
// rather than read it.
CToolbarPaletteWindow* gPalette = nullptr;
HandlerRef gPaletteRef{};

// Null when the running application is not a frame application; callers have to test for that.
CFrameApplication* FrameApp() { return dynamic_cast<CFrameApplication*>(gApplication); }

// The bar templates the frame window shows.
std::vector<int32_t> FrameBarIds() {
    std::vector<int32_t> ids;
    CFrameApplication* app = FrameApp();
    CMdiFrame* frame = app ? app->GetFrameWindow() : nullptr;
    if (!frame) return ids;
    for (int p = 0; p < 4; ++p)
        if (BarSlot* slot = frame->GetBar(p); slot && slot->form) ids.push_back(slot->TemplateId());
    return ids;
}

// Carried through EnumResources to OfferBar. `frame` is borrowed from the caller of Fill and must
// outlive the enumeration; `ids` and `choices` grow in step, one entry for each bar taken.
struct OfferContext {
    const std::vector<int32_t>* frame;
    std::vector<int32_t> ids;
    std::string choices;
};

// Called for the tool-bar templates of the resource chain. It answers 1 only once the list is
// full; a template taken and a template passed over both give 0.
int OfferBar(FourCC, ConstStringPtr, uint16_t, int32_t id, void* userValue) {
    auto* c = static_cast<OfferContext*>(userValue);
    if (static_cast<int>(c->ids.size()) >= kMostOfferedBars) return 1;
    if (id < kFirstOfferedBar || id > kLastOfferedBar || id == kPaletteOwnBar) return 0;
    if (std::find(c->frame->begin(), c->frame->end(), id) != c->frame->end()) return 0;
    // An id met a second time is dropped, so the name listed is that of the first one met.
    if (std::find(c->ids.begin(), c->ids.end(), id) != c->ids.end()) return 0;
    // A template whose header cannot be loaded is left out without failing the palette.
    FormTemplateHeader header;
    if (LoadFormTemplate(kToolBarType, id, &header) != 0) return 0;
    std::string name(reinterpret_cast<const char*>(header.title + 1), header.title[0]);
    // The name sits in a "name=id;" list: its own separators would cut the list.
    for (char& ch : name)
        if (ch == '=' || ch == ';') ch = ' ';
    // A bar titled "Text=Main" with id 11005 is listed as "Text Main=11005;".
    c->ids.push_back(id);
    c->choices += name + "=" + std::to_string(id) + ";";
    return 0;
}

// A rectangle of the form in its window's coordinates.
RECT BoxRectInWindow(CForm* form, int16_t id, int shrink) {
    RECT r{};
    if (!form->GetBoxBounds(id, &r)) return RECT{0, 0, 0, 0};
    RECT frame{};
    form->GetFrame(&frame);
    // Box bounds count from the form's corner, so the frame's offset is added, and `shrink` moves
    // each edge inward. With a frame at left 5 and shrink 2, a box from 10 to 110 becomes 17 to
    // 113.
    return RECT{r.left + frame.left + shrink, r.top + frame.top + shrink, r.right + frame.left - shrink,
                r.bottom + frame.top - shrink};
}

// The stored pointer says nothing about whether the bar still exists; only the reference does, so
// it is resolved at each use.
ToolBarForm* Alive(ToolBarForm* bar, const HandlerRef& ref) { return bar && ResolveHandlerRef(ref) ? bar : nullptr; }

// A bar shown in the palette: floating, its buttons with their labels.
ToolBarForm* MakePaletteBar(CView* window, int16_t paneId, int32_t templateId, int sizeMode, bool copy,
                            StatusCode* status) {
    auto* bar = new ToolBarForm(nullptr, 0);
    bar->SetPaletteCopy(copy);
    bar->SetCustomisable(copy);
    BarSpec request;
    InitBarSpec(&request, templateId, kBarTool);
    request.edge = kEdgeFloating;
    request.mainToolBar = 1;
    request.sizeMode = sizeMode;
    request.customisable = copy ? 1 : 0;
    *status = static_cast<StatusCode>(bar->CreateFromSpec(paneId, request, window, 0));
    // A null result comes with a nonzero status, which lets Fill hand that status straight back.
    if (*status != 0) {
        bar->Dispose();
        return nullptr;
    }
    return bar;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The form

CToolbarPaletteForm::~CToolbarPaletteForm() = default;

ToolBarForm* CToolbarPaletteForm::ShownBar() const { return Alive(shownBar_, shownBarRef_); }
ToolBarForm* CToolbarPaletteForm::OwnBar() const { return Alive(ownBar_, ownBarRef_); }

// The choices go in before the value, so that the chosen id is already in the list. Only a failure
// of the palette's own bar is reported; the result of ShowChosenBar is dropped, so a chosen bar
// that cannot be built leaves its area empty and the palette open.
StatusCode CToolbarPaletteForm::Fill(const std::vector<int32_t>& frameBars, CResourceFile* file) {
    file_ = file;
    OfferContext context{&frameBars, {}, {}};
    EnumResources(kToolBarType, &OfferBar, &context);
    choices_ = context.choices;
    // -1 means no bar has been chosen yet; it stays so when nothing is on offer, and then no bar
    // is shown.
    if (currentBarId_ == -1 && !context.ids.empty()) currentBarId_ = context.ids.front();
    if (auto* choice = dynamic_cast<CFieldWithChoices*>(FindBox(kPaletteChoice))) {
        choice->SetChoices(choices_.data(), static_cast<int32_t>(choices_.size()));
        choice->SetValue(currentBarId_);
    }
    auto* window = dynamic_cast<CView*>(GetParent());
    StatusCode st = 0;
    ToolBarForm* own = MakePaletteBar(window, kOwnBarPane, kPaletteOwnBar, 2, false, &st);
    if (!own) return st;
    ownBar_ = own;
    ownBarRef_ = MakeHandlerRef(own);
    own->SetFrame(BoxRectInWindow(this, kPaletteOwnBarArea, 0));
    own->Invalidate();
    if (currentBarId_ != -1) ShowChosenBar(nullptr);
    return 0;
}

int CToolbarPaletteForm::ShowChosenBar(const RECT* rect) {
    const RECT area = rect ? *rect : BoxRectInWindow(this, kPaletteBarArea, 2);
    // The old bar goes before the new one is made, as both use pane 2002. If the new one fails,
    // the cleared members make ShownBar give null.
    if (ToolBarForm* old = ShownBar()) old->Dispose();
    shownBar_ = nullptr;
    shownBarRef_ = HandlerRef{};
    StatusCode st = 0;
    ToolBarForm* bar = MakePaletteBar(dynamic_cast<CView*>(GetParent()), kShownBarPane, currentBarId_, 0, true, &st);
    if (!bar) return -1;
    shownBar_ = bar;
    shownBarRef_ = MakeHandlerRef(bar);
    bar->SetFrame(area);
    bar->Invalidate();
    return 0;
}

int CToolbarPaletteForm::BoxChanged(CBox* box) {
    if (box && box->ID() == kPaletteChoice) {
        // Stays 0, and so is ignored, if the box delivers no value.
        int32_t id = 0;
        box->GetValue(&id);
        if (id != currentBarId_ && id > 0) {
            // Must be set first: ShowChosenBar builds whichever bar this names.
            currentBarId_ = id;
            ShowChosenBar(nullptr);
        }
    }
    return CForm::BoxChanged(box);
}

int CToolbarPaletteForm::DragMessage(int message, int flags, int, int, CDragItem* data) {
    CFrameApplication* app = FrameApp();
    if (!data || !app || !app->customiserOpen || !data->HasKind(kBoxPlacementType)) return 0;
    ToolBarForm* source = BarDragSourceBar();
    // A button dragged here leaves its bar; the palette's own copies stay where they are.
    if (!source || source->IsPaletteCopy() || !(flags & kDragMayMove)) return 0;
    // An acceptable drag is answered with 2, except that message 2 itself gets 0.
    return message == 2 ? 0 : 2;
}

void CToolbarPaletteForm::WriteStatus(const std::string& text) {
    CBox* box = FindBox(kPaletteStatus);
    if (!box) return;
    Str255 p;
    // The first byte holds the length, so text beyond 255 bytes is cut.
    p[0] = static_cast<unsigned char>(std::min<size_t>(text.size(), 255));
    std::memcpy(p + 1, text.data(), p[0]);
    SetBoxText(box, p);
    ++statusWrites_;
}

void CToolbarPaletteForm::ShowStatus(int32_t command, ConstStringPtr suffix) {
    if (command == lastStatus_) return;
    lastStatus_ = command;
    if (command == 0) {
        WriteStatus(std::string());
        return;
    }
    // Widened so that adding 22400 below cannot overflow, whatever the command.
    int64_t c = command;
    // The Control forms of 141 and 142 have the help texts of 641 and 642.
    if (static_cast<uint32_t>(command) == 0x8000008Du) c = 641;
    else if (static_cast<uint32_t>(command) == 0x8000008Eu) c = 642;
    // Help texts sit 16 to a string list, and strings count from 1. Command 641 gives 23041, which
    // is list 1440, remainder 1, so string 2. A list number outside 16 bits or a negative
    // remainder finds no help, and the line then shows the suffix alone or nothing.
    const int64_t n = c + 22400;
    std::string help;
    Str255 p;
    if (n / 16 >= -32768 && n / 16 <= 32767 && n % 16 >= 0 &&
        GetListStringMax(p, static_cast<int32_t>(n / 16), static_cast<int32_t>(n % 16) + 1, 255))
        help.assign(reinterpret_cast<const char*>(p + 1), p[0]);
    std::string text = suffix ? std::string(reinterpret_cast<const char*>(suffix + 1), suffix[0]) + help : help;
    WriteStatus(text);
}

void CToolbarPaletteForm::SetStatusText(ConstStringPtr text) {
    // Forgets the last command, so that the next ShowStatus writes its help even for the same
    // command as before.
    lastStatus_ = -1;
    WriteStatus(text ? std::string(reinterpret_cast<const char*>(text + 1), text[0]) : std::string());
}

// ---------------------------------------------------------------------------------------------
// The window

CToolbarPaletteWindow::~CToolbarPaletteWindow() {
    // Only the registered window clears the globals, so another palette window going away leaves
    // the open one findable.
    if (gPalette == this) {
        gPalette = nullptr;
        gPaletteRef = HandlerRef{};
    }
    if (CFrameApplication* app = FrameApp()) app->customiserOpen = false;
    PostCommand(kCmdPaletteClosed, reinterpret_cast<intptr_t>(file_));
}

void CToolbarPaletteWindow::UpdateMenus() {
    CFormWind::UpdateMenus();
    // One palette at a time.
    if (gMenuBar) gMenuBar->DisableItem(kCmdOpenPalette);
}

int CToolbarPaletteWindow::DoCommand(int32_t command) {
    // Tested before the range below, which also contains 651: here the command closes the palette
    // instead of reaching the frame.
    if (command == kCmdHideBar) {
        Close();
        return 1;
    }
    const bool barCommand = (command >= 645 && command <= 667) || (command >= 677 && command <= 679);
    if (barCommand) {
        CFrameApplication* app = FrameApp();
        CMdiFrame* frame = app ? app->GetFrameWindow() : nullptr;
        if (frame && !IsSdiMode()) return frame->DoCommand(command);
        // Without a frame of bars the labels and sizes change on the bar the palette shows.
        CToolbarPaletteForm* palette = Palette();
        ToolBarForm* shown = palette ? palette->ShownBar() : nullptr;
        // 660 turns the labels on and 659 turns them off. Within the bar commands, 677 and up are
        // the button sizes; the rest fall through to the base class.
        if (shown && (command == 659 || command == 660)) {
            shown->SetButtonLabels(command == 660);
            return 1;
        }
        if (shown && command >= 677) {
            shown->SetButtonSizeFromCommand(command);
            return 1;
        }
    }
    return CFormWind::DoCommand(command);
}

// ---------------------------------------------------------------------------------------------
// Opening

CToolbarPaletteWindow* OpenToolbarPalette() { return gPalette && ResolveHandlerRef(gPaletteRef) ? gPalette : nullptr; }

namespace {

// Takes the frame's bar list into the form's filling and brings the status of Fill back out.
// ExchangeFormData answers 1 even when Fill fails, so the failure is known only from `fillStatus`.
class CPaletteOpener : public CToolbarPaletteWindow {
public:
    std::vector<int32_t> frameBars;
    StatusCode fillStatus = 0;
    int ExchangeFormData(int toForm) override {
        if (toForm == 1)
            if (CToolbarPaletteForm* palette = Palette()) fillStatus = palette->Fill(frameBars, OpenedFrom());
        return 1;
    }
};

}  // namespace

StatusCode ShowToolbarPalette() {
    if (CToolbarPaletteWindow* open = OpenToolbarPalette()) {
        open->BringToFront();
        return 0;
    }
    auto* window = new CPaletteOpener();
    // Registered before the form opens, so OpenToolbarPalette already finds the window while its
    // bars are being built.
    gPalette = window;
    gPaletteRef = MakeHandlerRef(window);
    if (CFrameApplication* app = FrameApp()) app->customiserOpen = true;
    window->SetOpenedFrom(GetResourceChainHead());
    // Both this and the file above must be set before OpenForm, because ExchangeFormData passes
    // them to Fill.
    window->frameBars = FrameBarIds();
    StatusCode st = window->OpenForm(kPaletteTemplate, -1, 0, 0, -1, 0, 0, nullptr);
    // The window may open well and still lack its own bar; either failure takes the whole palette
    // down.
    if (st == 0) st = window->fillStatus;
    if (st != 0) {
        window->Dispose();  // clears the open state
        return st;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Hooks

namespace {

StatusCode OpenPalette() { return ShowToolbarPalette(); }

CDragItem* MakeBoxDragItem(CPropListStream* stream, POINT start, CBox* box) {
    return new CPictureDragItem(stream, start, box);
}

// Does nothing while no palette is open. The bar under the pointer does not matter, only its
// command.
void ShowHoverHelp(ToolBarForm*, int32_t command) {
    if (CToolbarPaletteWindow* open = OpenToolbarPalette())
        if (CToolbarPaletteForm* palette = open->Palette()) palette->ShowStatus(command);
}

}  // namespace

// Can run before any palette exists: ShowHoverHelp looks for the open one at each call.
void InstallToolbarCustomising() {
    SetToolbarCustomiserOpener(&OpenPalette);
    SetBarBoxDragItemMaker(&MakeBoxDragItem);
    SetBarHoverProc(&ShowHoverHelp);
    InstallIconChooserHooks();
}
