/*
 * Seals text into the Base64 envelope and opens it again with OpenSSL's EVP calls. Both key
 * variants end in the same two helpers, EncryptWith and DecryptWith, which differ only in the key
 * they are handed. Sealing writes IV and ciphertext into one buffer and encodes it; opening
 * decodes, splits and deciphers. FormatError reports a malformed envelope, while DataError reports
 * a short key or a failing cipher library.
 */
#include "data/text_encryptor.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

#include "data/data_error.h"
#include "engine/io/crypto_setup.h"

#ifndef ZELVINT_CIPHER_KEY
#error "ZELVINT_CIPHER_KEY must be defined by the build"
#endif

namespace zelvint {
namespace {

constexpr std::string_view kBuiltInKey = ZELVINT_CIPHER_KEY;
// The built-in key does not pass through KeyBytes, so its length is checked here at compile time.
static_assert(kBuiltInKey.size() == 16, "ZELVINT_CIPHER_KEY must be 16 ASCII characters");

constexpr size_t kBlock = 16;

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

// Cuts a longer key down, so strings that share their first 16 bytes act as the same key. The
// result is a view into the caller's string and must not outlive it.
std::string_view KeyBytes(std::string_view keyString) {
    if (keyString.size() < kBlock) throw DataError("the cipher key must be at least 16 bytes");
    return keyString.substr(0, kBlock);
}

const unsigned char* U(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }
unsigned char* U(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

std::string EncryptWith(std::string_view text, std::string_view key) {
    engine::CryptoSetup::Ready();
    // PKCS#7 always adds 1 to 16 bytes. A 20-byte text needs 16 + 2 * 16 = 48 bytes, and so does a
    // 16-byte text, which gains a whole padding block.
    std::string out(kBlock + (text.size() / kBlock + 1) * kBlock, '\0');
    if (RAND_bytes(U(out), static_cast<int>(kBlock)) != 1) throw DataError("no random bytes for the IV");
    Ctx ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, U(key), U(out)) != 1)
        throw DataError("cipher set-up failed");
    int n1 = 0, n2 = 0;
    if (EVP_EncryptUpdate(ctx.get(), U(out) + kBlock, &n1, U(text), static_cast<int>(text.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), U(out) + kBlock + n1, &n2) != 1)
        throw DataError("encryption failed");
    out.resize(kBlock + static_cast<size_t>(n1 + n2));
    return TextEncryptor::ToBase64(out);
}

std::string DecryptWith(std::string_view envelope, std::string_view key) {
    engine::CryptoSetup::Ready();
    std::string bytes = TextEncryptor::FromBase64(envelope);
    // Even an empty text yields one padding block, so 32 bytes is the minimum.
    if (bytes.size() < 2 * kBlock || bytes.size() % kBlock != 0)
        throw FormatError("the envelope is not an IV followed by whole cipher blocks");
    std::string_view iv(bytes.data(), kBlock);
    std::string_view body(bytes.data() + kBlock, bytes.size() - kBlock);
    Ctx ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, U(key), U(iv)) != 1)
        throw DataError("cipher set-up failed");
    std::string plain(body.size() + kBlock, '\0');
    int n1 = 0, n2 = 0;
    if (EVP_DecryptUpdate(ctx.get(), U(plain), &n1, U(body), static_cast<int>(body.size())) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), U(plain) + n1, &n2) != 1) {
        // OpenSSL queues errors per thread; emptying the queue keeps this failure from showing up
        // in a later, unrelated check.
        ERR_clear_error();
        throw FormatError("the envelope does not decrypt (wrong key or damaged data)");
    }
    plain.resize(static_cast<size_t>(n1 + n2));
    return plain;
}

}  // namespace

std::string TextEncryptor::Encrypt(std::string_view text) { return EncryptWith(text, kBuiltInKey); }
std::string TextEncryptor::DecryptString(std::string_view envelope) { return DecryptWith(envelope, kBuiltInKey); }
std::string TextEncryptor::Encrypt(std::string_view text, std::string_view keyString) {
    return EncryptWith(text, KeyBytes(keyString));
}
std::string TextEncryptor::DecryptString(std::string_view envelope, std::string_view keyString) {
    return DecryptWith(envelope, KeyBytes(keyString));
}

std::string TextEncryptor::ToBase64(std::string_view bytes) {
    engine::CryptoSetup::Ready();
    // The extra byte holds the terminating NUL that EVP_EncodeBlock writes but does not count: 16
    // bytes need 25, and n is 24.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(U(out), U(bytes), static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string TextEncryptor::FromBase64(std::string_view input) {
    engine::CryptoSetup::Ready();
    // Blanks and line breaks anywhere are skipped, as Base64 readers commonly do.
    std::string text;
    text.reserve(input.size());
    for (char c : input)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') text += c;
    if (text.size() % 4 != 0) throw FormatError("not Base64 text");
    for (char c : text) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
                  c == '=';
        if (!ok) throw FormatError("not Base64 text");
    }
    // At most two characters count as padding, so "A===" still has a '=' in the remaining part and
    // is refused, as is "QQ=A".
    size_t pad = 0;
    if (!text.empty() && text.back() == '=') ++pad;
    if (text.size() > 1 && text[text.size() - 2] == '=') ++pad;
    // '=' is only allowed as trailing padding.
    if (std::string_view(text).substr(0, text.size() - pad).find('=') != std::string_view::npos)
        throw FormatError("not Base64 text");
    std::string out(text.size() / 4 * 3, '\0');
    int n = EVP_DecodeBlock(U(out), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0) throw FormatError("not Base64 text");
    // EVP_DecodeBlock counts padding as decoded zero bytes: "QQ==" gives n = 3, less 2 leaves one
    // byte.
    out.resize(static_cast<size_t>(n) - pad);
    return out;
}

}  // namespace zelvint
