// The icon chooser: a popup grid of 40 by 40 pixel cells listing, once each and ascending, the ids
// of the program's 'PNGi' and 'cicn' resources that it accepts for its icon field, drawn as their
// icons; the chosen id goes back to the field.
#pragma once
#include <cstdint>
#include <vector>

#include "graphics/list_editor.h"

class CIconField;

// The chooser's list: its items are ids drawn as icons.
class CIconChooserList : public CListEditor {
public:
    // The absolute value of a 2- or 4-byte id (0 for other sizes) selects, as 4 bytes.
    int32_t SetData(const void* source, int32_t size) override;
    void DrawItem(bool selected, const RECT& rect, int state, int32_t index, const void* data, int32_t size) override;
    void SetShowsNumbers(bool on) { showsNumbers_ = on; }

private:
    bool showsNumbers_ = false;
};

class CIconChooser : public CPopupListHolder {
public:
    static constexpr int16_t kPaneId = 32001;
    static constexpr uint32_t kListFlags = 232;  // popup, owner-drawn, border, columns
    static constexpr int kCell = 40;
    static constexpr int kDefaultWidth = 485, kDefaultHeight = 482;

    // Width 0 is 485, height 0 the height of a horizontal scroll bar plus 482; then as OpenList.
    StatusCode OpenIconChooser(int16_t paneId, uint32_t listFlags, int x, int y, int width, int height,
                               CView* parent, CCommandHandler* sibling, CField* field, int columnWidth,
                               int itemHeight);
    // Lists the accepted ids of the chain's 'PNGi' and then 'cicn' resources.
    void Fill() override;
    // 12345 never; with Control every other id; without Shift a field with id ranges decides;
    // otherwise the chooser's own rule.
    virtual bool AcceptIconId(int32_t id);
    // The ids the chooser would list, ascending.
    std::vector<int16_t> CollectIds();
    // The chooser's own rule.
    static bool IsStandardIconId(int32_t id);

protected:
    CListEditor* MakeList() override { return new CIconChooserList(); }
};

// Installs the icon fields' chooser hooks.
void InstallIconChooserHooks();
