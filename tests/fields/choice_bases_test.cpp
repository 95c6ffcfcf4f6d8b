// The popup holder and its window, the rectangle field, and the choice list of resource names
// behind the forms field.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "diagnostics/base/clock.h"
#include "fields/forms_field.h"
#include "fields/popup_holder.h"
#include "fields/rect_field.h"
#include "files/resources/resource_chain.h"
#include "files/resources/resource_file.h"
#include "graphics/controls/res_name_list.h"
#include "graphics/drawing/drawing_context.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/screen.h"
#include "platform/ui/testhooks.h"
#include "windows/command_handler.h"
#include "windows/group.h"
#include "windows/view.h"
#include "windows/window_utils.h"

namespace {

// A resource file held in memory: resources by type and id, each with a name and bytes.
class MemoryResources : public CResourceFile {
public:
    struct Entry {
        std::string name;
        std::string bytes;
    };
    // A second Put with the same type and id replaces the first entry.
    void Put(FourCC type, int32_t id, const std::string& name, const std::string& bytes = "data") {
        entries[{type, id}] = Entry{name, bytes};
    }
    StatusCode Open(ZWFile**, bool) override { return 0; }
    StatusCode Create(ZWFile**, FourCC, FourCC) override { return 0; }
    // Makes a new handle from the stored bytes on each call and gives 0 for a missing resource.
    // Nothing is cached, so GetDetachedResource can share this code and ReleaseResource can free
    // the handle outright.
    MemHandle GetResource(FourCC type, int32_t id) override {
        auto it = entries.find({type, id});
        if (it == entries.end()) return 0;
        MemHandle h = 0;
        HandleFromBytes(it->second.bytes.data(), &h, static_cast<uint32_t>(it->second.bytes.size()));
        return h;
    }
    MemHandle GetNamedResource(FourCC, ConstStringPtr) override { return 0; }
    MemHandle GetDetachedResource(FourCC type, int32_t id) override { return GetResource(type, id); }
    MemHandle GetDetachedNamedResource(FourCC, ConstStringPtr) override { return 0; }
    // A missing resource gives -1, which keeps it apart from an empty one of size 0.
    int32_t GetResourceSize(FourCC type, int32_t id) override {
        auto it = entries.find({type, id});
        return it == entries.end() ? -1 : static_cast<int32_t>(it->second.bytes.size());
    }
    // Visits the resources in the order of the map, by id within the type, whatever the order of
    // the Put calls. A callback that returns 1 ends the walk; any other result lets it go on, and
    // the walk itself returns 0 either way.
    StatusCode ForEachResource(FourCC type, ResourceWalkProc callback, void* userValue) override {
        for (const auto& [key, entry] : entries) {
            if (key.first != type) continue;
            // The callback expects a length byte followed by the name, so "Beta" is passed as 4
            // and four bytes. Names given to Put must therefore be at most 255 bytes long.
            unsigned char name[256] = {static_cast<unsigned char>(entry.name.size())};
            std::memcpy(name + 1, entry.name.data(), entry.name.size());
            if (callback(key.first, key.second, name, kCodePageUtf8, userValue) == 1) break;
        }
        return 0;
    }
    StatusCode ForEachType(TypeWalkProc, void*) override { return 0; }
    // Name lookups and edits answer -1: entries get in through Put alone.
    StatusCode GetResourceName(FourCC, int32_t, StringPtr) override { return -1; }
    StatusCode GetResourceId(FourCC, ConstStringPtr, int32_t*) override { return -1; }
    StatusCode SetResourceName(FourCC, int32_t, ConstStringPtr) override { return -1; }
    StatusCode RemoveResource(FourCC, int32_t) override { return -1; }
    StatusCode ChangedResource(FourCC, int32_t) override { return -1; }
    StatusCode AddResource(MemHandle, FourCC, int32_t, ConstStringPtr) override { return -1; }
    StatusCode UpdateFile() override { return 0; }
    StatusCode ReleaseResource(MemHandle* handle) override {
        if (handle && *handle) FreeHandle(handle);
        return 0;
    }
    void PurgeResources() override {}
    StatusCode ReloadResource(MemHandle) override { return -1; }

    // Keyed by type and then id, which fixes the order of the walk and lets two types use the same
    // id.
    std::map<std::pair<FourCC, int32_t>, Entry> entries;
};

constexpr FourCC kForms = MakeFourCC('Q', 'N', 'f', 't');
constexpr FourCC kFormSets = MakeFourCC('Q', 'N', 'f', 's');

// Gives each test an empty resource chain, so that lists hold just what the test links in, and
// puts the earlier chain back afterwards.
class ChoiceBases : public ::testing::Test {
protected:
    void SetUp() override {
        ShutdownWindowSystem();
        InitWindowSystem(800, 600, true);
        qnui::UseFakeClock(true, 1000);
        // SetResourceLink hands back the file it replaces, so one call both clears the link and
        // saves it for TearDown.
        for (int link = 0; link < kResourceLinkCount; ++link) saved_[link] = SetResourceLink(link, nullptr);
    }
    void TearDown() override {
        for (int link = 0; link < kResourceLinkCount; ++link) SetResourceLink(link, saved_[link]);
        // A holder left behind by a failed assertion would otherwise keep the flag set for the
        // next test.
        gKeepActive = false;
        ShutdownWindowSystem();
    }
    CResourceFile* saved_[kResourceLinkCount] = {};
};

TEST_F(ChoiceBases, TemplateNamesMakeASortedPlainList) {
    MemoryResources rez;
    rez.Put(kForms, 2, "Beta");
    // Has the higher id and so is walked second, yet must come first in the list, which shows that
    // the names are sorted.
    rez.Put(kForms, 7, "Alpha");
    SetResourceLink(kLinkSpare, &rez);
    CResourceChoiceList plain(true);
    ASSERT_TRUE(plain.Build(&kForms, 1, false));
    // The handle's own length is compared too, so this list must end without a zero byte.
    HandleLock lock(plain.Output());
    EXPECT_EQ(std::string(lock.as<const char>(), GetHandleLength(plain.Output())), "Alpha=7;Beta=2");
    // Built with false, the names carry their ids, as in "Alpha (7)". The blank choice asked for
    // in Build goes after the sorted names, and the handle's length here counts a closing zero
    // byte.
    CResourceChoiceList withNone(false);
    ASSERT_TRUE(withNone.Build(&kForms, 1, true));
    HandleLock lock2(withNone.Output());
    EXPECT_EQ(std::string(lock2.as<const char>(), GetHandleLength(withNone.Output())),
              std::string("Alpha (7)=7;Beta (2)=2; - =0") + '\0');
    // The resource object lives in this function, so it has to leave the chain before it is
    // destroyed.
    SetResourceLink(kLinkSpare, nullptr);
}

TEST_F(ChoiceBases, NamesLoseSeparatorsAndTypesDifferingInCaseShareAnEntry) {
    MemoryResources rez;
    // Both ';' and '=' have a meaning in a choice list's text, so they turn into spaces and the
    // name becomes "a b c".
    rez.Put(kForms, 3, "a;b=c");
    // Has the same id as the entry above and a type that differs only in case. The two count as
    // one entry, which keeps the name found under kForms.
    rez.Put(MakeFourCC('q', 'n', 'f', 't'), 3, "Other");
    rez.Put(kForms, 4, "");  // no name: skipped
    // Names are cut to 42 bytes. This one sorts first because the byte 'L' is 76 and 'a' is 97.
    rez.Put(kForms, 5, std::string(60, 'L'));
    SetResourceLink(kLinkSpare, &rez);
    const FourCC types[] = {kForms, MakeFourCC('q', 'n', 'f', 't')};
    CResourceChoiceList list(true);
    ASSERT_TRUE(list.Build(types, 2, false));
    EXPECT_EQ(list.Count(), 2);
    HandleLock lock(list.Output());
    EXPECT_EQ(std::string(lock.as<const char>(), GetHandleLength(list.Output())),
              std::string(42, 'L') + "=5;a b c=3");
    SetResourceLink(kLinkSpare, nullptr);
}

TEST_F(ChoiceBases, FormsFieldSearchesOnlyTheFilesItsTypesAskForAndRestoresTheChain) {
    // Each file holds one resource named after its place in the chain, so the list's text tells
    // which files were searched.
    MemoryResources app, form, spare, module;
    app.Put(kForms, 1, "InApp");
    form.Put(kFormSets, 2, "InForm");
    spare.Put(kForms, 3, "InSpare");
    module.Put(kForms, 4, "InModule");
    SetResourceLink(kLinkFirstApp, &app);
    SetResourceLink(kLinkForm, &form);
    SetResourceLink(kLinkSpare, &spare);
    SetResourceLink(kLinkModule, &module);
    // Bit 0x4 finds the form in the spare file, 0x1 adds the one in the module, and 0x2 finds the
    // form set in the form's file. The first application file turns up in none of the lists.
    struct Case {
        int32_t types;
        std::string list;
    } cases[] = {
        {0x4, "InSpare=3; - =0"},
        {0x4 | 0x1, "InModule=4;InSpare=3; - =0"},
        {0x2, "InForm=2; - =0"},
    };
    for (const Case& c : cases) {
        CFormsField f;
        // Leaves the ids out of the shown names; it does not skip a resource. With it the name is
        // "InSpare", and for the field below, which does not set it, "InSpare (3)".
        f.excludeId_ = 1;
        f.SetProperty(72, &c.types, 4, propLong);
        MemHandle list = f.GetChoices();
        ASSERT_NE(list, 0u) << c.types;
        HandleLock lock(list);
        // Read up to the zero byte, so unlike in the tests above the length of the handle is not
        // compared.
        EXPECT_EQ(std::string(lock.as<const char>()), c.list) << c.types;
        // Building a list must leave these links as they were, or the next case would search a
        // different chain.
        EXPECT_EQ(GetResourceLink(kLinkFirstApp), &app);
        EXPECT_EQ(GetResourceLink(kLinkForm), &form);
        EXPECT_EQ(GetResourceLink(kLinkModule), &module);
    }
    // the blank choice is offered after the titles, with value 0
    CFormsField f;
    const int32_t types = 0x4;
    f.SetProperty(72, &types, 4, propLong);
    const std::vector<ChoiceItem> items = f.ChoiceItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].name, "InSpare (3)");
    EXPECT_EQ(items[1].name, " - ");
    EXPECT_EQ(items[1].number, 0);
    // another type set builds the list again
    const int32_t other = 0x2;
    f.SetProperty(72, &other, 4, propLong);
    // New type bits drop the list at once instead of leaving the old choices in place; 0 means no
    // list is built.
    EXPECT_EQ(f.BuiltList(), 0u);
    // The four files are local to this test, so all links are cleared before they go.
    for (int link = 0; link < kResourceLinkCount; ++link) SetResourceLink(link, nullptr);
}

TEST_F(ChoiceBases, HolderKeepsWindowsActiveAndClosesItsPopup) {
    EXPECT_FALSE(gKeepActive);
    auto* holder = new CPopupHolder();
    EXPECT_TRUE(gKeepActive);
    CView* owner = nullptr;
    CCommandHandler* next = nullptr;
    // At 790, 590 a popup of 100 by 80 would reach 890, 670 on a screen of 800 by 600. It is
    // moved, not shrunk, as the width check below shows. Owner and next handler both come back as
    // the popup window.
    ASSERT_EQ(holder->OpenPopup(790, 590, 100, 80, &owner, &next, nullptr, nullptr), 0);
    CPopupWindow* popup = holder->Popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(owner, popup);
    EXPECT_EQ(next, popup);
    // kept inside the screen
    RECT frame{};
    popup->GetFrame(&frame);
    RECT area{};
    GetScreenWorkArea(&area);
    EXPECT_LE(frame.right, area.right);
    EXPECT_LE(frame.bottom, area.bottom);
    EXPECT_EQ(frame.right - frame.left, 100);
    // the system cannot close it
    HandlerRef ref = MakeHandlerRef(popup);
    // Close must leave the window in place; only deleting the holder ends it. The reference is
    // resolved rather than the pointer used, because after the delete the pointer would dangle.
    popup->Close();
    EXPECT_NE(ResolveHandlerRef(ref), nullptr);
    delete holder;
    EXPECT_EQ(ResolveHandlerRef(ref), nullptr);
    EXPECT_FALSE(gKeepActive);
}

TEST_F(ChoiceBases, RectangleFillsItsBoundsWithTheBackground) {
    StartDrawingWithDefaults();
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 60, 40);  // a colour bitmap, like the screen's
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // Drawing goes to the current context, so the bitmap's context takes its place here and the
    // previous one is put back before the bitmap's is deleted.
    HDC previous = SetCurrentDrawingContext(dc);
    CGroup parent;
    parent.Init(0, 1, RECT{0, 0, 60, 40});
    auto* r = new CRectField();
    r->Init(kBoxOwnColours, 2, RECT{10, 10, 50, 30});
    // Red is the top byte here, while a COLORREF has it in the lowest; the pixel read back has to
    // show red 255 and green 0.
    const uint32_t red = 0xFF000000;
    r->SetProperty(41, &red, 4, propLong);
    r->SetAttrs2(r->Attrs2() | kBoxBackSet);
    parent.AddChild(r, -1, false);
    // The rectangles checked below and used for drawing follow from the bounds and the parent, so
    // they are computed after AddChild.
    r->UpdateAbsoluteRects();
    EXPECT_EQ(r->ContentRect().left, 10);  // no text inset
    // One pixel inside the left bound of 10.
    EXPECT_EQ(r->InnerRect().left, 11);
    r->Draw(7);
    // The middle of the bounds 10 to 50 by 10 to 30; the second pixel, at 5, 5, lies in the parent
    // but outside the field, so the fill must not reach it.
    const COLORREF inside = GetPixel(dc, 30, 20);
    EXPECT_EQ(GetRValue(inside), 255);
    EXPECT_EQ(GetGValue(inside), 0);
    const COLORREF outside = GetPixel(dc, 5, 5);
    EXPECT_NE(outside, inside);
    SetCurrentDrawingContext(previous);
    // GDI does not delete a bitmap that is still selected into a context, so the old one goes back
    // in first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

}  // namespace
