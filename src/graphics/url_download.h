// Downloading the resource an address names into a memory handle (libcurl): http and https only,
// redirects not followed, at most 16,000,000 bytes, bounded connect and total times.
#pragma once
#include "runtime/memhandle.h"

// The largest resource taken.
constexpr uint32_t kDownloadLimit = 16000000;

// Loads and readies libcurl once (DownloadURL does it on first use).
void InitURLDownload();
// A new handle with the bytes of a 2xx answer (an empty resource gives an empty handle), or 0
// for any failure: another scheme, a redirect or error answer, too large, too slow, no answer.
// The bytes are outside input.
MemHandle DownloadURL(const char* url);
// The same on a worker thread while this (the window system's) thread goes on with its message
// loop under the wait cursor: paints, timers and posted messages are handled, keys and clicks
// dropped, and Escape cancels the download (0 then). A WM_QUIT met meanwhile cancels it too and
// is posted again.
MemHandle DownloadURLWaiting(const char* url);
// Tests lower the connect and total time limits (milliseconds; 0 restores 5 s and 20 s).
void SetDownloadTimeLimits(long connectMs, long totalMs);
