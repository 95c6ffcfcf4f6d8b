// Opening links: "qnp://" links go to the application, http and https links and existing documents
// to the desktop's handler (xdg-open, no shell); everything else is refused.
#pragma once
#include <cstddef>

#include "platform/os/base_types.h"
#include "runtime/memhandle.h"

// Longest link handed to the desktop's handler, in bytes.
constexpr size_t kMaxOpenedUrlLength = 2048;

// Opens `url`, in this order:
// - "qnp://" (any case): the application's HandleRequest (15, url, length), whose answer is given;
// - "http://" or "https://" (any case) followed by a host, with no blank or control character and
//   at most 2,048 bytes: xdg-open with the link as its one argument; 0 when it started;
// - an existing path: ShellOpenFile, which refuses programs and scripts (4117);
// - anything else: 4127, a line in the debug log, and nothing starts.
// Without a display (a headless or scheduled run) nothing starts (4117) unless a launch hook is set.
StatusCode ZWOpenURL(const char* url);
// True when `url` is an http or https link that ZWOpenURL hands to the desktop's handler.
bool IsOpenableWebLink(const char* url);

// Makes the handle, which holds a link, an Internet shortcut file's bytes: it grows by 24 bytes and
// "[InternetShortcut]\r\nURL=" goes in front of the link. 0, the resize status, or -1 for an
// empty (or no) handle. Nothing in the program calls it: the drags of links write the same text.
StatusCode MakeInternetShortcut(MemHandle handle);
