/*
 * Shows a timed notice when something could not be opened. Show creates the object on first use,
 * or wakes the hidden one, and sets the countdown; Update runs it down and hides the object again.
 * The object is kept for reuse, so having been created and being visible are separate states, and
 * Current reports only the visible one.
 */
#include "ui/open_failed_notice.h"

#include "engine/core/reflection.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/ui/canvas.h"
#include "ui/language_manager.h"
#include "ui/notice_parts.h"
#include "ui/overlap_dialog_manager.h"

namespace zelvint {

namespace {

// Holds the one notice between calls, hidden or not; Show creates another only when this is empty.
engine::Ref<OpenFailedNotice>& Instance() {
    static engine::Ref<OpenFailedNotice> current;
    return current;
}

std::string Message() {
    return notice_parts::WordOr(OpenFailedNotice::MessageTextId,
                                "This could not be opened: no web browser or mail app is set up.");
}

}  // namespace

// Builds the canvas, the band and the label, but leaves the words and the countdown to Show. The
// caller has to store the result in Instance().
OpenFailedNotice* OpenFailedNotice::Create() {
    auto* root = engine::GameObject::Create("OpenFailedNotice", nullptr, true);
    engine::DontDestroyOnLoad(root);
    auto* canvas = root->AddComponent<engine::Canvas>();
    // Over every dialog: the settings and its links are a dialog themselves.
    canvas->sortingLayerName = OverlapDialogManager::DisplayLayerName;
    // Orders the canvas within the layer named above; the layer name alone would not put it over
    // other canvases of that layer.
    canvas->sortingOrder = 1000;
    root->AddComponent<engine::CanvasScaler>();  // the reference screen, matched by its width
    auto* notice = root->AddComponent<OpenFailedNotice>();

    // A dark band low on the screen, over the title's corner button; it takes no taps.
    auto* band = engine::GameObject::Create("Band", root->transform(), true);
    notice_parts::StretchBetween(band, {0.06f, 0.17f}, {0.94f, 0.26f});
    auto* image = band->AddComponent<engine::Image>();
    image->color = engine::Color(0.23f, 0.18f, 0.18f, 0.92f);
    image->raycastTarget = false;
    auto* label = engine::GameObject::Create("Message", band->transform(), true);
    // These fractions are of the band, not of the screen: 0.92 of a band that is 0.88 wide gives
    // the text about 81% of the screen's width.
    notice_parts::StretchBetween(label, {0.04f, 0.05f}, {0.96f, 0.95f});
    auto* text = label->AddComponent<engine::Text>();
    text->font = notice_parts::LanguageFont();
    text->fontSize = 30;
    text->color = engine::Color::white();
    text->alignment = engine::TextAnchor::MiddleCenter;
    text->raycastTarget = false;
    notice->message = text;
    return notice;
}

// The parameters are unused but must stay, because this function is installed as the engine's
// open-failure listener.
void OpenFailedNotice::Show(const std::string& /*url*/, const std::string& /*reason*/) {
    OpenFailedNotice* notice = Instance().get();
    if (!notice) {
        notice = Create();
        Instance() = notice;
    }
    notice->gameObject()->SetActive(true);
    // The words are looked up again on every call, so a notice created earlier follows a later
    // change of language.
    if (notice->message) notice->message->SetText(Message());
    // The countdown restarts and does not add up: a second failure after 3 seconds keeps the
    // notice for 4 more, 7 in all.
    notice->remaining = ShowSeconds;
}

OpenFailedNotice* OpenFailedNotice::Current() {
    OpenFailedNotice* n = Instance().get();
    // A hidden notice still exists, so the active check is what makes this null after the time
    // runs out.
    return n && n->gameObject()->activeInHierarchy() ? n : nullptr;
}

void OpenFailedNotice::Update() {
    // Unscaled time, because a dialog that stops the game's clock would otherwise keep the notice
    // up.
    remaining -= engine::Time::unscaledDeltaTime();
    if (remaining <= 0) gameObject()->SetActive(false);
}

}  // namespace zelvint

ENGINE_REGISTER(zelvint::OpenFailedNotice, engine::Behaviour)
