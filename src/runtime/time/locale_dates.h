// The user's date and time pictures, read from the C library's LC_TIME and installed into the
// date and time texts of the settings layer (FormatDateText, TimeToPStr ...).
#pragma once
#include <string>

struct LocalePictures {
    std::string shortDate;  // e.g. "MM/dd/yy"
    std::string longDate;   // e.g. "dddd, MMMM d, yyyy"
    std::string time;       // e.g. "HH:mm:ss"
};

// Turns a strftime format into the picture notation (d dd ddd dddd, M MM MMM MMMM, yy yyyy, h hh H
// HH, m mm, s ss, tt and 'quoted' text); conversions without a picture letter are dropped.
std::string PictureFromStrftime(const char* format);
// The pictures of the locale named by the environment (LC_ALL, LC_TIME, LANG), else the C locale.
LocalePictures ReadLocalePictures();
// Reads the locale's pictures and hands them to SetDateTimePictures; done once at start-up (again
// after a locale change). The time picture decides LocaleUses24Hour.
void InstallLocaleDatePictures();
// The time picture in force for the 12/24-hour decision ("h:mm:ss tt" until installed).
const std::string& CurrentTimePicture();
