// Locale pictures from LC_TIME and the 12/24-hour decision they drive.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "runtime/services/settings.h"
#include "runtime/time/dates.h"
#include "runtime/time/locale_dates.h"

namespace {

// Checks how strftime formats turn into date pictures, then how the installed time picture and a
// pinned convention together decide between 12 and 24 hours. The second test changes process-wide
// state (LC_ALL, the pictures and the convention override), so it puts each back before it ends.
TEST(LocaleDates, StrftimeFormatsBecomePictures) {
    EXPECT_EQ(PictureFromStrftime("%m/%d/%y"), "MM/dd/yy");
    EXPECT_EQ(PictureFromStrftime("%H:%M:%S"), "HH:mm:ss");
    EXPECT_EQ(PictureFromStrftime("%I:%M:%S %p"), "hh:mm:ss tt");
    EXPECT_EQ(PictureFromStrftime("%d.%m.%Y"), "dd.MM.yyyy");
    // A plain letter h in the format is quoted, since a bare h in a picture would read as an hour
    // field.
    EXPECT_EQ(PictureFromStrftime("%A %e h"), "dddd d 'h'");
}

TEST(LocaleDates, CLocaleIsTwentyFourHour) {
    const char* saved = std::getenv("LC_ALL");
    // Copied at once, because setenv may invalidate the pointer getenv returned.
    std::string keep = saved ? saved : "";
    setenv("LC_ALL", "C", 1);
    InstallLocaleDatePictures();
    SetTimeConventionOverride(-1);
    EXPECT_TRUE(LocaleUses24Hour());
    EXPECT_EQ(CurrentTimePicture(), "HH:mm:ss");
    unsigned char text[256];
    FormatTimeOfDayLocale(text, 14, 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "14:05");
    // a convention pinned to 12 hours wins over the locale's picture, and back
    SetTimeConventionOverride(0);
    EXPECT_FALSE(LocaleUses24Hour());
    SetTimeConventionOverride(-1);
    EXPECT_TRUE(LocaleUses24Hour());
    if (saved) setenv("LC_ALL", keep.c_str(), 1);
    else unsetenv("LC_ALL");
    SetDateTimePictures(DateTimePictures());
}

}  // namespace
