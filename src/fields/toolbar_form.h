// ToolBarForm, the bar of a tool-bar window built from a 'QNtb' template: button cells and the
// layout along an edge, the overflow button and its menu, the buttons' states from the command
// state, the bar's own commands, dropped links and saved bar items. SecondaryBarForm is the bar
// of position 1.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "windows/bar_form.h"
#include "windows/pane_box.h"

class CButton;
class CDragItem;
class CPropListStream;
class ToolBarForm;

// The drag item of a box being moved between bars while the bars are customised: the layer that
// has the data items installs its maker (it takes the stream over). Without one no box is dragged.
using BarBoxDragItemMaker = CDragItem* (*)(CPropListStream* stream, POINT start, CBox* box);
void SetBarBoxDragItemMaker(BarBoxDragItemMaker maker);
// The bar and box of the customising drag under way (null between drags).
ToolBarForm* BarDragSourceBar();
CBox* BarDragSourceBox();
// Told of the command of the box under the pointer on any bar (0 for none): the customising
// palette shows its help.
using BarHoverProc = void (*)(ToolBarForm* bar, int32_t command);
void SetBarHoverProc(BarHoverProc proc);
// The data type of a box being placed on a bar (its property-list stream).
constexpr int32_t kBoxPlacementType = 22;

// The root box of a bar: the pane box's drawing, then the overflow button.
class ToolBarPaneBox : public CPaneBox {
public:
    void Draw(int how) override;
    // Draws the overflow button (a push-button face and icon 11670) over a rectangle.
    static void DrawOverflowButton(const RECT& rect);

    int32_t overflowCount = 0;
    RECT overflowRect = {0, 0, 0, 0};
};

class ToolBarForm : public CBarForm {
public:
    ToolBarForm(BarSlot* holder = nullptr, intptr_t target = 0);
    ~ToolBarForm() override;

    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    void UpdateMenus() override;
    int DoCommand(int32_t command) override;
    void DoKey(int character, int keyCode) override;
    void AdjustScrollBars() override;
    int DropFiles(int x, int y, int flags, intptr_t item, intptr_t other) override;
    // While the bars are customised a customisable bar takes a box being placed (a copy, or a
    // move when the drag allows it); links are taken at any time.
    int DragMessage(int message, int flags, int x, int y, CDragItem* data) override;
    void MouseDown(int x, int y) override;
    void Draw(const RECT& rect) override;
    void AdjustCursor(int x, int y) override;
    void MouseExit() override;
    void GetContentRect(RECT* rect) override;
    CPaneBox* CreateRootBox() override;
    int BoxChanged(CBox* box) override;

    // CBarForm
    int CreateFromSpec(int32_t barId, const BarSpec& request, CCommandHandler* handler, intptr_t other) override;
    void GetExtraMargin(int* dx, int* dy) override;
    void SetSide(int edge) override;
    int SetButtonLabels(bool show) override;
    int SetButtonSizeFromCommand(int32_t command) override;
    void MarkBarMenus() override;
    int LoadBarItems(CItemCache* store, bool shared) override;
    void RefreshButtons(CMenuBar* state) override;
    int DoBarCommand(int32_t command) override;

    // Layout.
    virtual void LayoutButtons(int wrapWidth);
    // Prepares the boxes and lays them out: in one line (wrapWidth < 0) or wrapped.
    virtual void RebuildBar(int wrapWidth, bool labels);
    virtual void GetFirstBoxOffset(int* x, int* y);
    virtual bool IsVertical(int x, int y);
    virtual bool IsPressed(int32_t command);
    virtual void ShowOverflowMenu(int x, int y);
    virtual void UpdateOverflow();

    void SetButtonSizeMode(int mode);
    int ButtonSize() const { return buttonSize_; }
    int BarWidth() const { return barWidth_; }
    int BarHeight() const { return barHeight_; }
    bool LabelsShown() const { return labelsShown_; }
    bool Loaded() const { return loaded_; }
    int32_t OverflowCount() const;

    // A bar shown in the customising palette: its boxes are copied out of it, never moved, and
    // nothing is placed on it.
    void SetPaletteCopy(bool on) { paletteCopy_ = on; }
    bool IsPaletteCopy() const { return paletteCopy_; }
    // The customising drag of a box; the drag's result (2 when the box went elsewhere and left
    // this bar).
    int DragBox(CBox* box, int x, int y);
    // Builds the box a placement stream describes and inserts it at the point; false when the
    // stream holds no box.
    bool InsertBoxFromStream(MemHandle stream, POINT point);

    // Boxes of the bar.
    void InsertButton(CBox* box, int32_t index, bool relayout);
    void InsertButtonAt(CBox* box, POINT point);
    CBox* AddCommandButton(int16_t icon, int32_t command, int32_t index, const char* label, int position,
                           bool removable);
    // A URL button from a link text: 606 for "qnp://" links (any case), else 605. Null when refused.
    CBox* AddLinkButton(const std::string& link, const std::string& label, POINT point);
    void RemoveDynamicButtons(bool relayout, int32_t key);

    // The children of a group, in order (a bar's boxes).
    static std::vector<CBox*> ChildrenOf(CGroup* group);

    // The label of a command: its text without trailing dots ("Print..." gives "Print").
    static std::string CommandLabel(int32_t command);
    // The label and, with an accelerator, " (" hint ")" for a tool tip; false without a command text.
    static bool CommandToolTip(int32_t command, std::string* tip);

protected:
    void PrepareButton(CBox* box, bool labels);
    // The cell of a box after the cursor rectangle.
    RECT NextCell(CBox* box, const RECT& cursor, int rowExtent);
    CBox* BoxUnderMouse();
    static std::vector<CBox*> AllBoxesOf(CGroup* group);
    ToolBarPaneBox* Root() const;

    int buttonSize_ = 32;
    int barWidth_ = 0;
    int barHeight_ = 0;
    int labelHeight_ = -1;
    bool labelsShown_ = false;
    HandlerRef previous_{};
    CBox* hoverButton_ = nullptr;
    bool paletteCopy_ = false;
};

class SecondaryBarForm : public ToolBarForm {
public:
    using ToolBarForm::ToolBarForm;
    void UpdateMenus() override;
};

// The drop's item when the dropped data is a drag item carrying a link (text of format 15).
constexpr int32_t kLinkTextFormat = 15;
constexpr int32_t kLinkLabelFormat = 19;
