// The Settings form's switch rules: the script a switch box carries names, for each of its values,
// the groups that value greys, makes active, disables, enables, hides or shows.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class CBox;
class CForm;

struct BoxScriptStep {
    int16_t target = 0;
    char op = 0;  // P grey, U ungrey, D disable, E enable, H hide, S show
};

// The steps of the clause for `value` in a script of the form "value/id:OP-id:OP;value/...";
// none when no clause has that value. A malformed step is skipped.
std::vector<BoxScriptStep> BoxScriptSteps(const std::string& script, int32_t value);

// The script of a box as text (empty without one).
std::string BoxScriptText(const CBox* box);

// Runs the box's script for its current value on the form; true when a clause matched.
bool RunBoxScript(CForm* form, CBox* box);

// The switches whose rules the Settings form runs: the folder mode, the chart's data table, the
// IP-to-country data, Create Report and the Speedtally preload.
bool IsSettingsRuleBox(int16_t id);
// Every switch's rule for its current value (a box the form lacks is skipped).
void RunSettingsRules(CForm* form);
