// The link scanner's state machine and the URL encoders.
#include "runtime/textops/link_scanner.h"

#include <cstdio>
#include <cstring>

#include "runtime/encoding/codepage_registry.h"
#include "runtime/pstring.h"

namespace {

// Finds web and mail addresses in text fed byte by byte, and encodes or decodes percent escapes in
// URLs. Feed passes bytes to ScanChar, which collects a candidate in token_ and moves through the
// states below; when a byte cannot continue it, Flush decides whether the candidate is a link and
// reports it. In mode 1 the remaining text is passed on as plain characters. State lives in the
// object between calls, so a text must be closed with a null Feed to release its last token. The
// URL functions are separate and share one escape test and one decoder.
enum State {
    kIdle = 0, kQuoted = 1, kWord = 2, kColon = 3, kSlash = 4, kDoubleSlash = 5, kHost = 6, kPath = 7,
    kLocal = 8, kBlank = 9, kAfterAt = 10, kDomain = 11, kDomainLiteral = 12, kAfterPrefix = 13
};

bool IsAlnum(uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsScheme(uint8_t c) { return IsAlnum(c) || c == '+' || c == '-' || c == '.'; }
// The test of c comes first because strchr also finds the terminator, so a zero byte would count
// as a member of the set.
bool IsUrl(uint8_t c) { return IsAlnum(c) || (c && std::strchr("$-_.+!*'(),;/?:@&=%", c)); }
bool IsPath(uint8_t c) { return IsUrl(c) || (c && std::strchr("`{}|\\^~[]#", c)); }
bool IsHost(uint8_t c) { return IsAlnum(c) || c == '.' || c == '-'; }
bool IsDomain(uint8_t c) { return IsAlnum(c) || c == '.' || c == '-' || c == '_'; }
bool IsBracket(uint8_t c) { return c && std::strchr("()[]{}", c); }

bool IsAddressChar(uint8_t c, bool inQuotes) {
    if (c < 32 || c >= 0x80 || c == 127) return false;
    // Blanks, quotes and the listed marks, '@' among them, are address characters only inside
    // quotes.
    if (!inQuotes && (c == ' ' || c == '"' || std::strchr("()<>@,;:\\.[]", c))) return false;
    return true;
}

// Gives 0 for anything but an opening bracket; the scanner reads 0 as "not inside a bracket".
char CloserOf(uint8_t c) { return c == '(' ? ')' : (c == '[' ? ']' : (c == '{' ? '}' : 0)); }

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

}  // namespace

CLinkScanner::CLinkScanner(int mode, bool strict) : mode_(mode), strict_(strict) { token_[0] = 0; }

void CLinkScanner::SetCodePage(uint16_t codePage) {
    codePage_ = codePage;
    // Clearing the ranges first matters: a low bound of 0 marks a range as unused, and code pages
    // outside the list then have no lead bytes.
    lead1Low_ = lead1High_ = lead2Low_ = lead2High_ = 0;
    switch (codePage) {
        case 932: case 10001:
            lead1Low_ = 0x81; lead1High_ = 0x9F; lead2Low_ = 0xE0; lead2High_ = 0xEF; break;
        case 936: case 949: case 10003: case 10025: case 20001:
            lead1Low_ = 0x8E; lead1High_ = 0x8E; lead2Low_ = 0xA1; lead2High_ = 0xFE; break;
        case 950: case 10002:
            lead1Low_ = 0xA1; lead1High_ = 0xFE; break;
        case 20014:
            lead1Low_ = 0x81; lead1High_ = 0xFE; break;
        default:
            break;
    }
}

bool CLinkScanner::IsLeadByte(uint8_t c) const {
    if (c == 0) return false;
    if (lead1Low_ && c >= lead1Low_ && c <= lead1High_) return true;
    if (lead2Low_ && c >= lead2Low_ && c <= lead2High_) return true;
    return false;
}

void CLinkScanner::Plain(uint8_t c) {
    // Only mode 1 wants the text between links; in other modes it is dropped here.
    if (mode_ == 1) PlainChar(c);
}

void CLinkScanner::Store(uint8_t c) {
    // Characters past kTokenMax are dropped, and the token stays terminated after each store.
    if (length_ < kTokenMax) token_[length_++] = static_cast<char>(c);
    token_[length_] = 0;
}

void CLinkScanner::StoreCountingDot(uint8_t c, bool* end) {
    if (c == '.') {
        if (previous_ == '.') {
            *end = true;
            return;
        }
        ++dots_;
    }
    Store(c);
}

bool CLinkScanner::AfterPrefixWord(uint8_t c) const {
    if (c != '.') return false;
    // An opening quote at the start of the token is not part of the word.
    int start = length_ > 0 && token_[0] == '"' ? 1 : 0;
    int n = length_ - start;
    if (n < 2 || n > 4) return false;
    // Room for the longest accepted word, 4 characters, and its terminator. The caller has not
    // stored the dot yet, so token_ holds just the word.
    char w[5] = {0};
    for (int i = 0; i < n; ++i) w[i] = Upper(token_[start + i]);
    static const char* const kPrefixes[] = {"QN", "WWW", "FTP", "WWW2", "WWW3", "NEWS", "NNTP"};
    for (const char* p : kPrefixes)
        if (std::strcmp(w, p) == 0) return true;
    return false;
}

bool CLinkScanner::PrecededBy(const char* word) const {
    int n = static_cast<int>(std::strlen(word));
    // Looks at the end of the token only: the colon must be its last character and the word must
    // stand right before it, in either case.
    if (length_ < n + 1 || token_[length_ - 1] != ':') return false;
    for (int i = 0; i < n; ++i)
        if (Upper(token_[length_ - 1 - n + i]) != Upper(word[i])) return false;
    return true;
}

// Leaves inQuotes_, previous_, expectedBracket_ and position_ alone, so an open quote and the
// place in the text outlast the token.
void CLinkScanner::Reset() {
    length_ = 0;
    token_[0] = 0;
    dots_ = 0;
    state_ = kIdle;
    escapePending_ = false;
    pendingLead_ = false;
}

void CLinkScanner::ScanChar(uint8_t c) {
    // Bounds a token that never meets an ending character; it is judged as it stands and scanning
    // resumes from idle.
    if (length_ > 1024) {
        Flush();
    }
    if (mode_ == 1) StateChanged(state_);
    // A character that ends a token is handled twice: once to end it and once more from idle,
    // where it may begin the next. Idle does not set end, so two passes suffice.
    for (int pass = 0; pass < 2; ++pass) {
        bool end = false;
        switch (state_) {
            case kIdle:
                // The second byte of a double-byte character is passed through untested, so it
                // cannot start a token. A control byte drops the pairing and is handled as itself.
                if (pendingLead_) {
                    pendingLead_ = false;
                    if (c >= 32) {
                        Plain(c);
                        break;
                    }
                }
                if (IsLeadByte(c)) {
                    pendingLead_ = true;
                    Plain(c);
                } else if (IsScheme(c)) {
                    state_ = kWord;
                    expectedBracket_ = CloserOf(previous_);
                    Store(c);
                } else if (c != ' ' && IsAddressChar(c, false)) {
                    state_ = kLocal;
                    Store(c);
                } else if (c == '"') {
                    bool wasOff = !inQuotes_;
                    inQuotes_ = !inQuotes_;
                    // Only an opening quote starts a quoted token. A closing one is stored while
                    // the state stays idle.
                    if (wasOff) state_ = kQuoted;
                    Store(c);
                } else {
                    // A stored closing quote must go out before this character, or mode 1 would
                    // reorder the text.
                    if (mode_ == 1 && length_ > 0) Flush();
                    Plain(c);
                }
                break;
            case kQuoted:
                if (escapePending_) {
                    escapePending_ = false;
                    // The character after a backslash is taken literally, so an escaped quote does
                    // not close the quoted part.
                    Store(c);
                } else if (c == '\\' && inQuotes_) {
                    escapePending_ = true;
                    Store(c);
                } else if (c == '"') {
                    inQuotes_ = !inQuotes_;
                    Store(c);
                } else if (inQuotes_) {
                    // Inside quotes blanks and '@' are ordinary text; control characters and bytes
                    // from 0x80 up end the token.
                    if (!IsScheme(c) && !IsAddressChar(c, true)) end = true;
                    else Store(c);
                } else if (pendingLead_) {
                    pendingLead_ = false;
                    Store(c);
                } else if (c == '@') {
                    // The quoted part turns out to be a mailbox name, as in "a b"@c.org with its
                    // quotes.
                    state_ = kAfterAt;
                    Store(c);
                } else if (c == ':') {
                    state_ = kColon;
                    Store(c);
                } else if (c == '.' && AfterPrefixWord(c)) {
                    state_ = kAfterPrefix;
                    ++dots_;
                    Store(c);
                } else if (c == '.') {
                    Store(c);
                } else if (c == ' ') {
                    if (strict_) end = true;
                    else Store(c);
                } else if (!IsAddressChar(c, false)) {
                    end = true;
                } else {
                    Store(c);
                }
                // Quoted text can run on without a link, so it is flushed as soon as it reaches
                // 1024 characters.
                if (!end && state_ == kQuoted && length_ >= 1024) {
                    Flush();
                }
                break;
            case kWord:
                if (pendingLead_ || IsLeadByte(c)) {
                    end = true;
                } else if (c == ':') {
                    state_ = kColon;
                    Store(c);
                } else if (c == '.' && AfterPrefixWord(c)) {
                    // Dots are tested before IsScheme, which would accept them too. A known prefix
                    // such as "www" makes the dot the start of a web address.
                    state_ = kAfterPrefix;
                    ++dots_;
                    Store(c);
                } else if (c == '.') {
                    // After any other word a dot can only continue a mailbox name, so "john.smith"
                    // waits for '@' and a bare "a.org" does not become a link.
                    state_ = kLocal;
                    Store(c);
                } else if (IsScheme(c)) {
                    Store(c);
                } else if (IsAddressChar(c, inQuotes_)) {
                    state_ = kLocal;
                    Store(c);
                } else if (c == '@') {
                    state_ = kAfterAt;
                    Store(c);
                } else if (c == ' ') {
                    if (strict_) {
                        end = true;
                    } else {
                        // When not strict, blanks may precede '@'. For "hello world" the 'w' ends
                        // the token in kBlank, and the scan starts again at 'w'.
                        state_ = kBlank;
                        Store(c);
                    }
                } else if (c == '"' && !inQuotes_ && (previous_ == ' ' || previous_ == '.')) {
                    inQuotes_ = true;
                    state_ = kQuoted;
                    Store(c);
                } else {
                    end = true;
                }
                break;
            case kColon:
                if (c == '/') {
                    state_ = kSlash;
                    Store(c);
                } else if (PrecededBy("mailto")) {
                    if (c == '"') {
                        // The "mailto:" collected so far goes out on its own, and the quote opens
                        // a new token for the mailbox name.
                        Flush();
                        inQuotes_ = !inQuotes_;
                        state_ = kLocal;
                        Store(c);
                    } else if (IsUrl(c)) {
                        state_ = kPath;
                        Store(c);
                    } else {
                        end = true;
                    }
                } else if (PrecededBy("news") && IsHost(c)) {
                    state_ = kPath;
                    Store(c);
                } else {
                    end = true;
                }
                break;
            case kSlash:
                if (c == '/') {
                    state_ = kDoubleSlash;
                    Store(c);
                } else {
                    end = true;
                }
                break;
            case kDoubleSlash:
                if (IsUrl(c)) {
                    state_ = kHost;
                    Store(c);
                } else {
                    end = true;
                }
                break;
            case kHost:
            case kPath:
                if (escapePending_) {
                    escapePending_ = false;
                    // An escaped character skips the bracket and character-set tests, but a double
                    // dot still ends the token.
                    StoreCountingDot(c, &end);
                } else if (c == '\\' && inQuotes_) {
                    escapePending_ = true;
                    Store(c);
                } else if (c == '/' && state_ == kHost) {
                    // From the first slash on, the wider path set applies, which also takes
                    // characters such as '#' and '~'.
                    state_ = kPath;
                    Store(c);
                } else {
                    bool allowed = state_ == kHost ? IsUrl(c) : IsPath(c);
                    if ((expectedBracket_ && c == expectedBracket_) || !allowed || (!expectedBracket_ && IsBracket(c)))
                        end = true;
                    else
                        StoreCountingDot(c, &end);
                }
                break;
            case kLocal:
                if (escapePending_) {
                    escapePending_ = false;
                    Store(c);
                } else if (c == '\\' && inQuotes_) {
                    escapePending_ = true;
                    Store(c);
                } else if (pendingLead_) {
                    // The second byte is stored unexamined here; in code page 932 it can be 0x40,
                    // which would otherwise pass for '@'.
                    pendingLead_ = false;
                    Store(c);
                } else if (IsLeadByte(c)) {
                    pendingLead_ = true;
                    Store(c);
                } else if (c == '@') {
                    // Within quotes '@' belongs to the mailbox name and does not start the domain.
                    if (!inQuotes_) state_ = kAfterAt;
                    Store(c);
                } else if (c == '"') {
                    if (inQuotes_) {
                        inQuotes_ = false;
                        Store(c);
                    } else {
                        end = true;
                    }
                } else if (c == ' ' && !inQuotes_) {
                    if (strict_) {
                        end = true;
                    } else {
                        state_ = kBlank;
                        Store(c);
                    }
                } else if (IsAddressChar(c, inQuotes_) || c == '.') {
                    Store(c);
                } else {
                    expectedBracket_ = CloserOf(previous_);
                    end = true;
                }
                break;
            case kBlank:
                if (pendingLead_) {
                    pendingLead_ = false;
                    // A control byte cannot complete a double-byte character and ends the token.
                    if (c < 32) end = true;
                    else Store(c);
                } else if (IsLeadByte(c)) {
                    pendingLead_ = true;
                    Store(c);
                } else if (c == ' ') {
                    if (strict_) end = true;
                    else Store(c);
                } else if (c == '@') {
                    // The blanks led up to '@' after all, so the token goes on as a mail address
                    // with the blanks kept in it.
                    state_ = kAfterAt;
                    Store(c);
                } else {
                    end = true;
                }
                break;
            case kAfterAt:
                if (c == ' ') {
                    if (strict_) end = true;
                    else Store(c);
                } else if (c == '[') {
                    state_ = kDomainLiteral;
                    Store(c);
                } else if (IsDomain(c)) {
                    state_ = kDomain;
                    // Dots are counted in the domain but not in the mailbox name, so "a.b@host"
                    // has none and Flush refuses it.
                    StoreCountingDot(c, &end);
                } else {
                    end = true;
                }
                break;
            case kDomain:
                if ((expectedBracket_ && c == expectedBracket_) || !IsDomain(c) || (!expectedBracket_ && IsBracket(c)))
                    end = true;
                else
                    StoreCountingDot(c, &end);
                break;
            case kDomainLiteral:
                // Checks only the characters; whether the literal is complete is decided in Flush.
                if (!(c && std::strchr("0123456789.]", c))) end = true;
                else StoreCountingDot(c, &end);
                break;
            case kAfterPrefix:
                if (IsAlnum(c)) {
                    state_ = kPath;
                    Store(c);
                } else {
                    end = true;
                }
                break;
            default:
                state_ = kIdle;
                end = true;
                break;
        }
        if (!end) break;
        // End the token, then handle the character again from the idle state.
        Flush();
        state_ = kIdle;
    }
    // Set only after both passes, so a token begun in the second pass still sees the character
    // before c, such as an opening bracket.
    previous_ = c;
    ++position_;
}

void CLinkScanner::Flush() {
    const int originalLength = length_;
    // position_ counts the characters before the current one, and the token is the run directly
    // before it, so the difference is where it began.
    const int start = position_ - originalLength;
    int takenOff = 0;
    bool link = false;
    bool mail = false;
    int state = state_;
    if (state == kDomainLiteral) {
        if (previous_ == ']' && dots_ == 3) state = kDomain;
    }
    if (length_ > 0 && (state == kHost || state == kPath || state == kDomain)) {
        link = true;
        mail = state == kDomain;
        if (mail && length_ > 256) {
            // A mail address is cut to 256 characters, and the trimming of end marks below is
            // skipped for it.
            length_ = 256;
            token_[length_] = 0;
        } else {
            if (token_[length_ - 1] == '.') {
                // If the only dot is the last character, as in "joe@host.", no dotted name is left
                // and the token is plain text.
                if (dots_ == 1) {
                    link = false;
                } else {
                    takenOff = '.';
                    token_[--length_] = 0;
                }
            }
            if (link && dots_ == 0) link = false;
            if (link && length_ > 0 && std::strchr(",;:?", token_[length_ - 1])) {
                takenOff = static_cast<uint8_t>(token_[length_ - 1]);
                token_[--length_] = 0;
            }
        }
    }
    if (link && length_ > 0) {
        int from = 0;
        if (!mail && inQuotes_ && token_[0] == '"') {
            // The opening quote goes out as plain text; from then shifts both the reported text
            // and its position past it.
            Plain('"');
            from = 1;
        }
        const char* text = token_ + from;
        if (mail) {
            // The position is given before the address, and both describe the trimmed token.
            MailPosition(start + from, length_ - from);
            MailFound(text);
        } else {
            UrlPosition(start + from, length_ - from);
            UrlFound(text);
        }
        // Clears the token before the removed mark goes out, so that the mark follows the link as
        // idle text.
        Reset();
        if (mode_ == 1 && takenOff) {
            StateChanged(0);
            PlainChar(static_cast<uint8_t>(takenOff));
        }
        return;
    }
    if (mode_ == 1) {
        // What turned out not to be a link is replayed character by character, after the text
        // already passed on.
        for (int i = 0; i < originalLength; ++i) PlainChar(static_cast<uint8_t>(token_[i]));
    }
    Reset();
    if (mode_ == 1) StateChanged(0);
}

void CLinkScanner::Feed(const uint8_t* bytes, size_t count) {
    // A null pointer marks the end of the text: the pending token is judged now and positions
    // start again from 0. Between other calls a link may be split across buffers.
    if (!bytes) {
        Flush();
        position_ = 0;
        return;
    }
    for (size_t i = 0; i < count; ++i) ScanChar(bytes[i]);
}

// ---------------------------------------------------------------- URL encoding

namespace {
const char kDefaultEscapes[] = "\"`<>#%{}|\\^~[]()'+";

bool NeedsEscape(uint8_t b, const char* set) {
    // Tested first, so '~' stays as it is even when the set in use lists it.
    if (b == '~') return false;
    // These bytes are escaped whatever set the caller gives, which covers each byte of a
    // multi-byte UTF-8 character.
    if ((b >= 1 && b <= 30) || b == ' ' || b == 127 || b >= 0x80) return true;
    return b && std::strchr(set ? set : kDefaultEscapes, b) != nullptr;
}

// The text as UTF-8, at most 1023 bytes.
size_t ToUtf8(const char* text, uint16_t codePage, char* work) {
    size_t n = std::strlen(text);
    // For these three values the bytes are copied unconverted.
    if (codePage == 65001 || codePage == 20000 || codePage == 0) {
        if (n > 1023) n = 1023;
        std::memcpy(work, text, n);
        work[n] = 0;
        return n;
    }
    uint16_t from = codePage, to = 65001;
    uint32_t written = 1023;
    ConvertCodePage(reinterpret_cast<const uint8_t*>(text), static_cast<uint32_t>(n), &from,
                    reinterpret_cast<uint8_t*>(work), &written, &to, kLineEndNone, 3, 0);
    // The count is limited before it serves as the index of the terminator.
    if (written > 1023) written = 1023;
    work[written] = 0;
    return written;
}

// Fills at most outMax characters and then adds a terminator, so out needs room for outMax + 1. A
// negative sourceMax means no limit on the input.
int DecodeCore(const char* text, int sourceMax, char* out, int outMax, bool keepPlus, uint16_t codePage) {
    if (!out || outMax < 0) return 0;
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    int read = 0, written = 0;
    const char* p = text ? text : "";
    while (p[read] && (sourceMax < 0 || read < sourceMax) && written < outMax) {
        char c = p[read];
        if (c == '+' && !keepPlus) {
            out[written++] = ' ';
            ++read;
        } else if (c == '%') {
            if (p[read + 1] == '2' && (p[read + 2] == 'F' || p[read + 2] == 'f')) {
                // Only '%' is written here; "2F" then follows as ordinary characters.
                out[written++] = '%';  // an encoded slash stays encoded
                ++read;
            } else {
                int h1 = hex(p[read + 1]);
                // The second digit is read only after a valid first one, so a '%' at the end of
                // the text is not read past.
                int h2 = h1 >= 0 ? hex(p[read + 2]) : -1;
                if (h1 < 0) {
                    // A '%' without a hex digit is dropped: "%zz" gives "zz". With only one digit
                    // both go, so "%4G" gives "G".
                    ++read;
                } else if (h2 < 0) {
                    read += 2;
                } else {
                    // "%41" gives 4 * 16 + 1 = 65, the letter A.
                    out[written++] = static_cast<char>(h1 * 16 + h2);
                    read += 3;
                }
            }
        } else {
            out[written++] = c;
            ++read;
        }
    }
    out[written] = 0;
    // For these values the decoded bytes are returned unchanged; for others they are read as UTF-8
    // and converted to the code page.
    if (codePage == 65001 || codePage == 20000 || codePage == 0) return written;
    char work[256];
    uint16_t from = 65001, to = codePage;
    uint32_t n = sizeof work - 2;
    ConvertCodePage(reinterpret_cast<const uint8_t*>(out), static_cast<uint32_t>(written), &from,
                    reinterpret_cast<uint8_t*>(work), &n, &to, kLineEndNone, 3, 0);
    // The converted text may differ in length from the decoded one, so it is limited again to the
    // caller's room.
    if (n > static_cast<uint32_t>(outMax)) n = static_cast<uint32_t>(outMax);
    std::memcpy(out, work, n);
    out[n] = 0;
    return static_cast<int>(n);
}
}  // namespace

bool NeedsUrlEscaping(const char* text, const char* escapeSet) {
    // Looks at the bytes as given, without converting them to UTF-8 first.
    if (!text) return false;
    for (const char* p = text; *p; ++p)
        if (NeedsEscape(static_cast<uint8_t>(*p), escapeSet)) return true;
    return false;
}

void UrlEncode(const char* text, char* out, int outSize, const char* escapeSet, uint16_t codePage) {
    if (!out || outSize <= 0) return;
    out[0] = 0;
    if (!text) return;
    char work[1024];
    size_t n = ToUtf8(text, codePage, work);
    // Keeps one byte back for the terminator.
    const int limit = outSize - 1;
    int written = 0;
    for (size_t i = 0; i < n && written < limit; ++i) {
        uint8_t b = static_cast<uint8_t>(work[i]);
        if (NeedsEscape(b, escapeSet)) {
            // An escape is written whole or not at all, so the output cannot end in half of one.
            // In UTF-8 an e with acute accent, C3 A9, becomes "%C3%A9".
            if (written + 3 < limit) {
                std::snprintf(out + written, 4, "%%%02X", b);
                written += 3;
            }
        } else {
            out[written++] = static_cast<char>(b);
        }
    }
    out[written] = 0;
}

void UrlEncodeAppendP(unsigned char* pString, const unsigned char* source, const char* escapeSet, uint16_t codePage) {
    if (!pString || !source) return;
    char text[256];
    PToCStr(text, source);
    // The encoded form is held to 255 characters, the most a length-prefixed string can carry.
    char encoded[256];
    UrlEncode(text, encoded, 256, escapeSet, codePage);
    unsigned char p[256];
    CToPStr(p, encoded);
    PStrAppend(pString, p);
}

int UrlDecode(const char* text, char* out, int outMax, uint16_t codePage) {
    return DecodeCore(text, -1, out, outMax, false, codePage);
}
int UrlDecodeN(const char* text, int sourceMax, char* out, int outMax, uint16_t codePage) {
    return DecodeCore(text, sourceMax, out, outMax, false, codePage);
}
int UrlDecodeKeepPlus(const char* text, int sourceMax, char* out, int outMax, uint16_t codePage) {
    // Keeps '+' as it is: "a+b" stays "a+b", where the other two decoders give "a b".
    return DecodeCore(text, sourceMax, out, outMax, true, codePage);
}
