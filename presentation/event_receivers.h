// Hooks through which scene data plays sounds and vibrations: animation events, buttons, sliders,
// toggles, animation states and particle effects. None of them is called by game code; each is
// configured on its object (or in its controller) and calls the sound manager and the device.
//
// Effects are asked for as "Sounds/SE/<name>" and voices as "Sounds/VOICE/<name>" with the sound
// manager's defaults (no cap on copies, volume 1, pitch 1) unless a form says otherwise. Every
// vibration first reads the "Vibration" setting (default on), afresh at each event.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/event.h"
#include "engine/ui/selectable.h"
#include "foundation/behaviour_extensions.h"
#include "services/native_utils.h"

namespace zelvint {

namespace SoundHooks {
std::string SEPath(const std::string& filename);     // "Sounds/SE/<name>"
std::string VoicePath(const std::string& filename);  // "Sounds/VOICE/<name>"
void PlaySE(const std::string& filename, int maxCount = 0, float volume = 1.0f);
void PlayVoice(const std::string& filename, int maxCount = 0, float volume = 1.0f);
// The stored setting (on when there is none, or when the settings file cannot be read), unless
// an open settings dialog holds a choice not stored yet: then that choice.
bool VibrationEnabled();
// The settings dialog's switch while it is open (nullopt when it closes): a press after the player
// switched vibration off in the dialog must not tick, though the setting is stored only at close.
void SetUnsavedVibrationChoice(std::optional<bool> choice);
// The pattern, when the setting allows it.
void Vibrate(VibrationType type);
}  // namespace SoundHooks

// Methods for the animation events of the object's clips (at most one per object).
class AnimationEventReceiver : public engine::Behaviour {
public:
    struct FilenameArray {
        std::vector<std::string> stringArray;
        // One name, uniformly.
        std::string GetRandom() const;
    };

    std::vector<FilenameArray> randomPlaySEFilenames;
    std::vector<FilenameArray> randomPlayVoiceFilenames;
    engine::Event<> onEvent1;
    engine::Event<> onEvent2;
    engine::Event<> onEvent3;

    // An index-out-of-range failure inside onEvent1 is reported with the object's path in front
    // ("Canvas/Panel/Button <what failed>"), so a broken scene names its object; other failures
    // pass unchanged.
    void OnEvent1();
    void OnEvent2();
    void OnEvent3();
    void OnPlaySE(const std::string& filename);
    // The event's text is the file name; its whole number the cap / its number the volume.
    void OnPlaySEMaxCount(const engine::MethodArg& event);
    void OnPlaySEVolume(const engine::MethodArg& event);
    void OnPlayRandomSE(int index);
    void OnPlayVoice(const std::string& filename);
    void OnPlayVoiceMaxCount(const engine::MethodArg& event);
    void OnPlayVoiceVolume(const engine::MethodArg& event);
    void OnPlayRandomVoice(int index);
    void OnPlayVibrationOnce();
    void OnPlayVibrationOnceStrong();
    void OnPlayVibrationOnceWeak();
    void OnPlayVibrationDoubleStrong();
    void OnPlayVibrationDoubleWeak();
    void OnPlayVibrationTriple();
    void DestroyObject();
    void DisableObject();

    // "Canvas/Panel/Button <text>": the message of the failure that OnEvent1 reports.
    static std::string PathMessage(const engine::GameObject& go, const std::string& text);
    // The message of the last wrapped failure (empty when none): what OnEvent1 reported.
    const std::string& lastError() const { return lastError_; }

private:
    std::string lastError_;
};

// Sounds and vibration on every click of the button on the same object.
class ButtonEventReceiver : public engine::Behaviour {
public:
    std::string onClickPlaySEFilename;
    std::vector<std::string> randomPlaySEFilenames;
    std::vector<std::string> randomPlayVoiceFilenames;
    VibrationType vibrationType = VibrationType::None;

    void Awake() override;
    void OnClick();
};

// An effect on every change of the slider's value. A drag changes it every frame, so the effect
// is capped per clip: a change while `maxCount` copies sound restarts the oldest.
class SliderEventReceiver : public engine::Behaviour {
public:
    std::string onClickPlaySEFilename;
    int maxCount = 1;
    void Awake() override;
    void OnValueChanged(float value);
};

// An effect and a vibration when the toggle turns on; turning it off is silent.
class ToggleEventReceiver : public engine::Behaviour {
public:
    std::string onClickPlaySEFilename;
    VibrationType vibrationType = VibrationType::None;
    void Awake() override;
    void OnValueChanged(bool isOn);
};

// Relays the five notifications of an animation state to its hooks (attached to a state in the
// controller file; listeners are added at run time through Animator::GetBehaviour).
class SMBEventReceiver : public engine::StateMachineBehaviour {
public:
    engine::Event<> onStateEnter;
    engine::Event<> onStateExit;
    engine::Event<> onStateUpdate;
    engine::Event<> onStateMove;
    engine::Event<> onStateIK;

    void OnStateEnter(engine::Animator&, const engine::AnimatorStateInfo&, int) override { onStateEnter.Invoke(); }
    void OnStateExit(engine::Animator&, const engine::AnimatorStateInfo&, int) override { onStateExit.Invoke(); }
    void OnStateUpdate(engine::Animator&, const engine::AnimatorStateInfo&, int) override { onStateUpdate.Invoke(); }
    void OnStateMove(engine::Animator&, const engine::AnimatorStateInfo&, int) override { onStateMove.Invoke(); }
    void OnStateIK(engine::Animator&, const engine::AnimatorStateInfo&, int) override { onStateIK.Invoke(); }
};

// onEnd once the object's particle effects (and its descendants') have played out: `interval`
// seconds of game time after each enable; disabling cancels the pending call.
class ParticleEventReceiver : public engine::Behaviour {
public:
    engine::Event<> onEnd;

    const engine::Event<>& OnEnd() const { return onEnd; }
    float Interval() const { return interval; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    float interval = 0;
    RoutineHandle routine;
};

}  // namespace zelvint
