// The desktop's run display over the main and the Compact Mode window.
#include "core/window_run_display.h"

#include <cstring>
#include <utility>

#include "core/app_windows.h"
#include "core/main_window.h"
#include "runtime/services/settings.h"
#include "windows/bar_form.h"
#include "windows/form.h"
#include "windows/form_wind.h"
#include "windows/group.h"

namespace {

// Puts a run's texts, pictures and gauge on the windows while skipping work that would change
// nothing. Calls for a box first go through FormOf, which drops the remembered values when the
// window's form has changed, so the caches describe the form on screen. Main-window boxes then
// wait in pending_ until the interval has passed or DrawPending forces them out; other windows'
// boxes are drawn at once. Status texts and titles are limited separately, by the time of their
// last writing.
void ToPString(const std::string& text, unsigned char* out) {
    // The length has one byte, so longer text is cut: 300 bytes give out[0] = 255 and fill the
    // callers' 256-byte buffers exactly.
    const size_t n = text.size() > 255 ? 255 : text.size();
    out[0] = static_cast<unsigned char>(n);
    std::memcpy(out + 1, text.data(), n);
}

int Key(RunWindow window) { return static_cast<int>(window); }

}  // namespace

// Looked up afresh on each call, so no window pointer is kept between two steps of a run;
// dynamic_cast leaves a null pointer null.
CFormWind* CWindowRunDisplay::WindowOf(RunWindow window) {
    switch (window) {
        case RunWindow::Main: return dynamic_cast<CFormWind*>(GetMainWindow());
        case RunWindow::Compact: return dynamic_cast<CFormWind*>(GetCompactModeWindow());
        case RunWindow::Speedtally: return dynamic_cast<CFormWind*>(GetSpeedtallyWindow());
        case RunWindow::LiveStats: return dynamic_cast<CFormWind*>(GetAppWindow(AppWindow::LiveStats));
        default: return nullptr;
    }
}

bool CWindowRunDisplay::HasWindow(RunWindow window) const { return WindowOf(window) != nullptr; }

// Callers that draw on boxes must take the form from here, since this call is what keeps texts_,
// pictures_ and percents_ in step with the form.
CForm* CWindowRunDisplay::FormOf(RunWindow window) {
    CFormWind* wind = WindowOf(window);
    CForm* form = wind ? wind->GetForm() : nullptr;
    // A window seen for the first time gets a null entry here, so its first form counts as a
    // change with nothing to forget.
    CForm*& known = forms_[Key(window)];
    if (known != form) {
        // Another window: nothing drawn on the old one counts.
        known = form;
        // Erasing gives the next iterator, so the loop advances itself only past entries it keeps;
        // the keys are (window, box) pairs and other windows' entries stay.
        const auto forget = [&](auto& drawn) {
            for (auto it = drawn.begin(); it != drawn.end();) {
                if (it->first.first == Key(window)) it = drawn.erase(it);
                else ++it;
            }
        };
        forget(texts_);
        forget(pictures_);
        percents_.erase(Key(window));
    }
    return form;
}

// Asking has an effect: a true answer restarts the interval. After a true at 0 ms, a call at 30 ms
// gives false and one at 45 ms true, and the next true comes no sooner than 85 ms.
bool CWindowRunDisplay::IntervalPassed() {
    const Clock::time_point now = Clock::now();
    if (now - lastDrawn_ < std::chrono::milliseconds(kDrawIntervalMs)) return false;
    lastDrawn_ = now;
    return true;
}

bool CWindowRunDisplay::WrittenLately(RunWindow window, int part, const std::string& text) {
    const Clock::time_point now = Clock::now();
    Written& last = written_[std::make_pair(Key(window), part)];
    // A skipped call leaves last.at alone, so a text repeated all the time is still written again:
    // given at 0, 10 and 41 ms it is written, skipped and written. A different text is never held
    // back.
    if (last.text == text && now - last.at < std::chrono::milliseconds(kDrawIntervalMs)) return true;
    last.text = text;
    last.at = now;
    return false;
}

void CWindowRunDisplay::DrawBoxText(RunWindow window, CForm* form, int box, const std::string& text) {
    const auto key = std::make_pair(Key(window), box);
    const auto it = texts_.find(key);
    // The comparison uses the whole text, before ToPString cuts it.
    if (it != texts_.end() && it->second == text) return;
    texts_[key] = text;
    unsigned char p[256];
    ToPString(text, p);
    form->SetBoxPString(static_cast<int16_t>(box), p);
}

void CWindowRunDisplay::DrawBoxPicture(RunWindow window, CForm* form, int box, int picture) {
    const auto key = std::make_pair(Key(window), box);
    const auto it = pictures_.find(key);
    if (it != pictures_.end() && it->second == picture) return;
    pictures_[key] = picture;
    form->SetValueByID(static_cast<int16_t>(box), picture);
}

void CWindowRunDisplay::DrawPendingBoxes() {
    if (pending_.empty()) return;
    // The list is emptied before anything else, so values waiting for a main window that has
    // closed are dropped here and not drawn later on another one.
    std::vector<PendingBox> boxes;
    boxes.swap(pending_);
    CForm* form = FormOf(RunWindow::Main);
    if (!form) return;
    for (const PendingBox& b : boxes) {
        if (b.picture) DrawBoxPicture(RunWindow::Main, form, b.box, b.value);
        else DrawBoxText(RunWindow::Main, form, b.box, b.text);
    }
}

void CWindowRunDisplay::DrawPending(bool all) {
    if (pending_.empty()) return;
    // With `all` the interval is not even asked, so a forced drawing does not restart it.
    if (all || IntervalPassed()) DrawPendingBoxes();
}

void CWindowRunDisplay::SetStatusText(RunWindow window, int part, const std::string& text) {
    CFormWind* wind = WindowOf(window);
    if (!wind) return;
    // Kept before the time check, so StatusText gives the newest text even when this call draws
    // nothing.
    if (part == 2) status_[Key(window)] = text;
    // A reader gives its file's text again with every chunk.
    if (WrittenLately(window, part, text)) return;
    unsigned char p[256];
    ToPString(text, p);
    wind->SetStatusText(part, p);
}

std::string CWindowRunDisplay::StatusText(RunWindow window) const {
    const auto it = status_.find(Key(window));
    return it == status_.end() ? std::string() : it->second;
}

void CWindowRunDisplay::SetTitle(RunWindow window, const std::string& text) {
    CFormWind* wind = WindowOf(window);
    if (!wind) return;
    if (WrittenLately(window, 0, text)) return;
    unsigned char p[256];
    ToPString(text, p);
    wind->SetTitle(p);
}

void CWindowRunDisplay::ShowProgress(RunWindow window, bool on) {
    CFormWind* wind = WindowOf(window);
    if (!wind) return;
    // A run opens the status bar when the window has none.
    if (on && !wind->GetBarForm(kBarStatus)) wind->OpenBar(nullptr, false, false, 11107, kBarStatus, nullptr, 0, 0);
    // The bar is looked up again after the opening above, and a slot without a form is left alone.
    if (BarSlot* slot = wind->GetBar(kBarStatus); slot && slot->form) {
        const StatusRecord record{on ? 2 : 1, 0, 0};
        slot->SetPart(3, &record);
    }
    // Without this, a new run starting at the percent where the last one stopped would not have
    // its gauge drawn.
    percents_.erase(Key(window));
}

void CWindowRunDisplay::SetProgress(RunWindow window, int value, int maximum) {
    CFormWind* wind = WindowOf(window);
    if (!wind || maximum <= 0) return;
    // Called only for its effect: a new form clears the remembered percent, so the gauge is drawn
    // on it even at the same value.
    FormOf(window);
    // The gauge is drawn again only when its percent changes.
    const int percent = static_cast<int>(static_cast<int64_t>(value) * 100 / maximum);
    // 500 and 504 of 1000 both give 50, so the second draws nothing; 510 gives 51 and is drawn.
    const auto it = percents_.find(Key(window));
    if (it != percents_.end() && it->second == percent) return;
    percents_[Key(window)] = percent;
    wind->ShowProgress(value, maximum);
}

void CWindowRunDisplay::SetBoxText(RunWindow window, int box, const std::string& text) {
    CForm* form = FormOf(window);
    if (!form) return;
    if (window != RunWindow::Main) {
        DrawBoxText(window, form, box, text);
        return;
    }
    Hold(PendingBox{box, false, 0, text});
}

void CWindowRunDisplay::SetBoxPicture(RunWindow window, int box, int picture) {
    CForm* form = FormOf(window);
    if (!form) return;
    if (window != RunWindow::Main) {
        DrawBoxPicture(window, form, box, picture);
        return;
    }
    Hold(PendingBox{box, true, picture, std::string()});
}

// A later value takes the place of the waiting one for the same box, so the list grows with the
// number of boxes and not of calls. A box's text and its picture wait separately. What is not
// drawn here waits for a later Hold or for DrawPending.
void CWindowRunDisplay::Hold(PendingBox box) {
    bool replaced = false;
    for (PendingBox& waiting : pending_) {
        if (waiting.box == box.box && waiting.picture == box.picture) {
            waiting = std::move(box);
            replaced = true;
            break;
        }
    }
    if (!replaced) pending_.push_back(std::move(box));
    if (IntervalPassed()) DrawPendingBoxes();
}

void CWindowRunDisplay::EnableBox(RunWindow window, int box, bool on) {
    CForm* form = FormOf(window);
    if (!form) return;
    if (window == RunWindow::Main && box == mainbox::Details) {
        // The details panel is shown only while it is enabled, and the window fits it. The group
        // itself: a search by id finds a box inside it first.
        CBox* panel = form->FindGroupByID(mainbox::Details);
        if (panel) {
            panel->SetDisabled(!on);
            form->SetBoxVisible(panel, on);
        }
        // Fitted after the panel's visibility is set, since the window's size depends on it.
        FitFormWindow(WindowOf(window));
        return;
    }
    form->EnableBoxByID(static_cast<int16_t>(box), on);
}

void CWindowRunDisplay::ShowBox(RunWindow window, int box, bool shown) {
    if (CForm* form = FormOf(window)) form->ShowBoxByID(static_cast<int16_t>(box), shown);
}

void CWindowRunDisplay::SetWorking(bool on) { SetCursorById(on ? kCursorWait : kCursorArrow); }
