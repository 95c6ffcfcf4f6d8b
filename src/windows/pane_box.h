// CPaneBox, the group that joins a box tree to a pane: the root of every form, the holder of the
// template's format version and of the background picture, and the limit of disabling.
#pragma once
#include <cstdint>

#include "windows/group.h"

class CPaneBox : public CGroup {
public:
    CPaneBox();

    StatusCode WriteProperties(CPropListStream* stream) override;
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    bool ResizeBy(int dx, int dy) override;
    CPane* GetWindow() const override { return pane_; }
    void Draw(int how) override;
    bool DrawBackground(const RECT& rect, const RECT& clip) override;
    CBox* FindNextFocusBox(CBox* current, bool backwards, bool* wrapped, int key) override;
    void Relayout(int x, int dx, int y, int dy) override;

    // Before the template's records: Attrs gets 0x880 so that a template without Attrs keeps them.
    void PrepareForReading() { attrs_ |= kBoxDisabled | kBoxEditable; }
    void AttachToPane(CPane* pane, bool editable);
    // Fills the strips of the clip that lie right of and below the box.
    void EraseOutside();
    void SetPane(CPane* pane) { pane_ = pane; }
    int16_t FormVersion() const { return formVersion_; }
    int16_t DrawStyle() const { return drawStyle_; }
    int32_t PictureId() const { return paneBoxResID_; }
    uint32_t PictureType() const { return paneBoxResType_; }

    int16_t formVersion_ = 0;
    int32_t paneBoxResID_ = 0;
    uint32_t paneBoxResType_ = 0;
    int16_t drawStyle_ = 0;

private:
    CPane* pane_ = nullptr;
};
