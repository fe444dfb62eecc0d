/*
 * Checks an encrypted text envelope against the openssl command line in both directions, then its
 * sizes, its refusals and its Base64 form. An envelope is the Base64 of a 16-byte IV followed by
 * AES-128-CBC ciphertext with block padding. The interop cases exchange data through files in a
 * temporary folder and need openssl on the PATH; the cases after them work in memory alone.
 */
#include "data/text_encryptor.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "data/data_error.h"
#include "engine/io/resources.h"

namespace fs = std::filesystem;
using zelvint::DataError;
using zelvint::TextEncryptor;

namespace {

// Sixteen bytes, the AES-128 key size. Openssl takes the same bytes as hex digits through -K.
constexpr std::string_view kKey = "0123456789abcdef";

std::string Hex(std::string_view bytes) {
    static const char* d = "0123456789abcdef";
    std::string out;
    // The unsigned type matters: a signed byte of 0x80 or more would shift to a negative index.
    // 0xab gives d[10] and d[11], "ab".
    for (unsigned char c : bytes) {
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

class OpenSslInterop : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's folder.
        dir = fs::temp_directory_path() / ("zelvint_enc_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    void Write(const fs::path& p, std::string_view bytes) { std::ofstream(p, std::ios::binary) << bytes; }
    std::string Read(const fs::path& p) { return engine::ReadFileBytes(p).value_or("<missing>"); }
    // Returns the status from std::system, where 0 means success. Openssl's messages are
    // discarded, so a missing program also shows up as nothing but a nonzero status.
    int OpenSsl(const std::string& args) {
        return std::system(("openssl enc -aes-128-cbc " + args + " 2>/dev/null").c_str());
    }
    fs::path dir;
};

// The lengths probe the padding: empty text becomes one whole padding block, and a text of exactly
// 16 bytes gains a second block.
const std::string kTexts[] = {
    "", "hello", "exactly 16 bytes", "しいたけの七輪焼き", "金针菇和杏鲍菇 香菇", std::string(1000, 'x')};

TEST_F(OpenSslInterop, EnvelopeMadeByOpenSslDecrypts) {
    // Contains no zero byte, since building a std::string from a literal stops at the first one.
    const std::string iv = "\x01\x23\x45\x67\x89\xab\xcd\xef\xfe\xdc\xba\x98\x76\x54\x32\x10";
    for (const std::string& text : kTexts) {
        Write(dir / "plain", text);
        ASSERT_EQ(OpenSsl("-K " + Hex(kKey) + " -iv " + Hex(iv) + " -in " + (dir / "plain").string() + " -out " +
                          (dir / "cipher").string()),
                  0);
        // Openssl does not put a raw -iv into its output, so the IV has to be prepended here.
        std::string envelope = TextEncryptor::ToBase64(iv + Read(dir / "cipher"));
        EXPECT_EQ(TextEncryptor::DecryptString(envelope, kKey), text);
    }
}

TEST_F(OpenSslInterop, OpenSslBase64WithLineBreaksDecrypts) {
    // openssl's own Base64 output breaks lines every 64 characters.
    const std::string iv(16, '\x42');
    // 200 bytes pad to 208, and the IV makes 224. That is 300 Base64 characters, which fill more
    // than four lines of 64.
    const std::string text(200, 'k');
    Write(dir / "body", text);
    ASSERT_EQ(OpenSsl("-K " + Hex(kKey) + " -iv " + Hex(iv) + " -in " + (dir / "body").string() + " -out " +
                      (dir / "cipher").string()),
              0);
    Write(dir / "envelope.bin", iv + Read(dir / "cipher"));
    ASSERT_EQ(std::system(
                  ("openssl base64 -in " + (dir / "envelope.bin").string() + " -out " + (dir / "envelope.txt").string())
                      .c_str()),
              0);
    std::string b64 = Read(dir / "envelope.txt");
    ASSERT_NE(b64.find('\n'), b64.size() - 1);  // wrapped over several lines
    EXPECT_EQ(TextEncryptor::DecryptString(b64, kKey), text);
}

TEST_F(OpenSslInterop, OpenSslDecryptsOurEnvelope) {
    for (const std::string& text : kTexts) {
        std::string bytes = TextEncryptor::FromBase64(TextEncryptor::Encrypt(text, kKey));
        // Even empty text yields an IV and one padding block. The check also has to come before
        // substr(16), which throws on shorter input.
        ASSERT_GE(bytes.size(), 32u);
        Write(dir / "cipher", bytes.substr(16));
        ASSERT_EQ(OpenSsl("-d -K " + Hex(kKey) + " -iv " + Hex(bytes.substr(0, 16)) + " -in " +
                          (dir / "cipher").string() + " -out " + (dir / "plain").string()),
                  0);
        EXPECT_EQ(Read(dir / "plain"), text);
    }
}

TEST(TextEncryptor, EnvelopeLengthsFollowTheBlocks) {
    // 16 bytes of IV and one block make 32 bytes, or 44 characters. Fifteen bytes of text still
    // fit that block, while sixteen need another: 48 bytes, or 64 characters.
    EXPECT_EQ(TextEncryptor::Encrypt("").size(), 44u);
    EXPECT_EQ(TextEncryptor::Encrypt("0123456789ABCDEF").size(), 64u);
    EXPECT_EQ(TextEncryptor::Encrypt("0123456789ABCDE").size(), 44u);
    // Long enough, at 172 characters, for line wrapping to show if there were any.
    std::string e = TextEncryptor::Encrypt(std::string(100, 'a'));
    EXPECT_EQ(e.find_first_of("\r\n"), std::string::npos);
}

TEST(TextEncryptor, SameTextGivesDifferentEnvelopesThatBothDecrypt) {
    std::string a = TextEncryptor::Encrypt("香菇 shiitake しいたけ");
    std::string b = TextEncryptor::Encrypt("香菇 shiitake しいたけ");
    // Each call draws a new IV, so equal texts can't be recognised by equal envelopes.
    EXPECT_NE(a, b);
    EXPECT_EQ(TextEncryptor::DecryptString(a), "香菇 shiitake しいたけ");
    EXPECT_EQ(TextEncryptor::DecryptString(b), "香菇 shiitake しいたけ");
}

TEST(TextEncryptor, AnotherKeyDoesNotYieldText) {
    // With random IVs the padding check of a wrong key passes now and then; then the text is
    // garbage. Over many tries it must never give back the original.
    int refused = 0;
    for (int i = 0; i < 50; ++i) {
        std::string e = TextEncryptor::Encrypt("{\"target\":[1,2,3]}", "another key 1234");
        try {
            EXPECT_NE(TextEncryptor::DecryptString(e), "{\"target\":[1,2,3]}");
        } catch (const DataError&) {
            ++refused;
        }
    }
    // Random bytes end in valid padding about once in 256 tries, so nearly all 50 should be
    // refused. The bound leaves ample room for chance.
    EXPECT_GT(refused, 40);
}

TEST(TextEncryptor, RejectsWhatIsNotAnEnvelope) {
    // Has the right shape, an IV and one whole block, so the refusal has to come from the padding
    // check.
    std::string twoBlocks = TextEncryptor::ToBase64(std::string(32, '\0'));
    const std::string cases[] = {
        "",                                             // nothing
        "not base64 at all!",                           // alphabet
        "QUJD=",                                        // length
        "QU=D",                                         // padding inside
        TextEncryptor::ToBase64(std::string(16, 'x')),  // only the IV
        TextEncryptor::ToBase64(std::string(40, 'x')),  // not whole blocks
        twoBlocks,                                      // padding does not check (almost surely)
    };
    for (const auto& c : cases) EXPECT_THROW(TextEncryptor::DecryptString(c), DataError) << c;
    // A key of the wrong length is refused, not stretched or padded.
    EXPECT_THROW(TextEncryptor::Encrypt("x", "short"), DataError);
}

TEST(TextEncryptor, Base64MatchesTheStandardAlphabet) {
    // The 24 bits split into 62, 63, 63, 62, which reaches the last two symbols of the alphabet.
    EXPECT_EQ(TextEncryptor::ToBase64("\xfb\xff\xfe"), "+//+");
    EXPECT_EQ(TextEncryptor::ToBase64("ab"), "YWI=");
    EXPECT_EQ(TextEncryptor::FromBase64("YWI=\n"), "ab");
    EXPECT_EQ(TextEncryptor::FromBase64("YQ=="), "a");
}

}  // namespace
