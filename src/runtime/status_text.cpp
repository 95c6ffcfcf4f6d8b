// Status texts of the framework's status codes, and the messages built from them.
#include "runtime/status_text.h"

#include <cstdarg>
#include <cstring>
#include <string>

#include "diagnostics/base/printbuffer.h"
#include "runtime/debuglog.h"
#include "runtime/formatter.h"
#include "runtime/resource_hooks.h"

namespace {

// Turns numeric status codes into length-prefixed messages of at most 255 characters.
// FormatStatusText looks up one code, BuildStatusMessage joins up to two such texts with a detail
// and a tag, and ReportStatus and AlertStatus format the detail first and then deliver the result.
// Delivery goes to a hook when one is installed and to the debug log otherwise.
StatusReportHook gStatusReportHook = nullptr;
ShowErrorMessageHook gShowErrorHook = nullptr;

// Appends as much of the text as fits in 255 characters.
void AppendLimited(StringPtr destination, const char* text, size_t length) {
    // Byte 0 holds the current length and the text starts at byte 1. What does not fit is dropped
    // silently, so the length byte cannot wrap past 255.
    size_t have = destination[0];
    size_t room = 255 - have;
    if (length > room) length = room;
    memcpy(destination + 1 + have, text, length);
    destination[0] = static_cast<unsigned char>(have + length);
}

void AppendLimited(StringPtr destination, const char* text) { AppendLimited(destination, text, strlen(text)); }

}  // namespace

void FormatStatusText(int32_t code, StringPtr destination) {
    if (!destination) return;
    destination[0] = 0;
    if (code <= 0 || code > 32767) return;
    std::string text;
    // Code 6006 gives list 600, item 6. A multiple of 100 gives item 0, which skips this lookup
    // and goes straight to the catalogue.
    int listId = (code / 100) * 10;
    int item = code % 100;
    bool found = item > 0 && listId <= 32767 && HookedListString(static_cast<int16_t>(listId), item, &text);
    if (!found) {
        // Texts kept in the message catalogue instead: message n is item ((n - 1) mod 16) + 1 of
        // list 800 + (n - 1) div 16.
        int catalogueList = 800 + (code - 1) / 16;
        // Code 6006 falls back to list 800 + 6005 / 16 = 1175, item 6005 % 16 + 1 = 6.
        int catalogueItem = (code - 1) % 16 + 1;
        if (catalogueList > 32767 ||
            !HookedListString(static_cast<int16_t>(catalogueList), catalogueItem, &text)) {
            // A code found in neither place yields an empty string, whatever the failed lookups
            // left in text.
            text.clear();
        }
    }
    StringToPStr(text, destination);
}

void BuildStatusMessage(bool oneLine, int32_t firstCode, int32_t secondCode, const char* detail,
                        StringPtr destination) {
    if (!destination) return;
    destination[0] = 0;
    const char* separator = oneLine ? " " : "\n\n";
    Str255 text;
    if (firstCode != 0) {
        FormatStatusText(firstCode, text);
        // The text carries no terminator, so its length byte is passed along.
        AppendLimited(destination, reinterpret_cast<const char*>(text + 1), text[0]);
        AppendLimited(destination, separator);
    }
    if (secondCode != 0) {
        FormatStatusText(secondCode, text);
        AppendLimited(destination, reinterpret_cast<const char*>(text + 1), text[0]);
        AppendLimited(destination, separator);
    }
    bool hasDetail = detail && detail[0];
    if (hasDetail) AppendLimited(destination, detail);
    // Without codes the message is the bare detail, with no tag.
    if (firstCode == 0 && secondCode == 0) return;
    char tag[32];
    if (firstCode != 0 && secondCode != 0) {
        snprintf(tag, sizeof tag, "[%d:%d]", static_cast<int>(firstCode), static_cast<int>(secondCode));
    } else {
        // Code 6006 alone with detail "a.ini" on one line ends in "a.ini [6006]". The tag is
        // appended last, so long texts can crowd it out.
        snprintf(tag, sizeof tag, "[%d]", static_cast<int>(firstCode != 0 ? firstCode : secondCode));
    }
    if (hasDetail) AppendLimited(destination, separator);
    AppendLimited(destination, tag);
}

void ShowStatusMessage(bool oneLine, int32_t firstCode, int32_t secondCode, ConstStringPtr detail,
                       StringPtr destination) {
    char text[256];
    PToCStrMax(text, detail, 255);
    BuildStatusMessage(oneLine, firstCode, secondCode, text, destination);
}

void SetStatusReportHook(StatusReportHook hook) { gStatusReportHook = hook; }
void SetShowErrorMessageHook(ShowErrorMessageHook hook) { gShowErrorHook = hook; }

void ReportStatus(int32_t firstCode, int32_t secondCode, int32_t /*reserved*/, const char* format, ...) {
    PrintBufferHolder buffer;
    // Without a buffer the report is dropped.
    if (!buffer) return;
    va_list args;
    va_start(args, format);
    FormatTextVA(buffer.get(), format ? format : "", args);
    va_end(args);
    Str255 message;
    BuildStatusMessage(true, firstCode, secondCode, buffer.get(), message);
    // The hook replaces the log line; it does not add to it.
    if (gStatusReportHook) {
        gStatusReportHook(message);
        return;
    }
    char text[256];
    PToCStr(text, message);
    DebugPrint("%s\n", text);
}

void AlertStatus(int32_t firstCode, int32_t secondCode, int32_t /*reserved*/, const char* format, ...) {
    PrintBufferHolder buffer;
    if (!buffer) return;
    va_list args;
    va_start(args, format);
    FormatTextVA(buffer.get(), format ? format : "", args);
    va_end(args);
    Str255 detail;
    CToPStr(detail, buffer.get());
    if (gShowErrorHook) {
        // The hook gets the codes and the detail separately and not a finished message, unlike the
        // hook in ReportStatus.
        gShowErrorHook(firstCode, secondCode, detail);
        return;
    }
    Str255 message;
    ShowStatusMessage(true, firstCode, secondCode, detail, message);
    char text[256];
    PToCStr(text, message);
    DebugPrint("%s\n", text);
}
