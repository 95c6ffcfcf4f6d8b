// CUPS print queues through the command-line clients: `lpstat -e` lists the queues and `lp -d`
// hands a finished file to one. Both run from an argument vector (no shell) and within a bound.
#pragma once
#include <string>
#include <vector>

namespace qnos {

constexpr int kListQueuesMs = 2000;
constexpr int kSendToQueueMs = 10000;

// A name a queue may have here: printable characters, no blanks, not starting with "-".
bool IsPlausibleQueueName(const std::string& name);
// The queues `lpstat -e` lists, in its order, implausible names left out; none when the program
// is missing, fails or does not end within the bound (it is killed then).
std::vector<std::string> ListPrintQueues(int timeoutMs = kListQueuesMs);

struct QueueSendResult {
    bool ok = false;
    bool timedOut = false;
    int exitStatus = -1;  // the program's exit status; -1 when it did not start or was killed
    std::string message;  // what the program wrote on stderr (first line), or why it failed
};
// Runs `lp -d QUEUE FILE`; ok when it exits 0 within the bound.
QueueSendResult SendToPrintQueue(const std::string& queue, const std::string& file, int timeoutMs = kSendToQueueMs);

}  // namespace qnos
