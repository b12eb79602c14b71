#pragma once
// Passwords at rest: a salted PBKDF2-HMAC-SHA256 hash in one text,
// "PBKDF2-SHA256$<iterations>$<salt hex>$<hash hex>". Every sign-in hashes what was typed with the
// stored salt and iteration count and compares in constant time.
#include <string>
#include <string_view>

namespace varnel {

inline constexpr int DefaultPasswordIterations = 210000;

// Hashes a password with a fresh random salt. Throws std::runtime_error when no random bytes can be had.
std::string hashPassword(std::string_view password, int iterations = DefaultPasswordIterations);
// True when `stored` is a hash made by hashPassword of exactly this password. A text of any other
// form (empty, clear text, damaged) never matches.
bool verifyPassword(std::string_view password, std::string_view stored);
// True when the text has the form of a stored hash.
bool isPasswordHash(std::string_view stored);

} // namespace varnel
