// Read-only file views and the bus-fault handler that keeps a view of a shrunken file readable.
#include "platform/os/file_window.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

// The views mapped now, as address ranges the handler compares a fault with; begin 0 is a free
// slot. A reader keeps one view at a time, so a few slots are room enough.
struct ViewRange {
    std::atomic<uintptr_t> begin{0};
    std::atomic<uintptr_t> end{0};
};
constexpr int kViewSlots = 16;
ViewRange gViews[kViewSlots];
uintptr_t gPageSize = 4096;
struct sigaction gPrevious;

void OnBusError(int signal, siginfo_t* info, void* context) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
    for (const ViewRange& view : gViews) {
        const uintptr_t begin = view.begin.load(std::memory_order_relaxed);
        if (begin == 0 || address < begin || address >= view.end.load(std::memory_order_relaxed)) continue;
        // The page lies past the file's end now: zeros take its place, and the read made again on
        // return finds NULs. The system call itself, as a sanitizer's wrapper of mmap need not be
        // safe in a signal handler.
        const uintptr_t page = address & ~(gPageSize - 1);
        const int saved = errno;
        const long mapped = syscall(SYS_mmap, page, gPageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        errno = saved;
        if (mapped == static_cast<long>(page)) return;
        break;
    }
    // Not a view's page (or no zeros could be mapped): the handler before this one takes the fault.
    if (gPrevious.sa_flags & SA_SIGINFO) {
        gPrevious.sa_sigaction(signal, info, context);
        return;
    }
    if (gPrevious.sa_handler != SIG_DFL && gPrevious.sa_handler != SIG_IGN) {
        gPrevious.sa_handler(signal);
        return;
    }
    // None: the system's default ends the process when the access that raised the fault is made
    // again on return; a fault sent by a process is raised again.
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(SIGBUS, &fallback, nullptr);
    if (info->si_code <= 0) raise(signal);
}

// Installs the handler once, before the first view is mapped.
bool InstallBusErrorHandler() {
    static const bool installed = [] {
        const long page = sysconf(_SC_PAGESIZE);
        if (page > 0) gPageSize = static_cast<uintptr_t>(page);
        struct sigaction action = {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        return sigaction(SIGBUS, &action, &gPrevious) == 0;
    }();
    return installed;
}

}  // namespace

CFileWindow& CFileWindow::operator=(CFileWindow&& other) noexcept {
    if (this != &other) {
        Unmap();
        base_ = other.base_;
        size_ = other.size_;
        start_ = other.start_;
        fd_ = other.fd_;
        slot_ = other.slot_;
        other.base_ = nullptr;
        other.size_ = 0;
        other.fd_ = -1;
        other.slot_ = -1;
    }
    return *this;
}

bool CFileWindow::Map(int fd, int64_t offset, int64_t length) {
    Unmap();
    if (fd < 0 || offset < 0 || length <= 0 || !InstallBusErrorHandler()) return false;
    int slot = 0;
    while (slot < kViewSlots && gViews[slot].begin.load(std::memory_order_relaxed) != 0) ++slot;
    if (slot == kViewSlots) return false;
    const int64_t start = offset - offset % static_cast<int64_t>(gPageSize);
    const size_t size = static_cast<size_t>(offset - start + length);
    void* base = mmap(nullptr, size, PROT_READ, MAP_SHARED | MAP_POPULATE, fd, start);
    if (base == MAP_FAILED) return false;
    base_ = static_cast<char*>(base);
    size_ = size;
    start_ = start;
    fd_ = fd;
    slot_ = slot;
    gViews[slot].end.store(reinterpret_cast<uintptr_t>(base_) + size_, std::memory_order_relaxed);
    gViews[slot].begin.store(reinterpret_cast<uintptr_t>(base_), std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    return true;
}

void CFileWindow::Unmap() {
    if (!base_) return;
    gViews[slot_].begin.store(0, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    munmap(base_, size_);
    base_ = nullptr;
    size_ = 0;
    fd_ = -1;
    slot_ = -1;
}
