// The user's settings: one 14044-byte record stored whole as resource 'QNgl' (in the preferences
// store and in every saved analysis), its defaults, and the table that binds each named setting key
// to its Settings-window control and field. A switch counts as on only when it holds exactly 1.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "platform/os/base_types.h"

class CResourceFile;

constexpr size_t kPreferencesSize = 14044;
constexpr FourCC kPreferencesType = MakeFourCC("QNgl");
constexpr FourCC kWebFilterType = MakeFourCC("WFil");
constexpr size_t kWebFilterRecordSize = 56;

// Byte offsets of the named fields.
namespace pref {
constexpr size_t ResourceId = 0;
// Switches bound to setting keys.
constexpr size_t Quillane = 4, Pop = 8, Voice = 12, Imap = 16, Web = 20, Smtp = 24,
                 UsersDailyActivity = 28, LoginDetails = 32, ActivityByIp = 36, Performance = 40,
                 Conference = 44, Folder = 48, Charts = 52, Document = 56, GatewayActivity = 60,
                 Nntp = 64, Ftp = 68, Cifs = 72, CreateReport = 76, Report = 80, FrequentUsers = 84,
                 PlaySound = 88, ShowReport = 92, CliVer = 96, Actions = 104, Ldap = 108, Finger = 112,
                 AddAdmin = 116, Top10List = 120, PrivGroup = 124, PlayErrorSound = 132;
constexpr size_t FolderMode = 100;         // byte
constexpr size_t ReportFolderReady = 128;  // byte
constexpr size_t DateFormat = 136, DateSeparatorCode = 140, TimeFormat = 144, TimeSeparatorCode = 148;
constexpr size_t FieldSeparator = 152, DateSeparator = 154, TimeSeparator = 156;  // char[2]
constexpr size_t LogFolder = 158, ReportFolder = 670, PreviousLogFolder = 926, DatedFolderName = 1182;
constexpr size_t CompactMode = 1438;       // byte
constexpr size_t FilterCriteria = 1440;    // int32[8]
constexpr size_t FilterPatterns = 1472;    // PString[8] of 256
constexpr size_t FilterModes = 3520;       // int16[8]
constexpr size_t DateRangeTexts = 3536;    // from-text at +512i, to-text at +256+512i
constexpr size_t DateRangeListCount = 7632, TimeRangeListCount = 7636;
constexpr size_t DateRanges = 7696;        // uint32[8][2]
constexpr size_t TimeRanges = 7760;        // uint32[8][2]
constexpr size_t TimeRangeTexts = 7824;
constexpr size_t FilterCount = 11920;      // int16
constexpr size_t EnableFiltering = 11924, ProcessLastFile = 11928, FileDateCheckOff = 11932,
                 DateRangeCount = 11936, TimeRangeCount = 11940, ImChartType = 11944,
                 ImDataColor = 11948, ImWallsColor = 11952, ImTitleColor = 11956,
                 ImAxisTextColor = 11960, ImLegendColor = 11964, ImIncData = 11968,
                 ImTDataColor = 11972, ImTWallsColor = 11976, ImITitleColor = 11980, MultiColor = 11984,
                 Xaxis = 11988, Yaxis = 11992, OuActivity = 11996, LogFormat = 12000, DTFormat = 12012,
                 TaskScheduler = 12016, TriggerType = 12024, TriggerStart = 12028, DOWReport = 12032,
                 DatedFolderMade = 12036, Loadiptocountry = 12040, ShowNumofCountry = 12044,
                 PColOutPut = 12048, UserActivityOutPut = 12052, HourlyActivityOutPut = 12056,
                 IPActivityOutPut = 12060, StatControlOutPut = 12064, OUActivityOutPut = 12068;
constexpr size_t TaskExists = 12020, StartedByTask = 12021;  // bytes
constexpr size_t SpeedtallySource = 12072, SpeedtallyPath0 = 12076, SavedAnalysisPath = 12332,
                 SpeedtallyPath1 = 12588, LiveStatsPath = 12844;
constexpr size_t SaveData = 13100, AnalysedDataFolder = 13104, SaveProtocolsInfo = 13360,
                 SaveUsersActivity = 13364, SaveHourlyLogins = 13368, SaveIPActivity = 13372,
                 SaveStatControl = 13376, SaveOU = 13380, SaveConferences = 13384, SaveFolders = 13388,
                 SaveDocument = 13392, SavePerfomance = 13396;
constexpr size_t SpeedtallySelection = 13400, NetworkConnections = 13404, SessionLicences = 13408,
                 LoadAnalyzedData = 13412, WebFilter = 13416, WebSummary = 13420, WebHostSites = 13424,
                 WebOS = 13428, WebIP = 13432, WebByLocation = 13436, WebBrowserInfo = 13440,
                 WebPdaBrowsers = 13444, WebRobots = 13448, WebURLs = 13452, WebLinkRef = 13456,
                 WebEntryPages = 13460, WebExitPages = 13464, WebDay = 13468, WebWeek = 13472,
                 WebMonth = 13476, WebHomePages = 13480, WebUserInfo = 13484, WebNumDataShow = 13488;
constexpr size_t WebDateFormat = 13492, WebTimeFormat = 13496, WebTimeSeparatorCode = 13500,
                 WebDateSeparatorCode = 13504;
constexpr size_t VoiceInBoundCalls = 13508, VoiceOutBoundCalls = 13512, VoiceInBoundChannels = 13516,
                 VoiceOutBoundChannels = 13520, VoiceUserDetails = 13524, VoiceUserDNs = 13528;
constexpr size_t VoiceText1 = 13532, VoiceText2 = 13788;
constexpr size_t kPStringSize = 256;
}  // namespace pref

struct Preferences {
    uint8_t bytes[kPreferencesSize];

    int32_t GetInt(size_t offset) const {
        int32_t v = 0;
        if (offset + 4 <= kPreferencesSize) std::memcpy(&v, bytes + offset, 4);
        return v;
    }
    void SetInt(size_t offset, int32_t v) {
        if (offset + 4 <= kPreferencesSize) std::memcpy(bytes + offset, &v, 4);
    }
    uint32_t GetUInt(size_t offset) const { return static_cast<uint32_t>(GetInt(offset)); }
    void SetUInt(size_t offset, uint32_t v) { SetInt(offset, static_cast<int32_t>(v)); }
    int16_t GetShort(size_t offset) const {
        int16_t v = 0;
        if (offset + 2 <= kPreferencesSize) std::memcpy(&v, bytes + offset, 2);
        return v;
    }
    void SetShort(size_t offset, int16_t v) {
        if (offset + 2 <= kPreferencesSize) std::memcpy(bytes + offset, &v, 2);
    }
    uint8_t GetByte(size_t offset) const { return offset < kPreferencesSize ? bytes[offset] : 0; }
    void SetByte(size_t offset, uint8_t v) {
        if (offset < kPreferencesSize) bytes[offset] = v;
    }
    // A switch is on only when it holds exactly 1.
    bool IsOn(size_t offset) const { return GetInt(offset) == 1; }
    // Length-prefixed texts of 256 bytes.
    std::string GetText(size_t offset) const;
    void SetText(size_t offset, std::string_view text);  // cut at 255 bytes
    // One-character separators kept as NUL-terminated two-byte texts.
    char GetChar(size_t offset) const { return static_cast<char>(GetByte(offset)); }
    void SetChar(size_t offset, char c) {
        SetByte(offset, static_cast<uint8_t>(c));
        SetByte(offset + 1, 0);
    }
};
static_assert(sizeof(Preferences) == kPreferencesSize);

// {key text, Settings-window control, 0, field}; the table ends with a row whose key and control
// are zero.
struct SettingsKeyRow {
    const char* key;
    int32_t control;
    int32_t zero;
    size_t offset;
    int32_t defaultValue;
};
extern const SettingsKeyRow SettingsKeyTable[98];

// The web exclusion filter: category (criterion 0 to 7) to the set of its texts.
using WebFilterMap = std::map<int32_t, std::set<std::string>>;
WebFilterMap& WebFilterPatterns();

// The global record (asked for with every record a reader counts: inline).
extern Preferences gPreferences;
inline Preferences& GetPreferences() { return gPreferences; }

// Sets the resource id and every default; fields without a default keep what they hold.
void InitPreferences(Preferences& prefs, int32_t resourceId);

// The kind of report a run writes (1 HTML, 2 and 3 text): a value outside them, as a settings
// file of an older version may hold, is the default, HTML.
int ReportKindOf(const Preferences& prefs);
// Reads 'QNgl' (id = the record's resource id; at most 14044 bytes copied, a missing resource leaves
// the record) and 'WFil' from the store; a stored report kind outside 1 to 3 becomes the default.
// False when there is no store.
bool LoadPreferences(Preferences& prefs, CResourceFile* store, WebFilterMap& webFilters);
// Writes 'QNgl' and, with the web filter switch on, 'WFil', then updates the store's file. True
// when every step succeeded.
bool SavePreferences(const Preferences& prefs, CResourceFile* store, const WebFilterMap& webFilters);
// The preferences store: the first resource file of the resource chain (null when there is none);
// a hook replaces it (tests).
CResourceFile* GetPreferencesStore();
using PreferencesStoreHook = CResourceFile* (*)();
void SetPreferencesStoreHook(PreferencesStoreHook hook);
