// Locale date and time pictures from LC_TIME.
#include "runtime/time/locale_dates.h"

#include <langinfo.h>
#include <locale.h>

#include "runtime/services/settings.h"

namespace {
// Turns the LC_TIME formats of the user's locale into picture strings and puts them in force.
// InstallLocaleDatePictures drives the work: ReadLocalePictures fetches the C library's formats,
// PictureFromStrftime translates them, and empty results get fixed defaults. The outcome goes two
// ways, as raw pointers to SetDateTimePictures and as a copy of the time picture into the slot
// that CurrentTimePicture reads. The slot starts with a 12-hour picture, so a caller gets a usable
// answer even before installation.
std::string& TimePictureSlot() {
    static std::string picture = "h:mm:ss tt";
    return picture;
}
}  // namespace

std::string PictureFromStrftime(const char* fmt) {
    std::string out;
    if (!fmt) return out;
    for (const char* p = fmt; *p; ++p) {
        if (*p != '%') {
            // A bare letter could be mistaken for a picture letter, so each one is quoted by
            // itself: "%Hh%M" becomes "HH'h'mm".
            bool letter = (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z');
            if (letter) out += '\'';
            out += *p;
            if (letter) out += '\'';
            continue;
        }
        // Modifiers and padding flags after the percent sign are skipped because pictures cannot
        // express them, so "%-d" gives "dd" just as "%d" does.
        ++p;
        while (*p == 'E' || *p == 'O' || *p == '-' || *p == '_' || *p == '0' || *p == '^' || *p == '#') ++p;
        switch (*p) {
            case 'd': out += "dd"; break;
            case 'e': out += "d"; break;
            case 'm': out += "MM"; break;
            case 'y': out += "yy"; break;
            case 'Y': out += "yyyy"; break;
            case 'H': out += "HH"; break;
            case 'k': out += "H"; break;
            case 'I': out += "hh"; break;
            case 'l': out += "h"; break;
            case 'M': out += "mm"; break;
            case 'S': out += "ss"; break;
            case 'p': case 'P': out += "tt"; break;
            case 'A': out += "dddd"; break;
            case 'a': out += "ddd"; break;
            case 'B': out += "MMMM"; break;
            case 'b': case 'h': out += "MMM"; break;
            case 'D': out += "MM/dd/yy"; break;
            case 'F': out += "yyyy-MM-dd"; break;
            case 'T': out += "HH:mm:ss"; break;
            case 'R': out += "HH:mm"; break;
            case 'r': out += "hh:mm:ss tt"; break;
            case '%': out += '%'; break;
            // A lone percent sign at the end leaves p on the terminator; returning here keeps the
            // loop's increment from stepping past it.
            case 0: return out;
            default: break;
        }
    }
    return out;
}

LocalePictures ReadLocalePictures() {
    LocalePictures result;
    locale_t loc = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
    if (!loc) loc = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
    if (loc) {
        result.shortDate = PictureFromStrftime(nl_langinfo_l(D_FMT, loc));
        result.time = PictureFromStrftime(nl_langinfo_l(T_FMT, loc));
        // Both formats are already copied into strings, so the locale that owns the originals can
        // go.
        freelocale(loc);
    }
    // LC_TIME has no long-date format; the long form keeps the names spelled out.
    result.longDate = "dddd, MMMM d, yyyy";
    if (result.shortDate.empty()) result.shortDate = "M/d/yyyy";
    if (result.time.empty()) result.time = "h:mm:ss tt";
    return result;
}

void InstallLocaleDatePictures() {
    static LocalePictures installed;  // SetDateTimePictures keeps the pointers
    // This assignment may move the strings an earlier install handed out, so SetDateTimePictures
    // must run again before any date text is made.
    installed = ReadLocalePictures();
    DateTimePictures pictures;
    pictures.shortDate = installed.shortDate.c_str();
    pictures.longDate = installed.longDate.c_str();
    pictures.time = installed.time.c_str();
    SetDateTimePictures(pictures);
    TimePictureSlot() = installed.time;
}

const std::string& CurrentTimePicture() { return TimePictureSlot(); }
