// Regions held for set operations and drawing on the current context, the abstract byte stream,
// and the quarter-turn and scaling geometry of the picture window.
#pragma once
#include <cstdint>

#include "graphics/drawing/drawing_types.h"
#include "runtime/objectbase.h"

class CRegion {
public:
    CRegion() = default;
    explicit CRegion(const CRegion* other);
    explicit CRegion(const RECT* rect);
    virtual ~CRegion();
    CRegion(const CRegion&) = delete;
    CRegion& operator=(const CRegion&) = delete;

    void Clear();
    int Assign(const CRegion* other);
    int UnionRegion(const CRegion* other);
    int AddRect(const RECT* rect);
    int SubtractRect(const RECT* rect);
    int IntersectRect(const RECT* rect);
    int GetClip();
    int SelectAsClip();
    int IntersectsRect(const RECT* rect) const;
    int ContainsPoint(int x, int y) const;
    int Frame();
    int Invert();
    int Paint(COLORREF rgb);
    int PaintWhite();
    int Invalidate(HWND window);
    HRGN Handle() const { return region_; }

private:
    // A copy of a region: a dummy region that receives the content.
    static HRGN CopyOf(HRGN source);
    int Combine(const RECT* rect, int mode);

    HRGN region_ = nullptr;
};

// The abstract byte stream: every operation answers 0 until a subclass supports it.
class CStreamBase : public CObjectBase {
public:
    CStreamBase();
    ~CStreamBase() override;
    virtual int Flush() { return 0; }
    virtual int Read(void*, int32_t*) { return 0; }
    virtual int Write(const void*, int32_t*) { return 0; }
    virtual int64_t GetPosition() { return 0; }
    virtual int SetPosition(int64_t, int) { return 0; }
    virtual int64_t GetLength() { return 0; }
    virtual int SetLength(int64_t) { return 0; }
    int32_t LastError() const { return lastError_; }
    static int LiveCount();

protected:
    int32_t lastError_ = 0;
};

// Width and height are those of the turned picture; angles other than 90, 180, 270 change nothing.
void RotatePoint(int width, int height, int angle, POINT* point);
void RotateRect(RECT* rect, int width, int height, int angle);
void ScaleRect(RECT* rect, float factor);
