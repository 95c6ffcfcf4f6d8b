// Drawing of boxes, groups and pane boxes through the drawing layer: fonts, colours, text,
// backgrounds and gradients, frames, highlights and the background picture.
#include <algorithm>
#include <string>

#include "graphics/drawing/app_palette.h"
#include "graphics/drawing/bevel_frames.h"
#include "graphics/drawing/classic_controls.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/drawing_shapes.h"
#include "graphics/drawing/drawing_text.h"
#include "graphics/drawing/icon_resources.h"
#include "graphics/drawing/theme_state.h"
#include "windows/pane.h"
#include "windows/pane_box.h"

namespace {

constexpr uint32_t kPictureType = MakeFourCC('P', 'N', 'G', 'i');

// Reversed rectangles count as empty too. EraseOutside needs this: with the box's right edge at
// 500 and the clip's at 400, its right strip has a negative width.
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Fills with the window background, or paints the background picture when one is set.
void EraseOrPaintPicture(const RECT& r) {
    if (BackgroundPictureProc picture = GetBackgroundPicture()) picture(r, 0, 0);
    else EraseRectangle(r);
}

}  // namespace

void CBox::SelectFont(bool withUnderline) {
    int16_t font = 1, size = 10;
    ResolveFont(&font, &size);
    SetTextFont(font);
    SetTextSize(size);
    // The low seven bits of Attrs are passed on as the text style, so bold with underline (0x5)
    // becomes plain bold (0x1) when the underline is left out.
    int style = static_cast<int>(attrs_ & kBoxStyleBits);
    if (!withUnderline) style &= ~static_cast<int>(kBoxUnderline);
    SetTextStyle(style);
    RealizeCurrentFont();
}

void CBox::DrawBoxText(const RECT& rectIn, const char* text, int32_t length) {
    if (!text || length <= 0) return;
    RECT r = rectIn;
    r.left += 1;
    // Underline is drawn as a line below the text, not by the font.
    SelectFont(!(attrs_ & kBoxUnderline));
    // Both colours are put back at the end, so no path between here and there may return early.
    const COLORREF savedFore = GetForeColorRGB(), savedBack = GetBackColorRGB();
    // Selection wins over the box's own colours, and a dim box skips its own colours because
    // SetDimTextColor sets the text colour further down.
    if (attrs_ & kBoxSelected) {
        SetForeColorRGB(GetSysColorEx(COLOR_HIGHLIGHTTEXT));
        SetBackColorRGB(PackedToRGB(backClr_));
    } else if ((attrs_ & kBoxOwnColours) && !(attrs_ & kBoxDim) && GetDrawingDepth() >= 2) {
        SetForeColorRGB(PackedToRGB(foreClr_));
        SetBackColorRGB(PackedToRGB(backClr_));
    }
    FontInfo info;
    GetFontMetrics(&info);
    int baseline;
    if (attrs_ & kBoxTextBottom) {
        // The rectangle shrinks to one line at the bottom. With a height of 20, ascent 11 and
        // descent 3, the top moves to 6, the baseline falls at 17 and the descent ends at 20.
        r.top = r.bottom - info.descent - info.ascent;
        baseline = info.ascent;
    } else if (attrs_ & kBoxTextTop) {
        baseline = info.ascent;
    } else {
        // Centres the line from ascent to descent. With a height of 20, ascent 11 and descent 3
        // the baseline is 14, so the text covers 3 to 17 with 3 left over on either side.
        baseline = (info.ascent + (r.bottom - r.top) - info.descent) / 2;
    }
    if (attrs_ & kBoxPassword) {
        // Only the length of the text is used here; its characters never reach the drawing layer.
        // Each bullet is three UTF-8 bytes, so the size passed on is three times the count.
        const int32_t count = PasswordBulletCount(length);
        std::string bullets;
        for (int32_t i = 0; i < count; ++i) bullets += "\xE2\x80\xA2";
        RECT up = r;
        up.top -= info.descent;
        up.bottom -= info.descent;
        MoveToPoint(up.left, up.top + info.ascent);  // where a text capture finds it
        DrawTextBox(bullets.data(), static_cast<int>(bullets.size()), up, 0);
    } else if (attrs_ & kBoxWrap) {
        // Right-aligned alone gives -1, right-aligned together with the wrap-centred bit gives 1;
        // the wrap-centred bit by itself changes nothing.
        int justification = 0;
        if ((attrs_ & kBoxRightAligned) && (attrs_ & kBoxWrapCentred)) justification = 1;
        else if (attrs_ & kBoxRightAligned) justification = -1;
        if (attrs_ & kBoxDim) SetDimTextColor();
        MoveToPoint(r.left, r.top + info.ascent);
        DrawTextBox(text, length, r, justification);
    } else {
        const int width = TextWidth(text, length);
        const int room = r.right - r.left;
        // Alignment applies only when the text fits, so text that is too long starts at the left
        // edge and shows its beginning. From left 1 to right 101 with a width of 40, right
        // alignment starts at 59 and centring at 31.
        if ((attrs_ & kBoxRightAligned) && width < room) r.left = r.right - width - 2;
        else if ((attrs_ & kBoxCentred) && width < room) r.left += (room - width) / 2;
        if (attrs_ & kBoxDim) SetDimTextColor();
        MoveToPoint(r.left, r.top + baseline);
        DrawTextRun(text, length);
        if (attrs_ & kBoxUnderline) {
            const int y = r.top + baseline + 2;
            MoveToPoint(r.left, y);
            // The line stops at the right edge of the rectangle when the text is wider than the
            // room.
            LineToPoint(r.left + std::min(width, r.right - r.left), y);
        }
    }
    SetForeColorRGB(savedFore);
    SetBackColorRGB(savedBack);
}

// Returns whether anything was painted; on false the caller has to erase the area itself. A solid
// colour fills only clip, while the gradient gets both rectangles, so it can be laid out over rect
// when just a part is repainted. A set back colour wins over a gradient.
bool CBox::DrawBackground(const RECT& rect, const RECT& clip) {
    const int32_t version = GetFormVersion();
    if ((version < 3 && (attrs_ & kBoxOwnColours)) || (attrs2_ & kBoxBackSet)) {
        const COLORREF saved = SetForeColorRGB(PackedToRGB(backClr_));
        PaintRectangle(clip);
        SetForeColorRGB(saved);
        return true;
    }
    if (version >= 3 && (attrs2_ & kBoxGradient)) {
        FillGradient(&rect, &clip, PackedToRGB(backClr_), PackedToRGB(endGradient_), 0, 1);
        return true;
    }
    return false;
}

void CBox::DrawFrame(const RECT& rect) {
    // The parent test has to stay ahead of the next line, which reads the parent's class.
    if ((IsPrinting() && id_ < 1000) || (attrs2_ & kBoxNoFrame) || !parent_) return;
    if (parent_->GetClassId() == 37) {
        DrawBevelFrame(rect, IsDesignState() ? 4 : 7, IsEditable() ? 1 : 0, 1, 0);
        return;
    }
    // An editable box without the framed bit gets an edit frame only while a background picture is
    // set; otherwise it falls through to the bevel below.
    if ((attrs_ & kBoxFramed) || ((attrs_ & kBoxEditable) && GetBackgroundPicture())) {
        DrawEditFrame(this, rect, (state_ & 0x4) ? 1 : 0, IsEditable() ? 1 : 0, (attrs_ & kBoxTransparent) ? 1 : 0);
        return;
    }
    DrawBevelFrame(rect, 7, 0, 1, 1);
}

void CBox::DrawSelectionHighlight() {
    const bool pressed = (attrs2_ & kBoxPressed) != 0;
    // The transparent bit suppresses the highlight of a selected box but not that of a pressed
    // one, and pressed also decides the colour when both are set.
    if (((attrs_ & kBoxSelected) && !(attrs_ & kBoxTransparent)) || pressed) {
        RECT r = contentRect_;
        r.left += 1;
        r.right -= 1;
        const COLORREF saved = SetForeColorRGB(GetSysColorEx(pressed ? COLOR_GRAYTEXT : COLOR_HIGHLIGHT));
        PaintRectangle(r);
        SetForeColorRGB(saved);
        SetForeColorRGB(GetSysColorEx(COLOR_WINDOWTEXT));
        return;
    }
    if (attrs_ & kBoxTransparent) return;
    if (!DrawBackground(contentRect_, contentRect_)) DrawBevelFrame(contentRect_, 7, 0, 1, 0);
}

void CBox::EraseBackground(bool keepEditable) {
    if (attrs_ & kBoxTransparent) return;
    // Without a picture the box is erased in the window colour and its own background is not
    // consulted. keepEditable does the same for an editable box even when a picture is set.
    if (!GetBackgroundPicture() || (keepEditable && IsEditable())) {
        const COLORREF saved = SetBackColorRGB(GetSysColorEx(COLOR_WINDOW));
        EraseRectangle(contentRect_);
        SetBackColorRGB(saved);
        return;
    }
    if (!DrawBackground(contentRect_, contentRect_)) EraseOrPaintPicture(contentRect_);
}

void CBox::DrawPressed(int, int hot) {
    // Inverting the same area twice restores it, so showing and taking away the pressed look are
    // the same call and must come in pairs.
    if (hot == 0) InvertRectangle(absRect_);
}

void CBox::DrawFocus() {
    // State bit 0x1 must be on, and bit 0x4 suppresses the frame. The frame is drawn one pixel
    // outside a copy of focusRect_, which itself stays unchanged.
    if (!(state_ & 0x1) || (state_ & 0x4) || IsHiddenInChain()) return;
    if (CBoxFormLink* form = GetForm(); form && !form->FormWindowFlag()) return;
    RECT r = focusRect_;
    GrowRect(&r, 1, 1);
    DrawDottedFrame(r);
}

void CGroup::Draw(int how) {
    // Without bit 0 of how a group draws nothing, its children included; a pane box still erases
    // its outside and draws its children.
    if (!(how & 1) || !BoxRectInClip(this, absRect_)) return;
    EraseBackground(false);
    DrawChildren();
}

void CPaneBox::Draw(int how) {
    EraseOutside();
    if ((how & 1) && BoxRectInClip(this, absRect_)) {
        RECT r = absRect_;
        if (pane_) {
            RECT view{};
            pane_->GetViewRect(&view);
            // The fill reaches at least to the edge of the view, so a box smaller than its pane
            // leaves no unpainted area there.
            r.right = std::max(r.right, view.right);
            r.bottom = std::max(r.bottom, view.bottom);
        }
        if (!DrawBackground(r, r)) EraseOrPaintPicture(r);
    }
    DrawChildren();
}

bool CPaneBox::DrawBackground(const RECT& rect, const RECT& clip) {
    // The colour or gradient goes down first, so a picture lies on top of it. True is returned for
    // a transparent box as well, which keeps the caller from erasing.
    const bool drew = CBox::DrawBackground(rect, clip);
    if (attrs_ & kBoxTransparent) return true;
    if (drawStyle_ && paneBoxResID_ && paneBoxResType_) {
        // 'PNGi' pictures come from the drawing layer; other types need the images layer.
        RECT bounds{};
        if (paneBoxResType_ != kPictureType || !GetPictureResourceBounds(&bounds, paneBoxResID_, 0)) return true;
        if (drawStyle_ == 2) {
            const int w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
            if (w <= 0 || h <= 0) return true;
            // Tiles are counted from the corner of rect, not of clip, so separately painted parts
            // line up. With rect.left 0, a width of 64 and a clip from 100 to 150, the tile at 0
            // is skipped and those at 64 and 128 are drawn.
            for (int y = rect.top; y < clip.bottom; y += h)
                for (int x = rect.left; x < clip.right; x += w) {
                    const RECT tile{x, y, x + w, y + h};
                    if (tile.right > clip.left && tile.bottom > clip.top) DrawIconResource(tile, paneBoxResID_, 0);
                }
        } else {
            RECT saved{};
            GetClipRect(&saved);
            // The picture is laid out over the whole of rect, so the drawing clip is set to clip
            // for this one call and then put back for whatever is drawn next.
            SetClipRect(&clip);
            DrawIconResource(rect, paneBoxResID_, 0);
            SetClipRect(&saved);
        }
        return true;
    }
    return drew || CBox::DrawBackground(rect, clip);
}

void CPaneBox::EraseOutside() {
    RECT clip{};
    GetClipRect(&clip);
    const RECT& r = absRect_;
    // The strips do not overlap: the first lies right of the box down to its bottom edge, the
    // second runs the full width below it. A 300 by 200 box in a 400 by 300 clip gives (300, 0,
    // 400, 200) and (0, 200, 400, 300).
    const RECT strips[2] = {{r.right, clip.top, clip.right, r.bottom}, {clip.left, r.bottom, clip.right, clip.bottom}};
    for (const RECT& strip : strips) {
        if (Empty(strip)) continue;
        // The box stays the reference rectangle and the strip is only the clip, so tiles continue
        // the pattern of the box without a seam.
        if (!DrawBackground(r, strip)) EraseOrPaintPicture(strip);
    }
}
