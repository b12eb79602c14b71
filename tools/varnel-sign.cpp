// varnel-sign: makes the school's signing key pair and signs the programs of the "Upload" folder,
// so the pupil PCs start only what the school signed.
//   varnel-sign keygen PRIVATE.pem PUBLIC.pem   new key pair (the private key readable by its owner only)
//   varnel-sign sign PRIVATE.pem FILE...        writes FILE.sig beside each file
//   varnel-sign verify PUBLIC.pem FILE...       checks FILE.sig of each file
#include "common/AtomicFile.h"
#include "platform/CodeSignature.h"

#include <cstdio>
#include <exception>
#include <string>

namespace {

int usage()
{
    std::fputs("usage: varnel-sign keygen PRIVATE.pem PUBLIC.pem\n"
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

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return usage();
    const std::string command = argv[1];
    try {
        if (command == "keygen" && argc == 4) {
            varnel::CodeSignature::generateKeyPair(argv[2], argv[3]);
            return 0;
        }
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
