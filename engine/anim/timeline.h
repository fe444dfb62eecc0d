// Timelines: tracks of clips laid out in time, played by a PlayableDirector on a scene object.
//
// A timeline is a JSON asset ("Timelines/Title" → resources/Timelines/Title.playable):
//   {
//     "duration": 1.5,          // optional: defaults to the end of the last clip
//     "tracks": [
//       {"name": "Sounds", "clips": [
//         {"start": 0.25, "duration": 0.1, "asset": {"type": "PlaySEPlayableAsset",
//                                                    "fields": {"playSEFilename": "se_popup"}}}
//       ]}
//     ]
//   }
// A clip's asset is a registered playable type (ENGINE_REGISTER_PLAYABLE_ASSET plus its fields
// with ENGINE_REGISTER_STRUCT); when the director starts playing, each clip makes its runtime
// behaviour. A clip is playing while start <= time < start + duration; a clip the clock passes
// within one frame is played and paused in that frame, so no clip is ever skipped.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/reflection.h"

namespace engine {

// The runtime part of a clip. Every notification is optional.
class PlayableBehaviour {
public:
    virtual ~PlayableBehaviour() = default;
    virtual void OnGraphStart() {}       // the director started playing
    virtual void OnGraphStop() {}        // the director stopped
    virtual void OnBehaviourPlay() {}    // the clock entered the clip
    virtual void OnBehaviourPause() {}   // the clock left the clip (or the director stopped in it)
    virtual void PrepareFrame(float) {}  // each frame the clip is playing, with the clip's local time
};

// What a clip holds in the asset; makes the clip's behaviour when playing starts.
class PlayableAsset {
public:
    virtual ~PlayableAsset() = default;
    virtual std::unique_ptr<PlayableBehaviour> CreatePlayable(GameObject* owner) = 0;

    using Factory = std::function<std::shared_ptr<PlayableAsset>()>;
    static void Register(const std::string& typeName, std::type_index type, Factory factory);
};

struct TimelineClip {
    double start = 0;
    double duration = 0;
    std::shared_ptr<PlayableAsset> asset;
    double end() const { return start + duration; }
};

struct TimelineTrack {
    std::string name;
    std::vector<TimelineClip> clips;
};

class TimelineAsset {
public:
    std::string name;
    double duration = 0;
    std::vector<TimelineTrack> tracks;

    // Null with a reason on damaged input (unknown clip types are reasons too).
    static std::shared_ptr<TimelineAsset> FromJson(std::string_view text, std::string name,
                                                   std::string* error = nullptr);
};

enum class DirectorWrapMode { Hold = 0, Loop = 1, None = 2 };

// Plays a timeline on its object by the scaled frame time (in the Update phase).
//
// Scene fields: "playableAsset" (resource path of a .playable), "playOnAwake" (default true),
// "extrapolationMode" (0 Hold at the end, 1 Loop, 2 None: stop at the end; default 2).
class PlayableDirector : public Behaviour {
public:
    std::shared_ptr<TimelineAsset> playableAsset;
    bool playOnAwake = true;
    DirectorWrapMode extrapolationMode = DirectorWrapMode::None;

    // From the start (again, when already playing).
    void Play();
    void Stop();
    void Pause() { paused_ = true; }
    void Resume() { paused_ = false; }
    bool isPlaying() const { return playing_ && !paused_; }
    double time() const { return time_; }
    double duration() const { return playableAsset ? playableAsset->duration : 0; }
    // Moves the clock by dt seconds now (Update does this with the frame's scaled time).
    void Advance(double dt);

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

private:
    struct Running {
        const TimelineClip* clip;
        std::unique_ptr<PlayableBehaviour> behaviour;
        bool inside = false;
    };
    void Visit(double from, double to);
    std::vector<Running> running_;
    std::shared_ptr<TimelineAsset> playingAsset_;
    double time_ = 0;
    bool playing_ = false;
    bool paused_ = false;
};

}  // namespace engine

// Registers a playable asset type under its bare name, so timeline files can name it.
#define ENGINE_REGISTER_PLAYABLE_ASSET(Type)                                                                    \
    namespace {                                                                                                 \
    [[maybe_unused]] const bool ENGINE_CONCAT(engine_playable_asset_, __LINE__) = [] {                          \
        ::engine::PlayableAsset::Register(#Type, typeid(Type),                                                  \
                                          [] { return std::shared_ptr<::engine::PlayableAsset>(new Type()); }); \
        return true;                                                                                            \
    }();                                                                                                        \
    }
