// Shared set-up of the window-system tests: a fresh headless system with the fake clock, and a
// window class whose procedure records what it receives.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/ui/input.h"
#include "platform/ui/messages.h"
#include "platform/ui/screen.h"
#include "platform/ui/testhooks.h"
#include "platform/ui/window.h"

namespace uitest {

struct Seen {
    HWND hwnd;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
};

// Messages seen by windows of the recording class, in order.
std::vector<Seen>& Log();
// Per-window hook: runs before the default handling; returning true gives *result.
using Handler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>;
void SetHandler(HWND hwnd, Handler h);

extern const WCHAR kRecClass[];  // CS_DBLCLKS, white background, records everything

HWND MakeTop(int x, int y, int w, int h, DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, DWORD exStyle = 0);
HWND MakeChild(HWND parent, int x, int y, int w, int h, DWORD style = WS_CHILD | WS_VISIBLE);

std::vector<UINT> MessagesOf(HWND hwnd, std::initializer_list<UINT> only);
// Index of the first matching entry at or after `from`, or -1.
int Find(HWND hwnd, UINT msg, size_t from = 0);

class UiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace uitest
