// Every scene-wide single instance of the game: a second one (arriving with a later scene, as the
// persistent root's managers do on every start) removes itself by the end of the frame and the
// first stays the instance.
#include <gtest/gtest.h>

#include "collection/local_notification_manager.h"
#include "data/spreadsheet_data_manager.h"
#include "engine/io/log.h"
#include "foundation/time_manager.h"
#include "game/game_manager.h"
#include "presentation/sound_manager.h"
#include "presentation/visual_effects.h"
#include "services/screen_shot_manager.h"
#include "services/share_manager.h"
#include "services/time_validator.h"
#include "tests/startup/startup_test_support.h"
#include "ui/ad_manager.h"
#include "ui/asset_bundle_loader.h"
#include "ui/back_button_manager.h"
#include "ui/fade_manager.h"
#include "ui/language_manager.h"
#include "ui/transition_manager.h"

namespace {

template <class T>
class Singletons : public startuptest::StartupTest {};

using Kinds = ::testing::Types<zelvint::TouchEffectManager, zelvint::SoundManager, zelvint::LocalNotificationManager,
                               zelvint::BackButtonManager, zelvint::FadeManager, zelvint::TransitionManager,
                               zelvint::AssetBundleManager, zelvint::LanguageManager, zelvint::AdManager,
                               zelvint::ScreenShotManager, zelvint::TimeValidator, zelvint::ShareManager,
                               zelvint::GameManager, zelvint::SpreadsheetDataManager, zelvint::TimeManager>;

struct KindName {
    template <class T>
    static std::string GetName(int) {
        return zelvint::SingletonBehaviour<T>::TypeName();
    }
};

TYPED_TEST_SUITE(Singletons, Kinds, KindName);

TYPED_TEST(Singletons, ASecondInstanceRemovesItselfAndTheFirstStays) {
    engine::ScopedLogCapture quiet;  // managers without their scene's parts say so
    this->WriteScene("Holder");
    ASSERT_TRUE(engine::SceneManager::LoadSceneImmediate("Holder"));
    auto* first = engine::GameObject::Create("First")->template AddComponent<TypeParam>();
    auto* second = engine::GameObject::Create("Second")->template AddComponent<TypeParam>();
    engine::Ref<TypeParam> firstRef(first), secondRef(second);
    this->Frame();
    EXPECT_EQ(secondRef, nullptr) << "the second removed itself";
    ASSERT_NE(firstRef, nullptr) << "the first stayed";
    EXPECT_EQ(TypeParam::Instance(), first);
}

}  // namespace
