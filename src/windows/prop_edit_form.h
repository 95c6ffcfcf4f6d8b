// CPropEditForm, the form window that shows the properties of one property object in the fields
// of its form and writes the edited values back: a field shows the property its UserLong names
// (a bit field of it) or the property of its own id and row index.
#pragma once
#include <cstdint>

#include "windows/form_wind.h"

class CBox;
class CPropertyRoot;

// Longest text a field exchanges with a text property.
constexpr int32_t kPropEditMaxText = 1023;

class CPropEditForm : public CFormWind {
public:
    CPropEditForm() = default;
    ~CPropEditForm() override;

    // Shows the object's properties in a window of the template; the form, when given, is taken
    // over (none: a plain CForm). 0, or the window's status (-1 without the template).
    int Open(CPropertyRoot* object, int32_t templateId, CForm* form);
    int DoCommand(int32_t command) override;
    void UpdateMenus() override;
    // Command 100 will post {command, value} to the application; box 1006 gets its label.
    void SetOkEvent(int32_t command, int32_t value);

    void LoadObjectIntoForm();
    void StoreFormIntoObject();
    void ReloadTemplate();

    // Whether a box takes part in the exchange (editable or revealed, and not a tab group or tab).
    static bool IsBound(CBox* box);
    // Loads one box from its property: 1 when the property could be read.
    static int UpdateBoxFromObject(CBox* box, CPropertyRoot* object);
    static void UpdateObjectFromBox(CBox* box, CPropertyRoot* object);

    CPropertyRoot* EditedObject() const { return object_; }
    int32_t OkEventCommand() const { return okCommand_; }

private:
    CPropertyRoot* object_ = nullptr;
    int32_t templateId_ = 0;
    int32_t okCommand_ = 0;
    int32_t okValue_ = 0;
};

// A new property-editing form window becomes gPrefsEditForm and is opened on the object; null
// (and gPrefsEditForm none) when it cannot be opened.
CPropEditForm* OpenPropEditForm(CPropertyRoot* object, int32_t templateId, CForm* form);
// The same for the global preferences, when there are any.
CPropEditForm* OpenGlobalPrefsForm(int32_t templateId, CForm* form);
