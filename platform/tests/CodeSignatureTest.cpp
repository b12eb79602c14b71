// Signatures against the openssl command as the peer: what one signs, the other accepts.
#include "platform/CodeSignature.h"

#include "common/AtomicFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace varnel {
namespace {

namespace fs = std::filesystem;

class CodeSignatureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = fs::temp_directory_path() / ("codesignature-" + std::to_string(::getpid()));
        fs::create_directories(m_folder);
        CodeSignature::generateKeyPair(path("school.key"), path("school.pub"));
        writeFileAtomically(path("VarnelClient"), "#!/bin/sh\necho client\n", 0755);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    fs::path path(const std::string& name) const { return m_folder / name; }
    std::string publicKey() const { return readWholeFile(path("school.pub")); }
    static int shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

    fs::path m_folder;
};

TEST_F(CodeSignatureTest, OpensslAcceptsWhatWeSign)
{
    EXPECT_EQ(fs::status(path("school.key")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    CodeSignature::signFile(path("VarnelClient"), path("school.key"));
    EXPECT_EQ(fs::file_size(path("VarnelClient.sig")), 64u);
    EXPECT_TRUE(CodeSignature::verifyFile(path("VarnelClient"), publicKey()));
    EXPECT_EQ(shell("openssl pkeyutl -verify -pubin -inkey " + path("school.pub").string() + " -rawin -in " +
                    path("VarnelClient").string() + " -sigfile " + path("VarnelClient.sig").string()),
              0);
}

TEST_F(CodeSignatureTest, WeAcceptWhatOpensslSigns)
{
    ASSERT_EQ(shell("openssl genpkey -algorithm ed25519 -out " + path("other.key").string()), 0);
    ASSERT_EQ(shell("openssl pkey -in " + path("other.key").string() + " -pubout -out " + path("other.pub").string()),
              0);
    ASSERT_EQ(shell("openssl pkeyutl -sign -inkey " + path("other.key").string() + " -rawin -in " +
                    path("VarnelClient").string() + " -out " + path("VarnelClient.sig").string()),
              0);
    EXPECT_TRUE(CodeSignature::verifyFile(path("VarnelClient"), readWholeFile(path("other.pub"))));
    std::string reason;
    EXPECT_FALSE(CodeSignature::verifyFile(path("VarnelClient"), publicKey(), &reason)); // another school's key
    EXPECT_NE(reason.find("does not match its signature"), std::string::npos) << reason;
}

TEST_F(CodeSignatureTest, RefusesAlteredUnsignedAndBrokenFiles)
{
    CodeSignature::signFile(path("VarnelClient"), path("school.key"));
    const std::string signature = readWholeFile(path("VarnelClient.sig"));
    struct Case {
        const char* what;
        std::string program;
        std::string signature; // empty: no signature file
    };
    const Case cases[] = {
        {"altered program", "#!/bin/sh\necho evil\n", signature},
        {"no signature", "#!/bin/sh\necho client\n", ""},
        {"short signature", "#!/bin/sh\necho client\n", signature.substr(0, 63)},
        {"long signature", "#!/bin/sh\necho client\n", signature + "x"},
        {"altered signature", "#!/bin/sh\necho client\n", std::string(64, 'A')},
    };
    for (const auto& c : cases) {
        writeFileAtomically(path("VarnelClient"), c.program, 0755);
        fs::remove(path("VarnelClient.sig"));
        if (!c.signature.empty())
            writeFileAtomically(path("VarnelClient.sig"), c.signature);
        std::string reason;
        EXPECT_FALSE(CodeSignature::verifyFile(path("VarnelClient"), publicKey(), &reason)) << c.what;
        EXPECT_FALSE(reason.empty()) << c.what;
    }
    EXPECT_FALSE(CodeSignature::verifyFile(path("VarnelClient"), "not a key"));
}

TEST_F(CodeSignatureTest, TrustsOnlyAKeyFileOthersCannotChange)
{
    EXPECT_EQ(CodeSignature::loadTrustedPublicKey(path("school.pub"), ::geteuid()), publicKey());
    EXPECT_THROW(CodeSignature::loadTrustedPublicKey(path("school.pub"), ::geteuid() + 1), std::runtime_error);
    ::chmod(path("school.pub").c_str(), 0666);
    EXPECT_THROW(CodeSignature::loadTrustedPublicKey(path("school.pub"), ::geteuid()), std::runtime_error);
    ::chmod(path("school.key").c_str(), 0644);
    EXPECT_THROW(CodeSignature::loadTrustedPublicKey(path("school.key"), ::geteuid()), std::runtime_error);
    ::chmod(path("school.pub").c_str(), 0644);
    if (::geteuid() == 0) {
        // Root's key in a folder that others may change: they could put another key in its place.
        EXPECT_EQ(CodeSignature::loadTrustedPublicKey(path("school.pub")), publicKey());
        ::chmod(m_folder.c_str(), 0777);
        try {
            CodeSignature::loadTrustedPublicKey(path("school.pub"));
            ADD_FAILURE() << "a key in a folder others may change was taken";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find("others than root may change"), std::string::npos) << error.what();
        }
    }
}

TEST_F(CodeSignatureTest, TheKeyIsInTheHomeElseInEtc)
{
    EXPECT_EQ(CodeSignature::trustedKeyFile(m_folder / "empty"), "/etc/varnel/VarnelSign.pub");
    fs::create_directories(m_folder / "home");
    writeFileAtomically(m_folder / "home" / "VarnelSign.pub", publicKey());
    EXPECT_EQ(CodeSignature::trustedKeyFile(m_folder / "home"), m_folder / "home" / "VarnelSign.pub");
}

TEST_F(CodeSignatureTest, TheToolMakesKeysSignsAndVerifies)
{
    const std::string tool = VARNEL_SIGN_TOOL;
    const std::string key = path("tool.key").string(), pub = path("tool.pub").string();
    ASSERT_EQ(shell(tool + " keygen " + key + " " + pub), 0);
    writeFileAtomically(path("winvnc"), "other program", 0755);
    ASSERT_EQ(shell(tool + " sign " + key + " " + path("VarnelClient").string() + " " + path("winvnc").string()), 0);
    EXPECT_EQ(shell(tool + " verify " + pub + " " + path("VarnelClient").string() + " " + path("winvnc").string()), 0);
    EXPECT_TRUE(CodeSignature::verifyFile(path("winvnc"), readWholeFile(pub)));
    writeFileAtomically(path("winvnc"), "changed", 0755);
    EXPECT_NE(shell(tool + " verify " + pub + " " + path("winvnc").string()), 0);
    EXPECT_NE(shell(tool + " sign " + pub + " " + path("winvnc").string()), 0); // a public key cannot sign
    EXPECT_EQ(shell(tool), 2 << 8);
}

TEST_F(CodeSignatureTest, TheToolKeepsTheSchoolsKeyUnlessToldToReplaceIt)
{
    const std::string tool = VARNEL_SIGN_TOOL;
    const std::string key = path("new-school.key").string(), pub = path("VarnelSign.pub").string();
    ASSERT_EQ(shell(tool + " keygen " + key + " " + pub), 0);
    const std::string schoolKey = readWholeFile(key), schoolPub = readWholeFile(pub);

    // Either half in place (a public key beside a lost private one, too) is kept, and the tool says so.
    const std::string other = path("other.key").string();
    for (const std::string& pair : {key + " " + pub, other + " " + pub}) {
        const std::string said = path("said").string();
        EXPECT_EQ(shell("(" + tool + " keygen " + pair + " 2>" + said + ")"), 1 << 8) << pair;
        EXPECT_NE(readWholeFile(said).find("--replace"), std::string::npos) << readWholeFile(said);
    }
    EXPECT_EQ(readWholeFile(key), schoolKey);
    EXPECT_EQ(readWholeFile(pub), schoolPub);
    EXPECT_FALSE(std::filesystem::exists(other));

    ASSERT_EQ(shell(tool + " keygen --replace " + key + " " + pub), 0);
    EXPECT_NE(readWholeFile(pub), schoolPub);
    ASSERT_EQ(shell(tool + " sign " + key + " " + path("VarnelClient").string()), 0);
    EXPECT_TRUE(CodeSignature::verifyFile(path("VarnelClient"), readWholeFile(pub)));
}

} // namespace
} // namespace varnel
