// The user-agent tables (browsers, operating systems, PDA browsers, robots), the kind flags of a
// classified agent, the labels of a table row, and the run set-up that loads the match keys.
#pragma once
#include <cstdint>
#include <string>

struct WebData;

struct WebAgentRow {
    const char* key;
    const char* name;
};
struct WebOsRow {
    const char* key;
    const char* name;       // shown by the tables
    const char* shortName;  // shown by the charts
};

constexpr int kWebBrowserRows = 58;
constexpr int kWebOsRows = 29;
constexpr int kWebPdaRows = 23;
// The robot rows whose keys are known; a robot's display name is its key.
constexpr int kWebRobotRows = 315;

extern const WebAgentRow WebBrowserTable[kWebBrowserRows];
extern const WebOsRow WebOsTable[kWebOsRows];
extern const WebAgentRow WebPdaBrowserTable[kWebPdaRows];
extern const char* const WebRobotTable[kWebRobotRows];

// Kind flags of a classified agent: exactly one of browser, robot, PDA and unknown; OS only with
// browser.
enum WebAgentKind : int32_t {
    kAgentBrowser = 1,
    kAgentOs = 2,
    kAgentRobot = 4,
    kAgentPda = 8,
    kAgentUnknown = 1024,
};
bool IsWebAgentKind(int32_t kind);

// The label of an index counted under a kind: the display name of the browser, OS, robot or PDA
// row, or for unknown agents the agent text of that agent index. `shortOs` gives the OS's short
// name (charts). False when the index has no row.
bool WebAgentLabel(int32_t kind, int32_t index, bool shortOs, std::string* label);

// The web reader's set-up hook: empties the agent, agent-record and home-page pools with the
// run's other tables (so that a run lists only its own agents), and loads the four tables' keys,
// lower-cased, in row order into their pools, so that pool index and row agree.
void LoadWebAgentKeys(WebData& web);
