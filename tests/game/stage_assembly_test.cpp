/*
 * Checks how a stage is put together from data tables: which stage row applies, which gimmick
 * groups it gets, which background it shows and which dish it serves. Small builders make the
 * table rows in memory, and each test passes them straight to the static functions of
 * StageAssembly, so no game state is loaded or shared between tests. Gimmicks and backgrounds must
 * follow from the stage number and the rows alone, while the dish draw takes a random generator
 * from its caller.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "game/stage_assembly.h"

namespace zelvint {
namespace {

// Row ids count up from 1 in the order given, and both counts apply to every row.
RowList<StageData> Stages(std::initializer_list<std::pair<int, std::string>> rows, int countMin = 1, int countMax = 1) {
    RowList<StageData> out;
    int id = 1;
    for (const auto& [stage, ids] : rows) {
        auto r = std::make_shared<StageData>();
        r->id = id++;
        r->stage = stage;
        r->gimmickGroupIds = ids;
        r->gimmickCountMin = countMin;
        r->gimmickCountMax = countMax;
        out.push_back(r);
    }
    return out;
}

// An end of -1 leaves the group without a last stage. With no white argument the optional stays
// unset, which the tests use for a group that may be followed by any other.
std::shared_ptr<GimmickGroupData> Group(int id, int begin, int end, bool first, float ratio = 1,
                                        std::optional<std::string> white = std::nullopt) {
    auto g = std::make_shared<GimmickGroupData>();
    g->id = id;
    g->beginStage = begin;
    g->endStage = end;
    g->isChooseableFirst = first;
    g->ratio = ratio;
    g->whiteList = std::move(white);
    g->prefabName = "gg_" + std::to_string(id);
    return g;
}

// Keeps order and repeats, so comparing the result also checks the sequence of groups.
std::vector<int> Ids(const RowList<GimmickGroupData>& list) {
    std::vector<int> out;
    for (const auto& g : list) out.push_back(g->id);
    return out;
}

TEST(StageAssembly, StageRowIsTheLastOneNotAboveTheStage) {
    const auto rows = Stages({{1, ""}, {10, ""}, {20, ""}});
    // Each pair is the stage asked for and the stage of the row expected. Stage 15 lies between
    // rows 10 and 20 and takes 10; past the last row, 20 goes on applying.
    const std::pair<int, int> cases[] = {{1, 1}, {9, 1}, {10, 10}, {15, 10}, {20, 20}, {25, 20}, {1000, 20}};
    for (auto [stage, rowStage] : cases) {
        auto row = StageAssembly::GetStageData(stage, rows);
        ASSERT_TRUE(row) << stage;
        EXPECT_EQ(row->stage, rowStage) << stage;
    }
    EXPECT_FALSE(StageAssembly::GetStageData(0, rows));
}

TEST(StageAssembly, FixedStageListsItsGroupsInOrderAndSkipsUnknownIds) {
    const RowList<GimmickGroupData> groups = {Group(1, 1, -1, true), Group(2, 0, -1, false), Group(3, 1, -1, false)};
    StageData row;
    // A fixed list bypasses the rules of the draw: 3 opens it without being chooseable first, 2
    // appears despite its beginStage of 0, and 3 may come twice.
    row.gimmickGroupIds = "3,2,1,3";
    EXPECT_EQ(Ids(StageAssembly::GetGimmickList(1, row, groups)), (std::vector<int>{3, 2, 1, 3}));
    row.gimmickGroupIds = "3,99,1";
    EXPECT_EQ(Ids(StageAssembly::GetGimmickList(1, row, groups)), (std::vector<int>{3, 1}));
}

TEST(StageAssembly, CandidatesFollowBeginAndEndStage) {
    // Group 5 only: from stage 5 on for ever; group 6 only up to stage 8.
    StageData row;
    row.gimmickCountMin = row.gimmickCountMax = 1;
    const RowList<GimmickGroupData> forever = {Group(5, 5, -1, true)};
    EXPECT_TRUE(StageAssembly::GetGimmickList(4, row, forever).empty());
    EXPECT_EQ(Ids(StageAssembly::GetGimmickList(5, row, forever)), std::vector<int>{5});
    EXPECT_EQ(Ids(StageAssembly::GetGimmickList(5000, row, forever)), std::vector<int>{5});
    const RowList<GimmickGroupData> until8 = {Group(6, 5, 8, true)};
    // endStage is inclusive: stage 8 still gets group 6, stage 9 no longer does.
    EXPECT_EQ(Ids(StageAssembly::GetGimmickList(8, row, until8)), std::vector<int>{6});
    EXPECT_TRUE(StageAssembly::GetGimmickList(9, row, until8).empty());
    // beginStage 0 is never drawn, whatever its weight.
    const RowList<GimmickGroupData> fixedOnly = {Group(7, 0, -1, true, 100)};
    EXPECT_TRUE(StageAssembly::GetGimmickList(3, row, fixedOnly).empty());
}

TEST(StageAssembly, RandomStageCountsWhiteListsAndNoRepeats) {
    // Group 5 may come first but weighs 0, so each chain has to open with 1. Its white list leads
    // to 2 or 3, and both of those allow only 4.
    const RowList<GimmickGroupData> groups = {Group(1, 1, -1, true, 1, "2,3"), Group(2, 1, -1, false, 1, "4"),
                                              Group(3, 1, -1, false, 1, "4"),  Group(4, 1, -1, false, 1),
                                              Group(5, 1, -1, true, 0),        Group(6, 1, -1, false, 1, "1")};
    StageData one;
    one.gimmickCountMin = one.gimmickCountMax = 1;
    StageData many;
    many.gimmickCountMin = 2;
    many.gimmickCountMax = 4;
    std::set<size_t> sizes;
    for (int stage = 1; stage <= 200; ++stage) {
        EXPECT_EQ(StageAssembly::GetGimmickList(stage, one, groups).size(), 1u);
        auto list = StageAssembly::GetGimmickList(stage, many, groups);
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(list[0]->id, 1) << "the only first group of positive weight";
        sizes.insert(list.size());
        std::set<int> seen;
        for (size_t i = 0; i < list.size(); ++i) {
            EXPECT_TRUE(seen.insert(list[i]->id).second) << "group twice in stage " << stage;
            // The first group has no predecessor, and i - 1 would wrap around at 0.
            if (i == 0) continue;
            auto white = list[i - 1]->WhiteList();
            if (!white.empty()) {
                EXPECT_NE(std::find(white.begin(), white.end(), list[i]->id), white.end()) << stage;
            }
        }
    }
    // 1 → {2|3} → 4 → {any but 1..4 chosen: 6} reaches 4 groups; the count's upper end is reachable.
    EXPECT_TRUE(sizes.count(2) && sizes.count(3) && sizes.count(4));
}

TEST(StageAssembly, SameStageSameGroupsEveryTime) {
    RowList<GimmickGroupData> groups;
    // Only 3, 6, 9 and 12 may open a stage, and a group's weight equals its id. The pinned list
    // below fits this: it opens with 9 and its five groups lie within the counts 3 to 6.
    for (int id = 1; id <= 12; ++id) groups.push_back(Group(id, 1, -1, id % 3 == 0, static_cast<float>(id)));
    StageData row;
    row.gimmickCountMin = 3;
    row.gimmickCountMax = 6;
    std::set<std::vector<int>> distinct;
    for (int stage = 1; stage <= 30; ++stage) {
        const auto a = Ids(StageAssembly::GetGimmickList(stage, row, groups));
        EXPECT_EQ(a, Ids(StageAssembly::GetGimmickList(stage, row, groups)));
        distinct.insert(a);
    }
    // Up to nine of the 30 stages may repeat another's list, since independent draws can coincide.
    EXPECT_GT(distinct.size(), 20u) << "different stages should differ";
    // Pinned, so a change of generator or draw order that would rebuild players' stages shows up.
    EXPECT_EQ(Ids(StageAssembly::GetGimmickList(7, row, groups)), (std::vector<int>{9, 12, 5, 3, 7}));
}

TEST(StageAssembly, BackgroundWalkRepeatsWithLoops) {
    auto row = [](int id, int stage, int loop) {
        auto b = std::make_shared<BackgroundData>();
        b->id = id;
        b->stage = stage;
        b->loop = loop;
        return b;
    };
    const RowList<BackgroundData> rows = {row(1, 1, 3), row(2, 5, 4)};
    // On the first pass a row lasts up to its own stage: row 1 covers stage 1, row 2 stages 2 to
    // 5. After that each row lasts for its loop count in turn: row 1 for 6 to 8, row 2 for 9 to
    // 12, then 13 to 15 and 16 to 19.
    const std::map<int, int> expected = {{1, 1},  {2, 2},  {5, 2},  {6, 1},  {8, 1},  {9, 2},
                                         {12, 2}, {13, 1}, {15, 1}, {16, 2}, {19, 2}, {20, 1}};
    for (auto [stage, id] : expected) {
        auto b = StageAssembly::GetBackgroundData(stage, rows);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->id, id) << "stage " << stage;
    }
    EXPECT_FALSE(StageAssembly::GetBackgroundData(1, {}));
    // Loops of 0 would walk for ever: the builder stops with the last row.
    const RowList<BackgroundData> stuck = {row(1, 1, 0), row(2, 2, 0)};
    auto b = StageAssembly::GetBackgroundData(50, stuck);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->id, 2);
}

TEST(StageAssembly, DishForExactlyThisStageElseWeightedAmongServed) {
    auto dish = [](int id, int stage, float ratio) {
        auto d = std::make_shared<ResultFoodData>();
        d->id = id;
        d->stage = stage;
        d->ratio = ratio;
        return d;
    };
    const RowList<ResultFoodData> rows = {dish(1, 1, 1), dish(2, 3, 0), dish(3, 3, 5), dish(4, 9, 1)};
    // The fixed seed makes the draws repeat from run to run. One generator serves the whole loop,
    // because a fresh one with the same seed would give the same dish each time.
    engine::Random random(1);
    EXPECT_EQ(StageAssembly::GetResultFoodData(3, rows, random)->id, 2)
        << "first row naming the stage, even of weight 0";
    std::set<int> seen;
    for (int i = 0; i < 200; ++i) {
        auto d = StageAssembly::GetResultFoodData(5, rows, random);
        ASSERT_TRUE(d);
        seen.insert(d->id);
    }
    // No row names stage 5, so the draw is among rows of earlier stages. Dish 2 drops out by its
    // weight of 0 and dish 4 because it starts at 9, leaving 1 and 3 with weights 1 and 5.
    EXPECT_EQ(seen, (std::set<int>{1, 3}));
    EXPECT_FALSE(StageAssembly::GetResultFoodData(0, rows, random));
}

}  // namespace
}  // namespace zelvint
