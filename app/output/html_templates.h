// The HTML report's templates: fixed pieces of page text with place-holder tags such as
// "<strTitle/>", the tag replacement that fills them, and the conversions every outside value goes
// through before it reaches a page (valid UTF-8, HTML escapes, URL encoding of link parts).
// Template lines end with a carriage return alone; no template holds a line feed.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace htmltpl {

// Page frame.
extern const char* const kPageHead;
extern const char* const kNavigationStart;
// The sixteen navigation entries, in the order the header appends them (quillane.html first,
// orgunit.html last); each holds "<strImgPath/>" once.
extern const char* const kNavigationEntries[16];
extern const char* const kPeriodNavigation;
extern const char* const kNavigationEnd;
extern const char* const kPageFooter;

// Titles, rules, images and anchor bars.
extern const char* const kMainTitle;
extern const char* const kRule;
extern const char* const kSubTitle;
extern const char* const kSubTitleClassImage;
extern const char* const kSubTitleImage;
extern const char* const kSubTitleClass;
extern const char* const kImage;
extern const char* const kCollapsibleImage;
extern const char* const kImageRow;
extern const char* const kSummaryAnchorBar;
extern const char* const kMainProtocolAnchorBar;
extern const char* const kTopAnchor;

// Tables: head, row, end.
extern const char* const kAccessHead;
extern const char* const kAccessRow;
extern const char* const kAccessRowUnlinked;
extern const char* const kAccessTotal;
extern const char* const kIpHead;
extern const char* const kIpRow;
extern const char* const kIpRowPlain;
extern const char* const kIpListHead;
extern const char* const kIpListRow;
extern const char* const kIpListRowPlain;
extern const char* const kIpEnd;
extern const char* const kOuHead;
extern const char* const kOuRow;
extern const char* const kOuEnd;
extern const char* const kHourlyHead;
extern const char* const kHourlyRow;
extern const char* const kHourlyEnd;
extern const char* const kControlHead;
extern const char* const kControlEnd;
extern const char* const kWeeklyTable;
extern const char* const kMonthlyHead;
extern const char* const kMonthlyRow;
extern const char* const kMonthlyEnd;
extern const char* const kTop10Head;
extern const char* const kTop10Row;
extern const char* const kTop10End;
extern const char* const kUserIdHead;
extern const char* const kUserIdRow;
extern const char* const kUserIdEnd;
extern const char* const kUserIdPlainHead;
extern const char* const kUserIdPlainEnd;
extern const char* const kLoginUserListHead;
extern const char* const kLoginUserListRow;
extern const char* const kTagCountHead;
extern const char* const kTagCountRow;
extern const char* const kTagCountEnd;
extern const char* const kClientVersionHead;
extern const char* const kClientVersionRow;
extern const char* const kClientVersionEnd;
extern const char* const kFileInfoHead;
extern const char* const kFileInfoRow;
extern const char* const kFileInfoEnd;
extern const char* const kHourlyServices1Head;
extern const char* const kHourlyServices1Row;
extern const char* const kHourlyServices2Head;
extern const char* const kHourlyServices2Row;
extern const char* const kWeeklyServices1Head;
extern const char* const kWeeklyServices1Row;
extern const char* const kWeeklyServices2Head;
extern const char* const kWeeklyServices2Row;
extern const char* const kMonthlyServices1Head;
extern const char* const kMonthlyServices1Row;
extern const char* const kMonthlyServices2Head;
extern const char* const kMonthlyServices2Row;
extern const char* const kServicesEnd1;  // part 1 of the weekly and monthly tables: span then tables
extern const char* const kServicesEnd2;  // every other part: tables then span

}  // namespace htmltpl

// Replaces the first occurrence of `tag` in `buffer` by `value`, unchanged. 0 (nothing changed)
// when any of the three is empty; 1 otherwise, also when the tag does not occur.
int ReplaceTagText(std::string& buffer, std::string_view tag, std::string_view value);

// A copy of `tpl` with each (tag, value) pair replaced once, in list order: a tag that stands
// several times in the template is listed once per occurrence.
std::string FillTemplate(std::string_view tpl, std::initializer_list<std::pair<std::string_view, std::string_view>> tags);

// An outside text as page text: bytes that are not UTF-8 read as Windows-1252, then & < > " and '
// written as character references.
std::string HtmlValue(std::string_view raw);
// The same, appended to `out` (the rows of large tables are built in place).
void AppendHtmlValue(std::string& out, std::string_view raw);
// A template cut at every occurrence of one tag: the pieces between them, in order (one more
// piece than occurrences), so that a row is filled by appending pieces and values in turn.
std::vector<std::string> SplitTemplate(std::string_view tpl, std::string_view tag);
// A row template cut once at its tags ("<" letters "/>"): a row is its pieces with the values
// between them, in the order the tags stand in the text, as ReplaceTagText would fill it from
// values holding no tag. Values go in as given (escaped by the caller); an empty one becomes a
// non-breaking space. Large tables are built with it in place.
class RowFiller {
public:
    explicit RowFiller(std::string_view tpl);
    void Append(std::string& out, std::initializer_list<std::string_view> values) const;
    size_t Slots() const { return pieces_.size() - 1; }
    // The text before slot `i` (i == Slots(): after the last); "" outside.
    const std::string& Piece(size_t i) const;

private:
    std::vector<std::string> pieces_;
};
// Valid UTF-8 of an outside text (bytes that are not UTF-8 read as Windows-1252).
std::string ValidUtf8(std::string_view raw);
// Percent-encoding of a link part: every byte but letters, digits, "-", ".", "_" and "~".
std::string UrlPart(std::string_view raw);
