// qn-script's tab headers: the point a click on one tab lands on.
#include "script_tables.h"

#include "fields/tab_group.h"
#include "platform/ui/window.h"
#include "windows/box.h"
#include "windows/form.h"
#include "windows/form_wind.h"

bool TabHeaderClientPoint(CFormWind* window, int groupId, int index, POINT* out) {
    CForm* form = window ? window->GetForm() : nullptr;
    auto* tabs = form ? dynamic_cast<CMainTabGroup*>(form->FindBox(static_cast<int16_t>(groupId))) : nullptr;
    // A hidden group, or a header it does not show, is out of a user's reach.
    if (!tabs || tabs->IsHiddenInChain() || index < 0 || index >= tabs->HeaderCount()) return false;
    RECT r{};
    if (!tabs->GetTabHeaderRect(index, &r) || r.right <= r.left || r.bottom <= r.top) return false;
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    form->LocalToScreen(&p);
    if (!ScreenToClient(window->GetHWND(), &p)) return false;
    *out = p;
    return true;
}
