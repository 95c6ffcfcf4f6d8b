// The voice windows' shared parts: pane slots, charts in picture boxes, the choosers in their
// boxes, the file selector and summaries, the opener's frame and the voice form's commands.
#include "voiceweb/voice_window_parts.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/analysis_records.h"
#include "core/app_windows.h"
#include "core/voice_reader.h"
#include "data/data_set.h"
#include "fields/blob_field.h"
#include "fields/choice_field.h"
#include "fields/mem_data_source.h"
#include "fields/zwt_pane.h"
#include "files/resources/resource_chain.h"
#include "output/chart.h"
#include "output/chart_pixels.h"
#include "runtime/pstring.h"
#include "viewer/report_windows.h"
#include "windows/box.h"
#include "windows/group.h"
#include "windows/menu_state.h"
#include "windows/pane_box.h"

namespace {

// Builds the table panes and charts of the voice windows and moves file names between the form's
// chooser boxes and the analysis results. A table's text goes through a data source into a pane
// laid over a placeholder box, and the slot holds both until they are replaced or cleared. A chart
// is made by a callable at the box's current size, and a voice form keeps that callable so that a
// resize can run it again. File names become selectors, which lead to the per-file summaries and
// hourly counts; these are read from the shared analysis state, so the figures belong to the
// current run.
constexpr const char* kAllFiles = "All Files";
constexpr int16_t kChooserList = 4444;
constexpr int16_t kChooserName = 3333;
constexpr int16_t kLegendBox = 1029;
constexpr int32_t kVoiceWindowIcon = 11002;

// A form without the box is passed over silently, so callers need not check which chooser boxes a
// form has.
void SetText(CForm* form, int16_t id, const std::string& text) {
    if (CBox* box = form->FindBox(id)) form->SetBoxText(box, text.data(), static_cast<int32_t>(text.size()));
}

// Filter for the point look-up in VoiceBoxAt: a box is accepted only while its hidden flag is
// clear.
bool NotHidden(CBox* box, void*) { return !(box->Attrs() & kBoxHidden); }

// A pane over a placeholder follows the window's size as the placeholder does: stretched with
// the right or bottom edge, moved with it, or left as it is.
void FollowPlaceholder(CZwtPane* pane, const CBox* place) {
    const uint32_t a2 = place->Attrs2();
    // The stretch flag is tested before the move flag, so a box carrying both stretches. A
    // placeholder that follows the right edge and moves down gives h = 0 and v = 4; one with none
    // of the four flags gives 1 and 1.
    const int h = (a2 & kBoxFollowRight) ? 0 : (a2 & kBoxMoveRight) ? 2 : 1;
    const int v = (a2 & kBoxFollowBottom) ? 0 : (a2 & kBoxMoveDown) ? 4 : 1;
    pane->SetSizing(h, v);
}

// Draws the chart at the box's size into the box and keeps how, for a later change of size.
void DrawChartInBox(CFormWind* window, int16_t boxId, CVoiceForm::ChartMaker make) {
    int32_t width = 0, height = 0;
    // A missing or collapsed box ends here, before the maker is kept, so a later resize will not
    // draw this chart either.
    if (!VoiceBoxSize(window, boxId, &width, &height)) return;
    // The box shows the chart's pixels; its PNG is made only when the box's bytes are asked for.
    const auto chart = ChartForBox();
    ShowChartImage(window->GetForm(), boxId, make(*chart, width, height), chart);
    // The maker is moved away only now, after its call above. A form that is not a CVoiceForm
    // still shows the chart but does not redraw it on a resize.
    if (auto* form = dynamic_cast<CVoiceForm*>(window->GetForm())) form->KeepChart(boxId, width, height, std::move(make));
}

std::string Cut255(std::string text) {
    if (text.size() > 255) text.resize(255);
    return text;
}

}  // namespace

// The pane goes before its source because it was created on that source. The slot's pointer is
// nulled before Dispose, so code that looks at the slot during the disposal finds no pane.
// Clearing an empty slot does nothing.
void VoicePaneSlot::Clear() {
    if (pane) {
        CZwtPane* old = pane;
        pane = nullptr;
        old->Dispose();
    }
    delete source;
    source = nullptr;
}

// Works in a fixed order: find the placeholder, drop the old pane, create the new one, set columns
// and sorting, load the rows, then show it. The slot owns the pane and source, and the returned
// pointer is valid only until the slot is next built or cleared.
CZwtPane* BuildVoicePane(VoicePaneSlot& slot, CFormWind* window, int16_t boxId, int32_t attrs,
                         const VoiceColumns& columns, const std::string& text, CZwtPane* (*make)()) {
    CForm* form = window ? window->GetForm() : nullptr;
    CBox* place = form ? form->FindBox(boxId) : nullptr;
    // Tested before the slot is cleared, so a form without the box keeps the pane it had.
    if (!place) return nullptr;
    slot.Clear();
    slot.source = new CMemDataSource();
    slot.pane = make ? make() : new CZwtPane();
    RECT bounds{};
    place->GetAbsoluteBounds(&bounds);
    if (slot.pane->CreateWithDataSource(bounds, form, nullptr, slot.source, attrs) != 0) {
        // A pane that could not be created is disposed along with its source, which leaves the
        // slot empty rather than half built.
        slot.Clear();
        return nullptr;
    }
    slot.pane->StandOver(boxId);
    slot.pane->PutIndentColumn(1);
    FollowPlaceholder(slot.pane, place);
    if (columns.widths || columns.items) {
        // Either array may be missing on its own: widths then fall back to the common width and
        // items to a run from `first`. With count 3, first 5 and no items, the list items are 5, 6
        // and 7.
        std::vector<int32_t> widths(static_cast<size_t>(columns.count), columns.width), items;
        for (int i = 0; i < columns.count; ++i) {
            if (columns.widths) widths[static_cast<size_t>(i)] = columns.widths[i];
            items.push_back(columns.items ? columns.items[i] : columns.first + i);
        }
        // Text columns (format 0): the rows are texts.
        CReportWindows::AddListColumnsEx(slot.pane, columns.count, widths.data(), 0, columns.list, items.data());
    } else {
        CReportWindows::AddListColumns(slot.pane, columns.count, columns.width, 0, columns.list, columns.first);
    }
    // Sorted and grouped while empty: the rows are then laid out once, by the load's own sort.
    if (columns.sortColumn >= 0) slot.pane->SetSortColumn(columns.sortColumn, false, 0);
    slot.pane->SetGroupSortColumn(columns.groupColumn);
    MemHandle handle = 0;
    // If the text cannot be put into a handle, the pane is still shown with its columns but
    // without rows.
    if (HandleFromBytes(text.data(), &handle, static_cast<uint32_t>(text.size())) == kNoErr && handle) {
        slot.source->LoadText(&handle, '\t');
        // LoadText gets the handle's address and may change it, so it is freed only if it is still
        // set.
        if (handle) FreeHandle(&handle);
    }
    // The pane is brought in step with its source after the load, and the scroll bars are set
    // after that, when the rows are known. Unhiding comes last, so the half-filled table is not
    // seen.
    slot.pane->SyncWithSource();
    slot.pane->AdjustScrollBars();
    slot.pane->Unhide();
    return slot.pane;
}

void ShowVoicePane(CZwtPane* pane, bool show) {
    if (!pane) return;
    if (show) pane->Unhide();
    else pane->Hide();
}

// Takes over `png` whatever happens: without a form or chart the handle is still freed at the end
// and the result is false.
bool ShowChartImage(CForm* form, int16_t boxId, MemHandle png, const std::shared_ptr<CChart>& chart) {
    bool taken = false;
    if (form && png && chart) {
        CBox* picture = form->FindBoxByID(boxId, 0, true);
        if (picture && dynamic_cast<CBlobField*>(picture)) {
            // The handle is passed by address, so the call can keep it and null it; the final test
            // then skips the free.
            taken = PutChartIntoPictureBox(picture, &png, chart);
            picture->RedrawNow(7);
        } else {
            // A box that is not a picture field takes bytes, not pixels, so a PNG put off until
            // later has to be made before it is handed over.
            MakeChartBytesNow(&png, *chart);
            taken = form->SetBoxTextFromHandle(boxId, png);
        }
        form->Update();
        if (CBox* box = form->FindBox(boxId)) box->Invalidate(7);
    }
    if (png) FreeHandle(&png);
    return taken;
}

bool VoiceBoxSize(CFormWind* window, int16_t boxId, int32_t* width, int32_t* height) {
    CForm* form = window ? window->GetForm() : nullptr;
    RECT r{};
    // On this path the outputs are left untouched; a box found but collapsed sets them and still
    // returns false. Callers must therefore test the result, not the sizes.
    if (!form || !form->GetBoxBounds(boxId, &r)) return false;
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    return *width > 0 && *height > 0;
}

void DrawVoiceHourlyChart(CFormWind* window, int16_t boxId, const std::string& title,
                          const std::array<int32_t, 24>& counts, const VoiceChartOptions& options) {
    // Title, counts and options are captured by copy, since the form keeps the callable long after
    // the caller's variables are gone.
    DrawChartInBox(window, boxId, [title, counts, options](CChart& chart, int32_t width, int32_t height) {
        return DrawVoiceHourlyChartOn(chart, width, height, title, counts, options);
    });
}

void DrawVoicePortChart(CFormWind* window, int32_t file, int32_t port, int32_t direction, const std::string& title,
                        const VoiceChartOptions& options) {
    // The port's hours are summed once, here. A redraw after a resize uses these same numbers and
    // does not read the records again.
    DrawVoiceHourlyChart(window, 1050, title, SumVoicePortHours(file, port, direction), options);
}

void DrawVoiceInOutChart(CFormWind* window, int16_t boxId, const std::array<int32_t, 24>& inbound,
                         const std::array<int32_t, 24>& outbound, const std::string& title,
                         const VoiceChartOptions& options, uint32_t inboundColour, uint32_t outboundColour) {
    // Everything is captured by value, for the same reason as in the hourly chart. The labels "0"
    // to "23" are rebuilt at each drawing.
    DrawChartInBox(window, boxId, [=](CChart& chart, int32_t width, int32_t height) {
        std::vector<std::string> labels;
        for (int h = 0; h < 24; ++h) labels.push_back(std::to_string(h));
        return DrawVoiceInOutChartOn(chart, width, height, labels, {inbound.begin(), inbound.end()},
                                     {outbound.begin(), outbound.end()}, title, options, inboundColour,
                                     outboundColour);
    });
}

namespace {
void PutChoices(CForm* form, const VoiceFileChoice& choice) {
    auto* list = dynamic_cast<CFieldWithChoices*>(form->FindBox(kChooserList));
    if (!list) return;
    // Item by item, numbered by position: a name holding "=" or ";" stays one item.
    const std::vector<VoiceFileAnalysis>& files = Voice().VoiceFiles;
    // Value 0 stands for the whole run, and files are numbered from 1. With a.txt and b.txt
    // analysed, the list holds All Files=0, a.txt=1 and b.txt=2. VoiceChooserText relies on this
    // numbering.
    const std::string all = std::string(kAllFiles) + "=0";
    list->SetChoices(all.data(), static_cast<int32_t>(all.size()));
    for (size_t i = 0; i < files.size(); ++i) {
        // The name sits in a fixed-size array, so the length search stops at its end even if no
        // terminator is there.
        std::string name(files[i].name, strnlen(files[i].name, sizeof files[i].name));
        // Both characters have a meaning in choice text, so they are dropped from the label:
        // "a=b;c.txt" shows as "abc.txt". The true name is not lost, because the choice is read
        // back by its number.
        name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return c == '=' || c == ';'; }), name.end());
        const std::string item = name + "=" + std::to_string(i + 1);
        list->AddChoice(item.data(), static_cast<int32_t>(item.size()), true);
    }
    // The value is set last, once the item it refers to is in the list.
    form->SetBoxValue(list, choice.selected);
}
}  // namespace

void ApplyVoiceStatsFileChooser(CForm* form) {
    const VoiceFileChoice choice = FillVoiceStatsFileChooser();
    // When the chooser reports no change, the boxes and the selected file stay as they are.
    if (!form || !choice.changes) return;
    if (choice.showList) {
        form->EnableBoxByID(kChooserName, false);
        form->EnableBoxByID(kChooserList, true);
        PutChoices(form, choice);
    } else {
        form->EnableBoxByID(kChooserList, false);
        SetText(form, kChooserName, choice.fileName);
        form->EnableBoxByID(kChooserName, true);
    }
    // Done for the list and the single name alike, so the report windows' selected file agrees
    // with what the form now shows.
    CReportWindows::SetSelectedFile(choice.currentFile);
}

void ApplyVoiceFileChooser(CForm* form, const std::string& currentFile) {
    // The chooser is worked out even for a null form; only putting it into boxes needs one.
    const VoiceFileChoice choice = FillVoiceFileChooser(currentFile);
    if (!form || !choice.changes) return;
    if (choice.showList) {
        form->EnableBoxByID(kChooserName, false);
        form->EnableBoxByID(kChooserList, true);
        PutChoices(form, choice);
    } else {
        form->HideBoxByID(kChooserList);
        form->EnableBoxByID(kChooserName, true);
        SetText(form, kChooserName, choice.fileName);
        if (CBox* name = form->FindBox(kChooserName)) name->SetAttrs(0x8000);
    }
}

bool VoiceChooserText(CForm* form, int16_t boxId, std::string* name) {
    if (!form) return false;
    if (boxId == kChooserList) {
        const int32_t value = VoiceBoxValue(form, kChooserList);
        const std::vector<VoiceFileAnalysis>& files = Voice().VoiceFiles;
        if (value == 0) {
            *name = kAllFiles;
            return true;
        }
        // The highest valid value equals the number of files, because 0 is taken by All Files.
        // With two files, 2 picks the second and 3 is refused, which also covers a value left from
        // a longer list.
        if (value < 0 || static_cast<size_t>(value) > files.size()) return false;
        const VoiceFileAnalysis& file = files[static_cast<size_t>(value - 1)];
        *name = Cut255(std::string(file.name, strnlen(file.name, sizeof file.name)));
        return true;
    }
    if (boxId == kChooserName) {
        CBox* box = form->FindBox(kChooserName);
        if (!box) return false;
        char text[256];
        const int32_t n = box->GetData(text, 255);
        // The returned length is clamped to the buffer, so a negative count gives an empty name
        // and a larger one cannot read past the text.
        name->assign(text, static_cast<size_t>(std::clamp<int32_t>(n, 0, 255)));
        return true;
    }
    return false;
}

bool IsAllFiles(const std::string& fileName) { return fileName == kAllFiles; }

int32_t VoiceFileSelector(const std::string& fileName) {
    // The selectors are kept apart: -1 is the whole run, -2 is no file, and 0 or more is an index.
    // Code that treats negatives alike would mix up the first two.
    if (IsAllFiles(fileName)) return -1;
    AnalysisDataSet ds = LiveDataSet();
    if (!ds.inputFileNames) return -2;
    const int32_t index = CReportController::GetFileIndex(ds, fileName);
    // A name that was not analysed selects no file (never every file).
    return index < 0 ? -2 : index;
}

const VoiceFileAnalysis* VoiceFileSummaryOf(int32_t fileIndex) {
    // Both special selectors, -1 and -2, end here, so run-wide figures must be fetched another
    // way, as VoiceHours does.
    if (fileIndex < 0) return nullptr;
    for (const VoiceFileAnalysis& file : Voice().VoiceFiles)
        if (file.fileIndex == fileIndex) return &file;
    return nullptr;
}

std::array<int32_t, 24> VoiceHours(const std::string& fileName, int direction) {
    std::array<int32_t, 24> hours{};
    // Handled before the summary look-up, which has no entry for the whole run.
    if (IsAllFiles(fileName)) {
        const AnalysisState& a = GetAnalysisState();
        // A direction other than 0 reads the outbound counts; there is no range check.
        for (size_t h = 0; h < 24; ++h) hours[h] = direction == 0 ? a.InboundByHour[h] : a.OutboundByHour[h];
        return hours;
    }
    if (const VoiceFileAnalysis* file = VoiceFileSummaryOf(VoiceFileSelector(fileName))) {
        for (size_t h = 0; h < 24; ++h) hours[h] = direction == 0 ? file->inboundByHour[h] : file->outboundByHour[h];
    }
    return hours;
}

int32_t VoiceBoxValue(CForm* form, int16_t id) {
    int32_t value = 0;
    // A missing form or box reads the same as a real 0. Where that matters, the caller has to look
    // for the box first.
    return form && form->GetValueByID(id, &value) ? value : 0;
}

void TakeVoiceLegend(CForm* form) {
    // Without this test a form lacking the legend box would read as 0 and could overwrite the
    // shared option.
    if (!form || !form->FindBox(kLegendBox)) return;
    const int32_t legend = VoiceBoxValue(form, kLegendBox);
    VoiceViewState& state = GetVoiceViewState();
    if (legend == state.legend) return;
    state.legend = legend;
    // A failed store leaves the option changed in memory only.
    SaveVoiceViewState();
}

std::string VoiceListText(int32_t list, int32_t item) {
    std::string text;
    // A text that cannot be fetched gives an empty string, and a long one is cut to 256 bytes.
    if (!GetListText(list, item, &text)) return {};
    if (text.size() > 256) text.resize(256);
    return text;
}

void EnableVoiceWindowCommands() {
    if (!gMenuBar) return;
    for (int32_t command : {7108, 7109, 276, 4, 1}) gMenuBar->EnableItem(command);
}

void BringVoiceWindowForward(int32_t command) {
    // An unknown command, or a Voice Stats window that is not open, leaves null and nothing
    // happens.
    CWin* window = command == 7108 ? GetMainWindow() : command == 7109 ? GetAppWindow(AppWindow::VoiceStats) : nullptr;
    if (window) window->BringToFront();
}

bool OpenVoiceWindowFrame(CFormWind* window, int32_t formId, int32_t barId, const std::string& name,
                          std::optional<HeldPaints>* held) {
    if (!window) return false;
    // OpenForm gives 0 on success. The form is checked as well because the steps below use it
    // directly.
    if (window->OpenForm(formId, -1, 0, 0, -1, 0, 0, nullptr) != 0 || !window->GetForm()) return false;
    // Held from before the window shows: showing and activating it would draw the empty form,
    // which the fill that follows draws again whole.
    if (held) held->emplace(window->GetHWND());
    window->GetForm()->SetSizing(0, 0);
    CReportWindows::SetupToolBar(window, barId);
    if (!name.empty()) {
        const std::string title = name + " Report";
        unsigned char text[256];
        // The title is a Pascal string, a length byte followed by at most 255 bytes, hence the
        // 256-byte buffer. The name "a.txt" gives "a.txt Report", with length byte 12.
        BytesToPStrMax(text, title.data(), static_cast<int>(std::min<size_t>(title.size(), 255)), 255);
        window->SetTitle(text);
    }
    CReportWindows::SetWindowIcon(window, kVoiceWindowIcon);
    // Shown only after sizing, tool bar, title and icon are in place, so the window first appears
    // complete.
    window->Show();
    window->BringToFront();
    return true;
}

void SetVoiceGroupEnabled(CForm* form, int16_t groupId, bool on, bool hide) {
    // Index 0x8000 names the group itself; a plain look-up of a group's id gives its first child.
    CBox* group = form ? form->FindBoxByID(groupId, 0x8000, true) : nullptr;
    if (!group) return;
    group->SetDisabled(!on);
    // With `hide` false the group stays visible and is merely greyed or enabled.
    if (hide) form->SetBoxVisible(group, on);
    group->Invalidate(7);
}

CBox* VoiceBoxAt(CForm* form, int x, int y) { return form ? form->BoxAtPoint(x, y, &NotHidden) : nullptr; }

int CVoiceForm::DoCommand(int32_t command) {
    switch (command) {
        case 276: CReportWindows::OpenSettingsWindow(2); break;
        case 7108:
        case 7109: BringVoiceWindowForward(command); break;
        default: break;
    }
    return CForm::DoCommand(command);
}

void CVoiceForm::KeepChart(int16_t boxId, int32_t width, int32_t height, ChartMaker make) {
    // One entry is held per box. A new drawing replaces the old entry, so repeated redraws do not
    // make the list grow.
    for (KeptChart& kept : charts_) {
        if (kept.boxId != boxId) continue;
        kept.width = width;
        kept.height = height;
        kept.make = std::move(make);
        return;
    }
    charts_.push_back({boxId, width, height, std::move(make)});
}

void CVoiceForm::AdjustScrollBars() {
    // The base class goes first, so the sizes compared below are those after its layout.
    CForm::AdjustScrollBars();
    auto* window = dynamic_cast<CFormWind*>(GetWindow());
    // DrawChartInBox draws into the window's current form, so a form that is not that one must not
    // redraw here.
    if (!window || window->GetForm() != this) return;
    // Copied first: drawing again keeps the chart anew.
    const std::vector<KeptChart> charts = charts_;
    for (const KeptChart& kept : charts) {
        int32_t width = 0, height = 0;
        // A collapsed box is skipped but its entry stays, so the chart can be drawn once the box
        // has a size again.
        if (!VoiceBoxSize(window, kept.boxId, &width, &height)) continue;
        // Drawing records the new size through KeepChart. A chart kept at 400 by 200 whose box
        // becomes 500 by 200 is drawn once; the next call finds equal sizes and does nothing.
        if (width != kept.width || height != kept.height) DrawChartInBox(window, kept.boxId, kept.make);
    }
}
