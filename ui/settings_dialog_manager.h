// The settings dialog: the sound-effect volume, the vibration switch, the language panel, the
// links to the game's pages and the support mail.
//
// The volume follows the slider at once (0 switches effects off, anything above switches them
// on again) and, like the vibration switch, is stored only when the dialog closes through its
// close button or the back key; until then the controls' ticks follow the switch. A language
// other than the one in force is stored at once and reloads the main scene, which also takes
// this dialog away: nothing else is stored then and the caller's callback does not run. Sending the app to the
// background closes the dialog at once without storing (opening the mailer or a link does that too).
#pragma once

#include <vector>

#include "engine/ui/selectable.h"
#include "presentation/sound_manager.h"
#include "ui/dialog_manager_parent.h"
#include "ui/language_data_type.h"

namespace zelvint {

class SettingsDialogManager : public DialogManagerParent {
public:
    static constexpr const char* CallbackTag = "SettingsDialogCallback";
    // The UI word "Version {0}".
    static constexpr int VersionWordId = 5207;

    // Queues the dialog on DialogManager; callback runs after it has closed (not on a language change).
    static void ShowDialog(Action callback);

    void Awake() override;
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

    void OnVibrationToggle(bool value);
    void OnOpenMailer();
    void OnOpenTwitter();
    void OnOpenLine();
    void OnOpenLanguage();
    void OnCloseLanguage();
    // The close button.
    void OnHide();
    // Starts the hide animation (or, in a scene without one, closes at once).
    void Hide() override;
    // The end of the hide animation: stores the settings, then closes a frame later.
    void OnHided();
    // The language button of index `language`.
    void OnSelectLanguage(int language);

    // Binds the slider to a sound category: shows its volume and follows the slider's moves.
    void InitializeVolumeSlider(SoundType soundType, engine::Slider* slider);

    engine::Ref<engine::Slider> sliderSE;
    engine::Ref<engine::Toggle> vibrationToggle;
    std::vector<engine::Ref<engine::GameObject>> japaneseOnlyObjectArray;
    engine::Ref<engine::GameObject> settingsPanel;
    engine::Ref<engine::GameObject> languagePanel;
    std::vector<engine::Ref<engine::Button>> languageButtonArray;
    std::vector<engine::Ref<engine::GameObject>> selectedLanguageIconArray;
    // Shows "Version {0}" with the app's version, when set.
    engine::Ref<engine::Text> versionText;
    // Shows the name of the language in force beside the language button, when set.
    engine::Ref<engine::Text> languageNameText;

    bool IsLanguagePanelOpen() const { return languageOpen_; }

private:
    void Close(bool store);
    void Finish();
    bool languageOpen_ = false;
    bool closed_ = false;
    int volumeListener_ = -1;  // the slider's volume listener (the slider's own receiver stays)
};

}  // namespace zelvint
