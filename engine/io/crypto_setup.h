// OpenSSL reads its configuration and loads its providers on first use, about 2 ms before the
// first cipher or digest answers. PrepareInBackground has that done on another thread at
// start-up, so the main thread meets OpenSSL ready when it decrypts the first sheet.
#pragma once

namespace engine::CryptoSetup {

// Starts the set-up on another thread; does nothing when it was started before. Without a thread
// to spare, the first use sets OpenSSL up where it is, as it always would.
void PrepareInBackground();

// Every OpenSSL user calls this first: it waits for the set-up while it still runs. That way the
// set-up thread is always the one that sets OpenSSL up, without the clean-up at exit that could
// otherwise run while it still works.
void Ready();

}  // namespace engine::CryptoSetup
