// The program's own preferences form: its check boxes give the defaults of the global preferences,
// so that a first start shows the tool bar and the status bar.
#include <gtest/gtest.h>

#include "choice_form_fixture.h"
#include "windows/form_template.h"
#include "windows/global_prefs.h"

using ProgramPrefsForm = choicetest::ChoiceFormTest;

TEST_F(ProgramPrefsForm, TheProgramsPreferencesFormShowsBothBarsByDefault) {
    MemHandle form = GetResource(kFormTemplateType, kGlobalPrefsFormId);
    ASSERT_NE(form, 0u);
    CGlobalPrefs prefs;
    EXPECT_EQ(prefs.LoadDefaultsFromForm(form), 0);
    ReleaseChainResource(&form);
    int32_t v = -1;
    ASSERT_EQ(prefs.GetLong(kPrefToolBarShown, 0, &v), 1);
    EXPECT_EQ(v, 1);
    ASSERT_EQ(prefs.GetLong(kPrefStatusBarShown, 0, &v), 1);
    EXPECT_EQ(v, 1);
}
