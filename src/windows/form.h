// CForm, the pane that owns a box tree built from a 'QNft' template: building and tab order,
// focus, the in-place editor, events, lookups and setters by id, printing and text export; keys,
// clicks, mouse-over and commands are in form_input.cpp.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "runtime/pstring.h"
#include "windows/box.h"
#include "windows/form_template.h"
#include "windows/pane.h"

class CGroup;

class CForm : public CInputPane, public CBoxFormLink {
public:
    CForm();
    ~CForm() override;

    // CPropertyRoot, CView, CWin, CPane, CInputPane
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    void UpdateMenus() override;
    int DoCommand(int32_t command) override;
    void DoKey(int character, int keyCode) override;
    void FocusLost() override;
    void FocusGained() override;
    void BeginDraw() override;
    int PrintContents(void* sink) override;
    void AdjustScrollBars() override;
    void GetContextValues(int32_t* first, int32_t* second) override;
    void SetFrame(const RECT& rect) override;
    void MouseDown(int x, int y) override;
    void Draw(const RECT& rect) override;
    void AdjustCursor(int x, int y) override;
    void MouseExit() override;
    void GetFocusRect(RECT* rect) override;
    void GetContentRect(RECT* rect) override;
    void SetEditable(bool on) override;
    bool IsModified() override;
    CBoxFormLink* FormLink() override { return this; }

    // CBoxFormLink
    int FormState() override { return formState_; }
    CPaneBox* FormRootBox() override { return root_; }
    // The box under a point of the pane that the filter takes (without one: a box neither hidden
    // nor disabled, as users see and click them); null outside the form or over its background.
    CBox* BoxAtPoint(int x, int y, bool (*filter)(CBox* box, void* userData) = nullptr, void* userData = nullptr);
    // An opaque root box paints its background over the whole area itself: no erase before.
    bool PaintsWholeArea() override;
    CBox* FormFocusBox() override { return focusBox_; }
    void DropFormFocus() override;
    void FormBoxDeleted(CBox* box) override { ForgetBox(box); }
    bool FormDefersRules() override { return header_.rulesDeferred != 0 && !rulesAllowed_; }
    void NotifyBoxChanged(CBox* box) override;
    void ClearRenumberTabOrder() override { renumberTabs_ = 0; }
    void FormMousePosition(POINT* point) override;
    bool FormHasWindow() override;
    bool FormContainsBox(CBox* box) override { return ContainsBox(box); }
    bool FormEditorOpen() override { return editor_ != nullptr; }

    // Operations a subclass may replace.
    virtual CPaneBox* CreateRootBox();
    virtual void AllowRules();
    virtual int DeleteBoxByID(int16_t id, int32_t index);
    virtual void RefreshDateFields();
    virtual void BoxAdded(int16_t, int32_t) {}
    virtual void BoxDeleted(int16_t, int32_t) {}
    virtual CBox* AddBoxWithText(int16_t groupId, int32_t index, ConstStringPtr text);
    virtual CBox* FindBoxByID(int16_t id, int32_t index, bool deep);
    virtual CGroup* FindGroupByID(int16_t id);
    virtual CBox* FindBoxByCmd(int32_t command);
    virtual int BoxChanged(CBox* box);
    virtual int PostDefaultCommand();
    virtual void DrawOwnerDraw(CBox* box, POINT point);
    virtual void DragStarted(CBox*) {}
    virtual void DeselectAll();
    virtual void SetContentBounds(const RECT& rect);
    virtual void FinishBuild();
    virtual void SetFocusBox(CBox* box, int kind);
    virtual void OpenEditor();
    virtual CBox* FindNextFocusable(CBox* from, bool backwards, bool* wrapped, int keyCode);
    virtual void ActivateFocusedBox(int mode);
    virtual void ClearBoxes();

    // Building.
    int CreateFromTemplate(int16_t paneId, uint32_t paneFlags, const RECT* rect, CView* parent,
                           CCommandHandler* handler, FourCC type, int32_t templateId, const char* name, int reveal);
    int BuildFromTemplate(int16_t paneId, uint32_t paneFlags, const RECT* rect, CView* parent,
                          CCommandHandler* handler, MemHandle templ, int32_t templateId);
    void FitToPane();

    // Events.
    void ReportEvent(int kind, CBox* box);

    // Focus and editing.
    int ChooseInitialFocus(bool all, CGroup* group);
    void GoToBox(CBox* box);
    int EndEdit();
    void DestroyEditor();
    // Each concatenation box (class 99) that shows the field rebuilds its text.
    void RunConcatenationUpdates(int16_t fieldId);
    void CollectConcatenationLinks();
    const std::vector<int32_t>& ConcatenationLinks() const { return concatenationLinks_; }
    CInputPane* Editor() const { return editor_; }
    CBox* FocusBox() const { return focusBox_; }
    CBox* PreviousFocusBox() const { return previousFocus_; }
    bool ContainsBox(const CBox* box);
    void GetFocusInfo(int16_t* id, int32_t* index, CBox* box);

    // Values and boxes by id. Missing boxes: 0x80000000, 0 or nothing.
    int32_t GetValueByID(int16_t id, int32_t index = 0);
    int SetValueByID(int16_t id, int32_t value, int32_t index = 0);
    int SetBoxValue(CBox* box, int32_t value);
    int32_t GetBoxData(int16_t id, void* buffer, int32_t capacity, int32_t index = 0);
    int SetBoxData(int16_t id, const void* bytes, int32_t count, int32_t index = 0);
    // Length-prefixed texts.
    int GetBoxPString(int16_t id, StringPtr out, int32_t index = 0);
    int SetBoxPString(int16_t id, ConstStringPtr text, int32_t index = 0);
    // The name older callers use.
    int GetPStringByID(int16_t id, StringPtr out, int32_t index = 0) { return GetBoxPString(id, out, index); }
    int SetBoxText(CBox* box, ConstStringPtr text);
    int EnableBoxByID(int16_t id, bool on, int32_t index = 0);
    int DisableEditingByID(int16_t id, int32_t index = 0);
    // The real show and hide of a box (0x100), not the "hidden" that some callers use for
    // disabled: that one is DisableEditingByID and EnableEditingByID. Hiding the focused box (or a
    // group around it) leaves no box focused and opens nothing; shown again, it has the focus back.
    int ShowBoxByID(int16_t id, bool show, int32_t index = 0);
    int HideBoxByID(int16_t id, int32_t index = 0) { return ShowBoxByID(id, false, index); }
    int GetBoxBounds(int16_t id, RECT* rect, int32_t index = 0);
    void SetBoxVisible(CBox* box, bool visible);
    CBox* FindBox(int16_t id, int32_t index = 0) { return FindBoxByID(id, index, true); }
    CBox* AddBox(int16_t groupId, int32_t index, CBox* box);
    int AddDuplicateRow(int16_t id, int32_t index);
    int InsertDuplicateRow(int16_t id);
    int RemoveDuplicateRow(int16_t id, int32_t index);
    int32_t ForEachBox(int16_t id, int opcode, int (*proc)(CBox*, void*), void* data);
    void BoxesToBits(int16_t first, int16_t last, uint32_t* value, bool write, bool msbFirst);

    // The operations application windows call on their forms by box id (form_by_id.cpp). Ids that
    // name no box answer 0 (or false, or none) and change nothing.
    // 1 with the value in *value, or 0 with 0x80000000 there.
    int GetValueByID(int16_t id, int32_t* value);
    int32_t GetBoxValue(CBox* box);
    int SetBoxValueAndNotify(int16_t id, int32_t value);
    // Bit i of value (from bit 31 down with msbFirst) becomes the value of box first + i.
    void BitsToBoxes(int16_t first, int16_t last, uint32_t value, bool msbFirst) {
        BoxesToBits(first, last, &value, true, msbFirst);
    }
    // A box's text from bytes; the focused box's open editor takes the new text, all selected.
    int SetBoxText(CBox* box, const void* bytes, int32_t count);
    int SetPStringByID(int16_t id, int32_t index, ConstStringPtr text);
    // A box's text from a handle the caller keeps: a choice list for a popup, PNG bytes for a
    // picture box, the text for the others. True when the box took the data.
    virtual bool SetBoxTextFromHandle(int16_t id, MemHandle handle);
    int SetBoxPictureData(CBox* box, const void* bytes, int32_t count);
    int32_t GetBoxPictureData(CBox* box, void* buffer, int32_t capacity);
    // Plain boxes only (a group answers 0): the bytes queued under key 80, then redrawn.
    int QueueBoxData(int16_t id, const void* bytes, int32_t count);
    int SetBoxVisibleByID(int16_t id, bool visible);
    // Every box of the tree, or only the direct children of the group.
    void SetBoxesVisible(bool visible, CGroup* group);
    int EnableEditingByID(int16_t id, int32_t index = 0);
    // The bounds offset (edges kept within 16 bits); an open editor on the box moves with it.
    void MoveBox(CBox* box, int dx, int dy);
    void ResizeRoot(int dx, int dy);
    int DeleteBox(CBox* box);
    void DeleteAllBoxes();
    // A new box of the class in the old one's place, with its id, bounds, attributes (plus
    // selectable) and text; 0 when the class or the parent cannot be had (the old box stays).
    int ChangeBoxClass(int16_t id, int32_t classId);
    void SetAttrs2OnAll(uint32_t bits);
    void ClearAttrs2OnAll(uint32_t bits);
    CGroup* FindWrappingArrayByID(int16_t id);
    CBox* AddBoxWithValue(int16_t groupId, int32_t index, int32_t value);
    // Tab-group relays: 0 when nothing has the id, the class id of what has it otherwise (63 for
    // a tab group, which then does the work).
    int32_t EnableTab(int16_t groupId, int index, bool redraw);
    int32_t DisableTab(int16_t groupId, int index, bool redraw);
    // Hiding a tab is disabling it: the pages of a tab group are hidden by the group itself, and
    // HideBoxByID/ShowBoxByID remain the real hide and show of a box.
    int32_t HideTab(int16_t groupId, int index, bool redraw) { return DisableTab(groupId, index, redraw); }
    // The shown flag of each listed tab (indexes outside the group's tabs are skipped); no redraw.
    int32_t SetTabsShown(bool shown, int16_t groupId, std::span<const int> tabs);

    // Default button and command, form state.
    void SetDefaultButton(int16_t id, bool remember);
    int PressDefaultButton();
    void SetDefaultCommand(int32_t command) { defaultCommand_ = command; }
    int32_t DefaultButtonID() const { return defaultButton_; }
    int GetFormState() const { return formState_; }
    void SetFormState(int state);
    int16_t GetTemplateVersion() const { return templateVersion_; }
    int32_t TemplateID() const { return templateId_; }
    const FormTemplateHeader& Header() const { return header_; }
    int IsBuilt() const { return built_; }
    void ClearLastCharacter() { lastCharacter_ = 0; }

    // Printing: the end of the page that starts at page.top.
    int PrintPage(const RECT& page, int currentPage, int firstPage, int lastPage, bool print, int* lastPageFlag);
    // The same joined to a job: boxes are not cut; the page is drawn when the job prints it.
    int PrintPage(const RECT& page, CPrintPages* job, int* lastPageFlag) override;

protected:
    bool BoxIsButton(CBox* box) const;
    // Every box of the tree in tree order (the root not included).
    std::vector<CBox*> TreeBoxes() const;
    // True when the box is the focused box or a group around it.
    bool InFocusChain(const CBox* box) const;
    // The form's references to the box and to every box inside it are dropped (the editor too,
    // when its box goes).
    void ForgetBox(CBox* box);
    void TakeKnownPaneRect();
    void MoveFocus(int keyCode, bool backwards, bool editEnded);

    CInputPane* editor_ = nullptr;
    int32_t formState_ = 0;
    int16_t defaultButton_ = 0;
    int16_t templateDefaultButton_ = 0;
    int32_t built_ = 0;
    CPaneBox* root_ = nullptr;
    CBox* focusBox_ = nullptr;
    CBox* previousFocus_ = nullptr;
    // The box that held the focus when it, or a group around it, was hidden; it takes the focus
    // back when it is shown again, unless another box took the focus in between.
    CBox* hiddenFocus_ = nullptr;
    CBox* helpBox_ = nullptr;
    CBox* hotBox_ = nullptr;
    POINT lastClick_ = {0, 0};
    int32_t lastCharacter_ = 0;
    int32_t lastKeyCode_ = 0;
    int32_t defaultCommand_ = 0;
    int32_t secondClick_ = 0;
    RECT knownPaneRect_ = {0, 0, 0, 0};
    std::vector<int32_t> concatenationLinks_;  // pairs {field id, concatenation id}
    uint8_t endingEdit_ = 0;
    uint8_t rulesAllowed_ = 0;
    int16_t templateVersion_ = 0;
    int32_t templateId_ = 0;
    int32_t templateWidth_ = 0;
    int32_t templateHeight_ = 0;
    FormTemplateHeader header_;
    int32_t renumberTabs_ = 1;
    POINT lastTracked_ = {-32768, -32768};
    CBox* lastMouseDownBox_ = nullptr;
    // Set while the form is being destroyed: its boxes go one by one, and a control of one of
    // them handing the keyboard back must find no focus box to frame and nothing to draw.
    bool closing_ = false;
};

// The form's strings (list 1710): font, font size, colour, "Field ID: %d".
constexpr int16_t kFormStringList = 1710;
