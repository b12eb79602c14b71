#include "common/PasswordHash.h"

#include "common/HexText.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <charconv>
#include <optional>
#include <stdexcept>
#include <vector>

namespace varnel {

namespace {

constexpr std::string_view Scheme = "PBKDF2-SHA256";
constexpr std::size_t SaltBytes = 16;
constexpr std::size_t HashBytes = 32;
// A stored count above this is taken as damage, so a bad row cannot stall a sign-in.
constexpr int MaxIterations = 10'000'000;

std::string toHex(const std::vector<unsigned char>& bytes)
{
    return hexText({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, HexCase::Lower);
}

std::optional<std::vector<unsigned char>> fromHex(std::string_view text)
{
    const std::optional<std::string> bytes = text.empty() ? std::nullopt : hexBytes(text);
    if (!bytes)
        return std::nullopt;
    return std::vector<unsigned char>(bytes->begin(), bytes->end());
}

std::vector<unsigned char> derive(std::string_view password, const std::vector<unsigned char>& salt, int iterations)
{
    std::vector<unsigned char> out(HashBytes);
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
            static_cast<int>(salt.size()), iterations, EVP_sha256(), static_cast<int>(out.size()), out.data())
        != 1)
        throw std::runtime_error("PBKDF2 failed");
    return out;
}

struct Parsed {
    int iterations = 0;
    std::vector<unsigned char> salt;
    std::vector<unsigned char> hash;
};

std::optional<Parsed> parse(std::string_view stored)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t pos; (pos = stored.find('$', start)) != std::string_view::npos; start = pos + 1)
        parts.push_back(stored.substr(start, pos - start));
    parts.push_back(stored.substr(start));
    if (parts.size() != 4 || parts[0] != Scheme)
        return std::nullopt;
    Parsed result;
    auto [end, error] = std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), result.iterations);
    if (error != std::errc() || end != parts[1].data() + parts[1].size() || result.iterations < 1
        || result.iterations > MaxIterations)
        return std::nullopt;
    auto salt = fromHex(parts[2]);
    auto hash = fromHex(parts[3]);
    if (!salt || !hash || hash->size() != HashBytes)
        return std::nullopt;
    result.salt = std::move(*salt);
    result.hash = std::move(*hash);
    return result;
}

} // namespace

std::string hashPassword(std::string_view password, int iterations)
{
    if (iterations < 1 || iterations > MaxIterations)
        throw std::invalid_argument("PBKDF2 iteration count out of range");
    std::vector<unsigned char> salt(SaltBytes);
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1)
        throw std::runtime_error("no random bytes for a password salt");
    return std::string(Scheme) + '$' + std::to_string(iterations) + '$' + toHex(salt) + '$'
        + toHex(derive(password, salt, iterations));
}

bool verifyPassword(std::string_view password, std::string_view stored)
{
    const auto parsed = parse(stored);
    if (!parsed)
        return false;
    const auto computed = derive(password, parsed->salt, parsed->iterations);
    return CRYPTO_memcmp(computed.data(), parsed->hash.data(), HashBytes) == 0;
}

bool isPasswordHash(std::string_view stored)
{
    return parse(stored).has_value();
}

} // namespace varnel
