// SHA-1 (FIPS 180-1), MD2 (RFC 1319), MD4 (RFC 1320), MD5 (RFC 1321), HMAC (RFC 2104) and hex helpers.
#include "runtime/services/digest.h"

#include <cctype>
#include <cstring>
#include <memory>

namespace {

// Computes SHA-1, MD2, MD4 and MD5 digests incrementally, and HMAC on top of any digest object.
// Update gathers input into blocks and passes full ones to Transform; Final pads, stores the raw
// and hex results in the object, and resets it for the next message. MD4 and MD5 share the Update
// and Final of CMdDigest and differ in Reset and Transform, while MD2 has its own versions of all
// four. The text Final returns lives in the object, so the next Final overwrites it. Nothing here
// locks, so threads must not share one object unguarded.
inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The output needs count * 2 + 1 bytes, 41 for a SHA-1 digest, because BytesToHex writes no
// terminator.
void ToHex(const uint8_t* bytes, uint32_t count, char* out) {
    BytesToHex(out, bytes, count);
    out[count * 2] = '\0';
}

// The MD2 substitution table: a permutation of 0-255 built from the digits of pi.
constexpr uint8_t kMd2S[256] = {
    41,  46,  67,  201, 162, 216, 124, 1,   61,  54,  84,  161, 236, 240, 6,   19,  98,  167, 5,   243, 192, 199,
    115, 140, 152, 147, 43,  217, 188, 76,  130, 202, 30,  155, 87,  60,  253, 212, 224, 22,  103, 66,  111, 24,
    138, 23,  229, 18,  190, 78,  196, 214, 218, 158, 222, 73,  160, 251, 245, 142, 187, 47,  238, 122, 169, 104,
    121, 145, 21,  178, 7,   63,  148, 194, 16,  137, 11,  34,  95,  33,  128, 127, 93,  154, 90,  144, 50,  39,
    53,  62,  204, 231, 191, 247, 151, 3,   255, 25,  48,  179, 72,  165, 181, 209, 215, 94,  146, 42,  172, 86,
    170, 198, 79,  184, 56,  210, 150, 164, 125, 182, 118, 252, 107, 226, 156, 116, 4,   241, 69,  157, 112, 89,
    100, 113, 135, 32,  134, 91,  207, 101, 230, 45,  168, 2,   27,  96,  37,  173, 174, 176, 185, 246, 28,  70,
    97,  105, 52,  64,  126, 15,  85,  71,  163, 35,  221, 81,  175, 58,  195, 92,  249, 206, 186, 197, 234, 38,
    44,  83,  13,  110, 133, 40,  132, 9,   211, 223, 205, 244, 65,  129, 77,  82,  106, 220, 55,  200, 108, 193,
    171, 250, 36,  225, 123, 8,   12,  189, 177, 74,  120, 136, 149, 139, 227, 99,  232, 109, 233, 203, 213, 254,
    59,  0,   29,  57,  242, 239, 183, 14,  102, 88,  208, 228, 166, 119, 114, 248, 235, 117, 75,  10,  49,  68,
    80,  180, 143, 237, 31,  26,  219, 153, 141, 51,  159, 17,  131, 20};

}  // namespace

// --- SHA-1 ---

CSha1Digest::CSha1Digest() { Reset(); }

// Leaves digest_ and hex_ alone, which lets Final reset the object and still return its result.
void CSha1Digest::Reset() {
    state_[0] = 0x67452301u;
    state_[1] = 0xEFCDAB89u;
    state_[2] = 0x98BADCFEu;
    state_[3] = 0x10325476u;
    state_[4] = 0xC3D2E1F0u;
    memset(buffer_, 0, sizeof buffer_);
    buffered_ = 0;
    total_ = 0;
}

void CSha1Digest::Transform(const uint8_t* block) {
    uint32_t w[80];
    // Words are assembled big-endian from single bytes, so neither the host byte order nor the
    // alignment of block matters.
    for (int i = 0; i < 16; ++i)
        w[i] = (uint32_t{block[i * 4]} << 24) | (uint32_t{block[i * 4 + 1]} << 16) | (uint32_t{block[i * 4 + 2]} << 8) |
               block[i * 4 + 3];
    for (int i = 16; i < 80; ++i) w[i] = Rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3], e = state_[4];
    for (int i = 0; i < 80; ++i) {
        uint32_t f, k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        uint32_t t = Rotl(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = Rotl(b, 30);
        b = a;
        a = t;
    }
    // The state from before the block is added back in; without this step the rounds could be run
    // backwards from the result.
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
    state_[4] += e;
}

// With 10 bytes buffered and 150 arriving, 54 complete the buffer, 64 are hashed straight from the
// caller's memory and 32 are kept. Between calls buffered_ stays below 64, which Final relies on.
void CSha1Digest::Update(const void* bytes, uint32_t length) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    if (!p || length == 0) return;
    total_ += length;
    if (buffered_ > 0) {
        uint32_t take = 64 - buffered_ < length ? 64 - buffered_ : length;
        memcpy(buffer_ + buffered_, p, take);
        buffered_ += take;
        p += take;
        length -= take;
        if (buffered_ < 64) return;
        Transform(buffer_);
        buffered_ = 0;
    }
    while (length >= 64) {
        Transform(p);
        p += 64;
        length -= 64;
    }
    memcpy(buffer_, p, length);
    buffered_ = length;
}

const char* CSha1Digest::Final() {
    // Taken before padding, because Update also adds the padding bytes to total_.
    uint64_t bits = total_ * 8;
    uint8_t pad[72] = {0x80};
    // Pads to 8 bytes short of a block boundary, always by at least the 0x80 byte. With 3 bytes
    // buffered 53 are added; with 60 there is no room for the length, so 60 are added and a second
    // block is used.
    uint32_t padLength = buffered_ < 56 ? 56 - buffered_ : 120 - buffered_;
    uint64_t keepTotal = total_;
    Update(pad, padLength);
    uint8_t length[8];
    // The bit length goes in most significant byte first, unlike in CMdDigest::Final.
    for (int i = 0; i < 8; ++i) length[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    Update(length, 8);
    (void)keepTotal;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j) digest_[i * 4 + j] = static_cast<uint8_t>(state_[i] >> (24 - 8 * j));
    ToHex(digest_, 20, hex_);
    Reset();
    return hex_;
}

// --- MD family ---

CMdDigest::CMdDigest() = default;

// Writes words least significant byte first on any host. A byteCount that is not a multiple of
// four loses its remainder.
void CMdDigest::Encode(const uint32_t* words, uint32_t byteCount, uint8_t* out) {
    for (uint32_t i = 0, j = 0; j + 3 < byteCount; ++i, j += 4) {
        out[j] = static_cast<uint8_t>(words[i]);
        out[j + 1] = static_cast<uint8_t>(words[i] >> 8);
        out[j + 2] = static_cast<uint8_t>(words[i] >> 16);
        out[j + 3] = static_cast<uint8_t>(words[i] >> 24);
    }
}

void CMdDigest::Decode(const uint8_t* bytes, uint32_t byteCount, uint32_t* out) {
    for (uint32_t i = 0, j = 0; j + 3 < byteCount; ++i, j += 4)
        out[i] = uint32_t{bytes[j]} | (uint32_t{bytes[j + 1]} << 8) | (uint32_t{bytes[j + 2]} << 16) |
                 (uint32_t{bytes[j + 3]} << 24);
}

// Takes exactly 16 bytes, the digest size of all three MD classes, and must run before Reset
// clears the state it is given.
void CMdDigest::StoreResult(const uint8_t* raw) {
    memcpy(digest_, raw, 16);
    ToHex(digest_, 16, hex_);
}

void CMdDigest::Update(const void* bytes, uint32_t length) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    if (!p || length == 0) return;
    // count_ holds the message length in bits as a low and a high word, so the number of buffered
    // bytes is derived from it rather than stored.
    uint32_t index = (count_[0] >> 3) & 0x3F;
    uint32_t bitsLow = length << 3;
    count_[0] += bitsLow;
    // A sum smaller than what was added means the low word wrapped. The next line adds the three
    // bits lost by length << 3: a length of 0x20000000 adds 0 to the low word and 1 to the high
    // one.
    if (count_[0] < bitsLow) ++count_[1];
    count_[1] += length >> 29;
    uint32_t partLength = 64 - index;
    uint32_t i = 0;
    if (length >= partLength) {
        memcpy(buffer_ + index, p, partLength);
        Transform(buffer_);
        // Whole blocks are read directly from the input; only the tail left after them is copied
        // to the buffer.
        for (i = partLength; i + 63 < length; i += 64) Transform(p + i);
        index = 0;
    }
    memcpy(buffer_ + index, p + i, length - i);
}

const char* CMdDigest::Final() {
    uint8_t bits[8];
    // Encoded before padding, since the Update calls below change count_.
    Encode(count_, 8, bits);
    uint32_t index = (count_[0] >> 3) & 0x3F;
    // Gives 1 to 64 bytes, so pad is large enough: index 55 needs 1 and index 56 needs 64. The 8
    // length bytes then complete the last block.
    uint32_t padLength = index < 56 ? 56 - index : 120 - index;
    uint8_t pad[64] = {0x80};
    Update(pad, padLength);
    Update(bits, 8);
    uint8_t raw[16];
    Encode(state_, 16, raw);
    StoreResult(raw);
    Reset();
    return hex_;
}

void CMd5Digest::Reset() {
    count_[0] = count_[1] = 0;
    state_[0] = 0x67452301u;
    state_[1] = 0xEFCDAB89u;
    state_[2] = 0x98BADCFEu;
    state_[3] = 0x10325476u;
    memset(buffer_, 0, sizeof buffer_);
}

void CMd5Digest::Transform(const uint8_t* block) {
    static constexpr uint32_t kT[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
        0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
        0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
        0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
        0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
        0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
        0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
    static constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
    uint32_t x[16];
    Decode(block, 64, x);
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    // Each round uses all 16 words once, in an order set by g: round 1 starts with words 1, 6, 11
    // and 0, as 5 * 16 + 1 = 81 and 81 & 15 = 1.
    for (int i = 0; i < 64; ++i) {
        int round = i / 16;
        uint32_t f;
        int g;
        switch (round) {
        case 0: f = (b & c) | (~b & d); g = i; break;
        case 1: f = (d & b) | (~d & c); g = (5 * i + 1) & 15; break;
        case 2: f = b ^ c ^ d; g = (3 * i + 5) & 15; break;
        default: f = c ^ (b | ~d); g = (7 * i) & 15; break;
        }
        // The roles move one place each step. f was computed from the old values, and a is
        // overwritten last because the line that sets b still needs it.
        uint32_t t = d;
        d = c;
        c = b;
        b = b + Rotl(a + f + kT[i] + x[g], kShift[round][i & 3]);
        a = t;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
}

void CMd4Digest::Reset() {
    count_[0] = count_[1] = 0;
    state_[0] = 0x67452301u;
    state_[1] = 0xEFCDAB89u;
    state_[2] = 0x98BADCFEu;
    state_[3] = 0x10325476u;
    memset(buffer_, 0, sizeof buffer_);
}

void CMd4Digest::Transform(const uint8_t* block) {
    uint32_t x[16];
    Decode(block, 64, x);
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    auto F = [](uint32_t x1, uint32_t y, uint32_t z) { return (x1 & y) | (~x1 & z); };
    auto G = [](uint32_t x1, uint32_t y, uint32_t z) { return (x1 & y) | (x1 & z) | (y & z); };
    auto H = [](uint32_t x1, uint32_t y, uint32_t z) { return x1 ^ y ^ z; };
    static constexpr int kS1[4] = {3, 7, 11, 19}, kS2[4] = {3, 5, 9, 13}, kS3[4] = {3, 9, 11, 15};
    static constexpr int kOrder2[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    static constexpr int kOrder3[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    // Instead of moving values, each step picks its target by index: step 0 updates a from b, c, d
    // and step 1 updates d from a, b, c. Sixteen steps bring the roles back to the start, so each
    // round begins with a.
    uint32_t* v[4] = {&a, &d, &c, &b};  // the rotating roles of a, b, c, d
    for (int i = 0; i < 16; ++i) {
        uint32_t& r = *v[i & 3];
        uint32_t& s1 = *v[(i + 3) & 3];
        uint32_t& s2 = *v[(i + 2) & 3];
        uint32_t& s3 = *v[(i + 1) & 3];
        r = Rotl(r + F(s1, s2, s3) + x[i], kS1[i & 3]);
    }
    for (int i = 0; i < 16; ++i) {
        uint32_t& r = *v[i & 3];
        uint32_t& s1 = *v[(i + 3) & 3];
        uint32_t& s2 = *v[(i + 2) & 3];
        uint32_t& s3 = *v[(i + 1) & 3];
        r = Rotl(r + G(s1, s2, s3) + x[kOrder2[i]] + 0x5A827999u, kS2[i & 3]);
    }
    // kOrder3 is the step number with its four bits reversed: step 1 (0001) reads word 8 (1000)
    // and step 3 (0011) reads word 12 (1100).
    for (int i = 0; i < 16; ++i) {
        uint32_t& r = *v[i & 3];
        uint32_t& s1 = *v[(i + 3) & 3];
        uint32_t& s2 = *v[(i + 2) & 3];
        uint32_t& s3 = *v[(i + 1) & 3];
        r = Rotl(r + H(s1, s2, s3) + x[kOrder3[i]] + 0x6ED9EBA1u, kS3[i & 3]);
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
}

// --- MD2 (the buffered count lives in the low word of the length) ---

void CMd2Digest::Reset() {
    count_[0] = count_[1] = 0;
    memset(buffer_, 0, sizeof buffer_);
    memset(mdState_, 0, sizeof mdState_);
    memset(checksum_, 0, sizeof checksum_);
}

// Works on 16-byte blocks and updates two things: the chaining state and a running checksum that
// Final feeds in as the last block.
void CMd2Digest::Transform(const uint8_t* block) {
    uint8_t x[48];
    memcpy(x, mdState_, 16);
    memcpy(x + 16, block, 16);
    for (int i = 0; i < 16; ++i) x[32 + i] = static_cast<uint8_t>(mdState_[i] ^ block[i]);
    uint32_t t = 0;
    // t carries from byte to byte and into the next round, so each byte depends on all those
    // before it and the loops cannot be reordered.
    for (int round = 0; round < 18; ++round) {
        for (int k = 0; k < 48; ++k) {
            x[k] ^= kMd2S[t];
            t = x[k];
        }
        t = (t + static_cast<uint32_t>(round)) & 0xFF;
    }
    // Only the first 16 of the 48 working bytes become the new state.
    memcpy(mdState_, x, 16);
    uint8_t l = checksum_[15];
    for (int i = 0; i < 16; ++i) {
        checksum_[i] ^= kMd2S[block[i] ^ l];
        l = checksum_[i];
    }
}

void CMd2Digest::Update(const void* bytes, uint32_t length) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    if (!p || length == 0) return;
    uint32_t index = count_[0];
    // Only the length modulo 16 is kept, since MD2 appends no message length. With 10 buffered and
    // 30 arriving, 6 complete the buffer, 16 go directly and 8 remain: 40 & 15 = 8.
    count_[0] = (index + length) & 0x0F;
    uint32_t partLength = 16 - index;
    uint32_t i = 0;
    if (length >= partLength) {
        memcpy(buffer_ + index, p, partLength);
        Transform(buffer_);
        for (i = partLength; i + 15 < length; i += 16) Transform(p + i);
        index = 0;
    }
    memcpy(buffer_ + index, p + i, length - i);
}

const char* CMd2Digest::Final() {
    // Padding is always added, each byte holding the pad length: 5 buffered bytes get 11 bytes of
    // value 11, and an empty buffer gets 16 of value 16.
    uint32_t padLength = 16 - count_[0];
    uint8_t pad[16];
    memset(pad, static_cast<int>(padLength), sizeof pad);
    Update(pad, padLength);
    uint8_t sum[16];
    // Copied after the padding, which also feeds the checksum, and before Update, whose Transform
    // changes checksum_ again.
    memcpy(sum, checksum_, 16);
    Update(sum, 16);
    StoreResult(mdState_);
    Reset();
    return hex_;
}

// --- HMAC and helpers ---

bool HmacDigest(CDigest* digest, const void* key, uint32_t keyLength, const void* message, uint32_t messageLength) {
    if (!digest) return false;
    // The result is not returned: after true, the caller reads it from the digest object. The
    // digest size must not exceed the block size, as b1 holds both.
    const uint32_t B = digest->BlockSize();
    const uint32_t L = digest->DigestSize();
    uint8_t small1[128], small2[128];
    std::unique_ptr<uint8_t[]> big1, big2;
    uint8_t* b1 = small1;
    uint8_t* b2 = small2;
    // Stack buffers serve blocks of up to 128 bytes; larger ones go on the heap, and a failed
    // allocation returns false before the digest is touched.
    if (B > 128) {
        big1.reset(new (std::nothrow) uint8_t[B]);
        big2.reset(new (std::nothrow) uint8_t[B]);
        if (!big1 || !big2) return false;
        b1 = big1.get();
        b2 = big2.get();
    }
    // The zero fill pads keys shorter than a block, so a null or empty key acts as a block of
    // zeros.
    memset(b1, 0, B);
    if (!key) keyLength = 0;
    // A key longer than a block is replaced by its digest; one of exactly B bytes is used as it
    // is.
    if (keyLength > B) {
        digest->Reset();
        digest->Update(key, keyLength);
        digest->Final();
        memcpy(b1, digest->GetDigest(), L);
        digest->Reset();
    } else if (keyLength > 0) {
        memcpy(b1, key, keyLength);
    }
    for (uint32_t i = 0; i < B; ++i) {
        // b2 must be derived first, while b1 still holds the plain key.
        b2[i] = static_cast<uint8_t>(b1[i] ^ 0x5C);
        b1[i] = static_cast<uint8_t>(b1[i] ^ 0x36);
    }
    // Inner pass: masked key, then message. The reset drops anything fed to the object earlier.
    digest->Reset();
    digest->Update(b1, B);
    digest->Update(message, message ? messageLength : 0);
    digest->Final();
    // The inner digest is saved in b1, no longer needed as a key block, because the outer pass
    // overwrites the object's result.
    memcpy(b1, digest->GetDigest(), L);
    digest->Reset();
    digest->Update(b2, B);
    digest->Update(b1, L);
    digest->Final();
    return true;
}

// Writes two lower-case characters per byte without a terminator, and returns the number of bytes
// converted, not of characters; 0 if either pointer is null.
uint32_t BytesToHex(char* out, const void* bytes, uint32_t count) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const auto* p = static_cast<const uint8_t*>(bytes);
    if (!out || !p) return 0;
    for (uint32_t i = 0; i < count; ++i) {
        out[i * 2] = kDigits[p[i] >> 4];
        out[i * 2 + 1] = kDigits[p[i] & 0x0F];
    }
    return count;
}

int HexDigitValue(int character) {
    if (character >= '0' && character <= '9') return character - '0';
    // Both cases map alike: 'a' becomes 'A', and 65 - 55 = 10. Nothing is rejected, so 'G' gives
    // 16 and callers must supply real hex digits.
    return std::toupper(static_cast<unsigned char>(character)) - 55;
}

uint32_t HexToBytes(void* out, const char* text, uint32_t textLength) {
    auto* o = static_cast<uint8_t*>(out);
    if (!o || !text) return 0;
    // An odd last character is ignored: five characters give two bytes. "1F" becomes 1 * 16 + 15 =
    // 31.
    uint32_t n = textLength / 2;
    for (uint32_t i = 0; i < n; ++i)
        o[i] = static_cast<uint8_t>(HexDigitValue(text[i * 2]) * 16 + HexDigitValue(text[i * 2 + 1]));
    return n;
}

// Raw digests are recognised by length alone, without reading bytes: 16 gives 1 and 20 gives 3.
// Lengths 32 and 40 give 2 and 4 only if every character is a hex digit. MD2, MD4 and MD5 share
// one size and cannot be told apart.
int DetectDigestKind(const void* bytes, uint32_t length) {
    if (length == 16) return 1;
    if (length == 20) return 3;
    if (length != 32 && length != 40) return 0;
    const auto* p = static_cast<const uint8_t*>(bytes);
    if (!p) return 0;
    for (uint32_t i = 0; i < length; ++i)
        if (!std::isxdigit(p[i])) return 0;
    return length == 32 ? 2 : 4;
}
