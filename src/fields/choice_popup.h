// The popup list of a choice field: a text list pane in a popup window, kept by a holder that the
// list takes down with it when the form disposes of it as its editor.
#pragma once
#include <cstdint>

#include "fields/popup_holder.h"
#include "graphics/controls/list_pane.h"

class CFieldWithChoices;
class CChoicesPopupHolder;

class CChoicesPopupList : public CListPane {
public:
    ~CChoicesPopupList() override;
    // The list goes first, then its holder and the popup window.
    void Dispose() override;

    // The popup is hidden (the owner's window takes the focus again) while the list lives on.
    void HidePopup();
    // Follows the pressed button until the pointer enters the list.
    void TrackIntoList();

    CChoicesPopupHolder* holder_ = nullptr;
    CFieldWithChoices* field_ = nullptr;
};

class CChoicesPopupHolder : public CPopupHolder {
public:
    ~CChoicesPopupHolder() override;
    CChoicesPopupList* list_ = nullptr;
};
