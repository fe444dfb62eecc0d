// Opening the sound device where there is none says so once, in our own log, and nothing else
// reaches stderr (alsa-lib otherwise prints eight lines of its configuration errors).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/audio/audio_engine.h"

namespace {

// Runs fn with file descriptor 2 sent to a file and returns what was written there.
template <typename Fn>
std::string CaptureStderr(Fn fn) {
    const std::string path = "/tmp/zelvint_quiet_device_" + std::to_string(getpid()) + ".txt";
    std::fflush(stderr);
    const int saved = dup(2);
    FILE* f = std::fopen(path.c_str(), "w");
    dup2(fileno(f), 2);
    fn();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(f);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(path.c_str());
    return text.str();
}

}  // namespace

TEST(AudioDevice, AlsaProbingPrintsNothingOfItsOwn) {
    const char* old = std::getenv("SDL_AUDIODRIVER");
    const std::string saved = old ? old : "";
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    std::string error;
    const std::string printed = CaptureStderr([&] {
        auto device = engine::audio_internal::OpenSdlDevice(48000, &error);
        device.reset();
    });
    EXPECT_EQ(printed.find("ALSA lib"), std::string::npos) << printed;
    if (old)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}
