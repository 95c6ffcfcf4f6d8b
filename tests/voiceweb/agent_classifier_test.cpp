// The agent tables, the key pools they load, and the classification of agent texts: the cases
// the tables' order decides, the folded rows, and the single-pass matcher against the plain
// row-by-row search.
#include <memory>
#include <random>

#include "core/vozeveva_app.h"
#include "voiceweb/agent_classifier.h"
#include "voiceweb/agent_tables.h"
#include "voiceweb/web_stats_window.h"
#include "voiceweb/web_windows.h"
#include "voiceweb_fixture.h"

using vwtest::StoreTest;

namespace {

class AgentClassifier : public StoreTest {};

struct Classified {
    int32_t flags, item, os;
};

Classified Classify(std::string_view text, int32_t ownIndex = 77) {
    Classified c{};
    ClassifyAgentText(text, ownIndex, &c.flags, &c.item, &c.os);
    return c;
}

// The search as the tables describe it: first browser row, then its first OS row; else first PDA
// row; else first robot row; else unknown. The folding of OS rows 15 and 14 applies.
Classified ByRows(std::string_view text, int32_t ownIndex) {
    const WebData& w = Web();
    auto first = [&](const CKeyedTable& pool) {
        for (int i = 0; i < pool.GetCount(); ++i) {
            if (text.find(pool.KeyAt(i)) != std::string_view::npos) return i;
        }
        return -1;
    };
    Classified c{0, -1, -1};
    if (int b = first(w.WebBrowserKeys); b >= 0) {
        c = {kAgentBrowser, b, -1};
        if (int o = first(w.WebOsKeys); o >= 0) {
            c.flags |= kAgentOs;
            c.os = o == 15 ? 6 : (o == 14 ? 7 : o);
        }
    } else if (int p = first(w.WebPdaBrowserKeys); p >= 0) {
        c = {kAgentPda, p, -1};
    } else if (int r = first(w.WebRobotKeys); r >= 0) {
        c = {kAgentRobot, r, -1};
    } else {
        c = {kAgentUnknown, ownIndex, -1};
    }
    return c;
}

}  // namespace

TEST_F(AgentClassifier, PoolsHoldEveryRowInOrderLowerCased) {
    const WebData& w = Web();
    EXPECT_EQ(w.WebBrowserKeys.GetCount(), 58);
    EXPECT_EQ(w.WebOsKeys.GetCount(), 29);
    EXPECT_EQ(w.WebPdaBrowserKeys.GetCount(), 23);
    EXPECT_EQ(w.WebRobotKeys.GetCount(), 315);
    EXPECT_EQ(w.WebBrowserKeys.KeyAt(40), "msie");
    EXPECT_EQ(w.WebBrowserKeys.KeyAt(25), "mozilla/3.0 (x86 [en] windows nt 5.1; sun)");
    EXPECT_EQ(w.WebRobotKeys.KeyAt(0), "servers alive url check");
    EXPECT_EQ(w.WebRobotKeys.KeyAt(17), "almaden");
    EXPECT_EQ(w.WebRobotKeys.KeyAt(314), "zyborg");
    EXPECT_EQ(w.WebOsKeys.KeyAt(17), "mac_68000 ");
    // A second run's set-up adds nothing and keeps the indexes.
    StartWebRun();
    EXPECT_EQ(w.WebRobotKeys.GetCount(), 315);
    EXPECT_EQ(w.WebRobotKeys.KeyAt(145), "google");
}

TEST_F(AgentClassifier, TableOfAgents) {
    struct Case {
        const char* text;
        int32_t flags, item, os;
    } cases[] = {
        {"mozilla/4.0 (compatible; msie 6.0; windows nt 5.1)", 3, 40, 3},
        {"opera/9.0 (compatible; msie 6.0)", 1, 40, -1},
        {"mozilla/5.0 (ppc mac os x mach-o) safari/412", 3, 49, 19},
        {"mozilla/5.0 (sunos sun4u) firefox/2.0", 3, 22, 21},
        {"mozilla/4.0 (compatible; msie 5.5; windows 98; win 9x 4.90)", 3, 40, 6},
        {"nokia6230/2.0 (03.15) profile/midp-2.0", 8, 16, -1},
        {"googlebot/2.1 (+http://www.google.com/bot.html)", 4, 145, -1},
        // Capital letters in a key no longer keep it from matching.
        {"mozilla/3.0 (x86 [en] windows nt 5.1; sun)", 3, 25, 3},
        {"zyborg/1.0", 4, 314, -1},
    };
    for (const Case& c : cases) {
        const Classified got = Classify(c.text);
        EXPECT_EQ(got.flags, c.flags) << c.text;
        EXPECT_EQ(got.item, c.item) << c.text;
        EXPECT_EQ(got.os, c.os) << c.text;
    }
}

TEST_F(AgentClassifier, SameNamedOsRowsFoldOntoTheirTwins) {
    // "win98" is row 14 and "win 9x 4.90" row 15: counted as Windows 98 (7) and Windows Me (6).
    EXPECT_EQ(Classify("mozilla/4.0 (compatible; msie 5.0; win98)").os, 7);
    EXPECT_EQ(Classify("mozilla/4.0 (compatible; msie 5.0; win 9x 4.90)").os, 6);
    std::string label;
    ASSERT_TRUE(WebAgentLabel(kAgentOs, 7, false, &label));
    EXPECT_EQ(label, "Windows 98");
}

TEST_F(AgentClassifier, EmptyOrUnmatchedAgentIsUnknownUnderItsOwnIndex) {
    const Classified empty = Classify("", 12);
    EXPECT_EQ(empty.flags, 1024);
    EXPECT_EQ(empty.item, 12);
    EXPECT_EQ(empty.os, -1);
    const Classified none = Classify("qqq/1.0", 3);
    EXPECT_EQ(none.flags, 1024);
    EXPECT_EQ(none.item, 3);
}

TEST_F(AgentClassifier, ClassifyUserAgentsStoresARecordPerAgent) {
    ASSERT_TRUE(Get("s", "/a", "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)"));
    ASSERT_TRUE(Get("s", "/b", "Googlebot/2.1"));
    ASSERT_TRUE(Get("s", "/c", "qqq/1.0"));
    ClassifyUserAgents();
    const CKeyedTable& records = Web().WebAgentRecords;
    ASSERT_EQ(records.GetCount(), 3);
    const WebAgentRecord expected[3] = {{0, 3, 40, 3}, {1, 4, 145, -1}, {2, 1024, 2, -1}};
    for (int i = 0; i < 3; ++i) {
        WebAgentRecord r;
        ASSERT_TRUE(records.CopyRecordAt(&r, i));
        EXPECT_EQ(r.index, expected[i].index);
        EXPECT_EQ(r.flags, expected[i].flags);
        EXPECT_EQ(r.item, expected[i].item);
        EXPECT_EQ(r.os, expected[i].os);
    }
    int32_t flags = 0, item = 0, os = 0;
    EXPECT_EQ(ClassifyUserAgent(1, &flags, &item, &os), 0);
    EXPECT_EQ(flags, 4);
    EXPECT_EQ(item, 145);
    // An index the pool does not have reads as an empty text.
    EXPECT_EQ(ClassifyUserAgent(99, &flags, &item, &os), 0);
    EXPECT_EQ(flags, 1024);
    EXPECT_EQ(item, 99);
}

TEST_F(AgentClassifier, MatcherAgreesWithTheRowByRowSearch) {
    // Texts built from pieces of keys, so that many keys overlap, share prefixes and nest.
    std::vector<std::string> pieces;
    const WebData& w = Web();
    for (const CKeyedTable* pool : {&w.WebBrowserKeys, &w.WebOsKeys, &w.WebPdaBrowserKeys, &w.WebRobotKeys}) {
        for (const std::string& key : pool->Keys()) {
            pieces.push_back(key);
            if (key.size() > 3) pieces.push_back(key.substr(1, key.size() - 2));
        }
    }
    for (const char* filler : {" ", "/", "; ", "(", "x", "mozilla/5.0 ", "9"}) pieces.push_back(filler);
    std::mt19937 random(20261214);
    for (int n = 0; n < 20000; ++n) {
        std::string text;
        const int parts = static_cast<int>(random() % 6);
        for (int k = 0; k < parts; ++k) text += pieces[random() % pieces.size()];
        const Classified fast = Classify(text, n);
        const Classified slow = ByRows(text, n);
        ASSERT_EQ(fast.flags, slow.flags) << text;
        ASSERT_EQ(fast.item, slow.item) << text;
        ASSERT_EQ(fast.os, slow.os) << text;
    }
}

TEST_F(AgentClassifier, LongAgentClassifiesWithoutReadingPastIt) {
    // Exactly 64 KiB with no terminator: the matcher reads the view and nothing after it.
    const size_t size = 64 * 1024;
    std::unique_ptr<char[]> text(new char[size]);
    std::memset(text.get(), 'z', size);
    std::memcpy(text.get() + size - 6, "zyborg", 6);
    const Classified c = Classify(std::string_view(text.get(), size));
    EXPECT_EQ(c.flags, 4);
    EXPECT_EQ(c.item, 314);
}

namespace {
int gEarlierOpens = 0;
int gEarlierKind = 0;
void EarlierOpener(CVozevevaApp&, int kind) {
    ++gEarlierOpens;
    gEarlierKind = kind;
}
}  // namespace

TEST_F(AgentClassifier, ViewingAWebRunClassifiesItsAgentsBeforeTheWindowsOpen) {
    const EngineHooks saved = GetEngineHooks();
    EngineHooks hooks = saved;
    hooks.openReports = &EarlierOpener;
    SetEngineHooks(hooks);
    InstallVoiceWebHooks();
    InstallVoiceWebHooks();  // a second install keeps one wrapper around the earlier opener
    ASSERT_TRUE(Get("s", "/a", "Googlebot/2.1"));
    CVozevevaApp app;
    gEarlierOpens = 0;
    // A statistics run goes to the earlier opener.
    GetEngineHooks().openReports(app, kKindStatsFormat8);
    WebAgentRecord record;
    ASSERT_TRUE(Web().WebAgentRecords.CopyRecordAt(&record, 0));
    EXPECT_EQ(record.flags, 0);  // another run leaves the web agents alone
    GetEngineHooks().openReports(app, kKindWebLog);
    ASSERT_TRUE(Web().WebAgentRecords.CopyRecordAt(&record, 0));
    EXPECT_EQ(record.flags, 4);
    EXPECT_EQ(record.item, 145);
    // A web run's reports are the web windows: the earlier opener sees only the statistics run.
    EXPECT_EQ(gEarlierOpens, 1);
    EXPECT_EQ(gEarlierKind, kKindStatsFormat8);
    if (CWebStatsWindow* window = GetWebStatsWindow()) window->Dispose();
    SetEngineHooks(saved);
}
