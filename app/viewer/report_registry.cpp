// The report window registry and the parked windows of command 8000.
#include "viewer/report_registry.h"

#include <map>
#include <vector>

#include "windows/command_handler.h"
#include "windows/form_wind.h"

namespace {

// Serial to reference: serials grow with every handler made, so map order is the order in which
// the windows were made.
std::map<uint64_t, HandlerRef>& Registry() {
    static std::map<uint64_t, HandlerRef> registry;
    return registry;
}

std::vector<HandlerRef>& Parked() {
    static std::vector<HandlerRef> parked;
    return parked;
}

}  // namespace

void RegisterReportWindow(CFormWind* window) {
    if (!window) return;
    Registry().emplace(window->Serial(), MakeHandlerRef(window));
}

void UnregisterReportWindow(CFormWind* window) {
    if (!window) return;
    Registry().erase(window->Serial());
}

void CloseAllReportWindows() {
    // Taken out first: a window that closes at once unregisters itself while we walk.
    std::map<uint64_t, HandlerRef> entries;
    entries.swap(Registry());
    for (const auto& [serial, ref] : entries) {
        if (CCommandHandler* window = ResolveHandlerRef(ref)) PostEvent(window, 4, 0);
    }
}

bool IsReportWindowRegistered(const CFormWind* window) {
    return window && Registry().count(window->Serial()) != 0;
}

size_t RegisteredReportWindowCount() { return Registry().size(); }

void ParkReportWindow(CFormWind* window) {
    if (!window) return;
    for (const HandlerRef& ref : Parked()) {
        if (ref.handler == window && ref.serial == window->Serial()) return;
    }
    Parked().push_back(MakeHandlerRef(window));
}

int DeleteParkedReportWindows() {
    std::vector<HandlerRef> parked;
    parked.swap(Parked());
    int deleted = 0;
    for (const HandlerRef& ref : parked) {
        // A parked window the user closed meanwhile is gone already.
        if (CCommandHandler* window = ResolveHandlerRef(ref)) {
            window->Dispose();
            ++deleted;
        }
    }
    return deleted;
}

size_t ParkedReportWindowCount() { return Parked().size(); }
