// The headless backend: nothing is shown; waiting blocks on the queue's wake-up only.
#include <poll.h>

#include "platform/ui/screen.h"
#include "platform/ui/wm_internal.h"

namespace qnui {
namespace {

class HeadlessBackend final : public Backend {
public:
    BackendKind kind() const override { return BackendKind::Headless; }
    void pump() override {}
    bool wait(int timeoutMs, int wakeFd) override {
        if (wakeFd < 0) return false;
        pollfd p{wakeFd, POLLIN, 0};
        poll(&p, 1, timeoutMs);
        return false;
    }
    void present(cairo_surface_t*, const RECT&) override {}
};

}  // namespace

std::unique_ptr<Backend> MakeHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }

}  // namespace qnui
