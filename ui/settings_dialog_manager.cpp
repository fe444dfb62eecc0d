/*
 * Runs the settings dialog from its place in the dialog queue to the unloading of its scene.
 * ShowDialog leaves the caller's callback in the local cache, Awake fills and binds the controls,
 * and Finish picks the callback up again. A normal close goes through the back action, Hide and
 * OnHided, which stores the settings and calls Finish a frame later; a pause goes straight to
 * Finish, and a language change skips it. The shared closed_ flag lets just one of these endings
 * take effect.
 */
#include "ui/settings_dialog_manager.h"

#include "data/const.h"
#include "data/data_error.h"
#include "data/tavlo_storage_manager.h"
#include "engine/core/application.h"
#include "engine/core/reflection.h"
#include "engine/io/log.h"
#include "foundation/behaviour_extensions.h"
#include "foundation/local_cache_manager.h"
#include "presentation/event_receivers.h"
#include "services/native_utils.h"
#include "ui/back_button_manager.h"
#include "ui/dialog_manager.h"
#include "ui/language_manager.h"
#include "ui/support_mailer.h"
#include "ui/transition_manager.h"

namespace zelvint {

namespace {

constexpr auto kSettings = TavloStorageFilename::Settings_Data;

// Vibration counts as on until a choice has been stored.
bool ReadVibration() { return TavloStorageManager::ReadSetting<bool>(Const::VibrationTag, true); }

template <class T>
void Store(std::string_view tag, const T& value) {
    // The setting still holds for this run; the player loses nothing else.
    TavloStorageManager::TrySave<T>(kSettings, tag, value);
}

// Awake's ticks and the comparison in OnSelectLanguage both use this, so the ticked language is
// the one whose button merely closes the panel.
LanguageDataType LanguageInForce() {
    if (LanguageManager::ExistsInstance()) return LanguageManager::Instance()->GetDeviceLanguageDataType();
    return LanguageManager::FromSystemLanguage(engine::Application::systemLanguage());
}

void SetActive(const engine::Ref<engine::GameObject>& go, bool active) {
    if (go) go->SetActive(active);
}

}  // namespace

void SettingsDialogManager::ShowDialog(Action callback) {
    DialogManager::ShowDialog(
        [callback = std::move(callback)] {
            // The cache carries the callback because the dialog object comes with the scene and
            // cannot be handed it directly. Saving even an empty action replaces one left behind
            // by a dialog that ended in a language change.
            LocalCacheManager::Save(CallbackTag, Action(callback ? callback : ActionExtensions::EmptyAction));
            if (TransitionManager* tm = TransitionManager::Instance())
                tm->LoadSceneAdditive(GameScenes::SettingsDialog, SceneType::Default);
        },
        DialogCategory::Other);
}

void SettingsDialogManager::Awake() {
    InitializeVolumeSlider(SoundType::SE, sliderSE.get());

    if (vibrationToggle) {
        // Set without notice, so that showing the stored value neither counts as an unsaved choice
        // nor sets off the sample vibration.
        vibrationToggle->SetIsOnWithoutNotify(ReadVibration());
        engine::Ref<SettingsDialogManager> self(this);
        vibrationToggle->onValueChanged.AddListener([self](bool value) {
            if (self) self->OnVibrationToggle(value);
        });
    }

    const LanguageDataType language = LanguageInForce();
    for (size_t i = 0; i < languageButtonArray.size(); ++i) {
        if (engine::Button* button = languageButtonArray[i].get()) {
            engine::Ref<SettingsDialogManager> self(this);
            const int index = static_cast<int>(i);
            button->onClick.AddListener([self, index] {
                if (self) self->OnSelectLanguage(index);
            });
        }
        // The icon list may be shorter than the button list; buttons beyond its end simply have no
        // tick.
        if (i < selectedLanguageIconArray.size())
            SetActive(selectedLanguageIconArray[i], static_cast<int>(i) == ToIndex(language));
    }
    for (const auto& go : japaneseOnlyObjectArray) SetActive(go, language == LanguageDataType::Japan);

    if (languageNameText && LanguageManager::ExistsInstance())
        languageNameText->SetText(LanguageManager::Instance()->ToLanguageName(language));
    if (versionText) {
        // Without a language manager the format is the bare placeholder, so the label shows just
        // the version number.
        std::string format =
            LanguageManager::ExistsInstance() ? LanguageManager::Instance()->GetWordUI(VersionWordId) : "{0}";
        const std::string& version = engine::Application::version();
        // The search goes on behind the inserted text, so a version that itself held the
        // placeholder could not loop for ever. "Version {0}" with version 1.2 becomes "Version
        // 1.2".
        for (size_t at = format.find("{0}"); at != std::string::npos; at = format.find("{0}", at + version.size()))
            format.replace(at, 3, version);
        versionText->SetText(format);
    }

    PushHideBackAction();
}

void SettingsDialogManager::InitializeVolumeSlider(SoundType soundType, engine::Slider* slider) {
    if (!slider) return;
    // Only this dialog's own listener is replaced: the slider's sound receiver listens too.
    if (volumeListener_ >= 0) slider->onValueChanged.RemoveListener(volumeListener_);
    // Forgotten before the early return below, so a later call does not try to remove the same
    // listener twice.
    volumeListener_ = -1;
    SoundManager* sound = SoundManager::ExistsInstance() ? SoundManager::Instance() : nullptr;
    if (!sound) return;
    slider->SetValueWithoutNotify(sound->GetVolume(soundType) * slider->maxValue);
    engine::Ref<engine::Slider> bound(slider);
    volumeListener_ = slider->onValueChanged.AddListener([soundType, bound](float v) {
        SoundManager* sm = SoundManager::ExistsInstance() ? SoundManager::Instance() : nullptr;
        if (!sm || !bound) return;
        // Only crossing zero touches the on/off switch: going from 7 to 8 changes the volume
        // alone, going to 0 also switches the category off.
        const bool silent = engine::Mathf::Approximately(v, 0);
        if (silent && sm->IsEnabled(soundType))
            sm->EnabledSound(soundType, false);
        else if (!silent && !sm->IsEnabled(soundType))
            sm->EnabledSound(soundType, true);
        const float max = bound->maxValue;
        // A maximum of 0 would divide by zero, so the raw value is passed on then.
        sm->ChangeVolume(soundType, max > 0 ? v / max : v);
    });
}

void SettingsDialogManager::OnVibrationToggle(bool value) {
    // The switch is stored when the dialog closes; until then the other controls' ticks follow it.
    SoundHooks::SetUnsavedVibrationChoice(value);
    // Switching on gives a sample of what was chosen; switching off stays still.
    if (value) NativeUtils::PlayVibrationOnce();
}

void SettingsDialogManager::OnOpenMailer() {
    if (closed_) return;
    SupportMailer::Open();
}

void SettingsDialogManager::OnOpenTwitter() {
    if (closed_) return;
    engine::Application::OpenURL(Const::TwitterURL());
}

void SettingsDialogManager::OnOpenLine() {
    if (closed_) return;
    engine::Application::OpenURL(Const::LineURL());
}

void SettingsDialogManager::OnOpenLanguage() {
    // A second opening would put another action on the back stack, and one close would then leave
    // a stale one behind.
    if (languageOpen_ || isHiding || closed_) return;
    BackButtonManager* back = BackButtonManager::Instance();
    // The back action is what closes the panel, so without a manager for it the panel is not
    // opened at all.
    if (!back) return;
    SetActive(settingsPanel, false);
    SetActive(languagePanel, true);
    languageOpen_ = true;
    engine::Ref<SettingsDialogManager> self(this);
    // The way back lives in this action alone: the back key and OnCloseLanguage both end up here,
    // which keeps the panels and languageOpen_ in step.
    back->SetAction([self] {
        if (!self) return;
        SetActive(self->settingsPanel, true);
        SetActive(self->languagePanel, false);
        self->languageOpen_ = false;
    });
}

void SettingsDialogManager::OnCloseLanguage() {
    // Only the panel's own back action may be popped here, never the dialog's beneath it.
    if (!languageOpen_) return;
    if (BackButtonManager* back = BackButtonManager::Instance()) back->PopAction();
}

void SettingsDialogManager::OnSelectLanguage(int language) {
    if (isHiding || closed_) return;
    const auto chosen = static_cast<LanguageDataType>(language);
    // The number comes from a button's position, so a button beyond the known languages does
    // nothing.
    if (!IsValid(chosen)) return;
    if (chosen == LanguageInForce()) {
        OnCloseLanguage();
        return;
    }
    // Set first, so that neither a pause nor the end of a hide animation can store settings or run
    // the callback while the scene is being replaced.
    closed_ = true;
    // Stored ahead of UpdateLang, which is not told the new language by its caller.
    Store<int>(Const::LanguageDataTypeTag, language);
    if (LanguageManager::ExistsInstance()) LanguageManager::Instance()->UpdateLang();
    // Queued dialogs and back actions belong to the content about to be replaced; left in place
    // they would carry over into the reloaded main scene.
    DialogManager::ResetAll();
    if (BackButtonManager::ExistsInstance()) BackButtonManager::Instance()->DestroyAllAction();
    // Replacing the content also unloads this dialog (a Default scene).
    if (TransitionManager* tm = TransitionManager::Instance()) tm->LoadScene(GameScenes::Main);
}

void SettingsDialogManager::OnHide() {
    if (isHiding || closed_) return;
    // Popping the action rather than hiding directly keeps the button and the back key on one path
    // and leaves no spent action on the stack.
    if (BackButtonManager* back = BackButtonManager::Instance()) back->PopAction();
}

void SettingsDialogManager::Hide() {
    DialogManagerParent::Hide();
    // A scene without its animation would never reach the end of the hide.
    if (!dialogAnimator) OnHided();
}

void SettingsDialogManager::OnHided() {
    if (closed_) return;
    // From here a pause is ignored, so Finish cannot run a second time during the frame of
    // waiting.
    closed_ = true;
    if (SoundManager::ExistsInstance()) SoundManager::Instance()->SaveVolumeSE();
    // A scene without the switch writes back the stored value, or the default of on.
    Store<bool>(Const::VibrationTag, vibrationToggle ? vibrationToggle->isOn() : ReadVibration());
    BehaviourExtensions::CallWaitForOneFrame(this, [this] { Finish(); });
}

void SettingsDialogManager::OnApplicationPause(bool paused) {
    // A close the player already asked for goes on and stores the settings.
    if (!paused || closed_ || isHiding) return;
    // Skipping OnHided is what leaves the volume and the switch unstored on this path.
    closed_ = true;
    if (BackButtonManager* back = BackButtonManager::ExistsInstance() ? BackButtonManager::Instance() : nullptr) {
        // The language panel's action lies over the dialog's: both go, or the back key would
        // later be spent on a dialog that is no longer there.
        if (languageOpen_) back->DestroyOneAction();
        // Taken off without being run, since running it would begin an ordinary hide of a dialog
        // that is closing right now.
        back->DestroyOneAction();
    }
    Finish();
}

// However the dialog goes (closed, replaced by a language change), an unstored switch stops counting.
void SettingsDialogManager::OnDestroy() { SoundHooks::SetUnsavedVibrationChoice(std::nullopt); }

void SettingsDialogManager::Finish() {
    // After a pause the switch was never stored, so control ticks must go back to following the
    // stored setting.
    SoundHooks::SetUnsavedVibrationChoice(std::nullopt);
    DialogManager::HideDialog();
    const Action callback = LocalCacheManager::Load<Action>(CallbackTag, ActionExtensions::EmptyAction);
    // Removed before it runs, so a callback that asks for this dialog again does not lose the new
    // callback it saves.
    LocalCacheManager::Remove(CallbackTag);
    if (callback) callback();
    if (TransitionManager* tm = TransitionManager::Instance()) tm->UnloadScene(GameScenes::SettingsDialog);
}

}  // namespace zelvint

// OnHided is registered so that the hide animation can reach it by name; Hide calls it directly
// only when there is no animator.
ENGINE_REGISTER(zelvint::SettingsDialogManager, zelvint::DialogManagerParent,
                .Field("sliderSE", &zelvint::SettingsDialogManager::sliderSE)
                    .Field("vibrationToggle", &zelvint::SettingsDialogManager::vibrationToggle)
                    .Field("japaneseOnlyObjectArray", &zelvint::SettingsDialogManager::japaneseOnlyObjectArray)
                    .Field("settingsPanel", &zelvint::SettingsDialogManager::settingsPanel)
                    .Field("languagePanel", &zelvint::SettingsDialogManager::languagePanel)
                    .Field("languageButtonArray", &zelvint::SettingsDialogManager::languageButtonArray)
                    .Field("selectedLanguageIconArray", &zelvint::SettingsDialogManager::selectedLanguageIconArray)
                    .Field("versionText", &zelvint::SettingsDialogManager::versionText)
                    .Field("languageNameText", &zelvint::SettingsDialogManager::languageNameText)
                    .Method("OnVibrationToggle", &zelvint::SettingsDialogManager::OnVibrationToggle)
                    .Method("OnOpenMailer", &zelvint::SettingsDialogManager::OnOpenMailer)
                    .Method("OnOpenTwitter", &zelvint::SettingsDialogManager::OnOpenTwitter)
                    .Method("OnOpenLine", &zelvint::SettingsDialogManager::OnOpenLine)
                    .Method("OnOpenLanguage", &zelvint::SettingsDialogManager::OnOpenLanguage)
                    .Method("OnCloseLanguage", &zelvint::SettingsDialogManager::OnCloseLanguage)
                    .Method("OnHide", &zelvint::SettingsDialogManager::OnHide)
                    .Method("OnHided", &zelvint::SettingsDialogManager::OnHided)
                    .Method("OnSelectLanguage", &zelvint::SettingsDialogManager::OnSelectLanguage))
