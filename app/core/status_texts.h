// The analyser's own texts of the run: status texts by string list and item, the kind texts of
// the details panel and the questions of the run commands. The localisation file may replace them.
#pragma once
#include <string>

// Status-list and kind-list texts ("" for an item without text).
std::string RunListText(int listId, int item);
// Question texts by string number (1 process again, 2 terminate, 3 restart).
std::string RunQuestionText(int stringId);
