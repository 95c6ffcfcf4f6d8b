// The page frame and the fragments every page shares: the run's cached header with its navigation,
// the footer, the main title with its date text, the sub-titles, images, rule and top anchor bar.
#include <cstdio>

#include "core/preferences.h"
#include "data/data_set.h"
#include "output/html_report.h"
#include "output/html_templates.h"
#include "runtime/time/dates.h"

namespace {

// Relative folder that every image path in a page starts with. It has to match the "Images/"
// prefix ExportReportAssets writes under, or the pages point at pictures that are not there.
constexpr std::string_view kImages = "Images";

// Zero-based from Sunday, while a DateRecord counts its days from 1, so readers subtract 1 after
// checking the range.
const char* const kWeekdayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonthNames[12] = {"January", "February", "March", "April", "May", "June",
                                     "July", "August", "September", "October", "November", "December"};

// The settings pair of each navigation entry, in the entries' order.
struct NavigationGate {
    // Both settings must be on for the entry to appear: this one belongs to the single page, the
    // second to a group of pages.
    size_t first;
    size_t second;
};
// Runs parallel to htmltpl::kNavigationEntries: the same index picks the gate and the entry's
// template, so a row added or moved here must be added or moved there too. The first twelve rows
// share PColOutPut, so turning that off hides all twelve at once.
constexpr NavigationGate kNavigationGates[16] = {
    {pref::Quillane, pref::PColOutPut},        {pref::Web, pref::PColOutPut},
    {pref::Voice, pref::PColOutPut},           {pref::Pop, pref::PColOutPut},
    {pref::Imap, pref::PColOutPut},            {pref::Smtp, pref::PColOutPut},
    {pref::Nntp, pref::PColOutPut},            {pref::Ftp, pref::PColOutPut},
    {pref::Cifs, pref::PColOutPut},            {pref::Finger, pref::PColOutPut},
    {pref::Ldap, pref::PColOutPut},            {pref::GatewayActivity, pref::PColOutPut},
    {pref::Actions, pref::StatControlOutPut},  {pref::UsersDailyActivity, pref::UserActivityOutPut},
    {pref::ActivityByIp, pref::IPActivityOutPut}, {pref::OuActivity, pref::OUActivityOutPut},
};
// Index of the OuActivity row above; it has to follow that row if the table changes.
constexpr int kOrgUnitEntry = 15;

}  // namespace

// One call fills one occurrence of the tag. Callers repeat the call where a template names a tag
// several times, and a call that finds no tag left changes nothing.
int CHtmlReportWriter::ReplaceTag(std::string& buffer, std::string_view tag, std::string_view value) {
    return ReplaceTagText(buffer, tag, value);
}

// The header is built on the first call and kept under "HtmlHeader" in the live tables, so a
// preference changed later does not show until that entry is gone. The reference points into the
// map: it survives other insertions but not the removal of this entry, so a page copies the text
// before adding to it.
const std::string& CHtmlReportWriter::GetPageHeader() {
    std::map<std::string, std::string>& cache = LiveReportTables().AllFilesCache;
    auto found = cache.find("HtmlHeader");
    if (found == cache.end()) found = cache.emplace("HtmlHeader", BuildPageHeader()).first;
    return found->second;
}

std::string CHtmlReportWriter::BuildPageHeader() {
    const Preferences& prefs = GetPreferences();
    std::string header;
    // Only a starting capacity to save regrowth; a longer header still fits.
    header.reserve(8192);
    auto withImages = [this](const char* tpl) {
        std::string text(tpl);
        // Four passes cover up to four image paths in one fragment. A template with a fifth would
        // keep the raw tag in the page, so raise the count with the template.
        for (int i = 0; i < 4; ++i) ReplaceTag(text, "<strImgPath/>", kImages);
        return text;
    };
    header += withImages(htmltpl::kPageHead);
    header += withImages(htmltpl::kNavigationStart);
    for (int i = 0; i < 16; ++i) {
        if (!prefs.IsOn(kNavigationGates[i].first) || !prefs.IsOn(kNavigationGates[i].second)) continue;
        // The units' page is left out when the report writes none (no unit was collected).
        if (i == kOrgUnitEntry && !WritesOrgUnitPage()) continue;
        header += withImages(htmltpl::kNavigationEntries[i]);
    }
    // QueueLaterPagesCharts tests the same two settings before it asks for the period pages'
    // charts; change the two together.
    if (prefs.IsOn(pref::LoginDetails) && prefs.IsOn(pref::HourlyActivityOutPut)) {
        header += withImages(htmltpl::kPeriodNavigation);
    }
    header += withImages(htmltpl::kNavigationEnd);
    return header;
}

std::string& CHtmlReportWriter::AppendPageFooter(std::string& page) {
    std::string text(htmltpl::kPageFooter);
    for (int i = 0; i < 4; ++i) ReplaceTag(text, "<strImgPath/>", kImages);
    return page += text;
}

// The time comes from HtmlReportNow and is split into calendar fields here; the title is escaped,
// so callers pass plain text.
std::string& CHtmlReportWriter::AppendMainTitle(std::string& page, std::string_view title) {
    DateRecord date{};
    SecondsToDateRecord(HtmlReportNow(), &date);
    // A day outside 1 to 7 gives an empty name instead of a read outside the table; the month
    // below is guarded the same way for 1 to 12.
    const char* weekday = date.dayOfWeek >= 1 && date.dayOfWeek <= 7 ? kWeekdayNames[date.dayOfWeek - 1] : "";
    const char* month = date.month >= 1 && date.month <= 12 ? kMonthNames[date.month - 1] : "";
    char when[160];
    // The numbers are not padded: five minutes and three seconds past nine reads 9:5:3. snprintf
    // cuts the text at 159 characters, well above what the fields need.
    std::snprintf(when, sizeof when, "%s%s,%s %d, %d-%d:%d:%d", " Report generated on ", weekday, month, date.day,
                  date.year, date.hour, date.minute, date.second);
    // The date text goes in unescaped, since it is made only of fixed words and numbers.
    return page += FillTemplate(htmltpl::kMainTitle, {{"<strDateTime/>", when}, {"<strTitle/>", HtmlValue(title)}});
}

std::string& CHtmlReportWriter::AppendHorizontalRule(std::string& page) { return page += htmltpl::kRule; }

std::string& CHtmlReportWriter::AppendTopAnchor(std::string& page) { return page += htmltpl::kTopAnchor; }

std::string& CHtmlReportWriter::AppendSubTitle(std::string& page, std::string_view title, std::string_view anchor) {
    return page += FillTemplate(htmltpl::kSubTitle, {{"<strTitle/>", HtmlValue(title)}, {"<strName/>", HtmlValue(anchor)}});
}

// The section goes in as given, without HtmlValue, so pass a plain class name such as "qn". Title
// and anchor are escaped.
std::string& CHtmlReportWriter::AppendSubTitleWithClass(std::string& page, std::string_view title,
                                                        std::string_view anchor, std::string_view section) {
    std::string text(htmltpl::kSubTitleClass);
    for (int i = 0; i < 4; ++i) ReplaceTag(text, "<strClass/>", section);
    ReplaceTag(text, "<strTitle/>", HtmlValue(title));
    ReplaceTag(text, "<strName/>", HtmlValue(anchor));
    return page += text;
}

// Pass the same imageId to the AppendCollapsibleImage call that follows, as the hourly section
// does with "h1"; that shared name is what ties the heading to its chart.
std::string& CHtmlReportWriter::AppendSubTitleWithClassAndImage(std::string& page, std::string_view title,
                                                                std::string_view anchor, std::string_view section,
                                                                std::string_view imageId) {
    std::string text(htmltpl::kSubTitleClassImage);
    for (int i = 0; i < 4; ++i) ReplaceTag(text, "<strClass/>", section);
    for (int i = 0; i < 4; ++i) ReplaceTag(text, "<strImgClass/>", imageId);
    ReplaceTag(text, "<strTitle/>", HtmlValue(title));
    ReplaceTag(text, "<strName/>", HtmlValue(anchor));
    return page += text;
}

std::string& CHtmlReportWriter::AppendSubTitleWithImageClass(std::string& page, std::string_view title,
                                                             std::string_view anchor, std::string_view imageId) {
    std::string text(htmltpl::kSubTitleImage);
    // The template names the image twice; the further replacements find nothing.
    for (int i = 0; i < 4; ++i) ReplaceTag(text, "<strImgClass/>", imageId);
    ReplaceTag(text, "<strTitle/>", HtmlValue(title));
    ReplaceTag(text, "<strName/>", HtmlValue(anchor));
    return page += text;
}

// The file name is encoded as part of a URL, not as page text, because it ends up in the image's
// address.
std::string& CHtmlReportWriter::AppendImage(std::string& page, std::string_view fileName) {
    return page += FillTemplate(htmltpl::kImage, {{"<strImgPath/>", kImages}, {"<strImgName/>", UrlPart(fileName)}});
}

// The imageId must repeat the one given to the heading above the image.
std::string& CHtmlReportWriter::AppendCollapsibleImage(std::string& page, std::string_view fileName,
                                                       std::string_view imageId) {
    return page += FillTemplate(htmltpl::kCollapsibleImage, {{"<strImgClass/>", imageId},
                                                             {"<strImgPath/>", kImages},
                                                             {"<strImgName/>", UrlPart(fileName)}});
}

std::string& CHtmlReportWriter::AppendImageRow(std::string& page, std::string_view fileName) {
    return page += FillTemplate(htmltpl::kImageRow, {{"<strImgPath/>", kImages}, {"<strImgName/>", UrlPart(fileName)}});
}
