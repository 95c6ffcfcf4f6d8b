// Checksums, digests, HMAC and the hex helpers, against published test vectors.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/services/checksum.h"
#include "runtime/services/digest.h"

// Runs the CRC, digest, HMAC and hex functions on known inputs and compares the output with fixed
// values. The digest tests feed text through Update, close it with Final and read the result back
// as hex or raw bytes. The digest objects are reused from one message to the next, so a correct
// second result also shows that Final has reset the state. The HMAC test drives the same objects
// through HmacDigest, which leaves its result in the object passed in.
TEST(Checksum, StandardCheckValues) {
    const char* s = "123456789";
    EXPECT_EQ(Crc16(s, 9, 0), 0xC331);  // CRC 0x31C3 with its bytes exchanged
    EXPECT_EQ(Crc32(s, 9), 0xCBF43926u);
    EXPECT_EQ(Crc32Alt(s, 9), 0xCBF43926u);
    EXPECT_EQ(Crc32Raw(s, 9), 0x2DFD2D88u);
    EXPECT_EQ(Crc32(s, 0), 0u);
    // With no data the start value comes straight back with its two bytes exchanged, 0x1234 as
    // 0x3412, so the exchange is applied to the result even when no byte was processed.
    EXPECT_EQ(Crc16(s, 0, 0x1234), 0x3412);
}

// An empty text returns the start value cut to the register width, so the 40, 32 and 16-bit
// results are the low bits of the 64-bit one.
TEST(Checksum, WideCrcValuesAndTablesPerWidth) {
    EXPECT_EQ(CrcWide("abc", 3, 64), 0x4FDB891241280CA9ull);
    EXPECT_EQ(CrcWide("", 0, 64), 0xFAC432B10CD5E44Aull);
    EXPECT_EQ(CrcWideAlt("abc", 3, 64), 0x4FDB891241280CA9ull);
    // Asked before the first width-40 call in this test, so that the true answer further down must
    // come from the calls between. Nothing earlier in the process may have used width 40.
    EXPECT_FALSE(IsCrcWideTableBuilt(40));
    EXPECT_EQ(CrcWide("", 0, 40), 0xFAC432B10CD5E44Aull & 0xFFFFFFFFFFull);
    EXPECT_EQ(CrcWide("", 0, 32), 0x0CD5E44Aull);
    EXPECT_EQ(CrcWide("", 0, 16), 0xE44Aull);
    CrcWide("x", 1, 40);
    EXPECT_TRUE(IsCrcWideTableBuilt(40));
    // Tables are tracked per width: building the one for 40 must not mark its neighbour 41 as
    // built.
    EXPECT_FALSE(IsCrcWideTableBuilt(41));
    // High bytes go in sign-extended: for a 16-bit register bits above 16 become set.
    EXPECT_NE(CrcWide("\xFF", 1, 16) >> 16, 0u);
    EXPECT_EQ(CrcWide("abc", 3, 8), CrcWide("abc", 3, 64));  // widths below 16 are taken as 64
}

struct DigestVector {
    const char* message;
    const char* md2;
    const char* md4;
    const char* md5;
    const char* sha1;
};

TEST(Digest, StandardVectors) {
    const DigestVector vectors[] = {
        {"", "8350e5a3e24c153df2275c9f80692773", "31d6cfe0d16ae931b73c59d7e0c089c0", "d41d8cd98f00b204e9800998ecf8427e",
         "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "da853b0d3f88d99b30283a69e6ded6bb", "a448017aaf21d8525fc10ae87aa6729d", "900150983cd24fb0d6963f7d28e17f72",
         "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"message digest", "ab4f496bfb2a530b219ff33031fe06b0", "d9130a8164549fe818874806e1c7014b",
         "f96b697d7cb7938d525a2f31aaf161d0", "c12252ceda8be8994d5fa0290a47231c1d16aae3"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "d5976f79d83d3a0dc9806c3c66f3efd8", "e33b4ddc9c38f2199c3e7b164fcc0536", "57edf4a22be3c955ac49da2e2107b67a",
         "50abf5706a150990a08b2c5ea40fa0e585554732"},
    };
    // One object per algorithm serves all the vectors. State left over from one message would
    // spoil the digest of the next.
    CMd2Digest md2;
    CMd4Digest md4;
    CMd5Digest md5;
    CSha1Digest sha1;
    for (const DigestVector& v : vectors) {
        uint32_t n = static_cast<uint32_t>(strlen(v.message));
        CDigest* digests[] = {&md2, &md4, &md5, &sha1};
        // Must stay in the same order as digests, since both arrays are indexed by i.
        const char* expected[] = {v.md2, v.md4, v.md5, v.sha1};
        for (int i = 0; i < 4; ++i) {
            // Fed in two pieces, to cross block boundaries at odd places.
            digests[i]->Update(v.message, n / 3);
            // The 80-byte message is split 26 and 54: the first piece waits in a 64-byte block
            // buffer, 38 bytes of the second complete that block, and 16 are left for Final. The
            // empty message gives two updates of length 0.
            digests[i]->Update(v.message + n / 3, n - n / 3);
            EXPECT_STREQ(digests[i]->Final(), expected[i]) << i << " " << v.message;
            // The text must still be readable after Final has prepared the object for a new
            // message.
            EXPECT_STREQ(digests[i]->GetHexDigest(), expected[i]);
        }
    }
}

TEST(Digest, FinalResetsAndKeepsTheResult) {
    CMd5Digest md5;
    md5.Update("abc", 3);
    md5.Final();
    EXPECT_STREQ(md5.GetHexDigest(), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(md5.GetDigest()[0], 0x90);
    // No Update came since the last Final, so this is the MD5 of the empty message and not that of
    // "abc" again.
    EXPECT_STREQ(md5.Final(), "d41d8cd98f00b204e9800998ecf8427e");
    CSha1Digest fresh;
    EXPECT_EQ(std::string(fresh.GetHexDigest()), "");  // a new object has an empty result
    // 1000000 is 15625 x 64, so the data ends exactly on a SHA-1 block boundary and the padding
    // needs a whole block of its own.
    std::string million(1000000, 'a');
    fresh.Update(million.data(), static_cast<uint32_t>(million.size()));
    EXPECT_STREQ(fresh.Final(), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    EXPECT_EQ(fresh.DigestSize(), 20u);
    EXPECT_EQ(CMd2Digest().BlockSize(), 16u);
}

// A null md5 or sha1 means that the vector is not run with that algorithm. The key is a
// std::string, so its length is kept apart from its bytes.
struct HmacVector {
    std::string key, message;
    const char* md5;
    const char* sha1;
};

TEST(Hmac, PublishedVectorsAndKeyRules) {
    // The key lengths matter: 0, 4, 16 and 20 bytes are shorter than the 64-byte block and are
    // filled up with zeros, while the 80-byte key is hashed first and its digest used as the key.
    const HmacVector vectors[] = {
        {std::string(16, '\x0b'), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d", nullptr},
        {std::string(20, '\x0b'), "Hi There", nullptr, "b617318655057264e28bc0b6fb378c8ef146be00"},
        {"Jefe", "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738",
         "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {std::string(16, '\xaa'), std::string(50, '\xdd'), "56be34521d144c88dbb8c733f0e8b3f6", nullptr},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd", "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {"", "", "74e6f7298a9c2d168935f58c001bad88", "fbdb1d1b18aa6c08324b7d64b71fb76370690e1d"},
    };
    CMd5Digest md5;
    CSha1Digest sha1;
    for (const HmacVector& v : vectors) {
        if (v.md5) {
            ASSERT_TRUE(HmacDigest(&md5, v.key.data(), static_cast<uint32_t>(v.key.size()), v.message.data(),
                                   static_cast<uint32_t>(v.message.size())));
            EXPECT_STREQ(md5.GetHexDigest(), v.md5);
        }
        if (v.sha1) {
            ASSERT_TRUE(HmacDigest(&sha1, v.key.data(), static_cast<uint32_t>(v.key.size()), v.message.data(),
                                   static_cast<uint32_t>(v.message.size())));
            EXPECT_STREQ(sha1.GetHexDigest(), v.sha1);
        }
    }
    // An empty key is the same as a block of zero bytes.
    std::string zeros(64, '\0');
    HmacDigest(&md5, zeros.data(), 64, "m", 1);
    // Copied into a string because the next call works in the same md5 object and replaces its
    // result.
    std::string withZeros = md5.GetHexDigest();
    HmacDigest(&md5, nullptr, 0, "m", 1);
    EXPECT_EQ(withZeros, md5.GetHexDigest());
    // A missing digest object is reported as false.
    EXPECT_FALSE(HmacDigest(nullptr, "k", 1, "m", 1));
}

TEST(HexHelpers, ConversionsAndDetection) {
    char hex[8] = {};
    const uint8_t bytes[] = {0x0A, 0x1B, 0xFF};
    // The return value counts the bytes converted, not the characters written: 3 bytes make 6
    // characters. The text is then read by length, so the check does not depend on a terminator.
    EXPECT_EQ(BytesToHex(hex, bytes, 3), 3u);
    EXPECT_EQ(std::string(hex, 6), "0a1bff");
    uint8_t out[2] = {};
    // Four characters in mixed case make two bytes, and the count returned is again in bytes.
    EXPECT_EQ(HexToBytes(out, "0A1b", 4), 2u);
    EXPECT_EQ(out[0], 0x0A);
    EXPECT_EQ(out[1], 0x1B);
    EXPECT_EQ(HexDigitValue('f'), 15);
    EXPECT_EQ(HexDigitValue('F'), 15);
    EXPECT_EQ(HexDigitValue('7'), 7);
    std::string hex32(32, 'a');
    std::string hex40(40, 'B');
    // The length selects the kind: 16 and 20 bytes match raw MD5 and SHA-1 digests (1 and 3), 32
    // and 40 characters match their hex forms (2 and 4).
    EXPECT_EQ(DetectDigestKind("0123456789abcdef", 16), 1);
    EXPECT_EQ(DetectDigestKind("01234567890123456789", 20), 3);
    EXPECT_EQ(DetectDigestKind(hex32.data(), 32), 2);
    EXPECT_EQ(DetectDigestKind(hex40.data(), 40), 4);
    // One character that is not a hex digit is enough to turn a text of the right length into kind
    // 0.
    hex32[7] = 'g';
    EXPECT_EQ(DetectDigestKind(hex32.data(), 32), 0);
    std::string hex33(33, 'a');
    EXPECT_EQ(DetectDigestKind(hex33.data(), 33), 0);
}
