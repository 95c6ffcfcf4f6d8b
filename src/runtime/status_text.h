// Status texts: readable messages for the framework's 16-bit status codes, with a code tag.
#pragma once
#include <cstdint>

#include "runtime/pstring.h"
#include "runtime/format_check.h"

// The text of code N: item (N mod 100) of string list (N div 100) x 10; empty when none.
void FormatStatusText(int32_t code, StringPtr destination);

// Joins the texts of the two codes, the detail and the code tag ("[6001]", "[4101:4105]") with
// " " (oneLine) or two line feeds; the destination holds at most 255 characters.
void BuildStatusMessage(bool oneLine, int32_t firstCode, int32_t secondCode, const char* detail,
                        StringPtr destination);
// The same with a length-prefixed detail.
void ShowStatusMessage(bool oneLine, int32_t firstCode, int32_t secondCode, ConstStringPtr detail,
                       StringPtr destination);

// Formats the detail, builds the one-line message and hands it to the status-report hook, or
// writes it to the debug log when there is none.
void ReportStatus(int32_t firstCode, int32_t secondCode, int32_t reserved, const char* format, ...) QN_FORMAT(4, 5);
using StatusReportHook = void (*)(ConstStringPtr message);
void SetStatusReportHook(StatusReportHook hook);

// Formats the detail and shows the error box of the windows layer (through its hook); without a
// hook the message is written to the debug log.
void AlertStatus(int32_t firstCode, int32_t secondCode, int32_t reserved, const char* format, ...) QN_FORMAT(4, 5);
using ShowErrorMessageHook = void (*)(int32_t firstCode, int32_t secondCode, ConstStringPtr text);
void SetShowErrorMessageHook(ShowErrorMessageHook hook);
