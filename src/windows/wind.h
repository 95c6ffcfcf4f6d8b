// CWind: the framed window with caption, placement, icon, title, zooming, the progress line in the
// top edge of its frame and, in single-document mode, a menu bar of its own.
#pragma once
#include <cstdint>
#include <string>

#include "windows/view.h"

class CEmbeddingParent;
class CMenuBar;

// Geometry of the progress line in window coordinates.
struct ProgressLine {
    int y = 0;
    int x0 = 0;
    int length = 0;
    int width = 1;
    // total != 0: red from x0 to x0 + length * done / total; total == 0: the whole line in the
    // border colour and a 15-pixel red piece at pieceStart.
    int redEnd = 0;
    int pieceStart = 0;
    bool openEnded = false;
};
ProgressLine ComputeProgressLine(int windowWidth, int done, int total);

// The sound layer above: plays the sound named like a window's title (UTF-8) when it is shown.
using TitleSoundProc = void (*)(const char* title);
void SetTitleSoundProc(TitleSoundProc proc);

// The image layer above makes a window's icon from the picture resource of an id, in the window's
// device context; null when there is no picture of the id or the icon cannot be made.
using WindowIconMaker = HICON (*)(HWND window, int16_t id);
void SetWindowIconMaker(WindowIconMaker maker);

class CWind : public CWin {
public:
    CWind();
    ~CWind() override;

    StatusCode AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) override;
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    void UpdateMenus() override;
    int DoCommand(int32_t command) override;
    CView* GetWindow() override { return this; }
    void SetTitle(ConstStringPtr title) override;
    void ShowProgress(int done, int total) override;
    void SetBusy(int on) override;
    void ClearProgress() override;
    void Show() override;
    void RememberPlacement(int isSize) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    CMenuBar* GetMenuObject() override;

    virtual void PlayTitleSound();
    virtual void SaveAsText();
    virtual CView* FirstPane() { return FirstChild(); }
    virtual void Zoom(int code);
    virtual void WindHook0() {}
    virtual int GetIdealContentRect(RECT* rect);
    virtual int GetIdealRect(RECT* rect) { return GetIdealContentRect(rect); }
    // The window's small and big icon from the picture resource of the id; the old icon is
    // destroyed. Keeps the old icon when the new one cannot be made.
    void SetIconFromResource(int16_t id);
    // The id the window's icon was last made from (0: none), so that a window it opens can carry
    // the same icon.
    int16_t IconResourceId() const { return iconId_; }

    int Create(uint32_t flags, const RECT* rect, CCommandHandler* nextHandler, int16_t placementId, int menuMode,
               CEmbeddingParent* embeddingParent, CWin* creationParent);
    // The old creation path from a 'WIND' resource (view id + 128): rectangle in points, a flag
    // and a title.
    int CreateFromWindResource(const RECT* rect, int16_t viewId, CCommandHandler* owner);
    void SetOwnerReference(void* ownerReference) { ownerRef_ = static_cast<CWind**>(ownerReference); }
    void SetRememberPlacement(bool on) { rememberPlacement_ = on; }
    void SetProgressAllowed(bool on) { progressAllowed_ = on; }
    int BusyDepth() const { return busyDepth_; }
    CMenuBar* OwnMenuBar() const { return menuBar_; }
    void SetOwnMenuBar(CMenuBar* menu) { menuBar_ = menu; }
    // How often the progress line was drawn and cleared (the frame feedback is not otherwise visible
    // without a frame to look at).
    int ProgressDraws() const { return progressDraws_; }
    int ProgressClears() const { return progressClears_; }
    // The rectangle Create chose before the window system adjusted it.
    const RECT& ChosenRect() const { return chosenRect_; }

protected:
    CEmbeddingParent* embeddingParent_ = nullptr;
    CMenuBar* menuBar_ = nullptr;
    CWind** ownerRef_ = nullptr;
    CWin* creationParent_ = nullptr;
    bool progressAllowed_ = true;
    int busyDepth_ = 0;
    HICON icon_ = nullptr;
    int16_t iconId_ = 0;
    int menuMode_ = -1;
    bool rememberPlacement_ = true;
    int progressDraws_ = 0;
    int progressClears_ = 0;
    RECT chosenRect_ = {0, 0, 0, 0};
};

// The proposed file name of SaveAsText for a title.
std::string ProposedTextFileName(const std::string& title);

// The text output of SaveAsText: each exported view gets it through PrintContents (as its one
// argument) and writes its text into it.
class CTextExportSink {
public:
    virtual ~CTextExportSink() = default;
    virtual void Write(const char* text, size_t length) = 0;
};
// Where SaveAsText writes: the save dialog answers with a path (0) or 4109 when the user
// cancelled. Without a dialog nothing is saved.
using TextExportPathProc = StatusCode (*)(const std::string& proposedName, std::string* path);
void SetTextExportPathHook(TextExportPathProc hook);
// The file writer of SaveAsText, installed by the controls layer: open gives a sink for the path
// (status 0) and close finishes it, answering the export's status. Without them nothing is saved.
using TextWriterOpenProc = CTextExportSink* (*)(const std::string& path, StatusCode* status);
using TextWriterCloseProc = StatusCode (*)(CTextExportSink* sink);
void SetTextWriterHooks(TextWriterOpenProc open, TextWriterCloseProc close);
