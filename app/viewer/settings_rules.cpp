// The Settings form's switch rules: parsing a switch box's script and applying the clause of its
// current value to the groups it names.
#include "viewer/settings_rules.h"

#include <cstdlib>

#include "runtime/memhandle.h"
#include "viewer/settings_window.h"
#include "windows/box.h"
#include "windows/form.h"
#include "windows/group.h"

namespace {

constexpr int16_t kRuleBoxes[] = {1078, 1064, 1117, 1017, 1451};

// A whole decimal number (an optional minus sign, then digits); false for anything else.
bool ParseWhole(const std::string& text, long* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (!end || *end != '\0' || v < -32768 || v > 32767) return false;
    *out = v;
    return true;
}

// Draws a group (or box) and everything in it dimmed, or plainly again.
void DimTree(CBox* box, bool dim) {
    if (!box) return;
    box->SetAttrs(dim ? box->Attrs() | kBoxDim : box->Attrs() & ~kBoxDim);
    if (box->IsGroup()) {
        auto* group = static_cast<CGroup*>(box);
        for (int32_t i = 0, n = group->CountChildren(); i < n; ++i) DimTree(group->GetChild(i), dim);
    }
}

void DimGroupOrBox(CForm* form, int16_t id, bool dim) {
    CBox* box = form->FindGroupByID(id);
    if (!box) box = form->FindBox(id);
    if (!box) return;
    DimTree(box, dim);
    box->Invalidate(0);
}

}  // namespace

std::vector<BoxScriptStep> BoxScriptSteps(const std::string& script, int32_t value) {
    std::vector<BoxScriptStep> steps;
    size_t from = 0;
    while (from < script.size()) {
        size_t end = script.find(';', from);
        if (end == std::string::npos) end = script.size();
        const std::string clause = script.substr(from, end - from);
        from = end + 1;
        const size_t slash = clause.find('/');
        long clauseValue = 0;
        if (slash == std::string::npos || !ParseWhole(clause.substr(0, slash), &clauseValue) || clauseValue != value)
            continue;
        size_t at = slash + 1;
        while (at < clause.size()) {
            size_t stop = clause.find('-', at);
            if (stop == std::string::npos) stop = clause.size();
            const std::string step = clause.substr(at, stop - at);
            at = stop + 1;
            const size_t colon = step.find(':');
            long target = 0;
            if (colon == std::string::npos || colon + 2 != step.size() || !ParseWhole(step.substr(0, colon), &target))
                continue;
            const char op = step[colon + 1];
            if (op != 'P' && op != 'U' && op != 'D' && op != 'E' && op != 'H' && op != 'S') continue;
            steps.push_back({static_cast<int16_t>(target), op});
        }
        return steps;
    }
    return steps;
}

std::string BoxScriptText(const CBox* box) {
    if (!box || !box->hScript_) return std::string();
    const uint32_t length = GetHandleLength(box->hScript_);
    const auto* bytes = static_cast<const char*>(LockHandle(box->hScript_));
    std::string text;
    if (bytes) text.assign(bytes, length);
    UnlockHandle(box->hScript_);
    // A stored text may carry its terminator.
    const size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    return text;
}

bool RunBoxScript(CForm* form, CBox* box) {
    if (!form || !box) return false;
    const std::string script = BoxScriptText(box);
    if (script.empty()) return false;
    const std::vector<BoxScriptStep> steps = BoxScriptSteps(script, form->GetBoxValue(box));
    for (const BoxScriptStep& step : steps) {
        // A group the form lacks is skipped. Greyed is how a group looks (its texts dimmed),
        // disabled how it answers (no clicks or keys): the scripts ask for both together.
        if (!form->FindBox(step.target) && !form->FindGroupByID(step.target)) continue;
        switch (step.op) {
            case 'P': DimGroupOrBox(form, step.target, true); break;
            case 'U': DimGroupOrBox(form, step.target, false); break;
            case 'D': EnableGroupOrBox(form, step.target, false); break;
            case 'E': EnableGroupOrBox(form, step.target, true); break;
            case 'H': ShowGroupOrBox(form, step.target, false); break;
            case 'S': ShowGroupOrBox(form, step.target, true); break;
            default: break;
        }
    }
    return !steps.empty();
}

bool IsSettingsRuleBox(int16_t id) {
    for (int16_t rule : kRuleBoxes)
        if (rule == id) return true;
    return false;
}

void RunSettingsRules(CForm* form) {
    if (!form) return;
    for (int16_t id : kRuleBoxes) RunBoxScript(form, form->FindBox(id));
}
