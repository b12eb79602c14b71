#pragma once
// Code signatures of program files: a detached Ed25519 signature "<file>.sig" holds the 64 raw
// signature bytes over the file's bytes (what `openssl pkeyutl -sign -rawin` writes); keys are
// PEM files. The school's public key decides which programs the pupil PC starts or installs.
#include "common/ClientFiles.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace varnel {

class CodeSignature {
public:
    // Files larger than this are not signed or checked (no program of the system comes near it).
    static constexpr std::uintmax_t MaxFileBytes = 512u << 20;

    // Makes a new key pair: the private key (PKCS #8 PEM, mode 0600) and its public half (PEM).
    // Throws std::runtime_error.
    static void generateKeyPair(const std::filesystem::path& privateKeyFile,
                                const std::filesystem::path& publicKeyFile);

    // Writes signatureFile(file). Throws std::runtime_error.
    static void signFile(const std::filesystem::path& file, const std::filesystem::path& privateKeyFile);

    // Reads a public key that only `owner` can have put there (see requireOwnedFile; for root,
    // also no folder on its way that anyone else may change: onlyRootMayChange); throws
    // std::runtime_error when it is not such a file or holds no Ed25519 public key.
    static std::string loadTrustedPublicKey(const std::filesystem::path& publicKeyFile, uid_t owner = 0);

    // True when signatureFile(file) is a valid signature of the file's bytes under the PEM public
    // key; otherwise false with the reason in `reason`.
    static bool verifyFile(const std::filesystem::path& file, const std::string& publicKeyPem,
                           std::string* reason = nullptr);

    // As verifyFile, for bytes already read (from the descriptor that will be run) and the
    // signature in `signaturePath`.
    static bool verifyBytes(std::string_view bytes, const std::filesystem::path& signaturePath,
                            const std::string& publicKeyPem, std::string* reason = nullptr);

    // Where the school's public key sits: "VarnelSign.pub" in the program's home when it is
    // there, else /etc/varnel/VarnelSign.pub. Either way loadTrustedPublicKey checks that only
    // root can have put it there (the launcher never downloads a file of this name).
    static constexpr const char* KeyFileName = ClientFiles::SigningKey;
    static std::filesystem::path trustedKeyFile(const std::filesystem::path& home);

    static std::filesystem::path signatureFile(const std::filesystem::path& file)
    {
        return std::filesystem::path(file) += ".sig";
    }
};

} // namespace varnel
