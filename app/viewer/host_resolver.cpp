// The system's reverse look-up on a worker thread with a time limit, and the checks and failure
// texts of every look-up.
#include "viewer/host_resolver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "core/preferences.h"
#include "graphics/sound_player.h"
#include "runtime/pstring.h"
#include "windows/form_wind.h"

namespace {

// What a worker and its caller share; the worker keeps it alive when the caller stopped waiting.
struct LookupState {
    // Guards the three result fields below, which the worker writes and the caller reads.
    std::mutex mutex;
    std::condition_variable done;
    // The condition the caller waits on, so neither a spurious wake-up nor an answer that arrives
    // before the wait begins is misread.
    bool finished = false;
    // Kept apart from finished so that a failed query ends the wait at once instead of using up
    // the whole limit.
    bool found = false;
    std::string host;
};

class SystemResolver : public HostResolver {
public:
    // Parses the address, hands the blocking query to a detached thread and waits for it up to the
    // limit. A text that is no address, a thread that cannot start and a timeout all give the
    // default result, with answered false.
    HostLookup Lookup(const std::string& address, std::chrono::milliseconds limit) override {
        sockaddr_storage storage{};
        socklen_t length = 0;
        auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
        if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
            v4->sin_family = AF_INET;
            length = sizeof(sockaddr_in);
        } else if (inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
            v6->sin6_family = AF_INET6;
            length = sizeof(sockaddr_in6);
        } else {
            return {};
        }
        auto state = std::make_shared<LookupState>();
        try {
            // The address is captured by value because the detached thread can outlive this stack
            // frame.
            std::thread([state, storage, length] {
                char host[NI_MAXHOST] = {};
                // NI_NAMEREQD makes the call fail when there is no name, instead of returning the
                // address as text. The mutex is taken only afterwards, so a slow query never
                // blocks the caller's timeout.
                const int status = getnameinfo(reinterpret_cast<const sockaddr*>(&storage), length, host, sizeof host,
                                               nullptr, 0, NI_NAMEREQD);
                std::lock_guard<std::mutex> lock(state->mutex);
                state->found = status == 0;
                if (status == 0) state->host = host;
                state->finished = true;
                state->done.notify_all();
            }).detach();
        } catch (const std::system_error&) {
            return {};
        }
        std::unique_lock<std::mutex> lock(state->mutex);
        // The mutex is released during the wait, which lets the worker store its result. False
        // here means the limit passed with finished still unset.
        if (!state->done.wait_for(lock, limit, [&] { return state->finished; })) return {};
        HostLookup result;
        result.answered = state->found;
        result.host = state->host;
        return result;
    }
};

HostResolver* gResolver = nullptr;

}  // namespace

HostResolver& GetHostResolver() {
    static SystemResolver system;
    return gResolver ? *gResolver : system;
}

// Only the pointer is kept, so the resolver must live until another one, or null, replaces it.
void SetHostResolver(HostResolver* resolver) { gResolver = resolver; }

bool IsNumericAddress(const std::string& address) {
    // Sized for the 16 bytes of an IPv6 address, which also holds the 4 of an IPv4 one; the parsed
    // bytes are discarded.
    unsigned char buffer[sizeof(in6_addr)];
    return inet_pton(AF_INET, address.c_str(), buffer) == 1 || inet_pton(AF_INET6, address.c_str(), buffer) == 1;
}

bool IsAcceptableHostName(std::string_view host) {
    if (host.empty() || host.size() > 255) return false;
    for (char c : host) {
        // Explicit ASCII ranges keep the test independent of the locale; "my_host" fails on its
        // underscore.
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

std::string ResolveHostName(const std::string& address, CFormWind* statusWindow) {
    if (IsNumericAddress(address)) {
        const HostLookup answer = GetHostResolver().Lookup(address, kHostLookupLimit);
        // An answer with unacceptable characters is treated like no answer and falls through to
        // the failure report.
        if (answer.answered && IsAcceptableHostName(answer.host)) return answer.host;
    }
    if (CTBWind* window = statusWindow) {
        Str255 text{};
        const std::string message = "Failed to resolve address " + address;
        BytesToPStrMax(text, message.data(), static_cast<int>(message.size()), 255);
        window->SetStatusMessage(text);
    }
    // The sound depends only on the preference, so it also plays when no status window was given.
    if (GetPreferences().IsOn(pref::PlayErrorSound)) PlaySoundOrBeep(5);
    return {};
}
