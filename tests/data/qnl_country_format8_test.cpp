// Stored tables over the other readers' data: the per-file country counts behind 'ip2d' once the
// country data are loaded, and the session times of Format 8 frequent-user rows.
#include <gtest/gtest.h>

#include "core/ip_country.h"
#include "qnl_test_support.h"

using namespace qnltest;

namespace {

class QnlCountries : public QnlTest {
protected:
    void TearDown() override {
        ResetCountryLoader();
        QnlTest::TearDown();
    }
    qntest::TempDir data_;
};

std::string Share(const char* code, int32_t count, float share) {
    std::string s(code, 2);
    PutLE32(s, static_cast<uint32_t>(count));
    uint32_t bits;
    std::memcpy(&bits, &share, 4);
    PutLE32(s, bits);
    return s;
}

TEST_F(QnlCountries, SavedSharesComeFromEachFilesAddresses) {
    // 192.0.2.0/24 in Germany, 198.51.100.0/24 in France; the 10.x addresses are in no range.
    qntest::WriteFileBytes(data_.file("ip-to-country.csv"),
                           "3221225984,3221226239,DE\n3325256704,3325256959,FR\n");
    ResetCountryLoader(data_.path());
    ASSERT_TRUE(Run());
    ASSERT_EQ(CountryLoader().Phase, 2);
    AnalysisDataSet ds = LiveDataSet();
    EXPECT_EQ(CReportController::BuildIpActivityTable(ds, "b.log").value(), "10.0.0.2\tUnknown\t\r10.0.0.10\tUnknown\t\r");
    EXPECT_EQ(LiveReportTables().FileCountryCounts[0], (std::map<std::string, int32_t>{{"DE", 1}, {"FR", 1}}));
    std::string ip2d;
    ASSERT_TRUE(Resource(Saved(), "ip2d", 0, &ip2d));
    const std::string zero(10, '\0');
    EXPECT_EQ(ip2d, Share("Un", 2, 0.5f) + Share("DE", 1, 0.25f) + Share("FR", 1, 0.25f) +  // the run
                        Share("DE", 1, 0.5f) + Share("FR", 1, 0.5f) + zero +                 // a.log
                        Share("Un", 2, 1.0f) + zero + zero);                                 // b.log
    // Read back with the saved setting (10 countries) the lists keep the three records of a block.
    std::string reason;
    const std::string saved = Saved();
    Reset({});
    ASSERT_TRUE(LoadSavedSession(app_, saved, &reason)) << reason;
    ASSERT_EQ(LiveReportTables().RunCountryShares.size(), 3u);
    EXPECT_EQ(LiveReportTables().FileCountryShares[1][0].Count, 2);
}

TEST_F(QnlCountries, Format8RowsCarryTheSessionTimes) {
    qntest::TempDir logs;
    qntest::WriteFileBytes(logs.file("b-format8.log"),
                           qntest::ReadFileBytes(qntest::FixturePath("readers/every-kind/b-format8.log")));
    ASSERT_TRUE(Run(AcceptanceSettings(), logs.path()));
    AnalysisDataSet ds = LiveDataSet();
    EXPECT_EQ(GetPreferences().GetInt(pref::LogFormat), kKindStatsFormat8);
    // Every login (mask 1) with the GUI session times (element 1): anna's session lasted 4200 s.
    const char* rows = "anna\t1\t1 hour 10 min 0 sec\rbob\t1\t0 hour 0 min 0 sec\rcarl\t1\t0 hour 0 min 0 sec\r"
                       "dora\t1\t0 hour 0 min 0 sec\r";
    EXPECT_EQ(CReportController::BuildFileFrequentUsersTable(ds, 0, 1, 1).value(), rows);
    EXPECT_EQ(CReportController::BuildAllFilesFrequentUsersTable(ds, 1, 1).value(), rows);
    EXPECT_EQ(Unscrambled(Saved(), "Qten", 0), CReportController::BuildFileFrequentUsersTable(ds, 0, 2, 1).value());
}

}  // namespace
