/*
 * Turns JSON text into a timeline of clips and plays it against a clock owned by the director.
 * Playable types register under their bare name before any timeline naming them is parsed, and
 * parsing looks the name up, builds the asset and fills its fields by reflection. Play makes one
 * behaviour per clip and holds the asset, Advance moves the clock, and Visit turns each clock step
 * into play, frame and pause notifications. Stop undoes Play, and the enable, disable, destroy and
 * update hooks drive these same methods.
 */
#include "engine/anim/timeline.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/anim/json_asset_loader.h"
#include "engine/core/reflection.h"
#include "engine/core/time.h"
#include "engine/io/log.h"

namespace engine {
namespace {

// The type index finds the reflected fields to fill, and the factory makes the empty instance they
// are written into.
struct PlayableType {
    std::type_index type;
    PlayableAsset::Factory factory;
};

// Built on first use, so registrations made during static initialization work whatever order the
// source files initialize in. The map is never deleted, so it also stays usable during exit.
std::map<std::string, PlayableType>& PlayableTypes() {
    static auto* m = new std::map<std::string, PlayableType>();
    return *m;
}

// Clip settings live in the asset and cannot point into a scene.
struct AssetContext : LoadContext {
    std::string file;
    GameObject* ResolveObject(const std::string&) override { return nullptr; }
    const std::string& fileName() const override { return file; }
    // Deferred work runs at once, as no scene load follows that could run it later.
    void Defer(std::function<void()> fn) override { fn(); }
};

// The false result is unused in FromJson: the comma expression discards it and returns null after
// the reason is stored.
bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// A missing, non-numeric, negative or non-finite value gives the fallback instead of failing the
// asset. An explicit 0 is kept.
double Seconds(const nlohmann::json& j, const char* key, double fallback) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return fallback;
    double v = it->get<double>();
    return std::isfinite(v) && v >= 0 ? v : fallback;
}

}  // namespace

// Drops the namespaces, so "game::fx::Flash" is stored as "Flash". Types sharing a bare name share
// one entry, and the last one registered holds it.
void PlayableAsset::Register(const std::string& typeName, std::type_index type, Factory factory) {
    auto colon = typeName.rfind("::");
    std::string name = colon == std::string::npos ? typeName : typeName.substr(colon + 2);
    PlayableTypes().insert_or_assign(name, PlayableType{type, std::move(factory)});
}

std::shared_ptr<TimelineAsset> TimelineAsset::FromJson(std::string_view text, std::string name, std::string* error) {
    // With exceptions turned off, malformed text comes back as a discarded value, which the next
    // line turns into a reason.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return Fail(error, "not a JSON object"), nullptr;
    auto timeline = std::make_shared<TimelineAsset>();
    timeline->name = std::move(name);
    double end = 0;
    if (auto tracks = j.find("tracks"); tracks != j.end()) {
        if (!tracks->is_array()) return Fail(error, "\"tracks\" is not a list"), nullptr;
        for (size_t t = 0; t < tracks->size(); ++t) {
            const auto& tj = (*tracks)[t];
            const std::string where = "track " + std::to_string(t);
            if (!tj.is_object()) return Fail(error, where + " is not an object"), nullptr;
            TimelineTrack track;
            if (auto n = tj.find("name"); n != tj.end() && n->is_string()) track.name = n->get<std::string>();
            auto clips = tj.find("clips");
            if (clips != tj.end() && !clips->is_array())
                return Fail(error, where + ": \"clips\" is not a list"), nullptr;
            for (size_t c = 0; clips != tj.end() && c < clips->size(); ++c) {
                const auto& cj = (*clips)[c];
                const std::string at = where + " clip " + std::to_string(c);
                if (!cj.is_object()) return Fail(error, at + " is not an object"), nullptr;
                TimelineClip clip;
                clip.start = Seconds(cj, "start", 0);
                clip.duration = Seconds(cj, "duration", 0);
                auto asset = cj.find("asset");
                if (asset == cj.end() || !asset->is_object() || !asset->contains("type") ||
                    !(*asset)["type"].is_string())
                    return Fail(error, at + ": no asset type"), nullptr;
                const std::string type = (*asset)["type"].get<std::string>();
                auto found = PlayableTypes().find(type);
                if (found == PlayableTypes().end())
                    return Fail(error, at + ": no playable type \"" + type + "\""), nullptr;
                clip.asset = found->second.factory();
                if (auto fields = asset->find("fields"); fields != asset->end()) {
                    AssetContext ctx;
                    ctx.file = timeline->name;
                    // A field error rejects the whole timeline, and the reason names the track,
                    // clip and type it came from.
                    try {
                        ReadRegisteredStruct(found->second.type, clip.asset.get(), *fields, ctx);
                    } catch (const FieldError& e) {
                        return Fail(error, at + " " + type + ": " + e.what()), nullptr;
                    }
                }
                end = std::max(end, clip.end());
                track.clips.push_back(std::move(clip));
            }
            timeline->tracks.push_back(std::move(track));
        }
    }
    // Read after the tracks because the fallback is the latest clip end: clips ending at 0.35 and
    // 1.2 give 1.2. An explicit duration may be shorter than that.
    timeline->duration = Seconds(j, "duration", end);
    return timeline;
}

// All behaviours are created and told of the graph start before the first clip plays. The running
// entries point at clips inside the asset, so its track and clip lists must not change during
// play.
void PlayableDirector::Play() {
    Stop();
    if (!playableAsset) return;
    playingAsset_ = playableAsset;  // the clips stay alive while they play
    for (const auto& track : playingAsset_->tracks)
        for (const auto& clip : track.clips)
            if (clip.asset)
                if (auto b = clip.asset->CreatePlayable(gameObject())) running_.push_back({&clip, std::move(b), false});
    playing_ = true;
    paused_ = false;
    time_ = 0;
    for (auto& r : running_) r.behaviour->OnGraphStart();
    // Clips that start at 0 begin with the play.
    Visit(-1.0, 0.0);
}

// The playing flag drops first, so a Stop called from one of these notifications returns at once.
// Clips still inside are paused before the graph stop is sent, and the entries go before the asset
// they point into.
void PlayableDirector::Stop() {
    if (!playing_) return;
    playing_ = false;
    paused_ = false;
    for (auto& r : running_)
        if (r.inside) {
            r.inside = false;
            r.behaviour->OnBehaviourPause();
        }
    for (auto& r : running_) r.behaviour->OnGraphStop();
    running_.clear();
    playingAsset_.reset();
    time_ = 0;
}

// Every clip the clock touches on its way from `from` (excluded) to `to` (included) is played;
// those it has left by `to` are paused again.
void PlayableDirector::Visit(double from, double to) {
    Ref<PlayableDirector> self = this;
    for (size_t i = 0; i < running_.size() && self && playing_; ++i) {
        Running& r = running_[i];
        const double s = r.clip->start, e = r.clip->end();
        // The start is excluded so that a clip is not entered twice. A zero-length clip at 0.5 is
        // touched by the step 0.4 to 0.5, but not by the step that begins at 0.5.
        const bool touched = s <= to && e > from;
        // A clip from 0.25 to 0.35 crossed by a step from 0.2 to 0.4 is touched but not inside
        // afterwards, so it gets play and pause without a PrepareFrame.
        const bool insideAfter = s <= to && to < e;
        if (touched && !r.inside) {
            r.inside = true;
            r.behaviour->OnBehaviourPlay();
        }
        if (r.inside && insideAfter) r.behaviour->PrepareFrame(static_cast<float>(to - s));
        if (r.inside && !insideAfter) {
            r.inside = false;
            r.behaviour->OnBehaviourPause();
        }
    }
}

// The clock only moves forward: zero, negative and non-finite steps are ignored, as is any step
// while paused or stopped.
void PlayableDirector::Advance(double dt) {
    if (!playing_ || paused_ || !std::isfinite(dt) || dt <= 0) return;
    const double end = duration();
    double to = time_ + dt;
    if (to < end) {
        Visit(time_, to);
        time_ = to;
        return;
    }
    Visit(time_, end);
    // A behaviour may have stopped the director during the visit, and the wrap mode must not then
    // act on it.
    if (!playing_) return;
    switch (extrapolationMode) {
        case DirectorWrapMode::Hold: time_ = end; break;
        case DirectorWrapMode::Loop:
            // A timeline of no length cannot loop, and fmod by zero would make the clock NaN.
            if (end <= 0) {
                Stop();
                break;
            }
            // Clips that outlast the timeline are still inside here. Leaving them now lets them be
            // played afresh on the next lap.
            for (auto& r : running_)
                if (r.inside) {
                    r.inside = false;
                    r.behaviour->OnBehaviourPause();
                }
            // The overshoot carries into the next lap: with a length of 1.5, a step from 1.4 to
            // 1.7 leaves the clock at 0.2. Visiting from -1 also catches a zero-length clip at 0.
            time_ = std::fmod(to - end, end);
            Visit(-1.0, time_);
            break;
        case DirectorWrapMode::None: Stop(); break;
    }
}

// Each enabling starts from the beginning, so disabling and enabling again does not resume where
// it left off.
void PlayableDirector::OnEnable() {
    if (playOnAwake) Play();
}

// Stop does nothing when not playing, so a disable followed by a destroy notifies the behaviours
// once.
void PlayableDirector::OnDisable() { Stop(); }
void PlayableDirector::OnDestroy() { Stop(); }
void PlayableDirector::Update() { Advance(Time::deltaTime()); }

namespace {
const bool kTimelineLoader = [] {
    RegisterJsonAssetLoader<TimelineAsset>(".playable", "TimelineAsset",
                                           [](std::string_view text, std::string name, std::string* why) {
                                               return TimelineAsset::FromJson(text, std::move(name), why);
                                           });
    return true;
}();
}  // namespace

}  // namespace engine

ENGINE_REGISTER(engine::PlayableDirector, engine::Behaviour,
                .Field("playableAsset", &engine::PlayableDirector::playableAsset)
                    .Field("playOnAwake", &engine::PlayableDirector::playOnAwake)
                    .Field("extrapolationMode", &engine::PlayableDirector::extrapolationMode))
