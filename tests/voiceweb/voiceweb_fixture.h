// A clean web and voice store for each test: the name tables filled, the run tables empty, the
// agent keys loaded through the web reader's set-up, and helpers that read request lines and put
// voice records in place.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/analysis_data.h"
#include "core/ip_country.h"
#include "core/preferences.h"
#include "core/voice_reader.h"
#include "core/web_reader.h"
#include "runtime/memhandle.h"
#include "voiceweb/voiceweb_hooks.h"

namespace vwtest {

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = GetPreferences();
        AnalysisData& d = Analysis();
        FillNameTables(d);
        d.IpAddressTable.Clear();
        d.VoiceUserTable.Clear();
        d.VoiceNumbers.Clear();
        d.CallTable.Clear();
        d.FileCallTables.clear();
        d.InputFileNames.clear();
        ClearWebTables();
        ClearVoiceTables();
        WebFilterPatterns().clear();
        IpCountryRanges().clear();
        Preferences& p = GetPreferences();
        p.SetInt(pref::WebIP, 1);
        p.SetInt(pref::WebDateFormat, 3);
        p.SetInt(pref::WebTimeFormat, 0);
        p.SetInt(pref::ShowNumofCountry, 10);
        p.SetInt(pref::WebNumDataShow, 10);
        InstallVoiceWebHooks();
        StartWebRun();
    }
    void TearDown() override {
        ClearWebTables();
        ClearVoiceTables();
        IpCountryRanges().clear();
        GetPreferences() = saved_;
    }
    // What a web log run's set-up does at its first web log.
    static void StartWebRun() {
        ClearWebTables();
        Analysis().IpAddressTable.Clear();
        PrepareWebTables();
    }
    // One request line (mm/dd/yyyy stamps) through the web reader; true when it was counted.
    static bool Request(const std::string& stamp, const std::string& address, const std::string& method,
                        const std::string& site, const std::string& url, const std::string& agent,
                        const std::string& referrer = "-") {
        std::string line = "[" + stamp + "] " + address + "\t" + address + "\t" + method + "\t" + site + "\t" + url +
                           "\t" + agent + "\t" + referrer;
        std::vector<char> buffer(line.begin(), line.end());
        buffer.push_back('\0');
        return HandleWebLine(buffer.data(), line.size(), '\t');
    }
    static bool Get(const std::string& site, const std::string& url, const std::string& agent = "qqq/1.0",
                    const std::string& address = "192.0.2.1", const std::string& stamp = "12/04/2026 09:00:00 AM") {
        return Request(stamp, address, "GET", site, url, agent);
    }
    // The bytes of a handle (freed).
    static std::string Take(MemHandle h) {
        std::string bytes(GetHandleLength(h), '\0');
        uint32_t n = static_cast<uint32_t>(bytes.size());
        if (h && n) CopyHandleBytes(h, bytes.data(), &n);
        if (h) FreeHandle(&h);
        return bytes;
    }

private:
    Preferences saved_{};
};

// Width and height of a PNG from its header; false when the bytes are no PNG.
inline bool PngSize(const std::string& png, uint32_t* width, uint32_t* height) {
    if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return false;
    auto be = [&](size_t at) {
        return (static_cast<uint32_t>(static_cast<uint8_t>(png[at])) << 24) |
               (static_cast<uint32_t>(static_cast<uint8_t>(png[at + 1])) << 16) |
               (static_cast<uint32_t>(static_cast<uint8_t>(png[at + 2])) << 8) |
               static_cast<uint32_t>(static_cast<uint8_t>(png[at + 3]));
    };
    *width = be(16);
    *height = be(20);
    return true;
}

}  // namespace vwtest
