// The preferences record: defaults, the settings key table, and loading and saving in a resource
// file.
#include "core/preferences.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "core/setting_ranges.h"
#include "files/resources/resource_chain.h"
#include "files/resources/resource_file.h"
#include "runtime/memhandle.h"

namespace {

// Holds the settings as one flat byte record addressed by offset, and moves that record whole
// between memory and a resource store. Defaults come first: a static object fills the global
// record at start, partly from fixed assignments and partly by walking the key table. A load then
// lays the stored bytes over the record, so the record must already carry its resource id, which
// picks the resource to read. The web filter texts live outside the record, in a map, and travel
// as a second resource. A save changes resources in the store first and updates its file last.
constexpr int32_t kNoDefault = INT32_MIN;  // fields that a reset leaves as they are

// The table's braces reject an unsigned constant that does not fit int32_t, so the colour is cast
// here. The bits stay the same: 0xC0C0C0FF is held as -1061109505, and GetUInt gives 0xC0C0C0FF
// back. A colour of 0x80000000 would equal kNoDefault and be skipped by a reset.
constexpr int32_t Colour(uint32_t rgba) { return static_cast<int32_t>(rgba); }

}  // namespace

// Zeroed before the defaults are applied, so the fields a reset passes over, such as Cifs, read 0
// until a load or the user sets them.
Preferences gPreferences{};

namespace {

// While this is null, GetPreferencesStore uses the resource chain.
PreferencesStoreHook gStoreHook = nullptr;

// Runs during static initialisation and reads SettingsKeyTable, which is defined further down.
// That works because every row is a constant expression, so the table is filled before any
// constructor runs. A row whose value had to be computed at run time would break this order.
// Static objects in other source files may still run before this one and see a zeroed record.
struct PreferencesInit {
    PreferencesInit() { InitPreferences(gPreferences, 0); }
} gPreferencesInit;

}  // namespace

// The readers count the logins of every Internet protocol and of the gateway whatever these
// switches say; the switches choose which of them are reported. So that the Settings window's Login
// Type boxes show what a run counts, the protocol switches start on (but CIFS, whose switch a reset
// leaves as it is).
#define ROW(key, control, offset, def) {key, control, 0, offset, def}
// The 97 keyed rows and the closing null row fill the array exactly. A new row needs the bound
// raised here and in the header, and must stay above the null row, where InitPreferences stops.
const SettingsKeyRow SettingsKeyTable[98] = {
    ROW("Quillane", 1003, pref::Quillane, 1),
    ROW("Pop", 1004, pref::Pop, 1),
    ROW("Voice", 1005, pref::Voice, 1),
    ROW("Imap", 1006, pref::Imap, 1),
    ROW("Web", 1007, pref::Web, 1),
    ROW("Smtp", 1008, pref::Smtp, 1),
    ROW("Users Daily Activity", 1009, pref::UsersDailyActivity, 0),
    ROW("Login Details", 1010, pref::LoginDetails, 0),
    ROW("Activity by IP Address", 1011, pref::ActivityByIp, 0),
    ROW("Performance", 1175, pref::Performance, 0),
    ROW("Gateway Activity", 1037, pref::GatewayActivity, 1),
    ROW("CliVer", 1029, pref::CliVer, 0),
    ROW("Nntp", 1070, pref::Nntp, 1),
    ROW("Ftp", 1072, pref::Ftp, 1),
    ROW("Cifs", 1141, pref::Cifs, kNoDefault),
    ROW("Ldap", 1023, pref::Ldap, 1),
    ROW("Finger", 1055, pref::Finger, 1),
    ROW("CreateReport", 1017, pref::CreateReport, 0),
    ROW("Report", 1018, pref::Report, 1),
    ROW("PlaySound", 1076, pref::PlaySound, 1),
    ROW("ShowReport", 1090, pref::ShowReport, 0),
    ROW("Actions", 1060, pref::Actions, 0),
    ROW("AddAdmin", 1027, pref::AddAdmin, 0),
    ROW("Top10List", 1093, pref::Top10List, 10),
    ROW("PrivGroup", 1030, pref::PrivGroup, 0),
    ROW("EnableFiltering", 1038, pref::EnableFiltering, kNoDefault),
    ROW("ImDataColor", 1050, pref::ImDataColor, Colour(0x095BA6FF)),
    ROW("ImWallsColor", 1066, pref::ImWallsColor, Colour(0xC0C0C0FF)),
    ROW("ImTitleColor", 1056, pref::ImTitleColor, 255),
    ROW("ImAxisTextColor", 1061, pref::ImAxisTextColor, 255),
    ROW("ImLegendColor", 1058, pref::ImLegendColor, 255),
    ROW("ImIncData", 1064, pref::ImIncData, 0),
    ROW("ImTDataColor", 1075, pref::ImTDataColor, Colour(0x095BA6FF)),
    ROW("ImTWallsColor", 1079, pref::ImTWallsColor, Colour(0xC0C0C0FF)),
    ROW("ImITitleColor", 1084, pref::ImITitleColor, 255),
    ROW("OU Activity", 1054, pref::OuActivity, kNoDefault),
    ROW("DTFormat", 1042, pref::DTFormat, 0),
    ROW("FrequentUsers", 1035, pref::FrequentUsers, 10),
    ROW("PlayErrorSound", 1104, pref::PlayErrorSound, 1),
    ROW("TaskScheduler", 1105, pref::TaskScheduler, 0),
    ROW("ProcessLastFile", 1114, pref::ProcessLastFile, 0),
    ROW("DOWReport", 1115, pref::DOWReport, 0),
    ROW("Loadiptocountry", 1117, pref::Loadiptocountry, 1),
    ROW("ShowNumofCountry", 1173, pref::ShowNumofCountry, 10),
    ROW("PColOutPut", 1071, pref::PColOutPut, 0),
    ROW("UserActivityOutPut", 1138, pref::UserActivityOutPut, 0),
    ROW("HourlyActivityOutPut", 1074, pref::HourlyActivityOutPut, 0),
    ROW("IPActivityOutPut", 1087, pref::IPActivityOutPut, 0),
    ROW("StatControlOutPut", 1134, pref::StatControlOutPut, 0),
    ROW("OUActivityOutPut", 1135, pref::OUActivityOutPut, 0),
    ROW("ImChartType", 1150, pref::ImChartType, 1),
    ROW("Conference", 1142, pref::Conference, 0),
    ROW("Folder\t", 1143, pref::Folder, 0),
    ROW("Document", 1144, pref::Document, 0),
    ROW("Charts", 1145, pref::Charts, 0),
    ROW("SaveData", 1182, pref::SaveData, 0),
    ROW("SaveProtocolsInfo", 1185, pref::SaveProtocolsInfo, 1),
    ROW("SaveUsersActivity", 1186, pref::SaveUsersActivity, 0),
    ROW("SaveHourlyLogins", 1184, pref::SaveHourlyLogins, 0),
    ROW("SaveIPActivity", 1187, pref::SaveIPActivity, 0),
    ROW("SaveStatControl", 1188, pref::SaveStatControl, 0),
    ROW("SaveOU", 1189, pref::SaveOU, 0),
    ROW("SaveConferences", 1190, pref::SaveConferences, 0),
    ROW("SaveFolders", 1191, pref::SaveFolders, 0),
    ROW("SaveDocument", 1192, pref::SaveDocument, 0),
    ROW("SavePerfomance", 2150, pref::SavePerfomance, 0),
    ROW("MultiColor", 1503, pref::MultiColor, 1),
    ROW("Xaxis", 1501, pref::Xaxis, 1),
    ROW("Yaxis", 1502, pref::Yaxis, 1),
    ROW("NetworkConnections", 1081, pref::NetworkConnections, 15),
    ROW("SessionLicences", 1137, pref::SessionLicences, 2),
    ROW("LoadAnalyzedData", 1451, pref::LoadAnalyzedData, 0),
    ROW("WebFilter", 1458, pref::WebFilter, 0),
    ROW("WebSummary", 1459, pref::WebSummary, 1),
    ROW("WebHostSites", 1224, pref::WebHostSites, 1),
    ROW("WebOS", 1460, pref::WebOS, 1),
    ROW("WebIP", 1462, pref::WebIP, 1),
    ROW("WebByLocation", 1237, pref::WebByLocation, 1),
    ROW("WebBrowserInfo", 1465, pref::WebBrowserInfo, 1),
    ROW("WebPdaBrowsers", 1226, pref::WebPdaBrowsers, 1),
    ROW("WebRobots", 1227, pref::WebRobots, 1),
    ROW("WebURLs", 1228, pref::WebURLs, 1),
    ROW("WebLinkRef", 1464, pref::WebLinkRef, 1),
    ROW("WebEntryPages", 1230, pref::WebEntryPages, 1),
    ROW("WebExitPages", 1229, pref::WebExitPages, 1),
    ROW("WebDay", 1461, pref::WebDay, 1),
    ROW("WebWeek", 1463, pref::WebWeek, 1),
    ROW("WebMonth", 1466, pref::WebMonth, 1),
    ROW("WebHomePages", 1231, pref::WebHomePages, 1),
    ROW("WebUserInfo", 1232, pref::WebUserInfo, 1),
    ROW("WebNumDataShow", 1235, pref::WebNumDataShow, 10),
    ROW("VoiceInBoundCalls", 1246, pref::VoiceInBoundCalls, 1),
    ROW("VoiceOutBoundCalls", 1247, pref::VoiceOutBoundCalls, 1),
    ROW("VoiceInBoundChannels", 1248, pref::VoiceInBoundChannels, 1),
    ROW("VoiceOutBoundChannels", 1249, pref::VoiceOutBoundChannels, 1),
    ROW("VoiceUserDetails", 1250, pref::VoiceUserDetails, 1),
    ROW("VoiceUserDNs", 1251, pref::VoiceUserDNs, 1),
    {nullptr, 0, 0, 0, 0},
};
#undef ROW

// The whole 256-byte field must fit in the record, so even a length byte of 255 cannot read past
// the end. The bytes 3, 'a', 'b', 'c' give "abc"; an offset too near the end gives an empty text.
std::string Preferences::GetText(size_t offset) const {
    if (offset + pref::kPStringSize > kPreferencesSize) return {};
    const uint8_t length = bytes[offset];
    return std::string(reinterpret_cast<const char*>(bytes + offset + 1), length);
}

// A text of 300 bytes is stored as its first 255, the most the length byte can express. Bytes of a
// longer earlier text stay behind the new one; GetText ignores them, but they are saved with the
// record.
void Preferences::SetText(size_t offset, std::string_view text) {
    if (offset + pref::kPStringSize > kPreferencesSize) return;
    const size_t length = std::min<size_t>(text.size(), 255);
    bytes[offset] = static_cast<uint8_t>(length);
    std::memcpy(bytes + offset + 1, text.data(), length);
}

// One shared map, built on the first call. Loading and saving take their map as a parameter, so a
// caller has to pass this one for the shared patterns to change.
WebFilterMap& WebFilterPatterns() {
    static WebFilterMap patterns;
    return patterns;
}


// Folder paths, filter criteria and date ranges are among the fields not touched here, so a reset
// does not clear a record. One that was never zeroed would keep whatever its memory held there.
void InitPreferences(Preferences& p, int32_t resourceId) {
    p.SetInt(pref::ResourceId, resourceId);
    p.SetByte(pref::FolderMode, 0);
    p.SetByte(pref::ReportFolderReady, 0);
    p.SetInt(pref::DateFormat, 3);
    p.SetInt(pref::DateSeparatorCode, 6);
    p.SetInt(pref::TimeFormat, 0);
    p.SetInt(pref::TimeSeparatorCode, 3);
    // SetChar also writes a NUL in the second byte, so the three separators fill bytes 152 to 157,
    // right up to LogFolder at 158.
    p.SetChar(pref::FieldSeparator, '\t');
    p.SetChar(pref::DateSeparator, '/');
    p.SetChar(pref::TimeSeparator, ':');
    p.SetByte(pref::CompactMode, 0);
    p.SetInt(pref::FileDateCheckOff, 0);
    p.SetInt(pref::LogFormat, 4);
    // These two integers lie between LogFormat (12000) and DTFormat (12012) and have no name in
    // pref, hence the bare offsets.
    p.SetInt(12004, 0);
    p.SetInt(12008, 0);
    p.SetByte(pref::TaskExists, 0);
    p.SetByte(pref::StartedByTask, 0);
    p.SetInt(pref::TriggerType, 0);
    p.SetUInt(pref::TriggerStart, 0);
    p.SetInt(pref::DatedFolderMade, 0);
    p.SetInt(pref::SpeedtallySource, 0);
    p.SetInt(pref::SpeedtallySelection, 0);
    p.SetInt(pref::WebDateFormat, 3);
    p.SetInt(pref::WebTimeFormat, 0);
    p.SetInt(pref::WebTimeSeparatorCode, 3);
    p.SetInt(pref::WebDateSeparatorCode, 6);
    for (const SettingsKeyRow* row = SettingsKeyTable; row->key; ++row) {
        if (row->defaultValue != kNoDefault) p.SetInt(row->offset, row->defaultValue);
    }
}

namespace {

// Copies a resource's bytes out of the store; false when it is absent.
bool ReadResource(CResourceFile* store, FourCC type, int32_t id, std::vector<uint8_t>* out) {
    MemHandle h = store->GetResource(type, id);
    if (!h) return false;
    const uint32_t length = GetHandleLength(h);
    out->resize(length);
    uint32_t count = length;
    // An empty resource counts as read, with no bytes and no copy made. The caller can thus tell
    // it from an absent one.
    const bool ok = length == 0 || CopyHandleBytes(h, out->data(), &count) == kNoErr;
    out->resize(ok ? count : 0);
    // The bytes are in the vector by now, so the handle can go whether or not the copy worked.
    store->ReleaseResource(&h);
    return ok;
}

// Replaces the bytes of a resource that exists and marks it changed, or adds a new one. Neither
// path calls UpdateFile; SavePreferences does that once, after all its writes.
bool WriteResource(CResourceFile* store, FourCC type, int32_t id, const void* data, uint32_t length) {
    MemHandle h = store->GetResource(type, id);
    if (h) {
        if (SetHandleBytes(data, h, length) != kNoErr) return false;
        return store->ChangedResource(type, id) == kNoErr;
    }
    MemHandle fresh = 0;
    if (HandleFromBytes(data, &fresh, length) != kNoErr) return false;
    if (store->AddResource(fresh, type, id, nullptr) != kNoErr) {
        // The handle was not taken over, so it is freed here. After a successful add it is left to
        // the store.
        FreeHandle(&fresh);
        return false;
    }
    return true;
}

}  // namespace

// Out-of-range kinds all go to the minimum, not to the nearest bound: with the range 1 to 3, both
// 0 and 7 give 1. The range is dereferenced unchecked, so Report must keep its entry among the
// setting ranges.
int ReportKindOf(const Preferences& prefs) {
    const int32_t kind = prefs.GetInt(pref::Report);
    const SettingRange& range = *SettingRangeOf(pref::Report);
    return kind >= range.minimum && kind <= range.maximum ? kind : range.minimum;
}

// True means only that there was a store. Either resource may be missing or unreadable, and the
// caller is not told.
bool LoadPreferences(Preferences& prefs, CResourceFile* store, WebFilterMap& webFilters) {
    if (!store) return false;
    std::vector<uint8_t> data;
    if (ReadResource(store, kPreferencesType, prefs.GetInt(pref::ResourceId), &data)) {
        // A shorter stored record replaces only the front: one of 12000 bytes leaves LogFormat at
        // 12000 and everything after it as they were, which is why defaults are set before
        // loading. The id at offset 0 is overwritten too, so a later save goes to the id found in
        // the stored bytes.
        std::memcpy(prefs.bytes, data.data(), std::min(data.size(), kPreferencesSize));
        // A run asked for a report writes one, and Settings shows which.
        prefs.SetInt(pref::Report, ReportKindOf(prefs));
    }
    // The map is cleared only when the resource was read; otherwise the caller's filters stay. An
    // empty resource therefore empties the map.
    if (ReadResource(store, kWebFilterType, 0, &data)) {
        webFilters.clear();
        // For example, 120 bytes hold two records of 56, and the last 8 bytes are ignored.
        const size_t count = data.size() / kWebFilterRecordSize;  // a partial record at the end is lost
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* rec = data.data() + i * kWebFilterRecordSize;
            int32_t category = 0;
            std::memcpy(&category, rec, 4);
            const char* text = reinterpret_cast<const char*>(rec + 4);
            // The text may fill all 52 bytes without a NUL, so its length is bounded here. Equal
            // texts in one category merge in the set.
            webFilters[category].insert(std::string(text, strnlen(text, 52)));
        }
    }
    return true;
}

bool SavePreferences(const Preferences& prefs, CResourceFile* store, const WebFilterMap& webFilters) {
    if (!store) return false;
    bool ok = WriteResource(store, kPreferencesType, prefs.GetInt(pref::ResourceId), prefs.bytes,
                            static_cast<uint32_t>(kPreferencesSize));
    // With the switch off, a filter resource already in the store is left as it is, and the map is
    // not saved.
    if (ok && prefs.IsOn(pref::WebFilter)) {
        // Removed first so that an empty map leaves no old filters behind, since nothing is
        // written when there are no records.
        store->RemoveResource(kWebFilterType, 0);
        std::vector<uint8_t> records;
        for (const auto& [category, texts] : webFilters) {
            for (const std::string& text : texts) {
                uint8_t rec[kWebFilterRecordSize] = {};
                std::memcpy(rec, &category, 4);
                // At most 50 of the 52 text bytes are used, and the zeroed record supplies the
                // closing NUL. A text of 60 bytes loads back as its first 50, so two texts that
                // differ only after that become one.
                std::memcpy(rec + 4, text.data(), std::min<size_t>(text.size(), 50));
                records.insert(records.end(), rec, rec + kWebFilterRecordSize);
            }
        }
        if (!records.empty()) {
            ok = WriteResource(store, kWebFilterType, 0, records.data(), static_cast<uint32_t>(records.size()));
        }
    }
    // After a failed write the file is not updated, though the store may already hold some of the
    // changes.
    if (ok) ok = store->UpdateFile() == kNoErr;
    return ok;
}

// Passing null brings the resource chain back.
void SetPreferencesStoreHook(PreferencesStoreHook hook) { gStoreHook = hook; }

CResourceFile* GetPreferencesStore() {
    // The hook's answer is final: a null from it is returned as it is, without trying the chain,
    // and loading and saving then return false.
    if (gStoreHook) return gStoreHook();
    // The first file of the resource chain: the localisation file once the chain has started.
    return GetResourceChainHead();
}
