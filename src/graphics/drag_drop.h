// Drops from other programs and drags within the program: CDropData, the incoming data of a drag
// read by data type ('hfs ' files, text, links); the dispatcher that turns the display's drag
// reports into the panes' drag messages (0 enter, 1 over, 2 leave, 3 drop), with auto-scroll
// near a pane's edges; and a pane's drag of its own data (the framework's own loop, which hands
// the drag to another program's window when the pointer leaves the program).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "files/uri_list.h"
#include "platform/ui/dragdrop.h"
#include "windows/drag_item.h"
#include "windows/view.h"

class CDropData : public CDragItem {
public:
    explicit CDropData(const qnui::ExternalDrop& drop);
    // 1 'hfs ': the index-th dropped file's path (6005 past the count); 6 and 39: the text;
    // 15 'URLp': the first link; 19 'URLn': its name. 6004 for what the drop does not carry.
    StatusCode GetData(int32_t index, MemHandle destination, int32_t kind) override;
    StatusCode GetDataAs(int32_t index, MemHandle destination, int32_t kind) { return GetData(index, destination, kind); }
    // The number of files, else 1.
    int32_t GetItemCount() override;
    // Before the drop nothing is fetched: a drag offering text/uri-list counts as carrying files,
    // so that a pane can accept it while it moves (the drop itself then tells).
    int HasKind(int32_t kind) override;
    const DroppedFileList& Files() const { return files_; }
    const std::vector<std::string>& Types() const { return types_; }

private:
    std::vector<std::string> types_;
    DroppedFileList files_;
    std::vector<std::string> links_;
    std::string text_;
    bool hasText_ = false;
    bool fetched_ = false;
};

// The name of a link: its last path part, percent-escapes decoded, without ".url".
std::string LinkNameFromURL(const std::string& url);

// Sends one drag message to a pane (x, y on the screen) with the incoming data: the pane's
// answer, or 5 without a pane or data. Over and enter near the pane's edges scroll it (commands
// 85 down, 84 up, 93 right, 92 left).
int SendDragMessage(CWin* pane, int message, int modifiers, int x, int y);

// Every framework window takes drops; these only mark the calls of the window layer.
void RegisterDropTarget(CWin* window);
void RevokeDropTarget(CWin* window);

// The incoming data of the drag under way (null between drags).
CDropData* CurrentDropData();

// Connects the display's drags from other programs to the panes, and the panes' drags to other
// programs' windows (start-up).
void InstallDragDropHooks();
