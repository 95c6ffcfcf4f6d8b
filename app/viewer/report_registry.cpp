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

// Closes the windows of one CloseAllReportWindows when its event comes. A command posted to a
// window that closed meanwhile would go to whatever handler is current and could close another
// window; this handler never goes away, and it closes only the windows still alive.
class ReportWindowCloser : public CCommandHandler {
public:
    int DoCommand(int32_t command) override {
        if (command != 4) return CCommandHandler::DoCommand(command);
        std::vector<HandlerRef> windows;
        windows.swap(pending);
        for (const HandlerRef& ref : windows) {
            if (CCommandHandler* window = ResolveHandlerRef(ref)) {
                if (window->PreviewCommand(4) == 0) window->DoCommand(4);
            }
        }
        return 1;
    }
    std::vector<HandlerRef> pending;
};

ReportWindowCloser& Closer() {
    // Made once and kept for the whole run: a posted event must always find it.
    static ReportWindowCloser* closer = new ReportWindowCloser();
    return *closer;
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
    ReportWindowCloser& closer = Closer();
    // Windows that are gone are dropped first: when the window system ended with an event still
    // queued, that event is lost with its windows, and only a live window waiting for one proves
    // an event is on its way. A second event finds the list empty and does nothing.
    std::erase_if(closer.pending, [](const HandlerRef& ref) { return ResolveHandlerRef(ref) == nullptr; });
    const bool posted = !closer.pending.empty();
    for (const auto& [serial, ref] : entries) {
        if (ResolveHandlerRef(ref)) closer.pending.push_back(ref);
    }
    // One event closes them all (command 4, value 0), in the order they were registered.
    if (!posted && !closer.pending.empty()) PostEvent(&closer, 4, 0);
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
