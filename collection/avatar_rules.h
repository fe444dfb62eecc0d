// What a skin row means: its shown name, its assets, whether the player has met its acquisition
// condition, how far they have come, and the texts that say so. Whether a skin is owned is the
// record's business (GameData::HasAvatar / AddAvatar); these rules never change the record.
//
// The result and title flows also ask here which stage skin comes next and which skin a stage or
// a day count reaches, so the walk over the sheet exists once.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/avatar_data.h"
#include "data/game_data.h"
#include "engine/core/scene.h"

namespace zelvint {

using AvatarRows = std::vector<std::shared_ptr<const AvatarData>>;

class AvatarRules {
public:
    // The condition texts are UI words 3001 to 3010: this id plus the condition's number.
    static constexpr int AcquisitionConditionTextFormatId = 3000;

    // The name from the content word sheet (" " with an error logged when the id is missing).
    static std::string Name(const AvatarData& avatarData);
    // The condition as a sentence for the player ("Clear 10 stages").
    static std::string AcquisitionConditionText(const AvatarData& avatarData);
    // "7/10" for stage and play-day skins; "" for conditions without a measure.
    static std::string GetAcquisitionConditionProgressText(const AvatarData& avatarData, const GameData& gameData);
    // The fraction of the way (not clamped: it passes 1 once the condition is left behind), or −1.
    static float GetAcquisitionConditionProgress(const AvatarData& avatarData, const GameData& gameData);
    // The player has met the condition, whether or not the skin is owned yet.
    static bool CheckGetAvatar(const AvatarData& avatarData, const GameData& gameData);

    // Resource paths: "Avatars/…", "Braziers/…", and "AvatarIcons/…" for a character skin or
    // "BrazierIcons/…" for any other category.
    static std::string TemplatePath(const AvatarData& avatarData);
    static std::string BrazierTemplatePath(const AvatarData& avatarData);
    static std::string IconPath(const AvatarData& avatarData);
    // The templates behind those paths; null (error logged) when the asset is missing.
    static std::shared_ptr<engine::Prefab> GetTemplate(const AvatarData& avatarData);
    static std::shared_ptr<engine::Prefab> GetBrazierTemplate(const AvatarData& avatarData);
    // A user-interface rectangle that fills its parent with the icon. An icon folder may hold a
    // template of its own; a bare picture is wrapped into one.
    static std::shared_ptr<engine::Prefab> GetIconTemplate(const AvatarData& avatarData);

    // The skin sheet, or no rows (error logged) when it cannot be read.
    static AvatarRows Sheet();
    static std::shared_ptr<const AvatarData> Find(const AvatarRows& rows, int id);
    // The row to wear for the record's id in a category. An id the sheet lacks, or one of the
    // other category (a grill stand worn as the character), is unknown: the category's default is
    // worn, with one warning in the log for that id. Null only when the default is missing too.
    static std::shared_ptr<const AvatarData> FindWorn(const AvatarRows& rows, int id, AvatarCategory category);

    // The next stage skin not yet passed after `cleared` stages: the first Stage row, in sheet
    // order, whose value is at least `cleared`; `previousValue` is the value of the Stage row
    // before it (0 for the first). No target once every stage skin lies behind.
    struct StageTarget {
        std::shared_ptr<const AvatarData> target;
        int previousValue = 0;
    };
    static StageTarget NextStageSkin(const AvatarRows& rows, int cleared);
    // The stage skin that reaching `stage` (the stage now being played) has just earned.
    static std::shared_ptr<const AvatarData> StageSkinEarnedAt(const AvatarRows& rows, int stage);
    // The play-days skin whose value is exactly `dayCount`.
    static std::shared_ptr<const AvatarData> PlayDaysSkinFor(const AvatarRows& rows, int dayCount);

    // The path of the game that puts a skin of this row into the player's hands. Every row a
    // player can see in the collection needs one; `None` marks a row no rule of the game grants.
    enum class WayToGet {
        None,
        OwnedFromTheStart,  // the two default skins and every Included row
        StageResult,        // offered at the goal that reaches it, then claimed in the collection
        TitleOnADayOfPlay,  // offered on the title of that day of play, then in the collection
        CollectionVideos,   // the collection's grill-stand videos (and the limited-time offer)
        NotListed,          // NotAvailable: left out of the collection, so nobody expects it
    };
    static WayToGet HowToGet(const AvatarData& avatarData);
    // The grill stands the collection earns with a count of videos, one per tap.
    static bool EarnedWithVideos(const AvatarData& avatarData);

    // "{0}", "{1}", … of a word replaced by the arguments; other braces stay as they are.
    static std::string Fill(std::string_view format, const std::vector<std::string>& arguments);
};

}  // namespace zelvint
