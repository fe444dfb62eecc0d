#include "engine/io/crypto_setup.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "engine/io/log.h"

namespace engine::CryptoSetup {
namespace {

void SetUp() {
    // No clean-up at exit: a process that ends while this thread works must not have OpenSSL
    // freed under it. The memory goes with the process.
    OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG | OPENSSL_INIT_NO_ATEXIT, nullptr);
    // The first fetch of an algorithm builds the provider's method tables; these are the ones
    // the start-up uses (the sheets and the record, the pictures' digests).
    if (EVP_CIPHER* c = EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr)) EVP_CIPHER_free(c);
    if (EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr)) EVP_MD_free(md);
}

struct Worker {
    std::mutex mutex;  // users on other threads (a time request) may wait too
    std::thread thread;
    ~Worker() {
        if (thread.joinable()) thread.join();
    }
};

Worker& W() {
    static Worker w;
    return w;
}

bool g_started = false;

}  // namespace

void PrepareInBackground() {
    Worker& w = W();
    std::lock_guard lock(w.mutex);
    if (g_started) return;
    g_started = true;
    try {
        w.thread = std::thread(SetUp);
    } catch (const std::system_error& e) {
        Log::Warning(std::string("OpenSSL is set up on first use: ") + e.what());
    }
}

void Ready() {
    Worker& w = W();
    std::lock_guard lock(w.mutex);
    if (w.thread.joinable()) w.thread.join();
}

}  // namespace engine::CryptoSetup
