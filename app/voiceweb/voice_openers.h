// The openers of the Voice Stats Report window and the seven voice detail windows. Each replaces
// an open window of its kind (at once for the Voice Stats, Calls In/Out, Inbound Calls and
// Outbound Calls windows; through command 8000 for the others), opens the new one and fills it
// for the file name; each answers 1. None of them enters the report window registry.
#pragma once
#include <cstdint>
#include <string>

class CFormWind;

int OpenVoiceStatsWindow();
int OpenVsCallsInOutWindow(const std::string& fileName);
int OpenVsInboundCallsWindow(const std::string& fileName);
int OpenVsOutboundCallsWindow(const std::string& fileName);
int OpenVsInboundChannelsWindow(const std::string& fileName);
int OpenVsOutboundChannelsWindow(const std::string& fileName);
int OpenVsUserDetailsWindow(const std::string& fileName);
int OpenVsUserDnWindow(const std::string& fileName);
// The detail window of a code (14250 to 14256); 0 for another code.
int OpenVoiceDetailWindow(int32_t code, const std::string& fileName);

