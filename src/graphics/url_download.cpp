// DownloadURL over libcurl. Whatever the address, only http and https are spoken, a redirect is
// an answer like any other (and not a picture), and size and time are bounded, so that a pasted
// address cannot fill memory or hold the program for long.
#include "graphics/url_download.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <mutex>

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
long gConnectMs = 5000;
long gTotalMs = 20000;
constexpr size_t kPiece = 8192;

struct Sink {
    MemHandle handle = 0;
    bool failed = false;
};

size_t Write(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    if (GetHandleLength(sink->handle) + static_cast<uint64_t>(n) > kDownloadLimit) {
        sink->failed = true;
        return 0;  // ends the transfer
    }
    for (size_t done = 0; done < n;) {
        const size_t piece = std::min(kPiece, n - done);
        if (AppendHandleBytes(data + done, sink->handle, static_cast<uint32_t>(piece)) != 0) {
            sink->failed = true;
            return 0;
        }
        done += piece;
    }
    return n;
}

bool SchemeAllowed(const char* url) {
    return strncasecmp(url, "http://", 7) == 0 || strncasecmp(url, "https://", 8) == 0;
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
    if (!url || !SchemeAllowed(url)) return 0;
    InitURLDownload();
    if (!gInitOk) return 0;
    CURL* curl = gCurl.easyInit();
    if (!curl) return 0;
    Sink sink;
    sink.handle = AllocHandle(0);
    if (!sink.handle) {
        gCurl.cleanup(curl);
        return 0;
    }
    gCurl.setopt(curl, CURLOPT_URL, url);
    gCurl.setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    gCurl.setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    gCurl.setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    gCurl.setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kDownloadLimit));
    gCurl.setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, gConnectMs);
    gCurl.setopt(curl, CURLOPT_TIMEOUT_MS, gTotalMs);
    gCurl.setopt(curl, CURLOPT_USERAGENT, "Quillane");
    gCurl.setopt(curl, CURLOPT_NOSIGNAL, 1L);
    gCurl.setopt(curl, CURLOPT_BUFFERSIZE, static_cast<long>(kPiece));
    // always from the network
    gCurl.setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
    gCurl.setopt(curl, CURLOPT_WRITEFUNCTION, &Write);
    gCurl.setopt(curl, CURLOPT_WRITEDATA, &sink);
    const CURLcode rc = gCurl.perform(curl);
    long status = 0;
    gCurl.getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    gCurl.cleanup(curl);
    // an error or redirect page is not the resource asked for
    if (rc != CURLE_OK || sink.failed || status < 200 || status > 299) {
        FreeHandle(&sink.handle);
        return 0;
    }
    return sink.handle;
}
