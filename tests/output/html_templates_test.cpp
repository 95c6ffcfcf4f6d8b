// The HTML report's templates and their filling: the tag replacement, the conversions of outside
// values, and the templates' own text (carriage returns only, no tag a filler does not know).
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "output/html_report.h"
#include "output/html_templates.h"

namespace {

// The tags the fragments fill.
const std::set<std::string> kKnownTags = {
    "<strImgPath/>", "<strImgName/>", "<strClass/>", "<strImgClass/>", "<strTitle/>", "<strName/>",
    "<strDateTime/>", "<strTime/>", "<strCount/>", "<strUserID/>", "<strIP/>", "<strCountry/>", "<strOU/>",
    "<strFileName/>", "<strSize/>", "<strWeek/>", "<strMonth/>", "<strTag/>", "<countTag/>", "<perTag/>",
    "<aTag/>", "<total/>", "<strQn/>", "<strQN/>", "<strQnVer/>", "<strV/>", "<strH/>", "<strP/>", "<strI/>",
    "<strS/>", "<strN/>", "<strF/>", "<strFi/>", "<strL/>", "<strG/>"};

}  // namespace

// ReplaceTagText fills one occurrence per call, so the order of calls decides which weekday gets
// which count. The values 11, 22 up to 77 differ from one another, and searching for them between
// ">" and "<" ties each to a whole cell.
TEST(HtmlTemplates, ReplaceTagFillsOccurrencesInOrder) {
    std::string weekly(htmltpl::kWeeklyTable);
    ReplaceTagText(weekly, "<strClass/>", "w");
    // A return of 1 doesn't prove that a tag was filled, since an absent tag gives 1 as well. The
    // searches below do that: no count tag may be left over, and each of the seven values must
    // stand in the table.
    for (int i = 1; i <= 7; ++i) EXPECT_EQ(ReplaceTagText(weekly, "<strCount/>", std::to_string(i * 11)), 1);
    EXPECT_EQ(weekly.find("<strCount/>"), std::string::npos);
    size_t last = 0;
    for (int i = 1; i <= 7; ++i) {
        const size_t at = weekly.find(">" + std::to_string(i * 11) + "<");
        ASSERT_NE(at, std::string::npos) << i;
        // Each cell must lie further on than the one before it, which proves that the tags are
        // filled from front to back.
        EXPECT_GT(at, last) << "value " << i << " out of order";
        last = at;
    }
    // The week starts on Sunday: the first value, 11, belongs to Sunday and the seventh, 77, to
    // Saturday. A filler that starts with Monday would shift all the counts by a day.
    EXPECT_NE(weekly.find("<B>Sunday</B></TD><TD class=\"style5\">11<"), std::string::npos);
    EXPECT_NE(weekly.find("<B>Saturday</B></TD><TD class=\"style5\">77<"), std::string::npos);
}

// The result tells whether the arguments could be used: 0 when the buffer, the tag or the value is
// empty, otherwise 1. In particular an empty value doesn't erase its tag, so a filler that wants
// an empty cell has to pass some other text.
TEST(HtmlTemplates, ReplaceTagEdgeCases) {
    struct Case {
        std::string buffer, tag, value;
        int result;
        std::string after;
    };
    const Case cases[] = {
        {"a<strTitle/>b", "<strTitle/>", "", 0, "a<strTitle/>b"},          // empty value: tag stays
        {"", "<strTitle/>", "x", 0, ""},                                      // empty buffer
        {"a<strTitle/>b", "", "x", 0, "a<strTitle/>b"},                       // empty tag
        {"abc", "<strTitle/>", "x", 1, "abc"},                                // absent tag
        {"<strTitle/>-<strTitle/>", "<strTitle/>", "1", 1, "1-<strTitle/>"},  // first occurrence only
        {"<strTitle/>", "<strTitle/>", "<strTitle/>!", 1, "<strTitle/>!"},    // value holding the tag
    };
    for (const Case& c : cases) {
        std::string buffer = c.buffer;
        EXPECT_EQ(ReplaceTagText(buffer, c.tag, c.value), c.result) << c.buffer;
        EXPECT_EQ(buffer, c.after) << c.buffer;
    }
    // The value's own tag is found again by the next replacement.
    std::string buffer = "<strTitle/>";
    // After this call the buffer holds "<strTitle/>!", and the next one turns it into "x!". A
    // value that contains tag text is therefore open to later replacements. HtmlValue turns "<"
    // into "&lt;", so a value that went through it no longer matches a tag.
    ReplaceTagText(buffer, "<strTitle/>", "<strTitle/>!");
    ReplaceTagText(buffer, "<strTitle/>", "x");
    EXPECT_EQ(buffer, "x!");
    CHtmlReportWriter writer;
    std::string viaMember = "<strName/>";
    EXPECT_EQ(writer.ReplaceTag(viaMember, "<strName/>", "ac"), 1);
    EXPECT_EQ(viaMember, "ac");
}

// HtmlValue repairs the encoding and escapes the markup characters. Bytes that form no valid UTF-8
// are read one at a time as Windows-1252. The surrogate case shows this: ED becomes U+00ED (C3
// AD), A0 becomes U+00A0 (C2 A0) and 80 becomes the euro sign (E2 82 AC).
TEST(HtmlTemplates, OutsideValuesAreEscapedAndValidUtf8) {
    const std::pair<std::string, std::string> cases[] = {
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"a&b \"c\" 'd'", "a&amp;b &quot;c&quot; &#39;d&#39;"},
        {"M\xC3\xBCller", "M\xC3\xBCller"},              // UTF-8 stays
        {"M\xFCller", "M\xC3\xBCller"},                  // Windows-1252 u umlaut
        {"\x80 \x9F", "\xE2\x82\xAC \xC5\xB8"},          // euro sign, Y diaeresis
        {"\xC3", "\xC3\x83"},                            // a lead byte alone
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},  // a surrogate is no UTF-8
        {"line\nbreak\r", "line break "},                // no line feed reaches a page
    };
    for (const auto& [raw, escaped] : cases) EXPECT_EQ(HtmlValue(raw), escaped) << raw;
    // A valid four-byte sequence passes unchanged, so characters above U+FFFF survive the repair.
    EXPECT_EQ(ValidUtf8("\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(UrlPart("Login Hourly Chart.png"), "Login%20Hourly%20Chart.png");
    // UrlPart encodes a single part of an address. Since "/" becomes "%2F", a whole path must not
    // be passed through it at once, or its separators would be lost.
    EXPECT_EQ(UrlPart("a&b c/d?e=f"), "a%26b%20c%2Fd%3Fe%3Df");
    EXPECT_EQ(UrlPart("10.0.0.1"), "10.0.0.1");
}

TEST(HtmlTemplates, TemplatesHoldCarriageReturnsAndKnownTagsOnly) {
    const char* const all[] = {
        htmltpl::kPageHead, htmltpl::kNavigationStart, htmltpl::kPeriodNavigation, htmltpl::kNavigationEnd,
        htmltpl::kPageFooter, htmltpl::kMainTitle, htmltpl::kRule, htmltpl::kSubTitle,
        htmltpl::kSubTitleClassImage, htmltpl::kSubTitleImage, htmltpl::kSubTitleClass, htmltpl::kImage,
        htmltpl::kCollapsibleImage, htmltpl::kImageRow, htmltpl::kSummaryAnchorBar, htmltpl::kMainProtocolAnchorBar,
        htmltpl::kTopAnchor, htmltpl::kAccessHead, htmltpl::kAccessRow, htmltpl::kAccessRowUnlinked,
        htmltpl::kAccessTotal, htmltpl::kIpHead, htmltpl::kIpRow, htmltpl::kIpRowPlain, htmltpl::kIpListHead,
        htmltpl::kIpListRow, htmltpl::kIpListRowPlain, htmltpl::kIpEnd, htmltpl::kOuHead, htmltpl::kOuRow,
        htmltpl::kOuEnd, htmltpl::kHourlyHead, htmltpl::kHourlyRow, htmltpl::kHourlyEnd, htmltpl::kControlHead,
        htmltpl::kControlEnd, htmltpl::kWeeklyTable, htmltpl::kMonthlyHead, htmltpl::kMonthlyRow,
        htmltpl::kMonthlyEnd, htmltpl::kTop10Head, htmltpl::kTop10Row, htmltpl::kTop10End, htmltpl::kUserIdHead,
        htmltpl::kUserIdRow, htmltpl::kUserIdEnd, htmltpl::kUserIdPlainHead, htmltpl::kUserIdPlainEnd,
        htmltpl::kLoginUserListHead, htmltpl::kLoginUserListRow, htmltpl::kTagCountHead, htmltpl::kTagCountRow,
        htmltpl::kTagCountEnd, htmltpl::kClientVersionHead, htmltpl::kClientVersionRow, htmltpl::kClientVersionEnd,
        htmltpl::kFileInfoHead, htmltpl::kFileInfoRow, htmltpl::kFileInfoEnd, htmltpl::kHourlyServices1Head,
        htmltpl::kHourlyServices1Row, htmltpl::kHourlyServices2Head, htmltpl::kHourlyServices2Row,
        htmltpl::kWeeklyServices1Head, htmltpl::kWeeklyServices1Row, htmltpl::kWeeklyServices2Head,
        htmltpl::kWeeklyServices2Row, htmltpl::kMonthlyServices1Head, htmltpl::kMonthlyServices1Row,
        htmltpl::kMonthlyServices2Head, htmltpl::kMonthlyServices2Row, htmltpl::kServicesEnd1,
        htmltpl::kServicesEnd2};
    // Collects the tags met in all templates, so that the comparison at the end also catches a
    // known tag that no template uses any more.
    std::set<std::string> seen;
    auto check = [&](const std::string& text) {
        EXPECT_EQ(text.find('\n'), std::string::npos) << text.substr(0, 80);
        EXPECT_EQ(text.find("http:"), std::string::npos) << text.substr(0, 80);
        // A tag is "<", letters, "/>", without blanks.
        for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
            // Ordinary markup drops out here: "</TD>" has no letter after "<", and "<B>" isn't
            // followed by "/>". A self-closing element such as "<br/>" would count as a tag and
            // fail the test.
            size_t end = at + 1;
            while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
            // When the letters run up to the end of the text, end equals its size. The compare
            // call accepts that position and finds an empty rest, which is unequal to "/>".
            if (end > at + 1 && text.compare(end, 2, "/>") == 0) {
                const std::string tag = text.substr(at, end + 2 - at);
                EXPECT_TRUE(kKnownTags.count(tag)) << tag;
                seen.insert(tag);
            }
        }
    };
    for (const char* t : all) check(t);
    for (const char* t : htmltpl::kNavigationEntries) check(t);
    // Every one of the 35 tags has a template that holds it.
    EXPECT_EQ(seen, kKnownTags);
    // The section switches name their elements as often as their fillers replace them.
    EXPECT_EQ(std::string(htmltpl::kSubTitleClassImage).find("<strTitle/>") != std::string::npos, true);
    // Four of each tag means four calls of ReplaceTagText for each. Changing the number in the
    // template means changing the number of calls with it, or a raw tag stays on the page.
    const std::string classImage(htmltpl::kSubTitleClassImage);
    size_t classes = 0, images = 0;
    for (size_t at = classImage.find("<strClass/>"); at != std::string::npos; at = classImage.find("<strClass/>", at + 1)) ++classes;
    for (size_t at = classImage.find("<strImgClass/>"); at != std::string::npos; at = classImage.find("<strImgClass/>", at + 1)) ++images;
    EXPECT_EQ(classes, 4u);
    EXPECT_EQ(images, 4u);
}
