// The virtual screen and the display backends. The screen is an ARGB32 Cairo image surface that
// the window system composes from the windows' pixels; the headless backend only keeps it, the
// X11 backend shows it in one X window and turns X input into messages.
#pragma once
#include "platform/win_types.h"

typedef struct _cairo_surface cairo_surface_t;

enum class BackendKind { Headless, X11 };

// Starts the window system (done on first use with the defaults): QN_HEADLESS=1 or no DISPLAY
// gives the headless backend, otherwise X11 (headless when the display cannot be opened).
// The default size is the X display's work area on X11, 1280x1024 headless; QN_SCREEN_SIZE=WxH
// sets it on both. Gives false when it was already started.
bool InitWindowSystem(int width = 0, int height = 0, bool forceHeadless = false);
// Starts with the X11 backend even when QN_HEADLESS is set (tests that compare the two);
// false when no display can be opened (the system then stays stopped).
bool InitWindowSystemX11(int width = 0, int height = 0);
// Destroys every window and closes the backend; the next call starts afresh (tests use this).
void ShutdownWindowSystem();
BackendKind GetBackendKind();
// Nobody will see this process's windows (a scheduled run, a command-line tool): windows are not
// painted and get no pixels of their own; a context on a window draws into a one-pixel stand-in.
// Windows, messages and layout work as ever. Set before the first window is made.
void SetScreenUnseen(bool unseen);
bool IsScreenUnseen();
// How many window surfaces were made since the start, and the largest of them in pixels: a
// window gets its pixels only when something draws into it.
void GetWindowSurfaceCounts(int64_t* made, int64_t* largestPixels);
// Whether the virtual screen has pixels yet: they are made when it is first composed, drawn on
// or shown, never by a run that only makes and moves windows.
bool HasScreenPixels();
// How many window records the system keeps: the live windows and the screen's own, and the
// destroyed ones until the program next asks for a message.
int64_t GetWindowRecordCount();
// Gives the virtual screen a new size (the X window was resized): maximised top-level windows and
// those that covered the whole screen take the new size, the others are kept on it, and every
// top-level window is told by WM_DISPLAYCHANGE. Sizes are kept within 64..8192.
void ResizeVirtualScreen(int width, int height);
int GetScreenWidth();
int GetScreenHeight();

// Composes the screen from the windows now and gives the surface (owned by the window system).
cairo_surface_t* GetComposedScreen();
// Writes the composed screen as a PNG file; 0 on success.
int WriteScreenPng(const char* path);
// Composes and shows the screen on the display now (nothing headless).
void PresentScreen();

// Reads back what the display shows (the X window's pixels) as a new RGB24 surface that the
// caller destroys; null without a display.
cairo_surface_t* GrabDisplayedScreen();
// The X11 backend's window (0 without one) and its display connection.
unsigned long GetX11WindowId();
void* GetX11Display();

// The program as a whole gained or lost the user's input: the X11 backend calls it when its X
// window gets or loses the keyboard focus, a headless run when its desktop is activated (tests,
// the hand-over of a second start). Every visible top-level window is posted WM_ACTIVATEAPP
// (wParam 1 on gaining); nothing when the state does not change. The program starts active.
void SetApplicationActive(bool active);
bool IsApplicationActive();
