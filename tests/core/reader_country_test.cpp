// The IP-to-country loader and look-up.
#include "core/ip_country.h"
#include "reader_fixture.h"

using readertest::ReaderTest;

namespace {

// Runs the country loader over a small CSV file in the test's folder. A test writes the file,
// drives the loader by steps or by direct calls, and then checks the ranges and looks up
// addresses. The loader and its ranges are shared by the whole program, so they are reset before
// and after each test.
class Countries : public ReaderTest {
protected:
    void SetUp() override {
        ReaderTest::SetUp();
        ResetCountryLoader(dir_.path());
        SetSwitch(pref::Loadiptocountry);
    }
    void TearDown() override {
        // The loader is reset before the base class tears down, so it no longer points to the
        // test's folder when that goes.
        ResetCountryLoader();
        ReaderTest::TearDown();
    }
    void LoadAll() {
        // Ends when the loader is finished (Phase 2) or has switched itself off, as it does for a
        // missing file. The limit of 100 steps keeps a loader that makes no progress from hanging
        // the test.
        for (int i = 0; i < 100 && CountryLoader().Phase != 2 && CountryLoader().Enabled; ++i) CountryLoaderStep(app_);
    }
};

const char kRanges[] =
    "167772160,184549375,DE,DEU,GERMANY\n"
    "3221225984,3221226239,FR,FRA,FRANCE\n"
    "3325256704,3325256959,US,USA,UNITED STATES\n"
    "3405803776,3405804031,JP,JPN,JAPAN\n";

}  // namespace

TEST_F(Countries, RangesGapsAndAddressesThatAreNotDottedQuads) {
    Write("ip-to-country.csv", kRanges);
    LoadAll();
    ASSERT_EQ(IpCountryRanges().size(), 4u);
    const std::pair<const char*, const char*> cases[] = {
        {"10.0.0.0", "DE"},        {"10.255.255.255", "DE"}, {"192.0.2.0", "FR"},   {"192.0.2.255", "FR"},
        {"198.51.100.7", "US"},    {"203.0.113.5", "JP"},    {"9.255.255.255", "Unknown"},
        {"11.0.0.0", "Unknown"},   {"203.0.114.0", "Unknown"}, {"255.255.255.255", "Unknown"},
        {"fe80::1", "Unknown"},    {"10.1.2", "Unknown"},     {"10.1.2.3.4", "Unknown"}, {"10.1.2.256", "Unknown"},
        {"10.1.2.3:80", "Unknown"}, {"host.example", "Unknown"}, {"", "Unknown"},     {"-1.0.0.0", "Unknown"},
    };
    for (const auto& [address, code] : cases) EXPECT_STREQ(CountryCodeOfAddress(address), code) << address;
    EXPECT_EQ(Summary("countries.ranges"), "4");
}

TEST_F(Countries, TwelveHundredLinesLoadAsFiveHundredFiveHundredAndTwoHundred) {
    std::string text;
    for (uint32_t i = 0; i < 1200; ++i) text += std::to_string(i * 10) + "," + std::to_string(i * 10 + 9) + ",FR\n";
    Write("ip-to-country.csv", text);
    IpCountryLoader& l = CountryLoader();
    EXPECT_TRUE(CountriesLoading() || l.Phase == 0);
    // The result 1 means that lines are left, and 2 that the file is finished. A batch is 500
    // lines, so 1200 lines leave 200 for the next call.
    EXPECT_EQ(OpenIp4CountryFile(app_), 1);  // opens and reads two batches
    EXPECT_EQ(IpCountryRanges().size(), 1000u);
    EXPECT_TRUE(CountriesLoading());
    EXPECT_EQ(OpenIp6CountryFile(app_), 2);  // the third batch, through the same file
    EXPECT_EQ(IpCountryRanges().size(), 1200u);
    EXPECT_FALSE(CountriesLoading());
}

TEST_F(Countries, TheFirstIdleStepReadsUpToThreeBatches) {
    std::string text;
    for (uint32_t i = 0; i < 2000; ++i) text += std::to_string(i * 10) + "," + std::to_string(i * 10 + 9) + ",FR\n";
    Write("ip-to-country.csv", text);
    // The first step opens the file and reads three batches, 1500 lines. The second reads the
    // other 500 and must also notice the end, although the last batch is full.
    CountryLoaderStep(app_);
    EXPECT_EQ(IpCountryRanges().size(), 1500u);
    CountryLoaderStep(app_);
    EXPECT_EQ(IpCountryRanges().size(), 2000u);
    EXPECT_EQ(CountryLoader().Phase, 2);
}

TEST_F(Countries, QuotedFormAndItsFirstLineIsData) {
    Write("ip-to-country.csv", "\"3221225984\",\"3221226239\",\"FR\",\"FRA\",\"FRANCE\"\n"
                               "\"3325256704\",\"3325256959\",\"US\",\"USA\",\"UNITED STATES\"\n");
    LoadAll();
    EXPECT_EQ(CountryLoader().Quoted, 1);
    ASSERT_EQ(IpCountryRanges().size(), 2u);
    // This address lies in the range of the first line, so it would be unknown if that line were
    // taken for a heading.
    EXPECT_STREQ(CountryCodeOfAddress("192.0.2.1"), "FR");
}

TEST_F(Countries, BadLinesAreSkippedSoTheSearchStaysRight) {
    Write("ip-to-country.csv",
          "100,199,FR\n"
          "99999999999,99999999999,DE\n"  // overflowing numbers
          "300,250,DE\n"                  // reversed
          "50,60,DE\n"                    // below the previous line
          "-5,10,DE\n"
          "400,499\n"                     // no code
          "400,499,X\n"                   // code too short
          "\n"
          "500,599,ZZ\n"                  // not in the country table
          "600,699,US,USA\n");
    LoadAll();
    // The three ranges are 100 to 199, 500 to 599 and 600 to 699. The line with code ZZ is kept as
    // a range, and only its look-up gives "Unknown".
    ASSERT_EQ(IpCountryRanges().size(), 3u);
    // Counted are the overflowing, reversed, descending and negative lines and the two with a
    // missing or short code. The empty line is passed over without being counted.
    EXPECT_EQ(CountryLoader().LinesSkipped, 6);
    EXPECT_STREQ(CountryCodeOfAddress("0.0.0.150"), "FR");
    EXPECT_STREQ(CountryCodeOfAddress("0.0.0.55"), "Unknown");
    EXPECT_STREQ(CountryCodeOfAddress("0.0.1.255"), "Unknown");  // 511: code ZZ is unknown
    EXPECT_STREQ(CountryCodeOfAddress("0.0.2.100"), "US");       // 612
}

TEST_F(Countries, AMissingFileOrTheSettingOffLoadsNothing) {
    CountryLoaderStep(app_);
    EXPECT_EQ(CountryLoader().Enabled, 0);
    EXPECT_FALSE(CountriesLoading());
    EXPECT_STREQ(CountryCodeOfAddress("10.0.0.1"), "Unknown");
    // The missing file has set Enabled to 0, so without this reset the next check would pass
    // whatever the setting did.
    ResetCountryLoader(dir_.path());
    Write("ip-to-country.csv", kRanges);
    SetSwitch(pref::Loadiptocountry, 0);
    CountryLoaderStep(app_);
    EXPECT_TRUE(IpCountryRanges().empty());
}

TEST_F(Countries, HostileFixtureGivesItsDocumentedCounts) {
    // The fixture is named for what it holds; the loader looks for its own name.
    Write("ip-to-country.csv", qntest::ReadFileBytes(qntest::FixturePath("readers/hostile-ip-to-country.csv")));
    LoadAll();
    EXPECT_EQ(IpCountryRanges().size(), 3u);
    // Both counts follow from the lines of the fixture file, so a change to that file has to be
    // matched here.
    EXPECT_EQ(CountryLoader().LinesSkipped, 9);
    EXPECT_STREQ(CountryCodeOfAddress("192.0.2.7"), "FR");
}
