// The application object and the message loop, the frame window of the multiple-document
// interface with its client pane, the bar list and the message hooks.
#pragma once
#include <cstdint>

#include "windows/bar_form.h"
#include "windows/pane.h"
#include "windows/tbwind.h"
#include "windows/wind.h"

class CResourceFile;
class CMenuBar;
class CCommandStateMenu;
class CMdiFrame;
class CMdiClientPane;

using MessageFilter = bool (*)(UINT message, WPARAM wParam, LPARAM lParam);

class CApplication : public CCommandHandler {
public:
    CApplication();
    ~CApplication() override;

    void UpdateMenus() override;
    int DoCommand(int32_t command) override;
    int Idle() override;

    virtual CMdiClientPane* NewMdiClient();
    virtual void ShowHelpText(const char*, int) {}
    virtual void AppHook3(intptr_t, intptr_t, intptr_t) {}
    virtual int Periodic();
    virtual void ShowStatusText(int, ConstStringPtr) {}
    virtual int AppHook6(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) { return -1; }
    virtual int AppHook3b(intptr_t, intptr_t, intptr_t) { return 0; }
    virtual int AppHook0() { return 0; }
    virtual void AppHook1(intptr_t) {}
    // A request from outside the windows (code 15: a "qnp://" link, with its text and length).
    // This application takes none: -1.
    virtual int32_t HandleRequest(int32_t code, const void* data, int32_t length);
    // While work is pending the loop peeks for messages and runs an idle step when none waits;
    // otherwise it waits for the next message. The base has work while commands are queued.
    virtual bool HasPendingWork();

    StatusCode Start(bool openSettingsDocument);
    void Run();
    void RunMessageLoopStep();
    void AddMessageHook(HWND window, HWND redirect, MessageFilter filter);
    void RemoveMessageHook(HWND window, HWND redirect);
    bool IsSDI() const { return sdi_; }
    void SetSDI(bool on) { sdi_ = on; }
    CMdiFrame* GetFrameWindow() const { return frame_; }
    void ShowHelp(int32_t command, intptr_t data);
    StatusCode OpenSettingsDocument();
    bool IsRunning() const { return running_; }
    HINSTANCE Instance() const { return instance_; }
    void SetInstance(HINSTANCE instance, int showCommand) {
        instance_ = instance;
        showCommand_ = showCommand;
    }
    // Called when the frame object goes away on its own.
    void FrameGone() { frame_ = nullptr; }

protected:
    HINSTANCE instance_ = nullptr;
    CMdiFrame* frame_ = nullptr;
    int showCommand_ = 1;
    bool running_ = false;
    bool sdi_ = false;
    uint32_t lastPeriodic_ = 0;
    int idleCountdown_ = 0;

private:
    struct MessageHook {
        HWND window;
        HWND redirect;
        MessageFilter filter;
        MessageHook* next;
    };
    MessageHook* hooks_ = nullptr;
};

class CFrameApplication : public CApplication {
public:
    CFrameApplication();
    ~CFrameApplication() override;

    void UpdateMenus() override;
    int DoCommand(int32_t command) override;
    int Periodic() override;
    void ShowStatusText(int part, ConstStringPtr text) override;
    virtual int FrameAppHook0() { return 0; }
    // The 24-byte bar record, stored as 'QNtp' under its form id (first four bytes, little-endian).
    virtual bool SaveBarState(const uint8_t* barRecord);
    virtual bool LoadBarState(uint8_t* barRecord);

    StatusCode Start(bool openSettingsDocument);
    // Command 670: the tool-bar customising palette, through the opener the layer that has it
    // installs (none: nothing opens).
    StatusCode OpenToolbarCustomiser();
    int32_t GetNextBarId() const { return nextBarId_; }
    int AddBar(BarSlot* slot);
    BarSlot* FindBar(int32_t id);
    void RemoveBar(int32_t id);
    void RefreshBars();
    CCommandStateMenu* CommandState() const { return commandState_; }
    void SetSdiWindows(CWin* status, CWin* tool) {
        sdiStatusWindow_ = status;
        sdiToolWindow_ = tool;
    }
    // Set while the tool-bar customising window is open.
    bool customiserOpen = false;
    // Set while handlers update the command table rather than a menu.
    bool updatingCommandTable = false;

private:
    struct BarNode {
        BarNode* previous;
        BarNode* next;
        BarSlot* slot;
    };
    CCommandStateMenu* commandState_ = nullptr;
    CWin* sdiStatusWindow_ = nullptr;
    CWin* sdiToolWindow_ = nullptr;
    BarNode* bars_ = nullptr;
    int32_t nextBarId_ = 1;
    int32_t lastStatusItem_ = 0;
    int32_t lastToolItem_ = 0;
};

// The MDI frame window, a tool-bar window whose client area holds the MDI client.
class CMdiFrame : public CTBWind {
public:
    CMdiFrame();
    ~CMdiFrame() override;
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    void UpdateMenus() override;
    int DoCommand(int32_t command) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    CMenuBar* GetMenuObject() override { return menuBar_; }
    virtual int32_t FrameClassId() { return 47; }
    virtual void GrowAndLayout(int dx, int dy);

    // Creates the native frame with its title (UTF-8), shows it as the settings say. In
    // single-document mode the frame stays an icon on the desktop and, with gTrayIcon, puts its
    // icon in the notification area.
    int CreateFrame(const char* title);
    CMdiClientPane* ClientPane() const { return client_; }
    // The frame's icon, shown in its caption and in the notification area (null when the module
    // has none).
    HICON TrayIcon() const { return icon_; }

private:
    CMdiClientPane* client_ = nullptr;
};

// The MDI client window, a subclassed "mdiclient" kept on the frame's client area.
class CMdiClientPane : public CPane {
public:
    int DoCommand(int32_t command) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    int CreateClient(CMdiFrame* frame);
};

// Framework globals of the application.
extern CApplication* gApplication;
extern HWND gMdiClient;
extern HWND gFrameWindowHandle;
extern UINT gWheelMessage;
extern bool gTrayIcon;
extern CResourceFile* gSettingsDocument;
extern bool gUserInterfaceUp;
extern bool gEmbeddedMode;

// Commands 605 and 606 open the link text given as the event value through the opener that the
// platform-services layer installs (none: nothing happens).
using UrlOpenerProc = StatusCode (*)(const char* url);
void SetUrlOpener(UrlOpenerProc opener);

// The sound layer above: the frame window hands it its WM_DESTROY and the multimedia completion
// messages 955 to 960 and 967 to 969 (none installed: they are dropped).
using SoundMessageProc = LRESULT (*)(UINT message, WPARAM wParam, LPARAM lParam);
void SetSoundMessageProc(SoundMessageProc proc);

// The tool-bar customising palette's opener (it opens it, or brings the open one to the front).
using ToolbarCustomiserProc = StatusCode (*)();
void SetToolbarCustomiserOpener(ToolbarCustomiserProc opener);

CCommandHandler* ApplicationHandler();
bool IsSdiMode();
bool IsEmbeddedMode();
HINSTANCE ApplicationInstance();
CResourceFile* GetSettingsDocument();
CMenuBar* FrameMenuObject();
CWin* GetFrameWindowObject();
bool IsFrameWindowObject(const CWin* window);
