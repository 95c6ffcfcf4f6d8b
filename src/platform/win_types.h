// Handle, geometry and integer types of the window system and drawing layer. They keep the shapes
// and names the framework's window code is written against; the behaviour behind them is ours.
#pragma once
#include <cstddef>
#include <cstdint>

using BOOL = int;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = unsigned int;
using LONG = int32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using ATOM = uint16_t;
using COLORREF = uint32_t;  // 0x00BBGGRR
using WCHAR = char16_t;     // UTF-16 code unit of the "W" calls

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

struct POINT { LONG x; LONG y; };
struct SIZE { LONG cx; LONG cy; };
struct RECT { LONG left; LONG top; LONG right; LONG bottom; };

// Opaque handles: distinct pointer types so that one kind cannot be passed for another.
#define QN_DECLARE_HANDLE(name) struct name##__; using name = name##__*
QN_DECLARE_HANDLE(HWND);
QN_DECLARE_HANDLE(HDC);
QN_DECLARE_HANDLE(HGDIOBJ_);
QN_DECLARE_HANDLE(HPEN);
QN_DECLARE_HANDLE(HBRUSH);
QN_DECLARE_HANDLE(HFONT);
QN_DECLARE_HANDLE(HBITMAP);
QN_DECLARE_HANDLE(HRGN);
QN_DECLARE_HANDLE(HMENU);
QN_DECLARE_HANDLE(HICON);
QN_DECLARE_HANDLE(HCURSOR);
QN_DECLARE_HANDLE(HINSTANCE);
QN_DECLARE_HANDLE(HACCEL);
#undef QN_DECLARE_HANDLE
using HGDIOBJ = void*;  // any of HPEN, HBRUSH, HFONT, HBITMAP, HRGN

constexpr COLORREF RGB(unsigned r, unsigned g, unsigned b) {
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

constexpr WORD LOWORD(uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr LONG MAKELONG(WORD lo, WORD hi) {
    return static_cast<LONG>(static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16));
}
// Signed coordinates packed into an LPARAM, as mouse messages carry them.
constexpr int GET_X_LPARAM(LPARAM lp) { return static_cast<int16_t>(lp & 0xFFFF); }
constexpr int GET_Y_LPARAM(LPARAM lp) { return static_cast<int16_t>((lp >> 16) & 0xFFFF); }
constexpr LPARAM MAKELPARAM(int lo, int hi) {
    return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(lo), static_cast<WORD>(hi)));
}
