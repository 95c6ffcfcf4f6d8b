// A byte-at-a-time scanner that finds web links and mail addresses in text, and the URL
// percent-encoding and decoding between a text's code page and UTF-8.
#pragma once
#include <cstddef>
#include <cstdint>

class CLinkScanner {
public:
    // mode 1 passes every other character on (PlainChar) and reports state changes; 0 only detects.
    CLinkScanner(int mode, bool strict);
    virtual ~CLinkScanner() = default;
    CLinkScanner(const CLinkScanner&) = delete;
    CLinkScanner& operator=(const CLinkScanner&) = delete;

    virtual void SetCodePage(uint16_t codePage);
    virtual void PlainChar(uint8_t) {}
    virtual void UrlFound(const char*) {}
    virtual void UrlPosition(int32_t, int32_t) {}
    virtual void MailFound(const char*) {}
    virtual void MailPosition(int32_t, int32_t) {}
    virtual void StateChanged(int) {}

    // A null pointer marks the end of the text: the last token is flushed and the position restarts.
    void Feed(const uint8_t* bytes, size_t count);
    void ScanChar(uint8_t c);
    void Flush();
    bool IsLeadByte(uint8_t c) const;

    int State() const { return state_; }
    int32_t Position() const { return position_; }

private:
    void Store(uint8_t c);
    void StoreCountingDot(uint8_t c, bool* end);
    bool AfterPrefixWord(uint8_t c) const;
    bool PrecededBy(const char* word) const;  // the letters before the trailing ':'
    void Plain(uint8_t c);
    void Reset();

    static constexpr int kTokenMax = 1025;
    char token_[kTokenMax + 2];
    int length_ = 0;
    int mode_;
    int state_ = 0;
    uint16_t codePage_ = 10000;
    uint8_t lead1Low_ = 0, lead1High_ = 0, lead2Low_ = 0, lead2High_ = 0;
    bool inQuotes_ = false;
    bool strict_;
    bool escapePending_ = false;
    int dots_ = 0;
    uint8_t previous_ = 0;
    bool pendingLead_ = false;
    char expectedBracket_ = 0;
    int32_t position_ = 0;
};

// True when some character other than '~' is a byte 1-30, a blank, 127, a byte from 0x80, or in
// the escape set (null: the default set of 19 characters).
bool NeedsUrlEscaping(const char* text, const char* escapeSet);
// Converts to UTF-8 and writes at most outSize - 1 characters and a terminator.
void UrlEncode(const char* text, char* out, int outSize, const char* escapeSet, uint16_t codePage);
void UrlEncodeAppendP(unsigned char* pString, const unsigned char* source, const char* escapeSet, uint16_t codePage);
// Decodes into out (outMax + 1 bytes); '+' becomes a blank, "%2F" stays encoded. Returns the length.
int UrlDecode(const char* text, char* out, int outMax, uint16_t codePage);
int UrlDecodeN(const char* text, int sourceMax, char* out, int outMax, uint16_t codePage);
int UrlDecodeKeepPlus(const char* text, int sourceMax, char* out, int outMax, uint16_t codePage);
