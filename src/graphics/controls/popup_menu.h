// CPopupMenu, a pop-up menu built from length-prefixed item texts: shown at a screen point, it
// answers the chosen command, or the position of the chosen item for menus of indexed items.
#pragma once
#include <cstdint>

#include "platform/os/base_types.h"
#include "platform/ui/menu.h"
#include "runtime/objectbase.h"
#include "runtime/pstring.h"

class CPopupMenu : public CObjectBase {
public:
    // Indexed items carry this base plus their position in the menu.
    static constexpr int32_t kIndexBase = 10000;
    // Items in one column; the next item starts a new column.
    static constexpr int32_t kColumnItems = 24;

    // *status: 0, or 6001 when no menu can be made.
    explicit CPopupMenu(StatusCode* status = nullptr);
    ~CPopupMenu() override;

    // An item whose text begins with "-" is a separator; every 25th item of a column starts a
    // new column.
    void AppendItem(ConstStringPtr text, int32_t command);
    // An item whose command is kIndexBase plus its position, so that menus of any length keep
    // distinct commands.
    void AppendIndexedItem(ConstStringPtr text);
    void InsertItem(ConstStringPtr text, int32_t position);
    void GetItemText(int32_t position, StringPtr text);

    // Shows the menu at the screen point with the item at `mark` checked (none when negative): the
    // chosen command, 0 when dismissed, -1 without a menu.
    int32_t Show(int x, int y, int32_t mark);
    // Show for indexed items: the chosen item's position, -1 when dismissed.
    int32_t ShowIndexed(int x, int y, int32_t mark);

    int32_t ItemCount() const { return items_; }
    HMENU Handle() const { return menu_; }
    // The last command chosen from any pop-up menu (0 before a choice).
    static int32_t LastChosen();

private:
    HMENU menu_ = nullptr;
    int32_t items_ = 0;   // every item of the menu
    int32_t column_ = 0;  // items of the current column
};
