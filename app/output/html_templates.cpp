// The HTML report's templates as text constants, the tag replacement and the conversions of
// outside values (UTF-8 repair, HTML escapes, URL encoding).
#include "output/html_templates.h"

#include <cstdint>
#include <cstring>

namespace htmltpl {

// --- Page frame

const char* const kPageHead =
    "<HTML>\r"
    "<HEAD>\r"
    "<TITLE>Quillane Log Vazozaza - Report</TITLE>\r"
    "<META http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r"
    "<META name=\"description\" content=\"Quillane Log Vazozaza\">\r"
    "<LINK href=\"<strImgPath/>/style.css\" type=\"text/css\" rel=\"stylesheet\">\r"
    "<META name=\"GENERATOR\" content=\"Quillane Log Vazozaza\">\r"
    "<STYLE type=\"text/css\">\r"
    ".style4 {font-size: xx-small; font-weight: bold;}\r"
    ".style5 {font-size: xx-small;}\r"
    ".style9 {font-size: x-small;}\r"
    ".style10 {font-size: 12pt;}\r"
    ".rows TD {white-space: nowrap; text-align: center;}\r"
    ".expand {background-image: url(<strImgPath/>/expand.png); background-repeat: no-repeat;}\r"
    ".collapse {background-image: url(<strImgPath/>/collapse.png); background-repeat: no-repeat;}\r"
    "</STYLE>\r"
    "<SCRIPT type=\"text/javascript\">\r"
    "function qnFlip(cell) { cell.className = (cell.className == 'collapse') ? 'expand' : 'collapse'; }\r"
    "function qnShow(id) { var e = document.getElementById(id); if (e) { e.style.display = (e.style.display == 'none') ? '' : 'none'; } }\r"
    "</SCRIPT>\r"
    "</HEAD>\r"
    "<BODY leftMargin=\"0\" topMargin=\"0\" rightMargin=\"0\" bottomMargin=\"0\" marginwidth=\"0\" marginheight=\"0\">\r"
    "<A name=\"Top\"></A>\r"
    "<TABLE width=\"800\" height=\"58\" border=\"0\" cellpadding=\"0\" cellspacing=\"0\">\r"
    "<TR>\r"
    "<TD id=\"mainheader\" width=\"880\" background=\"<strImgPath/>/main1.png\">";

// Carries on inside the header cell that kPageHead leaves open, so it has to follow that text. It
// leaves the navigation table open for the entry rows. The image path tag stands here three times
// and ReplaceTagText fills one occurrence per call, so one replacement is not enough.
const char* const kNavigationStart =
    "<A href=\"index.html\"><IMG src=\"<strImgPath/>/px.png\" width=\"150\" height=\"58\" border=\"0\" title=\"Home\" alt=\"Home\"></A></TD>\r"
    "</TR>\r"
    "</TABLE>\r"
    "<TABLE width=\"800\" border=\"0\" cellpadding=\"0\" cellspacing=\"0\">\r"
    "<TR>\r"
    "<TD id=\"leftcolumn\" width=\"155\" valign=\"top\" background=\"<strImgPath/>/leftcolumnbg.jpg\">\r"
    "<DIV style=\"margin-left: 8px\">\r"
    "<TABLE width=\"150\" border=\"0\" cellpadding=\"2\" cellspacing=\"0\">\r"
    "<TR><TD width=\"33\" align=\"right\"><IMG src=\"<strImgPath/>/iconsummary.png\" width=\"16\" height=\"16\" alt=\"\"></TD>"
    "<TD width=\"107\"><DIV class=\"snitem\"><A href=\"index.html\">Summary</A></DIV></TD></TR>\r"
    "<TR><TD colspan=\"2\">&nbsp;</TD></TR>\r";

// The arguments must be string literals, since the pieces are joined by literal concatenation.
// Every use yields one whole table row with one image path tag to fill.
#define QN_NAV_ENTRY(icon, page, text)                                                                   \
    "<TR><TD width=\"33\" align=\"right\"><IMG src=\"<strImgPath/>/" icon                                  \
    "\" width=\"16\" height=\"16\" alt=\"\"></TD><TD width=\"107\"><DIV class=\"snitem\"><A href=\"" page \
    "\">" text "</A></DIV></TD></TR>\r"

// The protocol rows come first, in the order in which kFrequentSections indexes kHtmlProtocols (0
// Quillane, 1 HTTP, 2 Voice, 9 Finger). The file names are fixed text: they have to stay the names
// the pages are written under, or the links lead nowhere.
const char* const kNavigationEntries[16] = {
    QN_NAV_ENTRY("iconqn.png", "quillane.html", "Quillane"),
    QN_NAV_ENTRY("iconhttp.png", "http.html", "HTTP"),
    QN_NAV_ENTRY("iconvoice.png", "voice.html", "Voice"),
    QN_NAV_ENTRY("iconpop3.png", "pop3.html", "POP3"),
    QN_NAV_ENTRY("iconimap4.png", "imap4.html", "IMAP4"),
    QN_NAV_ENTRY("iconsmtp.png", "smtp.html", "SMTP"),
    QN_NAV_ENTRY("iconnntp.png", "nntp.html", "NNTP"),
    QN_NAV_ENTRY("iconftp.png", "ftp.html", "FTP"),
    QN_NAV_ENTRY("iconcifs.png", "cifs.html", "CIFS"),
    QN_NAV_ENTRY("iconfinger.png", "finger.html", "Finger"),
    QN_NAV_ENTRY("iconldap.png", "ldap.html", "LDAP"),
    QN_NAV_ENTRY("icongateway.png", "gateway.html", "Gateway"),
    QN_NAV_ENTRY("iconcontrol.png", "control.html", "Control"),
    QN_NAV_ENTRY("iconuser.png", "useractivity.html", "User Activity"),
    QN_NAV_ENTRY("iconip.png", "ipactivity.html", "IP Activity"),
    QN_NAV_ENTRY("iconou.png", "orgunit.html", "Organizational Unit"),
};

// Three rows in one string, so the image path tag has to be replaced three times here, against
// once for an entry of kNavigationEntries.
const char* const kPeriodNavigation =
    QN_NAV_ENTRY("iconhourly.png", "hourlylogins.html", "Hour of the Day")
    QN_NAV_ENTRY("iconwc.png", "weeklylogins.html", "Day of the Week")
    QN_NAV_ENTRY("iconwc.png", "yearlylogins.html", "Month of the Year");

#undef QN_NAV_ENTRY

// Closes the navigation table and leaves the centre column's table open. Page fragments are
// therefore whole table rows, and a bare table or text appended here would fall outside the cells.
const char* const kNavigationEnd =
    "</TABLE>\r"
    "</DIV>\r"
    "</TD>\r"
    "<TD id=\"margin1\" width=\"0\" background=\"<strImgPath/>/margin1-bg.png\"></TD>\r"
    "<TD id=\"centercolumn\" valign=\"top\" width=\"818\">\r"
    "<TABLE width=\"100%\" align=\"center\" border=\"0\" cellpadding=\"0\" cellspacing=\"0\">\r"
    "<!-- Input Start-->\r";

// Closes, from the inside out, the content table and centre cell opened by kNavigationEnd and the
// row and table opened by kNavigationStart, so a change of nesting there needs one here. The image
// path tag occurs four times, and the Top link needs the anchor at the start of kPageHead.
const char* const kPageFooter =
    "</TABLE>\r"
    "</TD>\r"
    "<TD id=\"margin3\" width=\"14\"></TD>\r"
    "</TR>\r"
    "</TABLE>\r"
    "<TABLE width=\"808\" border=\"0\" cellpadding=\"0\" cellspacing=\"0\">\r"
    "<TR>\r"
    "<TD id=\"footer-design-element-chicklet\" width=\"24\" background=\"<strImgPath/>/footer-bg.png\"></TD>\r"
    "<TD id=\"footer-left\" nowrap background=\"<strImgPath/>/footer-bg.png\">&nbsp;&nbsp;Made by Quillane Log Vazozaza from the server's own logs.</TD>\r"
    "<TD id=\"footer-right\" class=\"LayoutFooter\" align=\"right\" width=\"100%\" background=\"<strImgPath/>/footer-bg.png\">"
    "<TABLE width=\"50\"><TR><TD><A href=\"#Top\">Top</A></TD></TR></TABLE></TD>\r"
    "<TD id=\"footer-design-element\"><IMG src=\"<strImgPath/>/footer-cap.png\" alt=\"\"></TD>\r"
    "</TR>\r"
    "</TABLE>\r"
    "</BODY>\r"
    "</HTML>\r";

// --- Titles, rules and images

const char* const kMainTitle =
    "<!-- Main Title Start -->\r"
    "<TR><TD><TABLE width=\"100%\" border=\"0\"><TR>\r"
    "<TD width=\"50%\"><SPAN class=\"pageheading style11\"><U><strTitle/></U></SPAN></TD>\r"
    "<TD width=\"50%\" align=\"right\"><SPAN class=\"style4\"><strDateTime/></SPAN></TD>\r"
    "</TR></TABLE></TD></TR>\r"
    "<!-- Main Title End -->\r";

// A row without tags, so it can be appended as it stands between two sections.
const char* const kRule =
    "<!-- Main Title Start -->\r"
    "<TR><TD width=\"100%\"><HR color=\"#1D70B4\"></TD></TR>\r"
    "<!-- Main Title End -->\r";

// The name tag becomes the target of the links in the anchor bars, so the anchor given must match
// the bar's text after the # exactly, capitals included ("Hourly" but "weekly"). Title and anchor
// must not be empty, or their tags stay in the page.
const char* const kSubTitle =
    "<!--SubTitle Start -->\r"
    "<TR><TD><TABLE width=\"100%\" border=\"0\"><TR>\r"
    "<TD width=\"43%\"><SPAN class=\"paraheading\"><strTitle/></SPAN><A name=\"<strName/>\"></A></TD>\r"
    "<TD width=\"40%\">&nbsp;</TD>\r"
    "<TD width=\"17%\" align=\"right\"><A href=\"#Top\">Top</A></TD>\r"
    "</TR></TABLE></TD></TR>\r"
    "<!--SubTitle End -->\r";

// The switches name each element twice: once for the look-up, once in the cell's title.
const char* const kSubTitleClassImage =
    "<!--SubTitle Start -->\r"
    "<TR><TD><TABLE width=\"100%\" border=\"0\"><TR>\r"
    "<TD width=\"5%\" class=\"collapse\" style=\"cursor: pointer\" title=\"<strClass/>\" "
    "onclick=\"qnFlip(this); qnShow('<strClass/>'); qnShow('<strImgClass/>');\" data-image=\"<strImgClass/>\">&nbsp;&nbsp;&nbsp;</TD>\r"
    "<TD width=\"95%\" style=\"cursor: pointer; color: #0073ae\" title=\"<strClass/>\" "
    "onclick=\"qnShow('<strClass/>'); qnShow('<strImgClass/>');\" data-image=\"<strImgClass/>\">"
    "<SPAN class=\"paraheading\"><strTitle/></SPAN><A name=\"<strName/>\"></A></TD>\r"
    "<TD width=\"45%\">&nbsp;</TD>\r"
    "<TD width=\"10%\" align=\"right\"><A href=\"#Top\">Top</A></TD>\r"
    "</TR></TABLE></TD></TR>\r"
    "<!--SubTitle End -->\r";

// The image class tag stands twice, in the click handler and in data-image, and both need filling.
// The id may belong to a table as well as a picture: AppendOrgUnitTable gives a unit's number, say
// 3, to this title and to the span of kOuHead, so that the switch hides the unit's table.
const char* const kSubTitleImage =
    "<!--SubTitle Start -->\r"
    "<TR><TD><TABLE width=\"100%\" border=\"0\"><TR>\r"
    "<TD width=\"5%\" class=\"collapse\" style=\"cursor: pointer\" "
    "onclick=\"qnFlip(this); qnShow('<strImgClass/>');\" data-image=\"<strImgClass/>\">&nbsp;&nbsp;&nbsp;</TD>\r"
    "<TD width=\"95%\" style=\"color: #0073ae\"><SPAN class=\"paraheading\"><strTitle/></SPAN><A name=\"<strName/>\"></A></TD>\r"
    "<TD width=\"45%\">&nbsp;</TD>\r"
    "<TD width=\"10%\" align=\"right\"><A href=\"#Top\">Top</A></TD>\r"
    "</TR></TABLE></TD></TR>\r"
    "<!--SubTitle End -->\r";

// The class tag occurs four times, twice in the switch cell and twice in the title cell, and takes
// four replacements. It must equal the id of the span around the section's table, since qnShow
// looks the element up by id and does nothing when there is none.
const char* const kSubTitleClass =
    "<!--SubTitle Start -->\r"
    "<TR><TD><TABLE width=\"100%\" border=\"0\"><TR>\r"
    "<TD width=\"5%\" class=\"collapse\" style=\"cursor: pointer\" title=\"<strClass/>\" "
    "onclick=\"qnFlip(this); qnShow('<strClass/>');\">&nbsp;&nbsp;&nbsp;</TD>\r"
    "<TD width=\"95%\" style=\"cursor: pointer; color: #0073ae\" title=\"<strClass/>\" onclick=\"qnShow('<strClass/>');\">"
    "<SPAN class=\"paraheading\"><strTitle/></SPAN><A name=\"<strName/>\"></A></TD>\r"
    "<TD width=\"45%\">&nbsp;</TD>\r"
    "<TD width=\"10%\" align=\"right\"><A href=\"#Top\">Top</A></TD>\r"
    "</TR></TABLE></TD></TR>\r"
    "<!--SubTitle End -->\r";

// The size equals the 620 x 290 in which the charts are drawn by default, so the browser need not
// scale them.
const char* const kImage =
    "<!--Image Start -->\r"
    "<TR><TD><TABLE width=\"100%\" border=\"0\"><TR><TD align=\"center\">"
    "<IMG src=\"<strImgPath/>/<strImgName/>\" width=\"620\" height=\"290\" alt=\"\"></TD></TR></TABLE></TD></TR>\r"
    "<!--Image End -->\r";

// The span's id is what qnShow hides or shows. On the control page action 0 uses "a0" for its
// table and "ab0" for this picture; the two must differ, because a look-up by id yields a single
// element.
const char* const kCollapsibleImage =
    "<!--Image Start -->\r"
    "<TR><TD><SPAN id=\"<strImgClass/>\"><TABLE width=\"100%\" border=\"0\"><TR><TD align=\"center\">"
    "<IMG src=\"<strImgPath/>/<strImgName/>\" width=\"620\" height=\"290\" alt=\"\"></TD></TR></TABLE></SPAN></TD></TR>\r"
    "<!--Image End -->\r";

// Not a row of its own like kImage: it starts by closing an open cell and row, and ends by closing
// that table and the row and table around it. It fits only where that nesting is open.
const char* const kImageRow =
    "</TD></TR>\r"
    "<TR><TD align=\"center\"><IMG src=\"<strImgPath/>/<strImgName/>\" width=\"600\" height=\"290\" alt=\"\"></TD></TR>\r"
    "</TABLE>\r"
    "<TD id=\"margin3\" width=\"14\"></TD>\r"
    "</TR></TABLE>\r";

// Brings the "summary" target with it at its end. The other three links need subtitles in the same
// page whose anchors are spelled exactly "Hourly", "weekly" and "monthly".
const char* const kSummaryAnchorBar =
    "<TR><TD><TABLE width=\"100%\" border=\"0\"><TR>\r"
    "<TD width=\"60%\">&nbsp;</TD>\r"
    "<TD width=\"10%\" align=\"right\"><A href=\"#summary\">Summary</A></TD>\r"
    "<TD width=\"10%\" align=\"right\"><A href=\"#Hourly\">Hourly</A></TD>\r"
    "<TD width=\"10%\" align=\"right\"><A href=\"#weekly\">Weekly</A></TD>\r"
    "<TD width=\"10%\" align=\"right\"><A href=\"#monthly\">Monthly</A></TD>\r"
    "</TR></TABLE><A name=\"summary\"></A></TD></TR>\r";

// Holds links alone, so all five targets, "os" and "userid" among them, have to come from
// subtitles further down the page.
const char* const kMainProtocolAnchorBar =
    "<TR><TD><TABLE width=\"100%\" border=\"0\"><TR>\r"
    "<TD width=\"50%\">&nbsp;</TD>\r"
    "<TD width=\"10%\" align=\"right\"><A href=\"#os\">OS</A></TD>\r"
    "<TD width=\"10%\" align=\"right\"><A href=\"#userid\">UserID</A></TD>\r"
    "<TD width=\"10%\" align=\"right\"><A href=\"#Hourly\">Hourly</A></TD>\r"
    "<TD width=\"10%\" align=\"right\"><A href=\"#weekly\">Weekly</A></TD>\r"
    "<TD width=\"10%\" align=\"right\"><A href=\"#monthly\">Monthly</A></TD>\r"
    "</TR></TABLE></TD></TR>\r";

// Has no tags to fill. Its four targets are those of kMainProtocolAnchorBar without "os".
const char* const kTopAnchor =
    "<!-- Top Anchor Start -->\r"
    "<TR><TD><TABLE width=\"100%\" border=\"0\"><TR>\r"
    "<TD width=\"60%\">&nbsp;</TD>\r"
    "<TD width=\"10%\" align=\"right\"><A href=\"#userid\">UserID</A></TD>\r"
    "<TD width=\"10%\" align=\"right\"><A href=\"#Hourly\">Hourly</A></TD>\r"
    "<TD width=\"10%\" align=\"right\"><A href=\"#weekly\">Weekly</A></TD>\r"
    "<TD width=\"10%\" align=\"right\"><A href=\"#monthly\">Monthly</A></TD>\r"
    "</TR></TABLE></TD></TR>\r"
    "<!-- Top Anchor End -->\r";

// --- Tables

#define QN_TABLE_OPEN(span)                                                                               \
    "<TR><TD><SPAN id=\"" span "\">\r"                                                                    \
    "<TABLE width=\"89%\" align=\"center\" border=\"0\"><TR><TD>\r"                                       \
    "<TABLE class=\"rows\" width=\"100%\" border=\"1\" cellpadding=\"2\" cellspacing=\"0\" bordercolor=\"#2272B7\">\r"
// Closes in reverse order what QN_TABLE_OPEN opens: the ruled table, the cell, row and table that
// centre it, then the span, cell and row. kTagCountHead and QN_SERVICES_OPEN spell out the same
// nesting by hand and end with this too, so the three openings and this close must change
// together.
#define QN_TABLE_CLOSE "</TABLE>\r</TD></TR></TABLE>\r</SPAN></TD></TR>\r"
#define QN_HEAD_CELL(width, text) \
    "<TD nowrap width=\"" width "\" bgcolor=\"Silver\" align=\"center\"><DIV class=\"hed2 style9\">" text "</DIV></TD>"

// The span's id is the fixed text "a" and not a tag, so a switch for this table must name "a", and
// a page can hold the table once without repeating the id.
const char* const kAccessHead =
    QN_TABLE_OPEN("a")
    "<TR>" QN_HEAD_CELL("45%", "AccessMethod") QN_HEAD_CELL("45%", "Number of Logins")
    QN_HEAD_CELL("45%", "Percentage of all Logins") "</TR>\r";
// The first tag stands in an href and takes the page's link; the other three take cell text.
const char* const kAccessRow =
    "<TR><TD class=\"style4\"><A href=\"<aTag/>\"><B><strTag/></B></A></TD>"
    "<TD class=\"style5\"><countTag/></TD><TD class=\"style5\"><perTag/></TD></TR>\r";
// A protocol whose page this report does not write shows its label without a link.
const char* const kAccessRowUnlinked =
    "<TR><TD class=\"style4\"><B><strTag/></B></TD>"
    "<TD class=\"style5\"><countTag/></TD><TD class=\"style5\"><perTag/></TD></TR>\r";
// Ends the table as well as giving the sum, so it must be appended last. The 100.0 % is fixed
// text; the one tag is the count.
const char* const kAccessTotal =
    "<TR><TD height=\"26\" class=\"style4\"><B>Total</B></TD>"
    "<TD height=\"26\" class=\"style5\"><total/></TD>"
    "<TD height=\"26\" class=\"style5\">100.0 %</TD></TR>\r" QN_TABLE_CLOSE;

// The whois link of an address; with the search off, the address stands as text.
const char* const kIpHead =
    "<!-- IP Address Table Start-->\r" QN_TABLE_OPEN("<strClass/>")
    "<TR>" QN_HEAD_CELL("42%", "IP Address ") QN_HEAD_CELL("42%", "Country") QN_HEAD_CELL("15%", "Flag") "</TR>\r";
// The address tag stands twice with different meanings: first the link target, then the visible
// text. AppendIpAddressTable therefore passes the tag twice, link before text, and relies on the
// first occurrence being replaced first.
const char* const kIpRow =
    "<TR><TD class=\"style4\"><A href=\"<strIP/>\" target=\"_blank\"><strIP/></A></TD>"
    "<TD class=\"style5\"><strCountry/></TD>"
    "<TD class=\"style5\"><IMG src=\"<strImgPath/>/<strImgName/>\" width=\"25\" height=\"15\" align=\"bottom\" alt=\"\"></TD></TR>\r";
// An empty link cannot simply be given to kIpRow: the empty value would be skipped, the address
// would land in the href and the second tag would stay visible. Hence a row with one address tag
// for when no whois search is set.
const char* const kIpRowPlain =
    "<TR><TD class=\"style4\"><strIP/></TD>"
    "<TD class=\"style5\"><strCountry/></TD>"
    "<TD class=\"style5\"><IMG src=\"<strImgPath/>/<strImgName/>\" width=\"25\" height=\"15\" align=\"bottom\" alt=\"\"></TD></TR>\r";
// The head used while the country data is not ready (a loader phase other than 2): one column,
// with no country or flag. The list rows below go with it.
const char* const kIpListHead =
    "<!-- IP Address Table Start-->\r" QN_TABLE_OPEN("<strClass/>") "<TR>" QN_HEAD_CELL("100%", "IP Address ") "</TR>\r";
// As in kIpRow, the first address tag is the link and the second the text, and the order of the
// values passed decides which is which.
const char* const kIpListRow =
    "<TR><TD width=\"100%\" class=\"style4\"><A href=\"<strIP/>\" target=\"_blank\"><strIP/></A></TD></TR>\r";
const char* const kIpListRowPlain = "<TR><TD width=\"100%\" class=\"style4\"><strIP/></TD></TR>\r";
// Ends both the three-column and the one-column table, so the two heads must open the same
// nesting.
const char* const kIpEnd = QN_TABLE_CLOSE "<!-- IP Address Table End -->\r";

#define QN_BOLD_HEAD(width, text) \
    "<TD nowrap width=\"" width "\" bgcolor=\"Silver\" align=\"center\"><DIV class=\"hed2 style9\"><B>" text "</B></DIV></TD>"
// The argument is a whole tag as a literal, such as "<strOU/>", which stays in the text to be
// filled when the row is written.
#define QN_BOLD_CELL(tag) "<TD class=\"style5\"><B>" tag "</B></TD>"

// The id tag takes a number that AppendOrgUnitTable counts up across all the files of the page, so
// that a unit found in two files still gets two different ids.
const char* const kOuHead =
    "<!-- QNVersion Table Start-->\r" QN_TABLE_OPEN("<strClass/>")
    "<TR>" QN_BOLD_HEAD("33%", "FileName") QN_BOLD_HEAD("33%", "OU") QN_BOLD_HEAD("33%", "UserID") "</TR>\r";
// AppendOrgUnitTable does not fill this by tag name. It takes the four pieces around the tags by
// position: file between 0 and 1, unit between 1 and 2, user between 2 and 3. Moving or adding a
// column here means changing that code as well.
const char* const kOuRow =
    "<TR>" QN_BOLD_CELL("<strFileName/>") QN_BOLD_CELL("<strOU/>") QN_BOLD_CELL("<strUserID/>") "</TR>\r";
const char* const kOuEnd = QN_TABLE_CLOSE "<!--OU Table End -->\r";

const char* const kHourlyHead =
    "<!--Hourly Table Start -->\r" QN_TABLE_OPEN("<strClass/>")
    "<TR><TD nowrap width=\"45%\" bgcolor=\"Silver\" align=\"center\">Hour of day </TD>" QN_HEAD_CELL("45%", "Number of Logins") "</TR>\r";
// Used under kHourlyHead's columns and also under kControlHead by AppendControlTable, so it must
// suit both. The first cell takes a label such as "09:00 - 09:59".
const char* const kHourlyRow =
    "<TR><TD class=\"style4\"><strTime/></TD><TD class=\"style5\"><strCount/></TD></TR>\r";
const char* const kHourlyEnd = QN_TABLE_CLOSE "<!--Hourly Table End -->\r";

// Must keep two columns, label and count, because its rows are made from kHourlyRow.
const char* const kControlHead =
    "<!--Control Table Start -->\r" QN_TABLE_OPEN("<strClass/>")
    "<TR>" QN_HEAD_CELL("45%", "Hour of day ") QN_HEAD_CELL("45%", "Count") "</TR>\r";
const char* const kControlEnd = QN_TABLE_CLOSE "<!--Control Table End -->\r";

#define QN_DAY_ROW(day) \
    "<TR><TD class=\"style4\"><B>" day "</B></TD><TD class=\"style5\"><strCount/></TD></TR>\r"
// The whole week is one template with seven equal count tags, so the values go in by position,
// Sunday first. A count of zero must be passed as "0": an empty text is skipped by ReplaceTagText,
// and Monday's value would then land in Sunday's row, with every later day moved up too.
const char* const kWeeklyTable =
    "<!--Weekly Table Start -->\r" QN_TABLE_OPEN("<strClass/>")
    "<TR><TD nowrap width=\"45%\" bgcolor=\"Silver\" align=\"center\"><DIV class=\"hed2\">Day of Week</DIV></TD>"
    "<TD nowrap width=\"45%\" bgcolor=\"Silver\" align=\"center\"><DIV class=\"hed2\">Number of Total Logins</DIV></TD></TR>\r"
    QN_DAY_ROW("Sunday") QN_DAY_ROW("Monday") QN_DAY_ROW("Tuesday") QN_DAY_ROW("Wednesday") QN_DAY_ROW("Thursday")
    QN_DAY_ROW("Friday") QN_DAY_ROW("Saturday") QN_TABLE_CLOSE "<!--Weekly Table End -->\r";
#undef QN_DAY_ROW

const char* const kMonthlyHead =
    "<!--montly Table Start -->\r" QN_TABLE_OPEN("<strClass/>")
    "<TR><TD nowrap width=\"45%\" bgcolor=\"Silver\" align=\"center\"><DIV class=\"hed2\">Activity By Month</DIV></TD>"
    "<TD nowrap width=\"45%\" bgcolor=\"Silver\" align=\"center\"><DIV class=\"hed2\">Number of Total Logins</DIV></TD></TR>\r";
// The month's name goes in through the general label tag here, while the part 1 services row has a
// month tag of its own.
const char* const kMonthlyRow =
    "<TR><TD class=\"style4\"><B><strTag/></B></TD><TD class=\"style5\"><strCount/></TD></TR>\r";
const char* const kMonthlyEnd = QN_TABLE_CLOSE "<!--montly Table End -->\r";

const char* const kTop10Head =
    "<!--Top10 Table Start -->\r" QN_TABLE_OPEN("<strClass/>")
    "<TR><TD nowrap width=\"45%\" bgcolor=\"Silver\" align=\"center\">UserID</TD>" QN_HEAD_CELL("45%", "Number of Logins") "</TR>\r";
// Filled by RowFiller in AppendTop10Table, which goes by position: the user ID first, then the
// count. Renaming a tag changes nothing there, but swapping the columns would swap the values'
// meaning.
const char* const kTop10Row =
    "<TR><TD class=\"style4\"><strUserID/></TD><TD class=\"style5\"><strCount/></TD></TR>\r";
const char* const kTop10End = QN_TABLE_CLOSE "<!--Top10 Table End -->\r";

// Opens the table without a header row: the user IDs start at once.
const char* const kUserIdHead = "<!-- UserID Table Start-->\r" QN_TABLE_OPEN("<strClass/>");
// AppendUsersThreeToARow splits this at its three tags into four pieces and indexes them 0 to 3,
// so another number of columns needs a change there too. With four users it writes two rows, the
// second holding one user and two non-breaking spaces.
const char* const kUserIdRow =
    "<TR><TD width=\"33%\" class=\"style5\"><strUserID/></TD>"
    "<TD width=\"33%\" class=\"style5\"><strUserID/></TD>"
    "<TD width=\"33%\" class=\"style5\"><strUserID/></TD></TR>\r";
const char* const kUserIdEnd = QN_TABLE_CLOSE "<!-- UserID Table End -->\r";
// Has neither span nor tag: no switch can hide this table, and the text is appended unfilled. That
// is why it needs its own end below, without a closing span.
const char* const kUserIdPlainHead =
    "<!-- UserID Table Start-->\r"
    "<TR><TD><TABLE width=\"89%\" align=\"center\" border=\"0\"><TR><TD>\r"
    "<TABLE class=\"rows\" width=\"100%\" border=\"1\" cellpadding=\"2\" cellspacing=\"0\" bordercolor=\"#2272B7\">\r";
const char* const kUserIdPlainEnd = "</TABLE>\r</TD></TR></TABLE>\r</TD></TR>\r<!-- UserID Table End -->\r";

// Opens a bare table and not a table row, so it belongs inside a cell that is already open.
// AppendLoginUserList closes it with a plain end tag, also when no user was found.
const char* const kLoginUserListHead =
    "<TABLE class=\"rows\" width=\"100%\" border=\"1\" bordercolor=\"#006699\" cellpadding=\"1\" cellspacing=\"0\">\r"
    "<TR><TD nowrap width=\"35%\" bgcolor=\"Silver\" align=\"center\"><DIV class=\"hed2\">Login UserID</DIV></TD></TR>\r";
const char* const kLoginUserListRow = "<TR><TD nowrap align=\"center\"><strUserID/></TD></TR>\r";

// Differs from QN_TABLE_OPEN in its border colour but must nest in the same way, since it ends
// with QN_TABLE_CLOSE.
const char* const kTagCountHead =
    "<TR><TD><SPAN id=\"<strClass/>\">\r"
    "<TABLE width=\"89%\" align=\"center\" border=\"0\"><TR><TD>\r"
    "<TABLE class=\"rows\" width=\"100%\" border=\"1\" cellpadding=\"2\" cellspacing=\"0\" bordercolor=\"#006699\">\r"
    "<TR>" QN_HEAD_CELL("30%", "Platforms") QN_HEAD_CELL("30%", "Number of Logins")
    QN_HEAD_CELL("30%", "Percentage of all Quillane Logins") "</TR>\r";
const char* const kTagCountRow =
    "<TR><TD class=\"style4\"><B><FONT color=\"#330033\"><strTag/></FONT></B></TD>"
    "<TD class=\"style5\"><countTag/></TD><TD class=\"style5\"><perTag/></TD></TR>\r";
const char* const kTagCountEnd = QN_TABLE_CLOSE;

#define QN_PLAIN_HEAD(width, text) "<TD nowrap width=\"" width "\" align=\"center\"><DIV class=\"hed2 style9\">" text "</DIV></TD>"
const char* const kClientVersionHead =
    "<!-- QNVersion Table Start-->\r" QN_TABLE_OPEN("<strClass/>")
    "<TR>" QN_PLAIN_HEAD("33%", "FileName") QN_PLAIN_HEAD("33%", "UserID") QN_PLAIN_HEAD("33%", "QNClient Version") "</TR>\r";
// Three tags in the order of the head's columns: file, user, client version.
const char* const kClientVersionRow =
    "<TR>" QN_BOLD_CELL("<strFileName/>") QN_BOLD_CELL("<strUserID/>") QN_BOLD_CELL("<strQnVer/>") "</TR>\r";
const char* const kClientVersionEnd = QN_TABLE_CLOSE "<!-- QNVersion Table End -->\r";
#undef QN_PLAIN_HEAD

// Like the plain user table it has no span to switch, and so has its own end without one.
const char* const kFileInfoHead =
    "<!-- FileInfo Table Start-->\r"
    "<TR><TD><TABLE width=\"89%\" align=\"center\" border=\"0\"><TR><TD>\r"
    "<TABLE class=\"rows\" width=\"100%\" border=\"1\" cellpadding=\"2\" cellspacing=\"0\" bordercolor=\"#2272B7\">\r"
    "<TR>" QN_BOLD_HEAD("25%", "FileName") QN_BOLD_HEAD("25%", "Size") QN_BOLD_HEAD("25%", "OU") QN_BOLD_HEAD("25%", "IP")
    "</TR>\r";
const char* const kFileInfoRow =
    "<TR>" QN_BOLD_CELL("<strFileName/>") QN_BOLD_CELL("<strSize/>") QN_BOLD_CELL("<strOU/>") QN_BOLD_CELL("<strIP/>") "</TR>\r";
const char* const kFileInfoEnd = "</TABLE>\r</TD></TR></TABLE>\r</TD></TR>\r<!-- FileInfo Table End -->\r";

// The services tables: a header row of spans of class "style11", one column per protocol.
#define QN_SERVICE_HEAD(width, text) \
    "<TD nowrap width=\"" width "\" align=\"center\"><SPAN class=\"style11\">" text "</SPAN></TD>"
#define QN_SERVICE_CELL(tag) "<TD class=\"style5\">" tag "</TD>"
// The id tag is built in here and not passed as with QN_TABLE_OPEN, so every head made from this
// has exactly one tag to fill.
#define QN_SERVICES_OPEN                                                                                  \
    "<TR><TD><SPAN id=\"<strClass/>\">\r"                                                                 \
    "<TABLE width=\"89%\" align=\"center\" border=\"0\"><TR><TD>\r"                                       \
    "<TABLE class=\"rows\" width=\"100%\" border=\"1\" cellpadding=\"2\" cellspacing=\"0\" bordercolor=\"#2272B7\">\r"
// The column order puts Voice before HTTP, unlike kHtmlProtocols, so a row cannot be filled by
// walking that table. Rows of part 1 must keep this order. The widths add up to 100: 16 and six
// times 14.
#define QN_PART1_HEAD(first)                                                                              \
    QN_SERVICES_OPEN "<TR bgcolor=\"Silver\">" QN_SERVICE_HEAD("16%", first) QN_SERVICE_HEAD("14%", "Quillane") \
    QN_SERVICE_HEAD("14%", "Voice") QN_SERVICE_HEAD("14%", "HTTP") QN_SERVICE_HEAD("14%", "POP3")             \
    QN_SERVICE_HEAD("14%", "IMAP4") QN_SERVICE_HEAD("14%", "SMTP") "</TR>\r"
// Takes the protocols part 1 leaves out, except CIFS, which has a page but no column in either
// part.
#define QN_PART2_HEAD(first)                                                                              \
    QN_SERVICES_OPEN "<TR bgcolor=\"Silver\">" QN_SERVICE_HEAD("16%", first) QN_SERVICE_HEAD("18%", "NNTP")    \
    QN_SERVICE_HEAD("18%", "FTP") QN_SERVICE_HEAD("18%", "Finger") QN_SERVICE_HEAD("18%", "LDAP")              \
    QN_SERVICE_HEAD("18%", "Gateway") "</TR>\r"
// Ends the row itself, so a template that uses it opens the row, gives the label cell and stops.
// "<strF/>" and "<strFi/>" cannot be mistaken for each other, as the search includes the closing
// slash.
#define QN_PART2_CELLS                                                                                    \
    QN_SERVICE_CELL("<strN/>") QN_SERVICE_CELL("<strF/>") QN_SERVICE_CELL("<strFi/>") QN_SERVICE_CELL("<strL/>") \
    QN_SERVICE_CELL("<strG/>") "</TR>\r"

const char* const kHourlyServices1Head = QN_PART1_HEAD("Hour of day");
// The tag of the Quillane column is spelled "<strQn/>" here but "<strQN/>" in the weekly and
// monthly rows. The search is case-sensitive, so the wrong spelling leaves the tag in the page
// without any sign of it in the return value.
const char* const kHourlyServices1Row =
    "<TR><TD class=\"style4\"><B><strTime/></B></TD>" QN_SERVICE_CELL("<strQn/>")
    QN_SERVICE_CELL("<strV/>") QN_SERVICE_CELL("<strH/>") QN_SERVICE_CELL("<strP/>") QN_SERVICE_CELL("<strI/>")
    QN_SERVICE_CELL("<strS/>") "</TR>\r";
const char* const kHourlyServices2Head = QN_PART2_HEAD("Hour of day");
const char* const kHourlyServices2Row = "<TR><TD class=\"style4\"><strTime/></TD>" QN_PART2_CELLS;
const char* const kWeeklyServices1Head = QN_PART1_HEAD("Day of Week");
const char* const kWeeklyServices1Row =
    "<TR><TD class=\"style4\"><B><strWeek/></B></TD>" QN_SERVICE_CELL("<strQN/>")
    QN_SERVICE_CELL("<strV/>") QN_SERVICE_CELL("<strH/>") QN_SERVICE_CELL("<strP/>") QN_SERVICE_CELL("<strI/>")
    QN_SERVICE_CELL("<strS/>") "</TR>\r";
const char* const kWeeklyServices2Head = QN_PART2_HEAD("Day of Week");
// kMonthlyServices2Row below is this same text, so a change to the label or its tag changes the
// monthly table too.
const char* const kWeeklyServices2Row =
    "<TR><TD class=\"style4\"><STRONG><strWeek/></STRONG></TD>" QN_PART2_CELLS;
const char* const kMonthlyServices1Head = QN_PART1_HEAD("Month");
const char* const kMonthlyServices1Row =
    "<TR><TD class=\"style4\"><B><strMonth/></B></TD>" QN_SERVICE_CELL("<strQN/>")
    QN_SERVICE_CELL("<strV/>") QN_SERVICE_CELL("<strH/>") QN_SERVICE_CELL("<strP/>") QN_SERVICE_CELL("<strI/>")
    QN_SERVICE_CELL("<strS/>") "</TR>\r";
const char* const kMonthlyServices2Head = QN_PART2_HEAD("Month");
// This row labels the month through the weekday tag.
const char* const kMonthlyServices2Row = kWeeklyServices2Row;
// Both ends close the tables and the span; the copies of the original differ in nothing a browser sees.
const char* const kServicesEnd1 = QN_TABLE_CLOSE;
const char* const kServicesEnd2 = QN_TABLE_CLOSE;

}  // namespace htmltpl

// --- Tag replacement

int ReplaceTagText(std::string& buffer, std::string_view tag, std::string_view value) {
    // An empty value leaves the tag standing and gives 0. Callers whose value may be empty pass
    // "&nbsp;" instead, as CellValue does.
    if (buffer.empty() || tag.empty() || value.empty()) return 0;
    // Finds the first occurrence only, searching from the start on every call: a tag that stands
    // twice takes two calls, and the order of the calls decides which value goes where.
    const size_t at = buffer.find(tag);
    // A tag that does not occur gives 1, just like a replacement, so the result tells only whether
    // an argument was empty.
    if (at == std::string::npos) return 1;
    // The inserted value is searched again by later calls. It must already be escaped: without a
    // raw "<" it cannot be taken for a tag.
    buffer.replace(at, tag.size(), value);
    return 1;
}

// Applies the pairs in the order given to a copy of the template, so a tag may be listed twice
// with two values. The copy and a fresh search per pair are fine for small tables; the long user
// and unit tables use pieces split once.
std::string FillTemplate(std::string_view tpl, std::initializer_list<std::pair<std::string_view, std::string_view>> tags) {
    std::string buffer(tpl);
    for (const auto& [tag, value] : tags) ReplaceTagText(buffer, tag, value);
    return buffer;
}

// --- Outside values

namespace {

// Windows-1252 characters 0x80 to 0x9F; the five undefined bytes keep their C1 code points.
constexpr uint16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Handles code points up to U+FFFF, which is enough for ValidUtf8: its largest value comes from
// the table above. U+20AC becomes the bytes E2 82 AC, and U+00E9 becomes C3 A9.
void AppendCodePoint(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Length of a well-formed UTF-8 sequence at `p` (no overlong forms, no surrogates, at most
// U+10FFFF), or 0.
size_t Utf8Length(const unsigned char* p, size_t left) {
    // Reads the first byte unchecked, so `left` must be at least 1.
    const unsigned char b = p[0];
    size_t n = 0;
    // The range allowed for the second byte, narrowed below for four lead bytes; that one check
    // settles overlong forms, surrogates and the upper limit.
    unsigned char lo = 0x80, hi = 0xBF;
    // C0 and C1 could only begin overlong forms, and 80 to BF are continuation bytes, so neither
    // counts as a lead and both end in the last branch.
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        // After E0 a second byte below A0 would encode a value under U+0800, which has a shorter
        // form.
        if (b == 0xE0) lo = 0xA0;
        // After ED a second byte above 9F would give the surrogates from U+D800 on.
        if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        // F0 needs at least 90 to reach U+10000, and F4 at most 8F to stay within U+10FFFF.
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    // Must come before the other bytes are read: a sequence cut off at the end of the value would
    // otherwise be read past its end.
    if (left < n) return 0;
    if (p[1] < lo || p[1] > hi) return 0;
    for (size_t i = 2; i < n; ++i) {
        if (p[i] < 0x80 || p[i] > 0xBF) return 0;
    }
    return n;
}

}  // namespace

// Decides anew at each position: a well-formed sequence is copied, any other high byte is read as
// one Windows-1252 character. A value that mixes both encodings thus still comes out valid, and
// text that is already UTF-8 stays unchanged.
std::string ValidUtf8(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    const auto* p = reinterpret_cast<const unsigned char*>(raw.data());
    size_t i = 0;
    while (i < raw.size()) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        const size_t n = Utf8Length(p + i, raw.size() - i);
        if (n > 0) {
            out.append(raw.data() + i, n);
            i += n;
        } else {
            // From A0 up the byte equals its code point; below that the table gives it. A lone E9
            // at the end of a value becomes U+00E9.
            AppendCodePoint(out, b < 0xA0 ? kCp1252High[b - 0x80] : b);
            // Moves on by one byte only, so the bytes after a bad lead are judged on their own. A
            // cut-off E2 82 gives two characters, U+00E2 and U+201A.
            ++i;
        }
    }
    return out;
}

// Takes raw text and must be applied once: a second pass would turn "&amp;" into "&amp;amp;". An
// empty value appends nothing, so callers write the non-breaking space themselves.
void AppendHtmlValue(std::string& out, std::string_view raw) {
    // Most values are plain ASCII without a character to escape: they go in as they are.
    bool plain = true;
    for (char c : raw) {
        const auto b = static_cast<unsigned char>(c);
        // A high byte is enough to leave the short way, since it may need repair. The comparison
        // uses the unsigned value because a plain char above 7F may be negative.
        if (b >= 0x80 || b < 0x20 || b == 0x7F || c == '&' || c == '<' || c == '>' || c == '"' || c == '\'') {
            plain = false;
            break;
        }
    }
    if (plain) {
        out.append(raw);
        return;
    }
    // Repaired first and escaped afterwards; the escapes then work on valid UTF-8, where bytes of
    // a longer sequence never equal one of the characters below.
    const std::string text = ValidUtf8(raw);
    out.reserve(out.size() + text.size() + 16);
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            // Both kinds of quote are escaped because values also stand inside attributes, such as
            // an anchor's name or a link.
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            // A page holds no line feed, and a control character shows as nothing useful.
            case '\n': case '\r': case '\t': out += ' '; break;
            default:
                // The cast keeps the bytes of multi-byte characters out of this test, so they pass
                // through unchanged. A byte such as 01 is shown as the replacement character.
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                    out += "&#xFFFD;";
                } else {
                    out += c;
                }
        }
    }
}

// Gives an empty string for an empty value, which FillTemplate would skip and so leave the tag;
// RowFiller::Append copes with it.
std::string HtmlValue(std::string_view raw) {
    std::string out;
    AppendHtmlValue(out, raw);
    return out;
}

// Returns one piece more than there are tags, so there is at least one, and writing piece, value,
// piece rebuilds the row. Pieces may be empty, for instance when the template ends in a tag.
std::vector<std::string> SplitTemplate(std::string_view tpl, std::string_view tag) {
    std::vector<std::string> pieces;
    size_t from = 0;
    // The test for an empty tag is needed because an empty text is found at any position, and the
    // loop would never end. The whole template then comes back as one piece.
    for (size_t at = tpl.find(tag); !tag.empty() && at != std::string_view::npos; at = tpl.find(tag, from)) {
        pieces.emplace_back(tpl.substr(from, at - from));
        from = at + tag.size();
    }
    pieces.emplace_back(tpl.substr(from));
    return pieces;
}

// Cuts the template at anything of the form "<letters/>" and drops the names, so values are
// matched by position alone. kTop10Row gives three pieces around its two tags.
RowFiller::RowFiller(std::string_view tpl) {
    size_t from = 0;
    for (size_t at = tpl.find('<'); at != std::string_view::npos; at = tpl.find('<', at + 1)) {
        size_t end = at + 1;
        while (end < tpl.size() && ((tpl[end] >= 'a' && tpl[end] <= 'z') || (tpl[end] >= 'A' && tpl[end] <= 'Z'))) ++end;
        // Passes over ordinary markup: "</TD>" and "<!--" have no letter after the bracket, and
        // "<TD class" is not followed by "/>". A self-closing element such as "<BR/>" would count
        // as a tag, so a row template must not contain one.
        if (end == at + 1 || tpl.substr(end, 2) != "/>") continue;
        pieces_.emplace_back(tpl.substr(from, at - from));
        from = end + 2;
        // Stands on the tag's closing bracket, so that the loop's search from the next character
        // resumes right behind the tag.
        at = end + 1;
    }
    pieces_.emplace_back(tpl.substr(from));
}

// The reference points into this object, so it holds as long as the RowFiller does. An index past
// the last piece gives an empty text instead of a failure, which means a template with too few
// tags shows up as missing markup.
const std::string& RowFiller::Piece(size_t i) const {
    static const std::string kNone;
    return i < pieces_.size() ? pieces_[i] : kNone;
}

// Values go in as they are and must already be escaped. Missing values, like empty ones, become
// non-breaking spaces, and surplus ones are ignored.
void RowFiller::Append(std::string& out, std::initializer_list<std::string_view> values) const {
    auto value = values.begin();
    for (size_t i = 0; i < pieces_.size(); ++i) {
        out += pieces_[i];
        // The last piece has no gap after it; without this stop a row would end in an extra
        // non-breaking space.
        if (i + 1 == pieces_.size()) break;
        if (value != values.end() && !value->empty()) {
            out += *value;
        } else {
            out += "&nbsp;";
        }
        // Guarded because stepping an iterator beyond the end of the list is undefined, which a
        // list shorter than the gaps would cause.
        if (value != values.end()) ++value;
    }
}

// Keeps only the characters that are unreserved in URLs, so it suits a single part and not a whole
// address: a slash becomes %2F and the colon of an IPv6 address %3A. Bytes are encoded one by one
// without UTF-8 repair.
std::string UrlPart(std::string_view raw) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(raw.size());
    for (char ch : raw) {
        // The unsigned value is needed for the digits below: a negative char shifted right would
        // index outside kHex.
        const auto c = static_cast<unsigned char>(ch);
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~';
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}
