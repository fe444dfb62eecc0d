// The skin rules: conditions met, progress and its texts, asset paths, the walks over the sheet
// that the result and title flows use, and the result screen's gauge.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../localization/ui_world_test.h"
#include "collection/avatar_progress.h"
#include "collection/avatar_rules.h"
#include "ui/language_manager.h"

namespace zelvint {
namespace {

// Builds one sheet row by hand. The row keeps category and condition as plain ints, so both enums
// are cast on the way in. The name "skin" is the last part of every path the path test expects.
AvatarData Row(AcquisitionCondition condition, int value, AvatarCategory category = AvatarCategory::Avatar,
               int id = 1) {
    AvatarData row;
    row.id = id;
    row.nameId = id;
    row.category = static_cast<int>(category);
    row.acquisitionCondition = static_cast<int>(condition);
    row.value = value;
    row.prefabName = "skin";
    return row;
}

// Sets just the two fields the rules are tested on. The stage is the one now being played, so a
// record with stage 6 stands for five cleared stages.
GameData Record(int stage, int dailyLoginCount) {
    GameData record;
    record.stage = stage;
    record.dailyLoginCount = dailyLoginCount;
    return record;
}

// One row, one record and the three answers expected for them. A progress of -1 with an empty text
// is the expected answer for conditions that have nothing to count toward. The name ends up in the
// test's own name, so it has to be unique and made of letters and digits.
struct ConditionCase {
    const char* name;
    AcquisitionCondition condition;
    int value;
    int stage;
    int days;
    bool met;
    float progress;
    const char* text;
};

class Conditions : public ::testing::TestWithParam<ConditionCase> {};

// The three rules are asked about the same row and record, so the answer, the fraction and the
// text have to agree. For StageReached, value 5 and stage 6 give five cleared stages: met, 5/5 =
// 1.0 and "5/5".
TEST_P(Conditions, MetProgressAndText) {
    const ConditionCase& c = GetParam();
    const AvatarData row = Row(c.condition, c.value);
    const GameData record = Record(c.stage, c.days);
    EXPECT_EQ(AvatarRules::CheckGetAvatar(row, record), c.met);
    EXPECT_FLOAT_EQ(AvatarRules::GetAcquisitionConditionProgress(row, record), c.progress);
    EXPECT_EQ(AvatarRules::GetAcquisitionConditionProgressText(row, record), c.text);
}

using C = AcquisitionCondition;
// The conditions that neither stage nor days can meet get 500 of both, so a rule that fell back on
// one of those numbers would answer true and fail. PlayDaysOnTheWay pairs three days with stage 99
// for the same reason: reading the wrong field would show up at once.
INSTANTIATE_TEST_SUITE_P(Skins, Conditions,
                         ::testing::Values(
                             // Stage counts the cleared stages, one fewer than the stage being played.
                             ConditionCase{"StageOneShort", C::Stage, 5, 5, 1, false, 0.8f, "4/5"},
                             ConditionCase{"StageReached", C::Stage, 5, 6, 1, true, 1.0f, "5/5"},
                             ConditionCase{"StageLeftBehindIsNotClamped", C::Stage, 10, 16, 1, true, 1.5f, "15/10"},
                             ConditionCase{"PlayDaysReached", C::PlayDays, 7, 1, 7, true, 1.0f, "7/7"},
                             ConditionCase{"PlayDaysOnTheWay", C::PlayDays, 7, 99, 3, false, 3.0f / 7.0f, "3/7"},
                             ConditionCase{"IncludedIsAlwaysMet", C::Included, 0, 1, 1, true, -1.0f, ""},
                             ConditionCase{"VideosAreCountedByTheCollection", C::AvatarAdCount, 3, 500, 500, false,
                                           -1.0f, ""},
                             ConditionCase{"DefaultIsNeverMetByRule", C::Default, 0, 500, 500, false, -1.0f, ""},
                             ConditionCase{"GachaCount", C::GachaCount, 3, 500, 500, false, -1.0f, ""},
                             ConditionCase{"NotAvailable", C::NotAvailable, 0, 500, 500, false, -1.0f, ""},
                             // A damaged sheet's zero value must not divide by zero.
                             ConditionCase{"StageOfValueZero", C::Stage, 0, 1, 1, true, 0.0f, "0/0"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Of the categories tried, Avatar alone leads to AvatarIcons; None lands in the brazier folder.
// The two template paths do not look at the category, which is why both are asked of each row.
TEST(AvatarRulesPaths, IconFolderFollowsTheCategory) {
    struct Case {
        AvatarCategory category;
        const char* icon;
    };
    for (const Case& c :
         {Case{AvatarCategory::Avatar, "AvatarIcons/skin"}, Case{AvatarCategory::Brazier, "BrazierIcons/skin"},
          Case{AvatarCategory::None, "BrazierIcons/skin"}}) {
        const AvatarData row = Row(C::Default, 0, c.category);
        EXPECT_EQ(AvatarRules::IconPath(row), c.icon);
        EXPECT_EQ(AvatarRules::TemplatePath(row), "Avatars/skin");
        EXPECT_EQ(AvatarRules::BrazierTemplatePath(row), "Braziers/skin");
    }
}

TEST(AvatarRulesFill, ReplacesNumberedPlaceholdersAndLeavesOtherBraces) {
    EXPECT_EQ(AvatarRules::Fill("Clear {0} stages", {"10"}), "Clear 10 stages");
    // The number in the braces picks the argument, not the position in the text: {1} takes "b" and
    // {0} takes "a".
    EXPECT_EQ(AvatarRules::Fill("{1}/{0}", {"a", "b"}), "b/a");
    // A translator's typo or a hostile sheet stays text; nothing throws.
    EXPECT_EQ(AvatarRules::Fill("{0 {2} {} {x} {0", {"a"}), "{0 {2} {} {x} {0");
    EXPECT_EQ(AvatarRules::Fill("", {}), "");
}

// The sheet in sheet order: two stage skins of 5 and 10, a play-days skin between them, then 20.
AvatarRows Sheet() {
    // Ids count up in the order the rows are added, so an expected id names a row directly: stage
    // skins 5, 10 and 20 are ids 2, 4 and 6, and the play-days skins 2 and 5 are ids 3 and 5.
    AvatarRows rows;
    auto add = [&](AcquisitionCondition c, int value, int id) {
        rows.push_back(std::make_shared<const AvatarData>(Row(c, value, AvatarCategory::Avatar, id)));
    };
    add(C::Default, 0, 1);
    add(C::Stage, 5, 2);
    add(C::PlayDays, 2, 3);
    add(C::Stage, 10, 4);
    add(C::PlayDays, 5, 5);
    add(C::Stage, 20, 6);
    return rows;
}

// The target is the first stage skin whose value is at least the cleared count. With 5 cleared the
// skin of value 5 is still the target; with 6 it is the one of value 10. The play-days rows in
// between must be skipped: at 6 the previous value is 5, not the 2 of the row just before the
// target.
TEST(AvatarRulesWalks, NextStageSkinAndTheOneBeforeIt) {
    struct Case {
        int cleared;
        int targetId;  // 0: none
        int previous;
    };
    const AvatarRows rows = Sheet();
    for (const Case& c : {Case{0, 2, 0}, Case{4, 2, 0}, Case{5, 2, 0}, Case{6, 4, 5}, Case{7, 4, 5}, Case{10, 4, 5},
                          Case{11, 6, 10}, Case{20, 6, 10}, Case{25, 0, 0}}) {
        SCOPED_TRACE("cleared " + std::to_string(c.cleared));
        const auto next = AvatarRules::NextStageSkin(rows, c.cleared);
        EXPECT_EQ(next.target ? next.target->id : 0, c.targetId);
        // Past the last stage skin, as with 25 cleared, there is no target, and the previous value
        // is not looked at.
        if (next.target) {
            EXPECT_EQ(next.previousValue, c.previous);
        }
    }
}

// Both lookups want an exact match, so a skin is reported at the one moment it is earned.
// StageSkinEarnedAt gets the stage now being played: 6 means five cleared and finds id 2, while 5
// means four cleared and finds nothing. PlayDaysSkinFor takes its number as it is, so 5 finds id
// 5.
TEST(AvatarRulesWalks, SkinsEarnedByAStageOrADayCount) {
    const AvatarRows rows = Sheet();
    struct Case {
        int number;
        int stageSkin;  // StageSkinEarnedAt(number): the stage now being played
        int daysSkin;   // PlayDaysSkinFor(number)
    };
    for (const Case& c :
         {Case{2, 0, 3}, Case{5, 0, 5}, Case{6, 2, 0}, Case{10, 0, 0}, Case{11, 4, 0}, Case{21, 6, 0}}) {
        SCOPED_TRACE(c.number);
        const auto stage = AvatarRules::StageSkinEarnedAt(rows, c.number);
        const auto days = AvatarRules::PlayDaysSkinFor(rows, c.number);
        EXPECT_EQ(stage ? stage->id : 0, c.stageSkin);
        EXPECT_EQ(days ? days->id : 0, c.daysSkin);
    }
    EXPECT_EQ(AvatarRules::Find(rows, 5)->value, 5);
    EXPECT_EQ(AvatarRules::Find(rows, 99), nullptr);
}

// With the shipped sheets and assets.
class AvatarRulesShipped : public uitest::UiWorldTest {
protected:
    // The base set-up has to come first. The system language is chosen before the LanguageManager
    // exists, because the tests below compare with the English words.
    void SetUp() override {
        UiWorldTest::SetUp();
        engine::Application::SetSystemLanguage(engine::SystemLanguage::English);
        NewObject("Language")->AddComponent<LanguageManager>();
    }
};

TEST_F(AvatarRulesShipped, NamesAndConditionSentences) {
    // This is the shipped sheet loaded by AvatarRules, not the small Sheet() built above. It is
    // asserted not to be empty, or the loop further down would pass without checking a row.
    const AvatarRows rows = AvatarRules::Sheet();
    ASSERT_FALSE(rows.empty());
    const auto stageSkin = AvatarRules::Find(rows, 6);
    ASSERT_TRUE(stageSkin);
    EXPECT_EQ(AvatarRules::Name(*stageSkin), "Nameko");
    EXPECT_EQ(AvatarRules::AcquisitionConditionText(*stageSkin), "Clear 10 stages");
    const auto first = AvatarRules::Find(rows, Const::DefaultAvatarId);
    ASSERT_TRUE(first);
    EXPECT_EQ(AvatarRules::AcquisitionConditionText(*first), "Yours from the start");
    // Every row of every condition has a sentence without a placeholder left in it.
    for (const auto& row : rows) {
        const std::string text = AvatarRules::AcquisitionConditionText(*row);
        EXPECT_EQ(text.find("{0}"), std::string::npos) << row->id;
        EXPECT_NE(text, " ") << row->id;
    }
}

TEST_F(AvatarRulesShipped, EveryRowHasItsTemplateAndIcon) {
    for (const auto& row : AvatarRules::Sheet()) {
        SCOPED_TRACE(row->id);
        // The category decides which of the two template loaders is asked; whatever is not an
        // avatar has to have a brazier template. Both kinds get their icon from the same call.
        const bool avatar = row->Category() == AvatarCategory::Avatar;
        EXPECT_TRUE(avatar ? AvatarRules::GetTemplate(*row) : AvatarRules::GetBrazierTemplate(*row));
        auto icon = AvatarRules::GetIconTemplate(*row);
        ASSERT_TRUE(icon);
        engine::GameObject* parent = NewObject("Pivot");
        // The icon is really instantiated under a parent, so the Image and its sprite are checked
        // on the object a screen would hold and not just on the template.
        engine::GameObject* made = engine::Instantiate(*icon, parent->transform());
        ASSERT_TRUE(made);
        EXPECT_TRUE(made->GetComponent<engine::Image>());
        EXPECT_TRUE(made->GetComponent<engine::Image>()->sprite);
    }
}

// A name without an asset gives null from both loaders, so a caller has to test the result before
// instantiating it.
TEST_F(AvatarRulesShipped, AMissingIconGivesNoTemplate) {
    AvatarData row = Row(C::Stage, 5);
    row.prefabName = "no_such_icon";
    EXPECT_EQ(AvatarRules::GetIconTemplate(row), nullptr);
    EXPECT_EQ(AvatarRules::GetTemplate(row), nullptr);
}

// The gauge toward the next stage skin, frame by frame.
class AvatarProgressTest : public AvatarRulesShipped {
protected:
    // Builds the gauge and its parts by hand and wires them to the component's public fields. The
    // casts to RectTransform rely on the objects having been created with one.
    AvatarProgress* Make() {
        engine::GameObject* root = NewObject("Progress");
        auto* progress = root->AddComponent<AvatarProgress>();
        auto text = [&](const char* name) {
            return engine::GameObject::Create(name, root->transform(), true)->AddComponent<engine::Text>();
        };
        progress->stageText = text("Stage");
        progress->targetStageText = text("Target");
        engine::GameObject* gaugeObject = engine::GameObject::Create("Gauge", root->transform(), true);
        auto* bar = static_cast<engine::RectTransform*>(
            engine::GameObject::Create("Bar", gaugeObject->transform(), true)->transform());
        bar->SetSizeDelta({200, 20});
        progress->gauge = gaugeObject->AddComponent<GaugeX>();
        progress->gauge->gauge = bar;
        progress->iconPivot = static_cast<engine::RectTransform*>(
            engine::GameObject::Create("Icon", root->transform(), true)->transform());
        // Switched off last, so the tests can see that Show is what switches it on.
        root->SetActive(false);
        return progress;
    }
};

TEST_F(AvatarProgressTest, WaitsHalfASecondThenEasesToTheNewStageAndCallsBackOnce) {
    AvatarProgress* p = Make();
    AvatarData row = Row(C::Stage, 20);
    row.prefabName = "kinoko_shimeji";
    int calls = 0;
    // The gauge runs from 10, the value of the skin before, to the row's value of 20. It opens one
    // stage behind the 12 reached: (11 - 10) / (20 - 10) = 0.1 with the text "11". It ends at (12
    // - 10) / 10 = 0.2 with the text "12".
    p->Show(10, 12, row, [&] { ++calls; });
    EXPECT_TRUE(p->gameObject()->activeSelf());
    EXPECT_EQ(p->stageText->text, "11");
    EXPECT_EQ(p->targetStageText->text, "20");
    EXPECT_EQ(p->iconPivot->childCount(), 1);
    EXPECT_FLOAT_EQ(p->gauge->Percentage(), 0.1f);

    std::vector<float> seen;
    // Stops at the callback, or after 90 frames (a second and a half), so a gauge that does not
    // finish fails the next assertion instead of looping forever.
    for (int i = 0; i < 90 && calls == 0; ++i) {
        Frame(1.0f / 60.0f);
        seen.push_back(p->gauge->Percentage());
    }
    ASSERT_EQ(calls, 1);
    EXPECT_FLOAT_EQ(p->gauge->Percentage(), 0.2f);
    EXPECT_EQ(p->stageText->text, "12");
    // Still for the first half second, then never backwards; slow at both ends of the fill.
    for (size_t i = 0; i < 29; ++i) EXPECT_FLOAT_EQ(seen[i], 0.1f) << i;
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]) << i;
    // At 60 frames a second this is about one second in all: 30 frames of waiting and roughly 30
    // of filling, with a few to spare for rounding of the frame times.
    EXPECT_GE(seen.size(), 58u);
    EXPECT_LE(seen.size(), 64u);
    // Half a second more, to see that the finished gauge does not call back again.
    Frames(30);
    EXPECT_EQ(calls, 1);
}

TEST(AvatarProgressMath, EaseAndInverseInterpolation) {
    EXPECT_FLOAT_EQ(AvatarProgress::Ease(0), 0);
    EXPECT_NEAR(AvatarProgress::Ease(0.5f), 0.5f, 1e-6);
    EXPECT_FLOAT_EQ(AvatarProgress::Ease(1), 1);
    EXPECT_LT(AvatarProgress::Ease(0.1f), 0.1f);  // eases in
    EXPECT_GT(AvatarProgress::Ease(0.9f), 0.9f);  // eases out
    // (7 - 5) / (10 - 5) = 0.4. The next two lie outside the range and are clamped to its ends.
    EXPECT_FLOAT_EQ(AvatarProgress::InverseLerp(5, 10, 7), 0.4f);
    EXPECT_FLOAT_EQ(AvatarProgress::InverseLerp(5, 10, 12), 1);
    EXPECT_FLOAT_EQ(AvatarProgress::InverseLerp(5, 10, 2), 0);
    // A range without width answers 0 rather than dividing by zero; the test below depends on
    // this.
    EXPECT_FLOAT_EQ(AvatarProgress::InverseLerp(0, 0, 3), 0);
}

TEST_F(AvatarProgressTest, ATargetOfValueZeroKeepsBothEndsAtZero) {
    AvatarProgress* p = Make();
    AvatarData row = Row(C::Stage, 0);
    row.prefabName = "kinoko_shimeji";
    bool done = false;
    // Previous value and target are both 0, so the gauge has no width to measure against. It is
    // checked on each frame because a NaN from 0/0 would fail the comparison, and the callback
    // still has to come.
    p->Show(0, 1, row, [&] { done = true; });
    for (int i = 0; i < 90 && !done; ++i) {
        Frame();
        EXPECT_FLOAT_EQ(p->gauge->Percentage(), 0);
    }
    EXPECT_TRUE(done);
}

}  // namespace
}  // namespace zelvint
