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
