// The marquee field.
#include "fields/marquee.h"

#include <string>

#include "graphics/drawing/drawing_shapes.h"
#include "graphics/drawing/drawing_text.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Draws a line of text shifted left by a scroll offset, which a timer task advances. Draw measures
// the text when its length has changed and sets the offset back to the start; Step reads the
// length and width Draw left behind, so nothing moves until a drawing has found text. In design
// state the field draws as a plain string field.
const PropertyTableEntry kMarqueeTable[] = {
    {"CMarqueeField", propCString, 0, 0, 69},
    QN_BOX_PROPERTY_ROWS(CMarqueeField),
    {"h", propTextHandle, QN_PROPERTY_OFFSET(CMarqueeField, h_), 0, 9},
    {"MaxChars", propLong, QN_PROPERTY_OFFSET(CMarqueeField, maxChars_), 0, 26},
    {"SixtiethSeconds", propLong, QN_PROPERTY_OFFSET(CMarqueeField, sixtiethSeconds_), 0, 11},
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop

constexpr int32_t kStepPixels = 4;
// At most this many bytes of the text are read, measured and drawn.
constexpr int32_t kMostDrawn = 2048;

CPropertyRoot* MakeMarquee() { return new CMarqueeField(); }

}  // namespace

CMarqueeField::CMarqueeField() { task_.field = this; }
// The task points back to this field, so it leaves the schedule before the field goes.
CMarqueeField::~CMarqueeField() { task_.Unschedule(); }

const PropertyTableEntry* CMarqueeField::GetPropertyTable() const { return kMarqueeTable; }
bool CMarqueeField::IsClass(int32_t classId) const { return classId == 69 || CStringField::IsClass(classId); }

void CMarqueeField::Draw(int how) {
    if (IsDesignState()) {
        CStringField::Draw(how);
        return;
    }
    if (attrs2_ & kBoxCollapsedAway) return;
    const int32_t length = GetDataLength();
    std::string text;
    if (textChanged_ || length != textLength_) {
        textChanged_ = false;
        textLength_ = length;
        if (length > 0) {
            text.resize(static_cast<size_t>(std::min(length, kMostDrawn)));
            // Cuts the buffer to what GetData delivered; a negative result counts as no text.
            text.resize(static_cast<size_t>(std::max(0, GetData(text.data(), static_cast<int32_t>(text.size())))));
            SelectFont();
            textWidth_ = ::TextWidth(text.data(), static_cast<int>(text.size()));
            offset_ = StartOffset();
        }
    }
    if (textLength_ <= 0) return;
    if (!BoxRectInClip(this, absRect_)) return;
    // The text is not kept between drawings, so one that did not measure reads it here.
    if (text.empty()) {
        text.resize(static_cast<size_t>(std::min(textLength_, kMostDrawn)));
        text.resize(static_cast<size_t>(std::max(0, GetData(text.data(), static_cast<int32_t>(text.size())))));
    }
    SetClipRect(&contentRect_);
    if (how & 2) DrawFrame(absRect_);
    DrawSelectionHighlight();
    RECT r = contentRect_;
    r.left -= offset_;
    DrawBoxText(r, text.data(), static_cast<int32_t>(text.size()));
    SetClipRect(nullptr);
}

void CMarqueeField::Step() {
    if (attrs2_ & kBoxCollapsedAway) return;
    CBoxFormLink* form = GetForm();
    if (!form || form->FormState() != 0 || textLength_ <= 0) return;
    offset_ += kStepPixels;
    RedrawNow(7);
    // The wrap comes after the redraw. With a field 200 wide and a text 100 wide the offset starts
    // at 4 - 200 = -196, climbs by 4 to 104, is drawn there, and goes back to -196.
    if (offset_ > textWidth_) offset_ = StartOffset();
}

void InstallMarqueeFactory() { InstallFrameworkClassFactory(69, "CMarqueeField", &MakeMarquee); }
