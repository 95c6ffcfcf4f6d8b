// qn-script's window queries and output: the program's windows front first, the table pane over a
// box, the menu bar's items, titles and status texts, text exports and screen grabs.
#include <cairo.h>
#include <stdint.h>

#include <cstdio>
#include <memory>
#include <string>

#include "core/window_run_display.h"
#include "fields/zwt_pane.h"
#include "files/zwfile.h"
#include "graphics/controls/text_writer.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/menu.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "script_boxes.h"
#include "viewer/report_table_window.h"
#include "windows/bar_form.h"
#include "windows/box.h"
#include "windows/form.h"
#include "windows/form_wind.h"
#include "windows/menu_state.h"
#include "windows/window_table.h"
#include "script_desktop_parts.h"

namespace scriptplay {

// The program's visible top-level windows, front first.
std::vector<CWin*> AppWindows() {
    std::vector<CWin*> list;
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) {
        if (!IsWindowVisible(h)) continue;
        CWin* window = FindWindowObject(h);
        if (!window || (!dynamic_cast<CFormWind*>(window) && !dynamic_cast<CReportTableWindow*>(window))) continue;
        list.push_back(window);
    }
    return list;
}

CFormWind* FrontWindow() {
    const std::vector<CWin*> windows = AppWindows();
    return windows.empty() ? nullptr : dynamic_cast<CFormWind*>(windows.front());
}

// The table pane shown over placeholder box `id` of the front window; #0 is a table window's own
// pane. The panes of a tab group's tabs stand over their own boxes, often at the same place: the
// pane made over the box is meant, and a shown box no pane was made over (a tab's frame around its
// pane) takes the shown pane at its place. A pane not shown (on a tab not brought forward) is
// never taken, as a user sees no rows there, unless `evenUnseen` asks for the pane made over the
// box whether shown or not (to say where it stands). Null when no such pane stands there.
CZwtPane* PaneOver(int id, bool evenUnseen) {
    const std::vector<CWin*> windows = AppWindows();
    if (windows.empty()) return nullptr;
    if (auto* table = dynamic_cast<CReportTableWindow*>(windows.front())) return id == 0 ? table->Pane() : nullptr;
    auto* front = dynamic_cast<CFormWind*>(windows.front());
    CForm* form = front ? front->GetForm() : nullptr;
    if (!form || id < 0) return nullptr;
    // Only a box shown takes a pane by its place: a box of a tab not shown is not where the shown
    // pane stands.
    CBox* box = form->FindBox(static_cast<int16_t>(id));
    if (box && box->IsHiddenInChain()) box = nullptr;
    RECT bounds{};
    if (box) box->GetAbsoluteBounds(&bounds);
    CZwtPane* atPlace = nullptr;
    CZwtPane* unseen = nullptr;
    // The panes are children of the form or of the window.
    for (CView* parent : {static_cast<CView*>(form), static_cast<CView*>(front)}) {
        for (CView* child = parent->FirstChild(); child; child = child->NextSibling()) {
            auto* pane = dynamic_cast<CZwtPane*>(child);
            if (!pane) continue;
            if (!pane->IsVisible()) {
                if (evenUnseen && !unseen && pane->BoxOver() == id) unseen = pane;
                continue;
            }
            if (pane->BoxOver() == id) return pane;
            RECT frame{};
            pane->GetFrame(&frame);
            if (box && !atPlace && frame.left == bounds.left && frame.top == bounds.top) atPlace = pane;
        }
    }
    return atPlace ? atPlace : unseen;
}

// The pane's rows as Save as text writes them (the byte-order mark, then each cell and a tab,
// each row and CR LF).
bool ExportPane(CZwtPane* pane, const std::string& path) {
    ZWFile* file = ZWFile::New();
    if (!file) return false;
    if (file->SetPathC(path.c_str()) != 0) {
        file->Dispose();
        return false;
    }
    StatusCode status = 0;
    CFileTextWriter writer(file, nullptr, &status);
    if (status != 0) return false;
    status = pane->ExportText(&writer);
    const StatusCode closed = writer.Close();
    return status == 0 && closed == 0;
}

// The program's menu bar as it stands over a window that shows none of its own (the desktop's
// windows show none yet): made once, on the first `menu` line, and kept to the end.
std::unique_ptr<CMenuBar> gScriptMenuBar;

void ForgetScriptMenuBar() { gScriptMenuBar.reset(); }

// Chooses command N from the front window's menu bar as a user does: the opening menu lets the
// window bring its items' states up to date (every item disabled, then the focused handler's chain
// enables its own), and only an enabled item sends its command to the window, which dispatches it
// as every menu choice. False when there is no front window, the bar has no such item, or the item
// is grayed.
bool ChooseMenuItem(int32_t command) {
    const std::vector<CWin*> windows = AppWindows();
    HWND owner = windows.empty() ? nullptr : windows.front()->GetHWND();
    if (!owner || command <= 0 || command > 0xFFFF) return false;
    CMenuBar* saved = gMenuBar;
    HMENU menu = GetMenu(owner);
    if (!menu) {
        if (!gScriptMenuBar) {
            gScriptMenuBar = std::make_unique<CMenuBar>();
            gScriptMenuBar->LoadMenuBar();
        }
        gMenuBar = gScriptMenuBar.get();
        menu = gScriptMenuBar->GetMenu();
    }
    bool chosen = false;
    HMENU holder = nullptr;
    const int16_t position = menu ? CMenuBar::FindMenuItem(menu, command, &holder) : -1;
    if (position >= 0 && holder) {
        SendMessageW(owner, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
        const UINT state = GetMenuState(holder, static_cast<UINT>(position), MF_BYPOSITION);
        chosen = state != 0xFFFFFFFFu && !(state & (MF_GRAYED | MF_DISABLED));
        if (chosen && IsWindow(owner)) SendMessageW(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), 0), 0);
    }
    if (gMenuBar == gScriptMenuBar.get()) gMenuBar = saved;
    return chosen;
}

std::string TitleOf(CWin* window) { return window && window->GetHWND() ? GetWindowTextUtf8(window->GetHWND()) : ""; }

std::string StatusOf(CFormWind* window) {
    CBarForm* bar = window ? window->GetBarForm(kBarStatus) : nullptr;
    std::string text;
    if (bar) BoxText(bar, 1000, &text);
    return text;
}

bool WritePng(cairo_surface_t* surface, const RECT* crop, const std::string& path) {
    if (!surface) return false;
    if (!crop) return GdiWriteSurfacePng(surface, path.c_str()) == 0;
    const int w = crop->right - crop->left, h = crop->bottom - crop->top;
    if (w <= 0 || h <= 0) return false;
    cairo_surface_t* part = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(part);
    cairo_set_source_surface(cr, surface, -crop->left, -crop->top);
    cairo_paint(cr);
    cairo_destroy(cr);
    const bool ok = GdiWriteSurfacePng(part, path.c_str()) == 0;
    cairo_surface_destroy(part);
    return ok;
}

// The screen as the display shows it (X11) or as the window system composed it (headless).
bool Grab(const std::string& path, const RECT* crop) {
    if (GetBackendKind() == BackendKind::X11) {
        PresentScreen();
        cairo_surface_t* grabbed = GrabDisplayedScreen();
        const bool ok = WritePng(grabbed, crop, path);
        if (grabbed) cairo_surface_destroy(grabbed);
        return ok;
    }
    if (!crop) return WriteScreenPng(path.c_str()) == 0;
    return WritePng(GetComposedScreen(), crop, path);
}

StatusCode PrintLaunch(const std::vector<std::string>& argv, void*) {
    std::printf("launch=%s\n", argv.empty() ? "" : argv.back().c_str());
    return 0;
}

// Why a line that opens a window for a sweep could not be carried out, in a user's words: the box
// it aims at is not shown, the pane has no such row, no window is there.
std::string WhyNotCarriedOut(const ScriptLine& line) {
    CFormWind* front = FrontWindow();
    const std::vector<CWin*> windows = AppWindows();
    const std::string title = windows.empty() ? std::string() : "\"" + TitleOf(windows.front()) + "\"";
    if (windows.empty()) return "no window is open";
    const int id = line.a.boxId;
    if (line.kind == ScriptLine::kDoubleClickRow || line.kind == ScriptLine::kWhereRow || line.kind == ScriptLine::kExport) {
        CZwtPane* pane = PaneOver(id);
        if (!pane || !pane->DataSource()) return title + " shows no table over box #" + std::to_string(id);
        return title + "'s table has " + std::to_string(pane->DataSource()->GetRowCount()) + " rows, no row " +
               std::to_string(line.number);
    }
    if (id >= 0) {
        CForm* form = front ? front->GetForm() : nullptr;
        CBox* box = form ? form->FindBox(static_cast<int16_t>(id)) : nullptr;
        if (!box) return title + " has no box #" + std::to_string(id);
        if (box->IsHiddenInChain()) return title + " does not show box #" + std::to_string(id);
        if (box->IsDisabled()) return title + " has box #" + std::to_string(id) + " disabled";
    }
    if (line.kind == ScriptLine::kActivityTable) return "the run has no user activity of " + line.text;
    return "the front window " + title + " does not take it";
}

}  // namespace scriptplay
