// The four user-agent tables in their fixed row order (the row is the item index stored for an
// agent), their labels, and the run set-up that loads their match keys into the web store.
#include "voiceweb/agent_tables.h"

#include <string>

#include "core/web_reader.h"

// Browsers {match key, display name}.
const WebAgentRow WebBrowserTable[kWebBrowserRows] = {
    {"1x", "Science Traveller International"},
    {"amaya", "Amaya"},
    {"amiga-aweb", "Amiga Aweb"},
    {"amigavoyager", "Amiga Voyager"},
    {"avant", "Avant"},
    {"bluefish", "Bluefish"},
    {"browsex", "Browsex"},
    {"camino", "Camino"},
    {"check&get", "Check&Get"},
    {"chimera", "Chimera"},
    {"contiki", "Contiki"},
    {"crazy browser", "Crazy Browser"},
    {"curl", "cURL"},
    {"democracy", "Democracy"},
    {"dillo", "Dillo"},
    {"doczilla", "DocZilla"},
    {"edbrowse", "edbrowse"},
    {"elinks", "Elinks"},
    {"emacs-w3", "Emacs/w3s"},
    {"epiphany", "Epiphany"},
    {"fetch", "Fetch"},
    {"firebird", "FireBird"},
    {"firefox", "Firefox"},
    {"flock", "Flock"},
    {"galeon", "Galeon"},
    {"Mozilla/3.0 (x86 [en] Windows NT 5.1; Sun)", "HotJava"},
    {"hp web printsmart", "HP Web PrintSmart"},
    {"httpclient", "HTTPClient"},
    {"ibrowse", "IBrowse"},
    {"icab", "iCab"},
    {"ice", "ICE"},
    {"kazehakase", "Kazehakase"},
    {"k-meleon", "K-Meleon"},
    {"konqueror", "Konqueror"},
    {"links", "Links"},
    {"lynx", "Lynx"},
    {"maxthon", "Maxthon"},
    {"mosaic", "Mosaic"},
    {"mozilla/3.01 (compatible;)", "Mozilla"},
    {"mozilla/3.04 (win95; i)", "Mozilla"},
    {"msie", "IE"},
    {"multizilla", "MultiZilla"},
    {"myie2", "Maxthon Tabbed Browser"},
    {"netnewswire", "NetNewsWire"},
    {"netpositive", "NetPositive"},
    {"netscape", "Netscape"},
    {"offbyone", "OffByOne"},
    {"omniweb", "Omniweb"},
    {"opera", "Opera"},
    {"safari", "Safari"},
    {"seamonkey", "SeaMonkey"},
    {"songbird", "Songbird"},
    {"sylera", "Sylera"},
    {"w3clinemode", "W3C Line Mode"},
    {"w3m", "w3m"},
    {"webcapture", "WebCapture (Adobe)"},
    {"webexplorer", "IBM OS/2 WebExplorer"},
    {"wget", "Wget"},
};

// Operating systems {match key, display name (tables), short name (charts)}.
const WebOsRow WebOsTable[kWebOsRows] = {
    {"win16", "Windows 3.x", "Win3X"},
    {"windows nt 6.0", "Windows Vista", "WinVista"},
    {"windows nt 5.2", "Windows Server 2003", "Win2003"},
    {"windows nt 5.1", "Windows XP", "WinXP"},
    {"windows nt 5.0", "Windows 2000", "Win2000"},
    {"windows nt 4.0", "Windows NT 4.0", "WinNT"},
    {"windows 98; win 9x 4.90", "Windows Me", "WinMe"},
    {"windows 98", "Windows 98", "Win98"},
    {"windows 95", "Windows 95", "Win95"},
    {"windows ce", "Windows CE", "WinCE"},
    {"win3.11", "Windows 3.11", "Win3.11"},
    {"winnt3.51", "Windows NT 3.11", "WinNT 3.11"},
    {"winnt4.0", "Windows NT 4.0", "WinNT 4.0"},
    {"win95", "Windows 95", "Win95"},
    {"win98", "Windows 98", "Win98"},
    {"win 9x 4.90", "Windows Me", "WinMe"},
    {"mac_powerpc", "Mac_PowerPC", "MacPPC"},
    {"mac_68000 ", "Mac_68000 ", "Mac6800"},
    {"os/2", "ibm-webexplorer", "IBM-WebExplorer"},
    {"ppc", "Macintosh", "Macintosh"},
    {"ppc mac os", "PPC Mac OS", "MacPPC"},
    {"sunos", "SunOS", "SunOS"},
    {"linux x86_64", "Ubuntu Linux", "Ubuntu Linux"},
    {"freebsd i386", "FreeBSD", "FreeBSD"},
    {"linux i686", "Slackware", "Slackware"},
    {"ppc mac os x mach-o", "Mac OSX", "Mac OSX"},
    {"beos bepc", "BeOS R5", "BeOS R5"},
    {"sunos sun4u", "Sun Solaris 8", "Sun"},
    {"debian", "Debian Linux", "Debian Linux"},
};

// PDA and phone browsers {match key, display name}.
const WebAgentRow WebPdaBrowserTable[kWebPdaRows] = {
    {"avantgo", "AvantGo"},
    {"docomo", "DoCoMo"},
    {"kddi", "au by KDDI"},
    {"vodafone", "Vodafone Live"},
    {"eudoraweb", "EudoraWeb"},
    {"plucker", "Plucker"},
    {"webpro", "PalmSource Web Browser"},
    {"netfront", "NetFront"},
    {"xiino", "Xiino"},
    {"blackberry", "Blackberry"},
    {"lge", "LG"},
    {"mot", "MOTORLA"},
    {"mspie", "PDA Pocket IE 2"},
    {"minimo", "Minimo"},
    {"smartphone", "MOTORLA"},
    {"portalmmm", "NEC"},
    {"nokia", "Nokia"},
    {"blazer", "palmOne"},
    {"sharp", "Sharp"},
    {"sie", "Siemens"},
    {"sonyericsson", "SonyEricsson"},
    {"psp", "Sony PlayStation Portable"},
    {"sprint", "Sprint"},
};

// Robots: the match key is also the display name.
const char* const WebRobotTable[kWebRobotRows] = {
    "servers alive url check", ":robot/1.0", "abachobot (mozilla compatible)", "abachobot",
    "abcdatos_botlink", "abot", "about/0.1libwww-perl/5.47", "accoona", "acoon robot", "activeworlds",
    "adsacomponent", "aesop_com_spiderman", "agadine", "agent-admin", "aibot/2.1", "aipbot",
    "aleksika spider", "Almaden", "alkalinebot", "allesklar", "altavista-intranet", "amfibibot", "amiga-aweb",
    "amzn_assoc", "amsterdam", "answerchase", "answerbus", "antibot", "a-online search", "aport", "appie",
    "applesyndication", "arachnoidea", "aranha", "architectspider", "archive_org", "arikus_spider", "argus",
    "art-online", "ask jeeves", "aspseek", "asterias", "atlocalbot", "atomz", "autohttp", "av fetch 1.0",
    "avsearch", "axadine", "axmorobot", "baiduspider", "banbots", "barrahomecrawler", "bdcindexer", "bdfetch",
    "bdncentral crawler", "beautybot", "bigcliquebot", "big brother", "bilbo", "blaiz-bee", "blitzbot",
    "blogbot", "bloglines", "blogpulse", "blogsnowbot", "blogwatcher_spider", "blogzice", "bordermanager",
    "braillebot", "bsdseek", "bullseye", "buscaplus", "bruinbot", "carleson", "cerberian drtrs", "cfetch",
    "cipinetbot", "clariabot", "clushbot", "crawler", "crawlerboy", "croccrawler", "custo", "dataparksearch",
    "daviesbot", "dbdig", "dcsbot", "deepindex", "deepweb", "demo bot dot 16b", "diamond", "digger",
    "digimarc webreader", "digout4u", "dittospyder", "dloader(NaverRobot)/", "dtsearchspider", "dumbot",
    "dumrobo(naverrobot)/", "easydl", "echo!/2.0", "enterprise_search", "erocrawler", "eseek-larbin_2.6.2",
    "esismartspider", "everest-vulcan inc", "exactseek crawler", "exalead ng/mimelive client",
    "excalibur internet spider", "experimentalhenrythemiragorobot", "eyecatcher", "ezresult",
    "fast crawler gold edition", "fast data search crawler", "fast enterprise crawler",
    "fast firstpage retriever", "fast partnersite crawler", "fastcrawler 3.0.1", "fast-webcrawler", "felix",
    "findexa crawler", "findlinks", "finebot", "firefly", "flickbot 2.0 RPT-httpclient/0.3-3",
    "fluffy the spider", "flunky", "francis", "fybersearch", "fyberspider", "galaxybot", "gammaspider",
    "gazz/1.0", "gencrawler", "generic_crawler/01.0217/", "geonabot", "gigabaz", "gigabazvstheweb",
    "gigablast", "gigabot", "gigabotsitesearch", "giskard", "gnodspider", "goblin", "goofer/0.2", "google",
    "googlebot", "googlebot-image", "grub-client", "gsa-crawler", "gulliver", "hatena antenna",
    "heinrichdermiragorobot", "helix/1.x", "henrythemiragorobot", "hgrepurl", "holmes/x.x", "homerbot",
    "htdig/3.1.x", "hubater", "ia_archiver", "iaarchiver-1.0", "icsbot-0.1", "ideare - signsite",
    "iltrovatore-setaccio", "incywincy", "inet library", "infofly", "infoseek sidewinder", "inktomi",
    "innerprisebot", "insitornaut", "internetseer", "ipiumbot", "ipodderx", "iron33", "jabot", "jack", "java",
    "jeeves", "jetbot", "jyxobot", "ke_1.0/2.0 libwww/5.2.8", "kit-fireball", "larbin", "lapozzbot",
    "libwww-perl", "linkscan", "lnspiderguy", "lycos_spider", "lycos", "mackster", "mag-net", "mammoth",
    "mantraagent", "mariner", "martini", "mediacrawler-1.0", "mediapartners-google/2.1", "mediasearch",
    "megasheep v1.0", "mercator", "metaspinner/0.01", "mfc_tear_sample", "microbaz",
    "microsoftprototypecrawler", "microsoft url control", "misterbot-nutch/0.7.1", "miva", "mnogosearch",
    "moget", "morris", "mozdex/", "mp3bot", "msnbot/0.1", "msnbot", "nationaldirectoryaddurl/1.0",
    "nationaldirectory-superspider", "nationaldirectory-webspider/1.3", "nazilla", "netresearchserver",
    "nextopiabot", "ng", "noago spider", "np/0.1", "npbot", "nutch", "nzbot", "objectssearch", "obot",
    "oliverperry", "omniexplorer_bot", "ontospider", "opencola", "opentaggerbot", "tervanicsitecrawler",
    "oracle ultra search", "parasite", "peerbot", "picosearch/", "pipeLiner", "pizilla++ ver 2.45",
    "pjspider", "plantynet_webrobot", "pompos/1.x", "popdexter/1.0", "portalbspider", "prove answerbot 4.0",
    "psbot", "qpcreep test rig", "quepasacreep", "rabaz", "rabot", "reaper", "rixbot", "robocrawl",
    "robozilla/1.0", "rotondo/3.1 libwww/5.3.1", "ru-robot", "savvybot", "scooter", "scrubby/",
    "searchexpress Spider0.99", "seekbot/1.0", "seznambot", "shopwiki", "sightquestbot/", "sitespider",
    "sitexpert", "skimpy", "slarp/0.1", "slider_search_v1-de", "slurp", "slysearch",
    "speedfind rambot xtreme", "speedy_spider", "spida", "spider traficdublu", "sqworm", "suchbot",
    "suchpad/1.0", "surveybot", "swooglebot", "synobot", "teoma", "teradex_mapper", "thesubot/0.1",
    "thumbshots-de-Bot", "toutatis", "turnitinbot", "tutorial crawler", "tv<nn>_merc_resh_26_1_d-1.0",
    "tygobot", "ucmore", "udmsearch", "uk searcher spider", "ultraseek", "updated/0.1beta", "urlblaze",
    "vagabondo", "vspider", "webcollage", "webfindbot", "whatuseek", "whizbang! lab", "wisenutbot",
    "wume_crawler", "xirq/0.1-beta", "xenu link sleuth", "yahoo-blogs/v3.9", "yahooseeker/cafekelsa",
    "yandex", "zerxbot", "zeusbot", "zyborg",
};

// Compares with single flags and does not test bits, so a combined value is refused: a browser
// with a known system has flags 1 | 2 = 3, which is no kind here. Zero is refused too. Split a
// classified agent's flags before asking. A new kind must be added here and in the switch of
// WebAgentLabel, or the two will disagree.
bool IsWebAgentKind(int32_t kind) {
    return kind == kAgentBrowser || kind == kAgentOs || kind == kAgentRobot || kind == kAgentPda ||
           kind == kAgentUnknown;
}

// Picks the table by kind and uses the index as the row number. The index must come from the
// matching field of the agent record: the OS row for kAgentOs, the item for the other kinds. For
// example, kind 1 with index 40 gives "IE". The label is written only just before a true return,
// so on false it keeps its old text, and the pointer must not be null.
bool WebAgentLabel(int32_t kind, int32_t index, bool shortOs, std::string* label) {
    // The classifier leaves the OS at -1 when it finds no system, so a negative index is an
    // ordinary input. The cases below test only the upper bound and rely on this check to keep
    // them from reading before a table's start.
    if (index < 0) return false;
    switch (kind) {
    case kAgentBrowser:
        // The row count is one past the last valid index: 57 gives "Wget" and 58 is refused.
        if (index >= kWebBrowserRows) return false;
        *label = WebBrowserTable[index].name;
        return true;
    case kAgentOs:
        // shortOs matters in this case alone. Row 3 gives "WinXP" when it is set and "Windows XP"
        // when it is not.
        if (index >= kWebOsRows) return false;
        *label = shortOs ? WebOsTable[index].shortName : WebOsTable[index].name;
        return true;
    case kAgentRobot:
        // A robot is shown as its table entry is written, not as its lower-cased match key: row 17
        // is shown as "Almaden" though it is matched as "almaden".
        if (index >= kWebRobotRows) return false;
        *label = WebRobotTable[index];
        return true;
    case kAgentPda:
        // Different rows may share a display name, as rows 11 and 14 do, so count by index and do
        // not use the label to find a row again.
        if (index >= kWebPdaRows) return false;
        *label = WebPdaBrowserTable[index].name;
        return true;
    // An unknown agent has no table row. Its item is its own index, and its label is the agent
    // text stored as the key at that index.
    case kAgentUnknown: {
        const CKeyedTable& records = Web().WebAgentRecords;
        // This bound is the current run's record count, not a constant. After the records are
        // cleared even index 0 is refused, and an index kept from an earlier run may name a
        // different agent.
        if (index >= records.GetCount()) return false;
        *label = records.KeyAt(index);
        return true;
    }
    // A combined value such as 3 ends here, as does 0.
    default:
        return false;
    }
}

namespace {

// Agent texts are stored lower-cased, so a key with capitals could never match: keys are folded
// the same way as they load.
std::string Lowered(const char* key) {
    // Works on a copy because the table text is constant. The key must not be null, so each row
    // count in the header has to equal the number of entries in its table: spare rows would hold
    // null pointers.
    std::string text(key);
    for (char& c : text) {
        // Changes only the letters A to Z, whatever the locale: 'M' is 77, and 77 - 65 + 97 = 109
        // is 'm'. Digits, punctuation and spaces stay as they are, so the space at the end of
        // "mac_68000 " remains part of that key and must occur in the agent text.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

}  // namespace

// Has to run before agents are classified, since the classifier searches with the keys loaded
// here. It builds its automaton on first use and builds it again only when the key count of one of
// the four pools changes.
void LoadWebAgentKeys(WebData& web) {
    // Nothing counts from an earlier run's agents, so the pools start again with the run's tables.
    web.WebAgents.Clear();
    // Cleared together with the agents because an index is used across both pools:
    // ClassifyUserAgent stores an unknown agent's position in WebAgents as its item, and
    // WebAgentLabel looks that number up in WebAgentRecords.
    web.WebAgentRecords.Clear();
    web.WebHomePageNames.Clear();
    // Keys go in by row, since the classifier reports a key's pool position and WebAgentLabel
    // reads that number as a table row. Moving a row therefore changes both the stored item and
    // which key wins. Row 25 shows the need for folding: its key begins with "Mozilla" and is
    // loaded as "mozilla".
    for (const WebAgentRow& row : WebBrowserTable) web.WebBrowserKeys.AddKey(Lowered(row.key));
    // The lowest matching row wins, so a longer key must stand before a shorter one it contains. A
    // text with "windows 98; win 9x 4.90" matches rows 6, 7 and 15 and gets 6, Windows Me; with
    // row 7 first it would be Windows 98. The classifier's FoldOs also has rows 14, 15, 6 and 7
    // written in as numbers, so they must change together.
    for (const WebOsRow& row : WebOsTable) web.WebOsKeys.AddKey(Lowered(row.key));
    // These rows count only for an agent that matches no browser key. Keys are found anywhere in
    // the text, not just as whole words, so "nokia6630" gets row 16, and a very short new key may
    // catch unrelated agents.
    for (const WebAgentRow& row : WebPdaBrowserTable) web.WebPdaBrowserKeys.AddKey(Lowered(row.key));
    // Robots are considered last, after browsers and PDA browsers. "abachobot (mozilla
    // compatible)" matches rows 2 and 3 and gets 2, because the more specific key comes first.
    for (const char* key : WebRobotTable) web.WebRobotKeys.AddKey(Lowered(key));
}
