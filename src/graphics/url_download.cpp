// DownloadURL over libcurl. Whatever the address, only http and https are spoken, a redirect is
// an answer like any other (and not a picture), and size and time are bounded, so that a pasted
// address cannot fill memory or hold the program for long. The waiting form downloads on a worker
// while the window's loop goes on.
#include "graphics/url_download.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/ui/input.h"
#include "platform/ui/messages.h"

namespace {

// libcurl is loaded with the first download, so that runs that download nothing do not map it
// (nor the TLS libraries it brings).
struct Curl {
    CURLcode (*globalInit)(long) = nullptr;
    CURL* (*easyInit)() = nullptr;
    CURLcode (*setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*perform)(CURL*) = nullptr;
    CURLcode (*getinfo)(CURL*, CURLINFO, ...) = nullptr;
    void (*cleanup)(CURL*) = nullptr;
};
Curl gCurl;

template <typename T>
bool Find(void* library, const char* name, T* out) {
    *out = reinterpret_cast<T>(dlsym(library, name));
    return *out != nullptr;
}

std::once_flag gInitOnce;
bool gInitOk = false;
std::atomic<long> gConnectMs{5000};
std::atomic<long> gTotalMs{20000};
constexpr size_t kPiece = 8192;

struct Sink {
    std::string bytes;
    const std::atomic<bool>* cancel = nullptr;
    bool failed = false;
};

size_t Write(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    if (sink->bytes.size() + n > kDownloadLimit) {
        sink->failed = true;
        return 0;  // ends the transfer
    }
    sink->bytes.append(data, n);
    return n;
}

// Called while the transfer runs, also while nothing arrives (about once a second then): a
// non-zero answer ends it.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* sink = static_cast<const Sink*>(user);
    return sink->cancel && sink->cancel->load() ? 1 : 0;
}

bool SchemeAllowed(const char* url) {
    return strncasecmp(url, "http://", 7) == 0 || strncasecmp(url, "https://", 8) == 0;
}

// The transfer itself, on whichever thread calls it: true with the bytes of a 2xx answer.
bool Fetch(const char* url, const std::atomic<bool>* cancel, std::string* bytes) {
    bytes->clear();
    if (!url || !SchemeAllowed(url)) return false;
    InitURLDownload();
    if (!gInitOk) return false;
    CURL* curl = gCurl.easyInit();
    if (!curl) return false;
    Sink sink;
    sink.cancel = cancel;
    gCurl.setopt(curl, CURLOPT_URL, url);
    gCurl.setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    gCurl.setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    gCurl.setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    gCurl.setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kDownloadLimit));
    gCurl.setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, gConnectMs.load());
    gCurl.setopt(curl, CURLOPT_TIMEOUT_MS, gTotalMs.load());
    gCurl.setopt(curl, CURLOPT_USERAGENT, "Quillane");
    gCurl.setopt(curl, CURLOPT_NOSIGNAL, 1L);
    gCurl.setopt(curl, CURLOPT_BUFFERSIZE, static_cast<long>(kPiece));
    // always from the network
    gCurl.setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
    gCurl.setopt(curl, CURLOPT_WRITEFUNCTION, &Write);
    gCurl.setopt(curl, CURLOPT_WRITEDATA, &sink);
    if (cancel) {
        gCurl.setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
        gCurl.setopt(curl, CURLOPT_XFERINFODATA, &sink);
        gCurl.setopt(curl, CURLOPT_NOPROGRESS, 0L);
    }
    const CURLcode rc = gCurl.perform(curl);
    long status = 0;
    gCurl.getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    gCurl.cleanup(curl);
    // an error or redirect page is not the resource asked for
    if (rc != CURLE_OK || sink.failed || status < 200 || status > 299) return false;
    *bytes = std::move(sink.bytes);
    return true;
}

MemHandle HandleOf(const std::string& bytes) {
    MemHandle h = AllocHandle(0);
    if (!h) return 0;
    for (size_t done = 0; done < bytes.size();) {
        const size_t piece = std::min<size_t>(size_t(1) << 20, bytes.size() - done);
        if (AppendHandleBytes(bytes.data() + done, h, static_cast<uint32_t>(piece)) != 0) {
            FreeHandle(&h);
            return 0;
        }
        done += piece;
    }
    return h;
}

bool IsInputMessage(UINT message) {
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
           (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCMBUTTONDBLCLK);
}

}  // namespace

void InitURLDownload() {
    std::call_once(gInitOnce, [] {
        void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!library) return;
        gInitOk = Find(library, "curl_global_init", &gCurl.globalInit) &&
                  Find(library, "curl_easy_init", &gCurl.easyInit) && Find(library, "curl_easy_setopt", &gCurl.setopt) &&
                  Find(library, "curl_easy_perform", &gCurl.perform) &&
                  Find(library, "curl_easy_getinfo", &gCurl.getinfo) &&
                  Find(library, "curl_easy_cleanup", &gCurl.cleanup) && gCurl.globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    });
}

void SetDownloadTimeLimits(long connectMs, long totalMs) {
    gConnectMs = connectMs > 0 ? connectMs : 5000;
    gTotalMs = totalMs > 0 ? totalMs : 20000;
}

MemHandle DownloadURL(const char* url) {
    std::string bytes;
    if (!Fetch(url, nullptr, &bytes)) return 0;
    return HandleOf(bytes);
}

MemHandle DownloadURLWaiting(const char* url) {
    if (!url || !SchemeAllowed(url)) return 0;
    // libcurl is readied here, on the calling thread, before any worker uses it
    InitURLDownload();
    if (!gInitOk) return 0;
    struct Job {
        std::string url, bytes;
        std::atomic<bool> cancel{false}, done{false};
        bool ok = false;
    };
    auto job = std::make_shared<Job>();
    job->url = url;
    std::thread worker([job] {
        job->ok = Fetch(job->url.c_str(), &job->cancel, &job->bytes);
        job->done = true;
        // wakes the loop below
        PostThreadMessageW(0, WM_NULL, 0, 0);
    });
    HCURSOR waitCursor = LoadCursorW(nullptr, IDC_WAIT);
    HCURSOR before = SetCursor(waitCursor);
    bool quit = false;
    WPARAM quitCode = 0;
    // Paints, timers and posted messages go on; what the user types or clicks meanwhile is
    // dropped, so that nothing else starts while the picture is on its way, but Escape ends the
    // wait (the worker sees it within about a second).
    while (!job->done) {
        MSG msg{};
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            WaitMessage();
            continue;
        }
        if (msg.message == WM_QUIT) {
            quit = true;
            quitCode = msg.wParam;
            job->cancel = true;
            break;
        }
        if (IsInputMessage(msg.message)) {
            if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) job->cancel = true;
            continue;
        }
        DispatchMessageW(&msg);
        SetCursor(waitCursor);
    }
    worker.join();
    SetCursor(before);
    if (quit) PostQuitMessage(static_cast<int>(quitCode));
    if (job->cancel || !job->ok) return 0;
    return HandleOf(job->bytes);
}
