#include "common/Blowfish.h"
#include "common/FormatError.h"
#include "common/KvStreamRoutines.h"
#include "TestData.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <string>

using namespace varnel;
using namespace varnel::test;
using Bytes = std::string;

namespace {

using varnel::test::WeakKey;

// Blowfish ECB from OpenSSL's legacy provider, no padding, halves read most significant byte first.
Bytes opensslEncrypt(const std::string& key, const Bytes& plain)
{
    static OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    static OSSL_PROVIDER* defaults = OSSL_PROVIDER_load(nullptr, "default");
    if (!legacy || !defaults)
        throw std::runtime_error("OpenSSL legacy provider not available");
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "BF-ECB", "provider=legacy");
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    Bytes out(plain.size() + 8, '\0');
    auto* outBytes = reinterpret_cast<unsigned char*>(out.data());
    const auto* plainBytes = reinterpret_cast<const unsigned char*>(plain.data());
    int written = 0, last = 0;
    const bool ok = cipher && ctx && EVP_EncryptInit_ex2(ctx, cipher, nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_set_key_length(ctx, static_cast<int>(key.size())) == 1
        && EVP_EncryptInit_ex2(ctx, nullptr, reinterpret_cast<const unsigned char*>(key.data()), nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_set_padding(ctx, 0) == 1
        && EVP_EncryptUpdate(ctx, outBytes, &written, plainBytes, static_cast<int>(plain.size())) == 1
        && EVP_EncryptFinal_ex(ctx, outBytes + written, &last) == 1;
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
    if (!ok)
        throw std::runtime_error("OpenSSL Blowfish failed");
    out.resize(static_cast<std::size_t>(written + last));
    return out;
}

Bytes reverseHalves(Bytes data)
{
    for (std::size_t at = 0; at + 4 <= data.size(); at += 4)
        std::reverse(data.begin() + static_cast<std::ptrdiff_t>(at), data.begin() + static_cast<std::ptrdiff_t>(at + 4));
    return data;
}

Bytes padded(Bytes body)
{
    const std::size_t n = 8 - (body.size() + 1) % 8;
    body.insert(body.end(), n, 0x01);
    body.push_back(static_cast<std::uint8_t>(n));
    return body;
}

Bytes encrypted(Bytes body, const std::string& key)
{
    EXPECT_TRUE(BlowfishEncryptStream(body, key));
    return body;
}

} // namespace

TEST(ContainerCipher, AgreesWithOpenSslWithEachHalfByteReversed)
{
    const std::vector<std::string> keys = {"k", "Varnel", "0123456789abcdef", std::string(56, '\xA5'),
                                           "Schlüssel mit Umlauten und Leerzeichen"};
    for (const auto& key : keys) {
        SCOPED_TRACE(key);
        for (std::size_t size : {1u, 6u, 7u, 8u, 100u}) {
            const Bytes body = randomBytes(size, static_cast<unsigned>(size + key.size()));
            const Bytes ours = encrypted(body, key);
            EXPECT_EQ(ours, reverseHalves(opensslEncrypt(key, reverseHalves(padded(body)))));
        }
    }
}

TEST(ContainerCipher, PaddingFillsTheLastBlock)
{
    EXPECT_EQ(encrypted(Bytes(7, 'x'), "key").size(), 16u);  // 8 pad bytes 0x01 and the byte 8
    EXPECT_EQ(encrypted(Bytes(6, 'x'), "key").size(), 8u);   // one 0x01 and the byte 1
    Bytes empty;
    EXPECT_TRUE(BlowfishEncryptStream(empty, "key"));
    EXPECT_TRUE(empty.empty());
    BlowfishDecryptStream(empty, "key");
    EXPECT_TRUE(empty.empty());
}

TEST(ContainerCipher, RoundTripsEveryShortLength)
{
    for (std::size_t size = 1; size <= 64; ++size) {
        const Bytes body = randomBytes(size, static_cast<unsigned>(size));
        Bytes data = encrypted(body, "Lehrer");
        BlowfishDecryptStream(data, "Lehrer");
        EXPECT_EQ(data, body) << size;
    }
}

TEST(ContainerCipher, KeyBytesAreCycled)
{
    const Bytes body = randomBytes(40, 5);
    EXPECT_EQ(encrypted(body, "q"), encrypted(body, "qq"));
    EXPECT_EQ(encrypted(body, "q"), encrypted(body, "qqqq"));
    EXPECT_NE(encrypted(body, "q"), encrypted(body, "qr"));
}

TEST(ContainerCipher, WeakKeyLeavesTheBodyAlone)
{
    Blowfish cipher;
    EXPECT_FALSE(cipher.SetKey(WeakKey));
    EXPECT_TRUE(cipher.SetKey("weak50583"));
    const Bytes body = randomBytes(20, 6);
    Bytes data = body;
    EXPECT_FALSE(BlowfishEncryptStream(data, WeakKey));
    EXPECT_EQ(data, body);
    BlowfishDecryptStream(data, WeakKey);
    EXPECT_EQ(data, body);
}

TEST(ContainerCipher, EmptyKeyIsRefused)
{
    Bytes data{1, 2, 3};
    EXPECT_THROW(BlowfishEncryptStream(data, ""), FormatError);
    EXPECT_THROW(BlowfishDecryptStream(data, ""), FormatError);
}

TEST(ContainerCipher, PadCountMustBeOneToEightAndFit)
{
    Blowfish cipher;
    ASSERT_TRUE(cipher.SetKey("pad"));
    auto encipherRaw = [&](Bytes plain) {
        for (std::size_t at = 0; at + 8 <= plain.size(); at += 8) {
            auto word = [&](std::size_t i) {
                std::uint32_t value = 0;
                for (std::size_t k = 4; k-- > 0;)
                    value = value << 8 | static_cast<std::uint8_t>(plain[i + k]);
                return value;
            };
            std::uint32_t l = word(at), r = word(at + 4);
            cipher.encryptBlock(l, r);
            for (int i = 0; i < 4; ++i) {
                plain[at + static_cast<std::size_t>(i)] = static_cast<char>(l >> (8 * i));
                plain[at + 4 + static_cast<std::size_t>(i)] = static_cast<char>(r >> (8 * i));
            }
        }
        return plain;
    };
    for (int badCount : {0, 9, 200}) {
        Bytes data = encipherRaw(Bytes("\x01\x02\x03\x04\x05\x06\x07", 7) + static_cast<char>(badCount));
        EXPECT_THROW(BlowfishDecryptStream(data, "pad"), FormatError) << badCount;
    }
    Bytes fits = encipherRaw({1, 1, 1, 1, 1, 1, 1, 7});
    BlowfishDecryptStream(fits, "pad");
    EXPECT_TRUE(fits.empty());
    Bytes eightInEight = encipherRaw({1, 1, 1, 1, 1, 1, 1, 8});
    EXPECT_THROW(BlowfishDecryptStream(eightInEight, "pad"), FormatError);
}
