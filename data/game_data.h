// The player's progress record: stage, owned and worn skins, day and video counters, flags.
// Stored as data-contract XML (elements "Data0" to "Data16") inside the encrypted envelope.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/avatar_data.h"
#include "data/const.h"
#include "data/key_value_ofintint.h"

namespace zelvint {

// Times: 100 ns ticks since 0001-01-01 00:00 UTC with bit 62 set (the value is UTC).
namespace record_time {
inline constexpr int64_t kUtcFlag = int64_t(1) << 62;
inline constexpr int64_t kTicksMask = (int64_t(1) << 62) - 1;
inline constexpr int64_t kUnixEpochTicks = 621355968000000000LL;
inline constexpr int64_t kTicksPerSecond = 10000000LL;

int64_t FromUnixSeconds(int64_t seconds);  // encoded, flag set
int64_t ToUnixSeconds(int64_t encoded);    // floor; the flag is ignored
// The encoded current UTC time; tests may fix the clock (0 restores the real one).
int64_t Now();
void SetNowForTests(int64_t encoded);
// Sets the wall clock of this run: Now() starts from unixSeconds and runs on from there.
void SetWallClock(int64_t unixSeconds);
void ResetWallClock();
// "2027-01-05T10:00:00" (or "…T10:00", or a bare date at midnight) as a local time, in Unix
// seconds; nullopt for anything else, an impossible date included.
std::optional<int64_t> ParseLocalIso(std::string_view text);
}  // namespace record_time

class GameData {
public:
    static constexpr std::string_view ContractName = "GameData";

    int64_t beginPlayTime = 0;
    std::optional<std::string> lastPlayedVersion;
    int64_t lastPlayTime = 0;
    int32_t avatarId = 0;
    std::optional<std::vector<int32_t>> avatarIdArray;
    std::vector<int32_t> avatarIdList;
    int32_t stage = 0;
    std::optional<std::vector<int32_t>> newAvatarIdArray;
    std::vector<int32_t> newAvatarIdList;
    int32_t gachaCount = 0;
    int32_t dailyLoginCount = 0;
    bool isRandomAvatar = false;
    int32_t adCount = 0;
    int32_t brazierId = 0;
    bool isRandomBrazier = false;
    std::optional<std::vector<KeyValueOfintint>> watchedAdCountArray;
    std::map<int32_t, int32_t> watchedAdCountDictionary;
    int32_t timeSaleCount = 0;
    std::optional<std::vector<KeyValueOfintint>> flagArray;
    std::map<int32_t, int32_t> flagDictionary;

    // What a fresh record holds before CreateData completes it.
    GameData();
    // Every field at its type's default, as the XML reader starts from.
    static GameData CreateUninitialized() { return GameData(Blank{}); }

    bool HasAvatar(const AvatarData& avatarData) const;
    void AddAvatar(const AvatarData& avatarData);
    // Whether today's local date is later than the local date of lastPlayTime.
    bool IsTodayFirstLogin() const;
    // Stamps lastPlayTime with now. A stamp that moves the record on to a later day counts that
    // day as a day of play first (true when it did): once stamped, the record can no longer tell
    // that the day began, so a stamp that did not count it would lose it for good.
    bool StampPlayTime();

    int GetFlag(Const::FlagCategory flag) const;
    bool ExistsFlag(Const::FlagCategory flag) const;
    bool CheckFlagLess(Const::FlagCategory flag, int value) const { return GetFlag(flag) < value; }
    void ReplaceMaxFlag(Const::FlagCategory flag, int value);

    // Counters never pass this (one below the largest 32-bit value), so one more step of a
    // clamped counter never overflows.
    static constexpr int32_t MaxCounter = 2147483646;
    // Raises a counter by one, holding it at MaxCounter.
    static void Increase(int32_t& counter);
    // The stage after a goal (held at MaxCounter).
    void AdvanceStage() { Increase(stage); }
    // Brings a stored record's counters into range: stage 1 … MaxCounter, the others 0 … MaxCounter
    // (timeSaleCount, which starts below 0, only from above).
    void ClampCounters();

    void OnDeserialized();
    void PreDeserialize();
    void PreSerialize();
    static std::map<int32_t, int32_t> ArrayToDictionary(const std::optional<std::vector<KeyValueOfintint>>& array);
    static std::vector<KeyValueOfintint> DictionaryToArray(const std::map<int32_t, int32_t>& dictionary);

    template <class Self, class Visit>
    static void ContractMembers(Self& self, Visit&& visit) {
        visit("Data0", self.beginPlayTime);
        visit("Data1", self.lastPlayedVersion);
        visit("Data2", self.lastPlayTime);
        visit("Data3", self.avatarId);
        visit("Data4", self.avatarIdArray);
        visit("Data5", self.stage);
        visit("Data6", self.newAvatarIdArray);
        visit("Data7", self.gachaCount);
        visit("Data8", self.dailyLoginCount);
        visit("Data9", self.isRandomAvatar);
        visit("Data10", self.adCount);
        visit("Data12", self.brazierId);
        visit("Data13", self.isRandomBrazier);
        visit("Data14", self.watchedAdCountArray);
        visit("Data15", self.timeSaleCount);
        visit("Data16", self.flagArray);
    }

private:
    struct Blank {};
    explicit GameData(Blank) {}
};

}  // namespace zelvint
