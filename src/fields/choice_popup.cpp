// The popup list of a choice field.
#include "fields/choice_field.h"

CListPane* CFieldWithChoices::BuildChoicesPopup(int32_t* selectedRow) {
    if (selectedRow) *selectedRow = -1;
    return nullptr;
}

CInputPane* CFieldWithChoices::CreateChoicesPopup() { return nullptr; }

int32_t CFieldWithChoices::ValueFromPopup(CInputPane*) { return 0; }

void CFieldWithChoices::PopupGone(CListPane*) {}
