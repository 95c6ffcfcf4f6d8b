// Message digests behind one interface: SHA-1, MD2, MD4 and MD5; HMAC over any of them; hex helpers.
#pragma once
#include <cstdint>

// Computes message digests through one abstract interface, so that callers such as HmacDigest can
// work with any algorithm through a CDigest pointer. Data goes in through Update in pieces of any
// length, and Final closes the message and hands back hex text; GetDigest and GetHexDigest then
// read the stored result. The MD classes share their buffers and result storage through CMdDigest
// and supply their own Reset and Transform.
class CDigest {
public:
    virtual ~CDigest() = default;
    virtual void Reset() = 0;
    virtual void Update(const void* bytes, uint32_t length) = 0;
    virtual const char* Final() = 0;  // the hex text of the result; the object is reset after
    virtual const uint8_t* GetDigest() const = 0;
    virtual const char* GetHexDigest() const = 0;
    virtual uint32_t DigestSize() const = 0;
    virtual uint32_t HexSize() const = 0;
    virtual uint32_t BlockSize() const = 0;
};

class CSha1Digest : public CDigest {
public:
    CSha1Digest();
    void Reset() override;
    void Update(const void* bytes, uint32_t length) override;
    const char* Final() override;
    const uint8_t* GetDigest() const override { return digest_; }
    // The pointer leads into the object, so it must not outlive it. The array has room for 40 hex
    // digits and a terminator.
    const char* GetHexDigest() const override { return hex_; }
    uint32_t DigestSize() const override { return 20; }
    uint32_t HexSize() const override { return 40; }
    uint32_t BlockSize() const override { return 64; }
private:
    void Transform(const uint8_t* block);
    uint32_t state_[5];
    uint8_t buffer_[64];
    uint32_t buffered_ = 0;
    uint64_t total_ = 0;
    uint8_t digest_[20] = {};
    char hex_[41] = {};
};

class CMdDigest : public CDigest {
public:
    CMdDigest();
    void Update(const void* bytes, uint32_t length) override;
    const char* Final() override;
    const uint8_t* GetDigest() const override { return digest_; }
    const char* GetHexDigest() const override { return hex_; }
    uint32_t DigestSize() const override { return 16; }
    uint32_t HexSize() const override { return 32; }
    // MD4 and MD5 inherit this block size, while CMd2Digest overrides it with 16, so generic code
    // must ask the object.
    uint32_t BlockSize() const override { return 64; }
    virtual void Transform(const uint8_t* block) = 0;
    static void Encode(const uint32_t* words, uint32_t byteCount, uint8_t* out);
    static void Decode(const uint8_t* bytes, uint32_t byteCount, uint32_t* out);
protected:
    void StoreResult(const uint8_t* raw);
    // A message of 600,000,000 bytes has 4,800,000,000 bits and is held as {505032704, 1}.
    uint32_t count_[2] = {0, 0};  // message length in bits, low word first
    uint8_t buffer_[64] = {};
    uint32_t state_[4] = {};
    uint8_t digest_[16] = {};
    char hex_[33] = {};
};

class CMd4Digest : public CMdDigest {
public:
    // Reset is called here because the constructor of CMdDigest cannot dispatch to an override in
    // a derived class.
    CMd4Digest() { Reset(); }
    void Reset() override;
    void Transform(const uint8_t* block) override;
};

class CMd5Digest : public CMdDigest {
public:
    CMd5Digest() { Reset(); }
    void Reset() override;
    void Transform(const uint8_t* block) override;
};

class CMd2Digest : public CMdDigest {
public:
    CMd2Digest() { Reset(); }
    void Reset() override;
    void Update(const void* bytes, uint32_t length) override;
    const char* Final() override;
    void Transform(const uint8_t* block) override;
    uint32_t BlockSize() const override { return 16; }
private:
    uint8_t mdState_[16] = {};
    uint8_t checksum_[16] = {};
};

// HMAC with the object's digest; the result is left in the object. False for a null object.
bool HmacDigest(CDigest* digest, const void* key, uint32_t keyLength, const void* message, uint32_t messageLength);
// Two characters are written per byte, so 16 bytes need 32 characters, plus one if the caller adds
// a terminator.
uint32_t BytesToHex(char* out, const void* bytes, uint32_t count);  // no terminator
uint32_t HexToBytes(void* out, const char* text, uint32_t textLength);
int HexDigitValue(int character);
// 16 -> 1, 20 -> 3, 32 hex -> 2, 40 hex -> 4, anything else 0.
int DetectDigestKind(const void* bytes, uint32_t length);
