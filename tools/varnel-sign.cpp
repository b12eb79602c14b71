// varnel-sign: makes the school's signing key pair and signs the programs of the "Upload" folder,
// so the pupil PCs start only what the school signed.
//   varnel-sign keygen [--replace] PRIVATE.pem PUBLIC.pem
//                                               new key pair (the private key readable by its owner
//                                               only); an existing key is kept unless --replace
//   varnel-sign sign PRIVATE.pem FILE...        writes FILE.sig beside each file
//   varnel-sign verify PUBLIC.pem FILE...       checks FILE.sig of each file
#include "common/AtomicFile.h"
#include "platform/CodeSignature.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

int usage()
{
    std::fputs("usage: varnel-sign keygen [--replace] PRIVATE.pem PUBLIC.pem\n"
               "       varnel-sign sign PRIVATE.pem FILE...\n"
               "       varnel-sign verify PUBLIC.pem FILE...\n",
               stderr);
    return 2;
}

int verify(const char* publicKeyFile, int count, char** files)
{
    const std::string key = varnel::readWholeFile(publicKeyFile);
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        std::string reason;
        if (varnel::CodeSignature::verifyFile(files[i], key, &reason)) {
            std::printf("%s: OK\n", files[i]);
        } else {
            std::printf("%s: %s\n", files[i], reason.c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}

bool existsOrIsLink(const char* path)
{
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
}

// Every pupil PC trusts the school's key: a new one in its place makes them refuse every signature
// until its public half is put on each PC again. So an existing key is replaced only when asked.
int keygen(int count, char** arguments)
{
    const bool replace = count == 3 && std::string_view(arguments[0]) == "--replace";
    if (count != (replace ? 3 : 2))
        return usage();
    const char* privateKey = arguments[replace ? 1 : 0];
    const char* publicKey = arguments[replace ? 2 : 1];
    if (!replace) {
        for (const char* file : {privateKey, publicKey}) {
            if (existsOrIsLink(file)) {
                std::fprintf(stderr,
                             "varnel-sign: %s already exists; nothing was changed. The pupil PCs trust the school's key: "
                             "a new one makes them refuse every signed program until the new VarnelSign.pub is on each "
                             "PC. To make a new key all the same: varnel-sign keygen --replace %s %s\n",
                             file, privateKey, publicKey);
                return 1;
            }
        }
    }
    varnel::CodeSignature::generateKeyPair(privateKey, publicKey);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return usage();
    const std::string command = argv[1];
    try {
        if (command == "keygen")
            return keygen(argc - 2, argv + 2);
        if (command == "sign") {
            for (int i = 3; i < argc; ++i)
                varnel::CodeSignature::signFile(argv[i], argv[2]);
            return 0;
        }
        if (command == "verify")
            return verify(argv[2], argc - 3, argv + 3);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "varnel-sign: %s\n", error.what());
        return 1;
    }
    return usage();
}
