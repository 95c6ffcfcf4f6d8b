// The program's date and time pictures, for a test that compares what its own process draws with
// what the program or the table tool shows: both install the locale's pictures at start-up, while
// the test process has the settings layer's defaults. The locale is pinned to C for the test and
// the programs it starts, so that the texts are the same on every machine.
#pragma once
#include <cstdlib>
#include <optional>
#include <string>

#include "runtime/services/settings.h"
#include "runtime/time/locale_dates.h"

namespace qntest {

class ProgramDatePictures {
public:
    ProgramDatePictures() {
        if (const char* all = std::getenv("LC_ALL")) saved_ = all;
        setenv("LC_ALL", "C", 1);
        InstallLocaleDatePictures();
    }
    ~ProgramDatePictures() {
        if (saved_) setenv("LC_ALL", saved_->c_str(), 1);
        else unsetenv("LC_ALL");
        SetDateTimePictures(DateTimePictures{});
    }
    ProgramDatePictures(const ProgramDatePictures&) = delete;
    ProgramDatePictures& operator=(const ProgramDatePictures&) = delete;

private:
    std::optional<std::string> saved_;
};

}  // namespace qntest
