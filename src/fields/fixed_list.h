// CFixedList, the group whose children are rows of equal height in a scrolling list with the
// framework's own scroll bar (the base of the box arrays), and CAlwaysOpenCombo, a fixed list with
// a text field above it that shows the chosen text.
#pragma once
#include <cstdint>

#include "windows/group.h"

class CStringField;

// The rows of a fixed list's property table after its class row: the box rows and the list's own.
#define QN_FIXED_LIST_ROWS(Class)                                                                 \
    QN_BOX_PROPERTY_ROWS(Class),                                                                  \
    {"ChildType", propShort, QN_PROPERTY_OFFSET(Class, childType_), 0, 4},                        \
    {"Width", propShort, QN_PROPERTY_OFFSET(Class, width_), 0, 5},                                \
    {"Height", propShort, QN_PROPERTY_OFFSET(Class, height_), 0, 6},                              \
    {"hOffset", propShort, QN_PROPERTY_OFFSET(Class, hOffset_), 0, 7},                            \
    {"vOffset", propShort, QN_PROPERTY_OFFSET(Class, vOffset_), 0, 8},                            \
    {"hEnums", propTextHandle, QN_PROPERTY_OFFSET(Class, hEnums_), 0, 10},                        \
    {"hBackText", propTextHandle, QN_PROPERTY_OFFSET(Class, hBackText_), 0, 9},                   \
    {"BackgroundTextClr", propLong, QN_PROPERTY_OFFSET(Class, backgroundTextClr_), 0, 108},       \
    {"BackgroundFontSize", propShort, QN_PROPERTY_OFFSET(Class, backgroundFontSize_), 0, 109}

class CFixedList : public CGroup {
public:
    CFixedList();
    ~CFixedList() override;

    static constexpr int32_t kMostRows = 16000;

    // CPropertyRoot and box operations.
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    StatusCode SetProperty(int32_t id, const void* data, int32_t length, int32_t sourceType) override;
    StatusCode AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) override;
    bool IsTabStop(int* skipChildren) override;
    CBox* GetEdgeFocusBox(bool last) override;
    void SetBounds(const RECT& rect) override;
    StatusCode SetData(const void* bytes, int32_t count) override;
    int32_t GetData(void* buffer, int32_t capacity) override;
    int32_t GetDataLength() override;
    void Draw(int how) override;
    void Click(int x, int y) override;
    void HandleMouseEvent(int kind, int x, int y, int character, int keyCode) override;
    void DrawPressed(int pressed, int hot) override;
    int MouseDownAt(int x, int y) override;
    int DoCommand(int32_t command) override;
    void UpdateMenus() override;
    void UpdateAbsoluteRects() override;

    // Group operations.
    CBox* CreateChild() override;
    CBox* FindBoxAt(int x, int y, BoxFilterProc filter, void* userData, int flags) override;
    int16_t SuggestTabPos(CBox* box, int32_t* count) override;
    bool AddChild(CBox* child, int32_t where, bool grow) override;
    bool DeleteChild(CBox* child) override;
    bool DetachChild(CBox* child) override;
    void GetChildAddress(CBox* child, int16_t* id, int32_t* index) override;

    // The list's own operations.
    virtual void ExtendSelection(CBox* row);
    virtual void SetChildCount(int32_t count);
    virtual MemHandle GetItems() { return hEnums_; }
    virtual void LayoutRows(int32_t from);

    // 1 when the view moved (and was redrawn), 0 when the row was already in view.
    int ScrollToRow(int32_t index);
    int ScrollToChild(CBox* row);
    void SetOffsets(int16_t h, int16_t v);

    // Rows that fit in the list's height; 0 without a row height.
    int32_t VisibleRows() const;
    bool NeedsScrollBar() const { return vOffset_ > 0 && CountChildren() > VisibleRows(); }
    int32_t FirstVisibleRow() const { return firstVisible_; }
    int32_t ScrollPart() const { return scrollPart_; }
    // The held scroll-bar part's steps: the first at once, the next 30 ticks later, then every 4.
    // Whether a step is due at `now` (the wait then starts again).
    bool ScrollStepDue(uint32_t now);
    void StartScrollSteps(uint32_t now);
    // Moves the first visible row by a scroll-bar part's step (arrows 1 row, the track a page).
    bool StepScrollPart(int part);
    int32_t RowIndex(const CBox* row) const { return IndexOf(row); }

    // Properties (the table addresses them).
    int16_t width_ = 0;
    int16_t height_ = 0;
    int16_t hOffset_ = 0;
    int16_t vOffset_ = 14;
    MemHandle hEnums_ = 0;
    MemHandle hBackText_ = 0;
    uint32_t backgroundTextClr_ = 0;
    int16_t backgroundFontSize_ = 0;

protected:
    void ZeroRowIds();
    void SetFirstVisible(int32_t first, bool redraw);
    RECT ScrollBarRect() const { return contentRect_; }
    void TrackScrollBar(int part);

    int32_t firstVisible_ = 0;
    int32_t scrollPart_ = 0;
    int32_t anchor_ = -1;
    int32_t extent_ = -1;
    uint32_t nextStep_ = 0;
    uint32_t stepWait_ = 0;
};

class CAlwaysOpenCombo : public CFixedList {
public:
    ~CAlwaysOpenCombo() override;
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    void UpdateAbsoluteRects() override;
    void Draw(int how) override;
    void Click(int x, int y) override;

    CStringField* Header() const { return header_; }
    const RECT& ListRect() const { return listRect_; }

private:
    CStringField* header_ = nullptr;
    RECT headerRect_ = {0, 0, 0, 0};
    RECT listRect_ = {0, 0, 0, 0};
};

void InstallFixedListFactories();
