/*
 * Turns events raised on scene objects into calls to the sound manager and to the device's
 * vibration. The receivers that play sounds go through SoundHooks, which adds the folder, does
 * nothing without a manager, and fixes the pitch at 1. The control receivers subscribe in Awake to
 * the control on their own object. ParticleEventReceiver measures its particle systems in Awake
 * and starts a timer of that length at each enable, so Awake has to run before OnEnable. The one
 * state shared by the vibration calls is the dialog's unsaved choice, which takes precedence over
 * the stored setting.
 */
#include "presentation/event_receivers.h"

#include <algorithm>
#include <stdexcept>

#include "data/const.h"
#include "data/tavlo_storage_manager.h"
#include "engine/core/reflection.h"
#include "engine/io/log.h"
#include "engine/render/particle_system.h"
#include "foundation/animation_curve_extensions.h"
#include "foundation/array_extensions.h"
#include "foundation/transform_extensions.h"
#include "presentation/particle_lifetime.h"
#include "presentation/sound_manager.h"

namespace zelvint {

namespace SoundHooks {

std::string SEPath(const std::string& filename) { return "Sounds/SE/" + filename; }
std::string VoicePath(const std::string& filename) { return "Sounds/VOICE/" + filename; }

void PlaySE(const std::string& filename, int maxCount, float volume) {
    // A scene without the sound service (a tool, a test of something else) stays silent.
    if (SoundManager::ExistsInstance()) SoundManager::Instance()->PlaySE(SEPath(filename), maxCount, volume, 1.0f);
}

// A maxCount of 0 sets no cap, because the manager looks for older copies only when the cap is
// above zero.
void PlayVoice(const std::string& filename, int maxCount, float volume) {
    if (SoundManager::ExistsInstance())
        SoundManager::Instance()->PlayVoice(VoicePath(filename), maxCount, volume, 1.0f);
}

namespace {
// Three states are needed: no value means the stored setting counts, while true and false both
// override it. The value is shared by the whole program, so whoever sets a choice has to put
// nullopt back, or the stored setting stays hidden behind it.
std::optional<bool> unsavedVibrationChoice;
}

bool VibrationEnabled() {
    // The test asks whether a choice is held, not what it is: an optional holding false passes it,
    // and the dereference then returns false instead of falling through to the stored setting.
    if (unsavedVibrationChoice) return *unsavedVibrationChoice;
    return TavloStorageManager::ReadSetting<bool>(Const::VibrationTag, true);
}

void SetUnsavedVibrationChoice(std::optional<bool> choice) { unsavedVibrationChoice = choice; }

// The type is not looked at here, so VibrationType::None is handed to NativeUtils like the others.
void Vibrate(VibrationType type) {
    if (VibrationEnabled()) NativeUtils::PlayVibration(type);
}

}  // namespace SoundHooks

// ---- AnimationEventReceiver ----

std::string AnimationEventReceiver::FilenameArray::GetRandom() const {
    return ArrayExtensions::RandomChoose(stringArray);
}

// Builds the path from the object upwards, putting each parent's name in front: "Button" becomes
// "Panel/Button" and then "Canvas/Panel/Button". An object without a parent gives just its own
// name before the text.
std::string AnimationEventReceiver::PathMessage(const engine::GameObject& go, const std::string& text) {
    std::string path = go.name();
    for (const engine::GameObject* up = go.parentObject(); up; up = up->parentObject()) path = up->name() + "/" + path;
    return path + " " + text;
}

void AnimationEventReceiver::OnEvent1() {
    try {
        // std::out_of_range is what checked access such as std::vector::at throws. An unchecked
        // operator[] past the end throws nothing that could be caught here.
        onEvent1.Invoke();
    } catch (const std::out_of_range& e) {
        // Nothing above an animation event catches, so the failure is reported here, in the
        // form that names the broken object, and the frame goes on.
        lastError_ = PathMessage(*gameObject(), e.what());
        // A later call that succeeds does not clear lastError_, so it tells of the last failure,
        // not of the last call.
        engine::Log::Error(lastError_);
    }
}

// Unlike OnEvent1, these two have no handler, so an out_of_range from a listener goes on to the
// caller.
void AnimationEventReceiver::OnEvent2() { onEvent2.Invoke(); }
void AnimationEventReceiver::OnEvent3() { onEvent3.Invoke(); }

void AnimationEventReceiver::OnPlaySE(const std::string& filename) { SoundHooks::PlaySE(filename); }

// With a cap of 3, a request made while three copies of the clip are listed restarts the oldest of
// them instead of adding a fourth.
void AnimationEventReceiver::OnPlaySEMaxCount(const engine::MethodArg& event) { SoundHooks::PlaySE(event.s, event.i); }

// The 0 stands in the cap's place only so that the volume can be given; it leaves the number of
// copies unlimited.
void AnimationEventReceiver::OnPlaySEVolume(const engine::MethodArg& event) { SoundHooks::PlaySE(event.s, 0, event.f); }

// The index picks a group and GetRandom picks a name inside it. With two groups, 0 and 1 play,
// while -1 and 2 are ignored silently. The negative test has to come before the cast, since -1 as
// a size_t would be a huge index.
void AnimationEventReceiver::OnPlayRandomSE(int index) {
    if (index < 0 || index >= static_cast<int>(randomPlaySEFilenames.size())) return;
    SoundHooks::PlaySE(randomPlaySEFilenames[static_cast<size_t>(index)].GetRandom());
}

void AnimationEventReceiver::OnPlayVoice(const std::string& filename) { SoundHooks::PlayVoice(filename); }

void AnimationEventReceiver::OnPlayVoiceMaxCount(const engine::MethodArg& event) {
    SoundHooks::PlayVoice(event.s, event.i);
}

void AnimationEventReceiver::OnPlayVoiceVolume(const engine::MethodArg& event) {
    SoundHooks::PlayVoice(event.s, 0, event.f);
}

// The index counts through the voice groups only, so the same number in OnPlayRandomSE selects
// from an unrelated list.
void AnimationEventReceiver::OnPlayRandomVoice(int index) {
    if (index < 0 || index >= static_cast<int>(randomPlayVoiceFilenames.size())) return;
    SoundHooks::PlayVoice(randomPlayVoiceFilenames[static_cast<size_t>(index)].GetRandom());
}

// This method and the five after it call a device function directly rather than through
// SoundHooks::Vibrate, which takes a VibrationType. Each therefore asks for the setting itself,
// and a new one added here has to do the same.
void AnimationEventReceiver::OnPlayVibrationOnce() {
    if (SoundHooks::VibrationEnabled()) NativeUtils::PlayVibrationOnce();
}
void AnimationEventReceiver::OnPlayVibrationOnceStrong() {
    if (SoundHooks::VibrationEnabled()) NativeUtils::PlayVibrationOnceStrong();
}
void AnimationEventReceiver::OnPlayVibrationOnceWeak() {
    if (SoundHooks::VibrationEnabled()) NativeUtils::PlayVibrationOnceWeak();
}
void AnimationEventReceiver::OnPlayVibrationDoubleStrong() {
    if (SoundHooks::VibrationEnabled()) NativeUtils::PlayVibrationDoubleStrong();
}
void AnimationEventReceiver::OnPlayVibrationDoubleWeak() {
    if (SoundHooks::VibrationEnabled()) NativeUtils::PlayVibrationDoubleWeak();
}
void AnimationEventReceiver::OnPlayVibrationTriple() {
    if (SoundHooks::VibrationEnabled()) NativeUtils::PlayVibrationTriple();
}

// Both act on the whole game object, not just on this component. A deactivated object still exists
// and can be activated again; a destroyed one cannot.
void AnimationEventReceiver::DestroyObject() { engine::Destroy(gameObject()); }
void AnimationEventReceiver::DisableObject() { gameObject()->SetActive(false); }

// ---- Controls ----

void ButtonEventReceiver::Awake() {
    // Without a button on the same object nothing is subscribed, and the receiver stays idle.
    if (auto* button = GetComponent<engine::Button>()) {
        // The listener belongs to the button and may outlast this component, so it holds a Ref
        // that is tested at each click rather than a bare this.
        engine::Ref<ButtonEventReceiver> self = this;
        button->onClick.AddListener([self] {
            if (self) self->OnClick();
        });
    }
}

// The parts are independent: one click can play a random effect, a random voice and the fixed
// effect together. Each list is checked for being empty before a name is drawn from it, and the
// vibration is asked for even when no sound is set.
void ButtonEventReceiver::OnClick() {
    if (!randomPlaySEFilenames.empty()) SoundHooks::PlaySE(ArrayExtensions::RandomChoose(randomPlaySEFilenames));
    if (!randomPlayVoiceFilenames.empty())
        SoundHooks::PlayVoice(ArrayExtensions::RandomChoose(randomPlayVoiceFilenames));
    if (!onClickPlaySEFilename.empty()) SoundHooks::PlaySE(onClickPlaySEFilename);
    SoundHooks::Vibrate(vibrationType);
}

void SliderEventReceiver::Awake() {
    if (auto* slider = GetComponent<engine::Slider>()) {
        engine::Ref<SliderEventReceiver> self = this;
        slider->onValueChanged.AddListener([self](float v) {
            if (self) self->OnValueChanged(v);
        });
    }
}

// An empty name finds no clip, which the sound manager skips.
void SliderEventReceiver::OnValueChanged(float) { SoundHooks::PlaySE(onClickPlaySEFilename, maxCount); }

void ToggleEventReceiver::Awake() {
    if (auto* toggle = GetComponent<engine::Toggle>()) {
        engine::Ref<ToggleEventReceiver> self = this;
        // The listener runs for both directions of the toggle; OnValueChanged filters out the
        // switch to off.
        toggle->onValueChanged.AddListener([self](bool on) {
            if (self) self->OnValueChanged(on);
        });
    }
}

void ToggleEventReceiver::OnValueChanged(bool isOn) {
    if (!isOn) return;
    SoundHooks::PlaySE(onClickPlaySEFilename);
    SoundHooks::Vibrate(vibrationType);
}

// ---- ParticleEventReceiver ----

void ParticleEventReceiver::Awake() {
    // Keeps the longest lifetime found so far. Systems of 1.5 and 2.5 seconds give an interval of
    // 2.5, and a random range from 1 to 3 counts as 3. A mode for which Largest returns nullopt
    // leaves the interval as it was.
    auto raise = [this](engine::ParticleSystem& ps) {
        if (auto l = ParticleLifetime::Largest(ps.main.startLifetime, ParticleLifetime::TwoConstants::Larger))
            interval = std::max(interval, *l);
    };
    TransformExtensions::FindComponent<engine::ParticleSystem>(transform(), raise);
    TransformExtensions::FindAllChildrensComponent<engine::ParticleSystem>(transform(), raise);
}

void ParticleEventReceiver::OnEnable() {
    engine::Ref<ParticleEventReceiver> self = this;
    // The handle is kept so that OnDisable can cancel the wait. If no system gave a lifetime, the
    // interval is still 0 and the wait is one of zero seconds.
    routine = BehaviourExtensions::CallWaitForSeconds(this, interval, [self] {
        if (self) self->onEnd.Invoke();
    });
}

// The stop has to be explicit, since disabling a component does not by itself end its routines.
// Without it, onEnd would still fire for an effect that was switched off midway.
void ParticleEventReceiver::OnDisable() { BehaviourExtensions::SafeStopRoutine(this, routine); }

}  // namespace zelvint

// The quoted names are what scene data and animation events refer to, so they have to stay the
// same when a C++ name changes. ParticleEventReceiver lists only onEnd, because its interval is
// worked out in Awake and its routine exists only at run time.
ENGINE_REGISTER_STRUCT(zelvint::AnimationEventReceiver::FilenameArray,
                       .Field("stringArray", &zelvint::AnimationEventReceiver::FilenameArray::stringArray))

ENGINE_REGISTER(zelvint::AnimationEventReceiver, engine::Behaviour,
                .Field("randomPlaySEFilenames", &zelvint::AnimationEventReceiver::randomPlaySEFilenames)
                    .Field("randomPlayVoiceFilenames", &zelvint::AnimationEventReceiver::randomPlayVoiceFilenames)
                    .Field("onEvent1", &zelvint::AnimationEventReceiver::onEvent1)
                    .Field("onEvent2", &zelvint::AnimationEventReceiver::onEvent2)
                    .Field("onEvent3", &zelvint::AnimationEventReceiver::onEvent3)
                    .Method("OnEvent1", &zelvint::AnimationEventReceiver::OnEvent1)
                    .Method("OnEvent2", &zelvint::AnimationEventReceiver::OnEvent2)
                    .Method("OnEvent3", &zelvint::AnimationEventReceiver::OnEvent3)
                    .Method("OnPlaySE", &zelvint::AnimationEventReceiver::OnPlaySE)
                    .Method("OnPlaySEMaxCount", &zelvint::AnimationEventReceiver::OnPlaySEMaxCount)
                    .Method("OnPlaySEVolume", &zelvint::AnimationEventReceiver::OnPlaySEVolume)
                    .Method("OnPlayRandomSE", &zelvint::AnimationEventReceiver::OnPlayRandomSE)
                    .Method("OnPlayVoice", &zelvint::AnimationEventReceiver::OnPlayVoice)
                    .Method("OnPlayVoiceMaxCount", &zelvint::AnimationEventReceiver::OnPlayVoiceMaxCount)
                    .Method("OnPlayVoiceVolume", &zelvint::AnimationEventReceiver::OnPlayVoiceVolume)
                    .Method("OnPlayRandomVoice", &zelvint::AnimationEventReceiver::OnPlayRandomVoice)
                    .Method("OnPlayVibrationOnce", &zelvint::AnimationEventReceiver::OnPlayVibrationOnce)
                    .Method("OnPlayVibrationOnceStrong", &zelvint::AnimationEventReceiver::OnPlayVibrationOnceStrong)
                    .Method("OnPlayVibrationOnceWeak", &zelvint::AnimationEventReceiver::OnPlayVibrationOnceWeak)
                    .Method("OnPlayVibrationDoubleStrong",
                            &zelvint::AnimationEventReceiver::OnPlayVibrationDoubleStrong)
                    .Method("OnPlayVibrationDoubleWeak", &zelvint::AnimationEventReceiver::OnPlayVibrationDoubleWeak)
                    .Method("OnPlayVibrationTriple", &zelvint::AnimationEventReceiver::OnPlayVibrationTriple)
                    .Method("DestroyObject", &zelvint::AnimationEventReceiver::DestroyObject)
                    .Method("DisableObject", &zelvint::AnimationEventReceiver::DisableObject))

ENGINE_REGISTER(zelvint::ButtonEventReceiver, engine::Behaviour,
                .Field("onClickPlaySEFilename", &zelvint::ButtonEventReceiver::onClickPlaySEFilename)
                    .Field("randomPlaySEFilenames", &zelvint::ButtonEventReceiver::randomPlaySEFilenames)
                    .Field("randomPlayVoiceFilenames", &zelvint::ButtonEventReceiver::randomPlayVoiceFilenames)
                    .Field("vibrationType", &zelvint::ButtonEventReceiver::vibrationType))

ENGINE_REGISTER(zelvint::SliderEventReceiver, engine::Behaviour,
                .Field("onClickPlaySEFilename", &zelvint::SliderEventReceiver::onClickPlaySEFilename)
                    .Field("maxCount", &zelvint::SliderEventReceiver::maxCount))

ENGINE_REGISTER(zelvint::ToggleEventReceiver, engine::Behaviour,
                .Field("onClickPlaySEFilename", &zelvint::ToggleEventReceiver::onClickPlaySEFilename)
                    .Field("vibrationType", &zelvint::ToggleEventReceiver::vibrationType))

ENGINE_REGISTER_STATE_BEHAVIOUR(zelvint::SMBEventReceiver)

ENGINE_REGISTER(zelvint::ParticleEventReceiver, engine::Behaviour,
                .Field("onEnd", &zelvint::ParticleEventReceiver::onEnd))
