// Two analyses saved by the program for the comparison's tests: the Monday fixture (3 Quillane,
// 1 HTTP, 1 POP3 logins over a.log and b.log) and the Tuesday one (1 Quillane login in c.log, with
// performance samples), saved once per suite in a private home.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace comparisontest {

// A pane's export (qn-script's `export`) as the table tool prints its table: no byte-order mark,
// no line of column titles, rows ended by "\n".
inline std::string Rows(const std::string& exported) {
    std::string text = exported;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    const size_t titles = text.find("\r\n");
    text.erase(0, titles == std::string::npos ? text.size() : titles + 2);
    std::string out;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        out += text.substr(at, end - at) + "\n";
        at = end + 2;
    }
    return out;
}

template <class Base = ::testing::Test>
class SavedAnalyses : public Base {
protected:
    static std::string Save(const qntest::PrivateHome& home, const std::string& fixture, const std::string& name,
                            const std::vector<std::string>& moreSettings = {}) {
        const std::string folder = home.root().file("logs/" + name);
        EXPECT_EQ(system(("mkdir -p '" + folder + "' && cp '" + qntest::FixturePath(fixture) + "'/*.log '" + folder + "'").c_str()), 0);
        std::vector<std::string> args{"--scheduled", "--set", "LogFolder=" + folder};
        for (const char* s : {"SaveData=1", "Actions=1", "SaveStatControl=1", "Activity by IP Address=1", "SaveIPActivity=1",
                              "Users Daily Activity=1", "SaveUsersActivity=1", "Performance=1", "SavePerfomance=1"}) {
            args.push_back("--set");
            args.push_back(s);
        }
        for (const std::string& s : moreSettings) {
            args.push_back("--set");
            args.push_back(s);
        }
        const qntest::ProgramResult r = qntest::RunProgram(QN_PROGRAM_PATH, args, home.root().path());
        EXPECT_EQ(r.status, 0) << r.err;
        return home.documentsDir() + "/Quillane/ZuzIdavuzor/AnalyzedData/" + name + ".qnl";
    }
    static void SetUpTestSuite() {
        home_ = new qntest::PrivateHome();
        mon_ = new std::string(Save(*home_, "qnl/Mon", "Mon"));
        tue_ = new std::string(Save(*home_, "report_tables/Tue", "Tue"));
    }
    static void TearDownTestSuite() {
        delete mon_;
        delete tue_;
        delete home_;
        mon_ = tue_ = nullptr;
        home_ = nullptr;
    }
    static inline qntest::PrivateHome* home_ = nullptr;
    static inline std::string *mon_ = nullptr, *tue_ = nullptr;
};

}  // namespace comparisontest
