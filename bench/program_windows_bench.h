// The window system, field classes and the program's own resources as the program starts them,
// for the benches that open the program's windows in-process; and their ending.
#pragma once
#include "fields/choice_setup.h"
#include "fields/date_res_setup.h"
#include "fields/display_fields_setup.h"
#include "fields/form_layout_setup.h"
#include "fields/status_nav_bars.h"
#include "fields/table_setup.h"
#include "fields/text_fields.h"
#include "files/resources/module_res_file.h"
#include "files/resources/resource_chain.h"
#include "graphics/image_codecs.h"
#include "platform/ui/screen.h"
#include "platform/ui/testhooks.h"
#include "viewer/report_registry.h"
#include "viewer/report_window.h"
#include "viewer/report_windows.h"
#include "windows/application.h"
#include "windows/box_classes.h"

namespace benchwin {

// A fresh headless screen with the program's field classes, image codecs and table hooks; the
// resources are still to be linked.
inline void StartWindowSystem() {
    ShutdownWindowSystem();
    InitWindowSystem(1280, 1024, true);
    InstallBoxClassFactories();
    InstallTextFieldFactories();
    InstallBarFormFactories();
    InstallTableClassFactories();
    InstallChoiceClassFactories();
    InstallDisplayFieldFactories();
    InstallFormLayoutFactories();
    InstallDateAndResourceFieldFactories();
    InstallImageCodecs();
    InstallReportTableHooks();
}

// The program module's own resources linked as the program links them.
inline void AttachModuleResources() {
    CModuleResFile* module = GetModuleResFile();
    module->Attach(GetProgramModule());
    SetResourceLink(kLinkModule, module);
    InstallModuleResourceHooks();
}

// The report windows and a started application (its frame) on the screen made above; null when
// the application did not start.
inline CFrameApplication* StartFrame() {
    InstallReportWindows();
    auto* frame = new CFrameApplication();
    if (frame->Start(false) != 0) return nullptr;
    frame->DoCommand(133);
    qnui::PumpMessages();
    return frame;
}

// A fresh headless screen with the program's field classes, resources and report windows, and a
// started application (its frame); null when the application did not start.
inline CFrameApplication* StartProgramWindows() {
    StartWindowSystem();
    AttachModuleResources();
    return StartFrame();
}

inline void StopProgramWindows(CFrameApplication* frame) {
    if (frame) frame->Dispose();
    SetResourceLink(kLinkModule, nullptr);
    ShutdownWindowSystem();
}

}  // namespace benchwin
