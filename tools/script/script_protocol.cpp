// qn-script's look at the protocol report windows' hover read-out.
#include "script_protocol.h"

#include "windows/timer_task.h"

std::string ShownHoverText() { return IsHoverHelpShowing() && gHoverHelp ? gHoverHelp->Text() : std::string(); }
