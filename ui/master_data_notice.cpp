/*
 * Builds and feeds the panel that reports damaged master data. Report logs the problem, creates
 * the panel if the shared reference is empty, then adds to its list and rewrites the detail text.
 * Showing and Problems read through the same reference, so they answer for the panel that exists
 * now.
 */
#include "ui/master_data_notice.h"

#include "engine/core/reflection.h"
#include "engine/core/scene.h"
#include "engine/io/log.h"
#include "engine/ui/canvas.h"
#include "ui/language_manager.h"
#include "ui/notice_parts.h"

namespace zelvint {

namespace {

engine::Ref<MasterDataNotice>& Current() {
    static engine::Ref<MasterDataNotice> current;
    return current;
}

std::string Message() {
    return notice_parts::WordOr(
        MasterDataNotice::MessageTextId,
        "The game's data is damaged, so this stage cannot be played. Please reinstall the game; "
        "your progress is kept.");
}

// Builds one centred label between two anchor points of the parent. It ignores taps, so they reach
// the shade, which is there to take them.
engine::Text* AddText(engine::GameObject* parent, const char* name, engine::Vector2 min, engine::Vector2 max, int size,
                      engine::Color color) {
    auto* go = engine::GameObject::Create(name, parent->transform(), true);
    notice_parts::StretchBetween(go, min, max);
    auto* text = go->AddComponent<engine::Text>();
    text->font = notice_parts::LanguageFont();
    text->fontSize = size;
    text->color = color;
    text->alignment = engine::TextAnchor::MiddleCenter;
    text->raycastTarget = false;
    return text;
}

}  // namespace

// The root is not marked to survive scene loads, unlike OpenFailedNotice, so the panel goes with
// its scene. The caller must store the result in Current(), or the next report would build a
// second panel.
MasterDataNotice* MasterDataNotice::Create() {
    auto* root = engine::GameObject::Create("MasterDataNotice", nullptr, true);
    auto* canvas = root->AddComponent<engine::Canvas>();
    canvas->sortingOrder = SortingOrder;
    root->AddComponent<engine::CanvasScaler>();
    auto* notice = root->AddComponent<MasterDataNotice>();

    // A dark sheet over everything: it also takes the taps meant for the play area.
    auto* shade = engine::GameObject::Create("Shade", root->transform(), true);
    notice_parts::StretchBetween(shade, {0, 0}, {1, 1});
    shade->AddComponent<engine::Image>()->color = engine::Color(0.12f, 0.10f, 0.10f, 0.92f);

    // Anchors are fractions of the root: the message takes the heights 0.45 to 0.70 and the detail
    // 0.20 to 0.44, which leaves a narrow gap so they cannot overlap. The message is read once,
    // here; later reports change only the detail.
    AddText(root, "Message", {0.08f, 0.45f}, {0.92f, 0.70f}, 40, engine::Color::white())->SetText(Message());
    notice->detail = AddText(root, "Detail", {0.08f, 0.20f}, {0.92f, 0.44f}, 24, engine::Color(1, 0.82f, 0.6f, 1));
    return notice;
}

void MasterDataNotice::Report(const std::string& problem) {
    engine::Log::Error("the play cannot start: " + problem);
    MasterDataNotice* notice = Current().get();
    if (!notice) {
        notice = Create();
        Current() = notice;
    }
    notice->problems.push_back(problem);
    // The text is rebuilt from the whole list, one problem per line: after reports \"A\" and \"B\"
    // it reads A, line break, B. Nothing filters repeats, so a problem reported twice is listed
    // twice.
    if (notice->detail) {
        std::string all;
        for (const auto& p : notice->problems) all += (all.empty() ? "" : "\n") + p;
        notice->detail->SetText(all);
    }
}

bool MasterDataNotice::Showing() { return static_cast<bool>(Current()); }

std::vector<std::string> MasterDataNotice::Problems() {
    if (MasterDataNotice* n = Current().get()) return n->problems;
    return {};
}

}  // namespace zelvint

ENGINE_REGISTER(zelvint::MasterDataNotice, engine::Behaviour)
