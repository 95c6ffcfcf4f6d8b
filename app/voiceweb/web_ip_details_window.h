// The WebIP Details window: the visit of one client address (country, hits, entry and exit
// domains, pages and times, its length and agent), links to the domains and the address's raw
// log lines on "Detail".
#pragma once
#include <cstdint>
#include <string>

#include "windows/form.h"
#include "windows/form_wind.h"

class CWebIpDetailsForm : public CForm {
public:
    int DoCommand(int32_t command) override;
    void MouseDown(int x, int y) override;
    void AdjustCursor(int x, int y) override;
};

class CWebIpDetailsWindow : public CFormWind {
public:
    ~CWebIpDetailsWindow() override;
    CForm* NewForm() override { return new CWebIpDetailsForm(); }
    void Dispose() override;
    void ShowVisit(int32_t host, int32_t address, int32_t hits);
    // The address index of the visit shown (-1 before one is).
    int32_t Address() const { return address_; }

private:
    int32_t address_ = -1;
};

// "%s,%s %d, %d-%d:%d:%d" of a time in seconds since 1904, numbers without leading zeros.
std::string WebVisitTimeText(uint32_t seconds);
// "%d Hours - %d Min - %d Sec" of a visit's length, its whole days counted in its hours.
std::string WebVisitLengthText(uint32_t first, uint32_t last);
// The link of a domain text: "http://<host>/" for a host of letters, digits, "-" and "." (at most
// 253 bytes, labels of at most 63); empty for anything else.
std::string WebDomainLink(const std::string& host);
