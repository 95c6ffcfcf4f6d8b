// A white canvas made the current drawing context with the standing state a paint starts from.
#pragma once
#include <gtest/gtest.h>

#include "graphics/drawing/app_palette.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/theme_state.h"
#include "platform/gdi/gdi_canvas.h"

// Gives each test its own white canvas as the current drawing context, with text, colour and
// printing settings put to fixed values. SetUp keeps the previous context and TearDown puts it
// back; the canvas is a member, so it outlives both. A derived fixture that overrides either must
// call the base version.
class DrawingTest : public ::testing::Test {
protected:
    explicit DrawingTest(int width = 240, int height = 120) : canvas_(width, height) {}
    void SetUp() override {
        StartDrawingWithDefaults();
        previous_ = SetCurrentDrawingContext(canvas_.dc());
        SetTextAlign(canvas_.dc(), TA_BASELINE | TA_UPDATECP);
        SetPrinting(false);
        SetDefaultTextSize(10);
        SetTextFont(1);
        SetTextSize(0);
        SetTextStyle(0);
        SetBackMode(TRANSPARENT);
        SetBackColorRGB(RGB(255, 255, 255));
        SetSystemColor(kColorWindowText, 0);
        MarkFontChanged();
    }
    void TearDown() override {
        // GDI objects should not be deleted while selected, so the test's font is taken out of the
        // context before the canvas goes.
        SelectObject(canvas_.dc(), GetStockObject(SYSTEM_FONT));
        SetCurrentDrawingContext(previous_);
    }
    qntest::Canvas& canvas() { return canvas_; }
    COLORREF At(int x, int y) const { return canvas_.At(x, y); }

    static constexpr COLORREF kWhite = RGB(255, 255, 255);
    static constexpr COLORREF kBlack = RGB(0, 0, 0);

private:
    qntest::Canvas canvas_;
    HDC previous_ = nullptr;
};
