// DownloadURL over libcurl. Whatever the address, only http and https are spoken, a redirect is
// an answer like any other (and not a picture), and size and time are bounded, so that a pasted
// address cannot fill memory or hold the program for long.
#include "graphics/url_download.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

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
    std::call_once(gInitOnce, [] { gInitOk = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
}

void SetDownloadTimeLimits(long connectMs, long totalMs) {
    gConnectMs = connectMs > 0 ? connectMs : 5000;
    gTotalMs = totalMs > 0 ? totalMs : 20000;
}

MemHandle DownloadURL(const char* url) {
    if (!url || !SchemeAllowed(url)) return 0;
    InitURLDownload();
    if (!gInitOk) return 0;
    CURL* curl = curl_easy_init();
    if (!curl) return 0;
    Sink sink;
    sink.handle = AllocHandle(0);
    if (!sink.handle) {
        curl_easy_cleanup(curl);
        return 0;
    }
    curl_easy_setopt(curl, CURLOPT_URL, url);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kDownloadLimit));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, gConnectMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, gTotalMs);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Quillane");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, static_cast<long>(kPiece));
    // always from the network
    curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    // an error or redirect page is not the resource asked for
    if (rc != CURLE_OK || sink.failed || status < 200 || status > 299) {
        FreeHandle(&sink.handle);
        return 0;
    }
    return sink.handle;
}
