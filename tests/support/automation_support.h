// The tests' answers through the automation interface: each call sets one of its callbacks and
// keeps the others (null: that question goes to the user again).
#pragma once
#include <functional>
#include <string>
#include <utility>

#include "platform/ui/automation.h"

namespace qntest {

inline void AnswerBoxes(std::function<int(const qnui::BoxRequest&, unsigned*)> answer) {
    qnui::Automation automation = qnui::CurrentAutomation();
    automation.answerBox = std::move(answer);
    qnui::SetAutomation(std::move(automation));
}

inline void AnswerPopups(std::function<bool(HMENU, UINT*)> answer) {
    qnui::Automation automation = qnui::CurrentAutomation();
    automation.answerPopup = std::move(answer);
    qnui::SetAutomation(std::move(automation));
}

inline void TellDialogStarts(std::function<void(const std::string&, const std::string&)> told) {
    qnui::Automation automation = qnui::CurrentAutomation();
    automation.dialogStarted = std::move(told);
    qnui::SetAutomation(std::move(automation));
}

}  // namespace qntest
