/*
 * Runs the earned-skin dialog by handing its own tags and scene to the shared queueing and dialog
 * code of OfferDialogManagerParent.
 */
#include "collection/get_avatar_dialog_manager.h"

#include <utility>

#include "engine/core/reflection.h"

namespace zelvint {

namespace {

const OfferDialogManagerParent::Tags& GetAvatarTags() {
    // The values must follow the field order of Tags: data, yes callback, hand-over flag,
    // callback, scene.
    static const OfferDialogManagerParent::Tags tags{
        GetAvatarDialogManager::AvatarDataTag, GetAvatarDialogManager::YesCallbackTag, GetAvatarDialogManager::IsGetTag,
        GetAvatarDialogManager::CallbackTag, GameScenes::GetAvatarDialog};
    return tags;
}

}  // namespace

void GetAvatarDialogManager::ShowDialog(const AvatarData& avatarData, OfferYesCallback yesCallback, Action callback) {
    QueueShow(GetAvatarTags(), avatarData, std::move(yesCallback), std::move(callback), false);
}

void GetAvatarDialogManager::ShowGetDialog(const AvatarData& avatarData, Action callback) {
    // There is no yes action to pass, and QueueShow stores none for a hand-over.
    QueueShow(GetAvatarTags(), avatarData, nullptr, std::move(callback), true);
}

const OfferDialogManagerParent::Tags& GetAvatarDialogManager::DialogTags() const { return GetAvatarTags(); }

}  // namespace zelvint

ENGINE_REGISTER(zelvint::GetAvatarDialogManager, zelvint::OfferDialogManagerParent)
