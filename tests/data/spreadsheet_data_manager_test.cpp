/*
 * Checks that SpreadsheetDataManager serves the same rows before and after it becomes a component
 * in the scene, and that only one such component stays. The world is reset around each test, so no
 * service object is left over from another.
 */
#include "data/spreadsheet_data_manager.h"

#include <gtest/gtest.h>

#include "data/const.h"
#include "data/language_data.h"
#include "engine/core/engine.h"
#include "engine/io/log.h"

using namespace zelvint;

namespace {

class SpreadsheetDataManagerTest : public ::testing::Test {
protected:
    void SetUp() override { engine::Engine::ResetWorld(); }
    void TearDown() override { engine::Engine::ResetWorld(); }
};

TEST_F(SpreadsheetDataManagerTest, ServesTheSameRowsWithOrWithoutAScene) {
    engine::ScopedLogCapture log;
    SpreadsheetDataManager* detached = SpreadsheetDataManager::Instance();
    ASSERT_NE(detached, nullptr);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
    auto before = detached->GetBaseDataList<LanguageData>(Const::UILangEnglishDataSheet);
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(detached->DownloadDateString().has_value());

    auto* boot = engine::GameObject::Create("DontDestroyObject");
    auto* inScene = boot->AddComponent<SpreadsheetDataManager>();
    EXPECT_EQ(SpreadsheetDataManager::Instance(), inScene);
    auto after = inScene->GetBaseDataList<LanguageData>(Const::UILangEnglishDataSheet);
    // Equal addresses, not just equal content: the component serves the very rows loaded before it
    // existed.
    EXPECT_EQ(before.front().get(), after.front().get());

    // A second service object arriving with a later scene removes itself.
    auto* later = engine::GameObject::Create("DontDestroyObject")->AddComponent<SpreadsheetDataManager>();
    // The Ref can be compared with null once the component is destroyed; the raw pointer would
    // dangle.
    engine::Ref<SpreadsheetDataManager> laterRef(later);
    engine::Engine::Frame(1.0f / 60.0f);
    EXPECT_EQ(laterRef, nullptr);
    EXPECT_EQ(SpreadsheetDataManager::Instance(), inScene);
}

}  // namespace
