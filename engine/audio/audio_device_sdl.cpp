// The SDL audio device: the mixed stream is queued from the main thread, so the audio thread
// never touches game state and no lock is needed.
#include <SDL.h>
#include <dlfcn.h>

#include "engine/audio/audio_engine.h"

namespace engine::audio_internal {
namespace {

class SdlDevice final : public AudioDevice {
public:
    SdlDevice(SDL_AudioDeviceID id, int rate, std::string name) : id_(id), rate_(rate), name_(std::move(name)) {
        // A little silence up front absorbs the jitter between frames.
        std::vector<float> silence(static_cast<size_t>(rate_ / 25) * SoftwareMixer::kChannels, 0.0f);
        SDL_QueueAudio(id_, silence.data(), static_cast<Uint32>(silence.size() * sizeof(float)));
        SDL_PauseAudioDevice(id_, 0);
    }
    ~SdlDevice() override {
        SDL_CloseAudioDevice(id_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    bool isVirtual() const override { return false; }
    std::string description() const override { return "SDL audio (" + name_ + ")"; }
    void Submit(const float* data, size_t frames) override {
        // After a stall the queue would lag the game; drop the backlog rather than play it late.
        const Uint32 maxQueued = static_cast<Uint32>(rate_ / 5 * SoftwareMixer::kChannels * sizeof(float));
        if (SDL_GetQueuedAudioSize(id_) > maxQueued) SDL_ClearQueuedAudio(id_);
        SDL_QueueAudio(id_, data, static_cast<Uint32>(frames * SoftwareMixer::kChannels * sizeof(float)));
    }

private:
    SDL_AudioDeviceID id_;
    int rate_;
    std::string name_;
};

// alsa-lib prints its own errors to stderr (eight lines on a machine without a sound card)
// while SDL probes it; SDL's error string already says what failed and we log that once.
// SDL loads the library by name, so our handle is the same instance and the handler holds.
[[maybe_unused]] void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsaLibraryErrors() {
#ifndef __EMSCRIPTEN__  // the page has no ALSA (and no shared libraries)
    static const bool once = [] {
        void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!alsa) return false;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
        if (!set) return false;
        set(&IgnoreAlsaError);
        return true;  // the handle stays open for the life of the process, as SDL's does
    }();
    (void)once;
#endif
}

}  // namespace

std::unique_ptr<AudioDevice> OpenSdlDevice(int sampleRate, std::string* error) {
    SilenceAlsaLibraryErrors();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error) *error = SDL_GetError();
        return nullptr;
    }
    SDL_AudioSpec want{};
    want.freq = sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = SoftwareMixer::kChannels;
    want.samples = 1024;
    want.callback = nullptr;
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts from our format to whatever the hardware wants.
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        if (error) *error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    return std::make_unique<SdlDevice>(id, sampleRate, driver ? driver : "unknown driver");
}

}  // namespace engine::audio_internal
