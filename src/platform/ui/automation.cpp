// The automation interface's one installed set of callbacks.
#include "platform/ui/automation.h"

#include <utility>

namespace qnui {

namespace {

Automation& Installed() {
    static Automation automation;
    return automation;
}

}  // namespace

void SetAutomation(Automation automation) { Installed() = std::move(automation); }

const Automation& CurrentAutomation() { return Installed(); }

}  // namespace qnui
