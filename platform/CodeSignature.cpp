#include "platform/CodeSignature.h"

#include "common/AtomicFile.h"
#include "platform/OnlyRootMayChange.h"
#include "platform/SecretFile.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <stdexcept>

namespace varnel {

namespace {

constexpr std::size_t SignatureBytes = 64;
constexpr std::uintmax_t MaxKeyFileBytes = 16 * 1024;

using KeyPointer = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using ContextPointer = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;
using BioPointer = std::unique_ptr<BIO, decltype(&BIO_free)>;

std::runtime_error opensslError(const std::string& what)
{
    const unsigned long code = ERR_get_error();
    char text[256] = "unknown error";
    if (code != 0)
        ERR_error_string_n(code, text, sizeof text);
    ERR_clear_error();
    return std::runtime_error(what + ": " + text);
}

std::string readLimited(const std::filesystem::path& file, std::uintmax_t limit)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error)
        throw std::runtime_error(file.string() + ": " + error.message());
    if (size > limit)
        throw std::runtime_error(file.string() + " is too large");
    return readWholeFile(file);
}

KeyPointer parseKey(const std::string& pem, bool isPrivate)
{
    BioPointer bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
    if (!bio)
        throw opensslError("memory");
    KeyPointer key(isPrivate ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)
                             : PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr),
                   &EVP_PKEY_free);
    if (!key)
        throw opensslError(isPrivate ? "no private key" : "no public key");
    if (EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        throw std::runtime_error("the key is not an Ed25519 key");
    return key;
}

std::string pemOf(EVP_PKEY* key, bool isPrivate)
{
    BioPointer bio(BIO_new(BIO_s_mem()), &BIO_free);
    const int written = isPrivate ? PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr)
                                  : PEM_write_bio_PUBKEY(bio.get(), key);
    if (!bio || written != 1)
        throw opensslError("writing the key");
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

} // namespace

void CodeSignature::generateKeyPair(const std::filesystem::path& privateKeyFile,
                                    const std::filesystem::path& publicKeyFile)
{
    KeyPointer key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free);
    if (!key)
        throw opensslError("making the key pair");
    writeSecretFile(privateKeyFile, pemOf(key.get(), true));
    writeFileAtomically(publicKeyFile, pemOf(key.get(), false), 0644);
}

void CodeSignature::signFile(const std::filesystem::path& file, const std::filesystem::path& privateKeyFile)
{
    const KeyPointer key = parseKey(readLimited(privateKeyFile, MaxKeyFileBytes), true);
    const std::string bytes = readLimited(file, MaxFileBytes);
    ContextPointer context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    std::string signature(SignatureBytes, '\0');
    std::size_t length = signature.size();
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) != 1)
        throw opensslError("signing " + file.string());
    writeFileAtomically(signatureFile(file), signature.substr(0, length), 0644);
}

std::filesystem::path CodeSignature::trustedKeyFile(const std::filesystem::path& home)
{
    const auto inHome = home / KeyFileName;
    std::error_code error;
    return std::filesystem::exists(inHome, error) ? inHome : std::filesystem::path("/etc/varnel") / KeyFileName;
}

std::string CodeSignature::loadTrustedPublicKey(const std::filesystem::path& publicKeyFile, uid_t owner)
{
    requireOwnedFile(publicKeyFile, owner);
    if (owner == 0 && !onlyRootMayChange(std::filesystem::absolute(publicKeyFile)))
        throw std::runtime_error(publicKeyFile.string() + " lies in a folder that others than root may change");
    std::string pem = readLimited(publicKeyFile, MaxKeyFileBytes);
    parseKey(pem, false);
    return pem;
}

bool CodeSignature::verifyFile(const std::filesystem::path& file, const std::string& publicKeyPem,
                               std::string* reason)
{
    std::string bytes;
    try {
        bytes = readLimited(file, MaxFileBytes);
    } catch (const std::exception& error) {
        if (reason)
            *reason = error.what();
        return false;
    }
    return verifyBytes(bytes, signatureFile(file), publicKeyPem, reason);
}

bool CodeSignature::verifyBytes(std::string_view bytes, const std::filesystem::path& signaturePath,
                                const std::string& publicKeyPem, std::string* reason)
{
    std::filesystem::path file = signaturePath;
    file.replace_extension();
    try {
        const KeyPointer key = parseKey(publicKeyPem, false);
        const std::string signature = readLimited(signaturePath, SignatureBytes);
        ContextPointer context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
            throw opensslError("checking " + file.string());
        const int verdict = EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                                             signature.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                             bytes.size());
        ERR_clear_error();
        if (verdict != 1)
            throw std::runtime_error(file.string() + " does not match its signature");
        return true;
    } catch (const std::exception& error) {
        if (reason)
            *reason = error.what();
        return false;
    }
}

} // namespace varnel
