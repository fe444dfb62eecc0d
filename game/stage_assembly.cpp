/*
 * Turns a stage number and lists of master-data rows into the rows a stage is built from. The
 * stage row comes first, because it supplies either the fixed group ids or the count range that
 * the group choice works from. That choice seeds its own generator with the stage number, while
 * the dish draw uses the caller's generator. Results are shared pointers to the rows passed in,
 * not copies.
 */
#include "game/stage_assembly.h"

#include <algorithm>
#include <string>

#include "engine/io/log.h"
#include "foundation/list_extensions.h"

namespace zelvint {

std::shared_ptr<const StageData> StageAssembly::GetStageData(int stage, const RowList<StageData>& stageDataList) {
    std::shared_ptr<const StageData> current;
    for (const auto& row : stageDataList) {
        // The first higher row ends the search, so rows must be in ascending stage order. With
        // rows at 1, 5 and 10, stage 7 stops at 10 and returns the row for 5.
        if (row->stage > stage) break;
        current = row;
    }
    return current;
}

namespace {

bool Contains(const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

}  // namespace

RowList<GimmickGroupData> StageAssembly::GetGimmickList(int stage, const StageData& stageData,
                                                        const RowList<GimmickGroupData>& groups) {
    RowList<GimmickGroupData> result;
    // A fixed list is taken as written: neither the stage range nor isChooseableFirst is checked,
    // and an id it yields twice gives the group twice.
    if (!stageData.gimmickGroupIds.empty()) {
        for (int id : stageData.GimmickGroupIdList()) {
            auto it = std::find_if(groups.begin(), groups.end(), [id](const auto& g) { return g->id == id; });
            if (it == groups.end()) {
                engine::Log::Error("stage row " + std::to_string(stageData.id) + " names gimmick group " +
                                   std::to_string(id) + ", which does not exist");
                continue;
            }
            result.push_back(*it);
        }
        return result;
    }

    RowList<GimmickGroupData> candidates;
    for (const auto& g : groups)
        if (g->beginStage >= 1 && g->beginStage <= stage && (g->endStage < 0 || g->endStage >= stage))
            candidates.push_back(g);

    // The draws share this generator in a set order: first group, count, then followers. Adding or
    // reordering a draw changes the layout that a stage number gives.
    engine::Random random(stage);
    RowList<GimmickGroupData> firsts;
    for (const auto& g : candidates)
        if (g->isChooseableFirst) firsts.push_back(g);
    auto first = ListExtensions::RandomChooseRatio(firsts, random);
    if (!first) {
        engine::Log::Error("stage " + std::to_string(stage) + ": no gimmick group can come first");
        return result;
    }
    result.push_back(first);

    // Next(a, b) excludes b; the count's upper end is included.
    int n = random.Next(stageData.gimmickCountMin, stageData.gimmickCountMax + 1);
    // Starts at 1 because the first group is already in, so a count of 0 or 1 still gives one
    // group.
    for (int i = 1; i < n; ++i) {
        // Only the group placed last restricts its follower; an empty white list admits any
        // candidate not used yet.
        const std::vector<int> white = result.back()->WhiteList();
        RowList<GimmickGroupData> allowed;
        for (const auto& g : candidates) {
            bool taken = std::any_of(result.begin(), result.end(), [&](const auto& r) { return r->id == g->id; });
            if (taken) continue;
            if (!white.empty() && !Contains(white, g->id)) continue;
            allowed.push_back(g);
        }
        auto next = ListExtensions::RandomChooseRatio(allowed, random);
        if (!next) {
            engine::Log::Error("stage " + std::to_string(stage) + ": no gimmick group may follow group " +
                               std::to_string(result.back()->id));
            break;
        }
        result.push_back(next);
    }
    return result;
}

std::shared_ptr<const BackgroundData> StageAssembly::GetBackgroundData(int stage, const RowList<BackgroundData>& rows) {
    if (rows.empty()) return nullptr;
    const size_t count = rows.size();
    int loopSum = 0;
    for (const auto& r : rows) loopSum += r->loop;
    int s = 0;
    // A row covers stages up to its own number. With stages 5 and 10 and loops of 5, stage 12
    // passes 5 and 10, then reaches 15 on the first row again.
    for (size_t i = 0;; ++i) {
        const auto& row = rows[i % count];
        if (i < count) {
            s = row->stage;
        } else {
            // A positive sum raises s in each round, so the loop must end. Otherwise it could run
            // forever, and the last row is returned instead.
            if (i % count == 0 && loopSum <= 0) {
                engine::Log::Error("background rows never reach stage " + std::to_string(stage) +
                                   ": their loop values must be at least 1");
                return rows.back();
            }
            s += row->loop;
        }
        if (s >= stage) return row;
    }
}

std::shared_ptr<const ResultFoodData> StageAssembly::GetResultFoodData(int stage, const RowList<ResultFoodData>& rows,
                                                                       engine::Random& random) {
    RowList<ResultFoodData> served;
    for (const auto& r : rows)
        if (r->stage <= stage) served.push_back(r);
    // An exact match returns before any draw and leaves the caller's generator untouched.
    for (const auto& r : served)
        if (r->stage == stage) return r;
    return ListExtensions::RandomChooseRatio(served, random);
}

}  // namespace zelvint
