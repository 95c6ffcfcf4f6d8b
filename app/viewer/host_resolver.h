// Reverse look-up of client addresses for the IP Address Activity window: a resolver interface
// (the real one asks the system's resolver on a worker thread; tests put in their own), the checks
// an answer must pass, and what a failure shows.
#pragma once
#include <chrono>
#include <string>
#include <string_view>

class CFormWind;

struct HostLookup {
    bool answered = false;  // an answer came within the limit
    std::string host;
};

class HostResolver {
public:
    virtual ~HostResolver() = default;
    // The name of a numeric IPv4 or IPv6 address, waiting at most `limit`; an answer later than
    // that is no answer.
    virtual HostLookup Lookup(const std::string& address, std::chrono::milliseconds limit) = 0;
};

// The longest a look-up may take.
constexpr std::chrono::milliseconds kHostLookupLimit{2000};

// The resolver in use: the system's unless a test put another in (null puts the system's back).
HostResolver& GetHostResolver();
void SetHostResolver(HostResolver* resolver);

// Whether a text is a numeric IPv4 or IPv6 address (anything else is never asked about).
bool IsNumericAddress(const std::string& address);
// An answer is kept only when it is 1 to 255 bytes of letters, digits, '-' and '.'.
bool IsAcceptableHostName(std::string_view host);

// The host name of an address, or "" when there is none: a text that is no address is refused
// without a query; a failure shows "Failed to resolve address ADDRESS" in status part 2 of the
// window (when given) and plays sound 5 when "PlayErrorSound" is 1.
std::string ResolveHostName(const std::string& address, CFormWind* statusWindow);
