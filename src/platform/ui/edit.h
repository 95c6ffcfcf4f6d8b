// The text-editing control (window class "EDIT") and the text clipboard it cuts,
// copies and pastes through. The control keeps UTF-16 text whose line breaks are CR LF.
#pragma once
#include <string>

#include "platform/ui/messages.h"

// Edit styles (the low bits of the window style)
constexpr DWORD ES_LEFT = 0x0000, ES_CENTER = 0x0001, ES_RIGHT = 0x0002, ES_MULTILINE = 0x0004,
                ES_UPPERCASE = 0x0008, ES_LOWERCASE = 0x0010, ES_PASSWORD = 0x0020,
                ES_AUTOVSCROLL = 0x0040, ES_AUTOHSCROLL = 0x0080, ES_NOHIDESEL = 0x0100,
                ES_READONLY = 0x0800, ES_WANTRETURN = 0x1000, ES_NUMBER = 0x2000;

// Edit messages
constexpr UINT EM_GETSEL = 0x00B0, EM_SETSEL = 0x00B1, EM_SCROLL = 0x00B5, EM_LINESCROLL = 0x00B6,
               EM_SCROLLCARET = 0x00B7, EM_GETMODIFY = 0x00B8, EM_SETMODIFY = 0x00B9,
               EM_GETLINECOUNT = 0x00BA, EM_REPLACESEL = 0x00C2, EM_LIMITTEXT = 0x00C5,
               EM_SETLIMITTEXT = 0x00C5, EM_CANUNDO = 0x00C6, EM_UNDO = 0x00C7,
               EM_EMPTYUNDOBUFFER = 0x00CD, EM_GETFIRSTVISIBLELINE = 0x00CE,
               EM_SETREADONLY = 0x00CF, EM_SETMARGINS = 0x00D3, EM_GETMARGINS = 0x00D4,
               EM_GETLIMITTEXT = 0x00D5;
constexpr WPARAM EC_LEFTMARGIN = 0x1, EC_RIGHTMARGIN = 0x2, EC_USEFONTINFO = 0xFFFF;

// Notifications (WM_COMMAND to the parent: low word the control id, high word the code)
constexpr WORD EN_SETFOCUS = 0x0100, EN_KILLFOCUS = 0x0200, EN_CHANGE = 0x0300,
               EN_UPDATE = 0x0400, EN_MAXTEXT = 0x0501, EN_HSCROLL = 0x0601, EN_VSCROLL = 0x0602;

// WM_GETDLGCODE answers
constexpr LRESULT DLGC_WANTARROWS = 0x0001, DLGC_WANTTAB = 0x0002, DLGC_WANTALLKEYS = 0x0004,
                  DLGC_WANTMESSAGE = 0x0004, DLGC_HASSETSEL = 0x0008, DLGC_WANTCHARS = 0x0080;

// Milliseconds between caret blinks (the window system's clock).
constexpr UINT kEditCaretBlinkMs = 530;
// Characters an edit control takes until EM_LIMITTEXT says otherwise.
constexpr int kEditDefaultLimit = 30000;

namespace qnui {

// Registers "EDIT" (done with the other system classes when the window system starts).
void RegisterEditClass();

// The text clipboard every edit control cuts, copies and pastes through: the system clipboard
// (platform/ui/clipboard.h) holding one text.
void SetClipboardText(const std::u16string& text);
std::u16string GetClipboardText();
bool ClipboardHasText();
void SetClipboardUtf8(const std::string& text);
std::string GetClipboardUtf8();
void EmptyClipboardText();

// The framework keeps text as UTF-8 whose line breaks are a lone CR; the control keeps UTF-16 with
// CR LF. Going in, every CR (and every LF not after a CR) becomes CR LF; coming out, every LF is
// dropped.
std::u16string FrameworkToControlText(const char* text, size_t bytes);
std::string ControlToFrameworkText(const std::u16string& text);

}  // namespace qnui
