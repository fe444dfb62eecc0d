/*
 * Encodes times as flagged 100 ns ticks and keeps the progress record consistent between its
 * working form and its stored form. The clock has two pieces of process-wide state, a fixed time
 * and an offset, and the record's day logic reads time through it. While the game runs, code works
 * on lists and maps; PreSerialize copies them into the optional arrays that the contract visits,
 * and OnDeserialized rebuilds them after a read, then fills in defaults and clamps counters. An
 * edit to a list or map reaches the stored form at the next PreSerialize.
 */
#include "data/game_data.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "data/data_error.h"

namespace zelvint {
namespace record_time {
namespace {
int64_t& FixedNow() {
    static int64_t fixed = 0;
    return fixed;
}

// Division in C++ truncates toward zero, so 1 is taken off when there is a remainder and the signs
// differ: -1 / 10000000 gives 0, then -1.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
}  // namespace

// The OR acts as an addition as long as the tick sum is not negative and stays below bit 62, which
// holds for present-day dates.
int64_t FromUnixSeconds(int64_t seconds) { return (kUnixEpochTicks + seconds * kTicksPerSecond) | kUtcFlag; }
int64_t ToUnixSeconds(int64_t encoded) { return FloorDiv((encoded & kTicksMask) - kUnixEpochTicks, kTicksPerSecond); }

int64_t& WallClockOffsetTicks() {
    static int64_t offset = 0;
    return offset;
}

int64_t RealTicks() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
}

int64_t Now() {
    // A fixed time is returned exactly as given, without the offset or the flag, so SetNowForTests
    // needs an already encoded value.
    if (FixedNow() != 0) return FixedNow();
    return (kUnixEpochTicks + RealTicks() + WallClockOffsetTicks()) | kUtcFlag;
}

void SetNowForTests(int64_t encoded) { FixedNow() = encoded; }

// Stores the distance from the real clock rather than the time itself, so Now() keeps advancing. A
// fixed test time still takes precedence.
void SetWallClock(int64_t unixSeconds) { WallClockOffsetTicks() = unixSeconds * kTicksPerSecond - RealTicks(); }
void ResetWallClock() { WallClockOffsetTicks() = 0; }

std::optional<int64_t> ParseLocalIso(std::string_view text) {
    // Digits at fixed places: YYYY-MM-DD, then optionally THH:MM and :SS.
    auto number = [&](size_t at, size_t width, int& out) {
        if (at + width > text.size()) return false;
        out = 0;
        for (size_t i = at; i < at + width; ++i) {
            if (text[i] < '0' || text[i] > '9') return false;
            out = out * 10 + (text[i] - '0');
        }
        return true;
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The length test comes before text[4] and text[7] are read; number() checks its own bounds.
    if (!number(0, 4, year) || text.size() < 10 || text[4] != '-' || !number(5, 2, month) || text[7] != '-' ||
        !number(8, 2, day))
        return std::nullopt;
    if (text.size() > 10) {
        if ((text[10] != 'T' && text[10] != ' ') || !number(11, 2, hour) || text.size() < 16 || text[13] != ':' ||
            !number(14, 2, minute))
            return std::nullopt;
        // The accepted lengths are 10, 16 and 19, so a trailing zone mark such as "Z" is refused.
        if (text.size() > 16 && (text.size() != 19 || text[16] != ':' || !number(17, 2, second))) return std::nullopt;
    }
    if (year < 1970 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving applies on that date.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    // mktime rolls 31 February over into March; such a date is refused instead.
    if (t == static_cast<std::time_t>(-1) || tm.tm_mday != day || tm.tm_mon != month - 1) return std::nullopt;
    return static_cast<int64_t>(t);
}

}  // namespace record_time

GameData::GameData()
    : beginPlayTime(record_time::Now()),
      lastPlayedVersion(std::string(Const::DefaultAppVersion)),
      lastPlayTime(record_time::Now()),
      avatarId(Const::DefaultAvatarId),
      stage(1),
      dailyLoginCount(1),
      brazierId(Const::DefaultBrazierId),
      timeSaleCount(-5) {}

bool GameData::HasAvatar(const AvatarData& avatarData) const {
    return std::find(avatarIdList.begin(), avatarIdList.end(), avatarData.id) != avatarIdList.end();
}

// Ids stay unique in both lists, and a skin already owned is not marked new again.
void GameData::AddAvatar(const AvatarData& avatarData) {
    if (HasAvatar(avatarData)) return;
    avatarIdList.push_back(avatarData.id);
    newAvatarIdList.push_back(avatarData.id);
}

bool GameData::IsTodayFirstLogin() const {
    auto localDate = [](int64_t encoded) {
        std::time_t t = static_cast<std::time_t>(record_time::ToUnixSeconds(encoded));
        std::tm tm{};
        localtime_r(&t, &tm);
        return std::tuple(tm.tm_year, tm.tm_mon, tm.tm_mday);
    };
    // Tuples compare year, then month, then day, so 1 January 2027 (127, 0, 1) is later than 31
    // December 2026 (126, 11, 31). A clock set back to an earlier date gives false.
    return localDate(record_time::Now()) > localDate(lastPlayTime);
}

bool GameData::StampPlayTime() {
    // Must run before lastPlayTime is overwritten, since it compares against the old stamp. An
    // absence of several days adds one.
    const bool newDay = IsTodayFirstLogin();
    if (newDay) Increase(dailyLoginCount);
    lastPlayTime = record_time::Now();
    return newDay;
}

int GameData::GetFlag(Const::FlagCategory flag) const {
    auto it = flagDictionary.find(Const::ToInt(flag));
    return it == flagDictionary.end() ? 0 : it->second;
}

// Tells a flag stored as 0 from a missing one, which GetFlag cannot.
bool GameData::ExistsFlag(Const::FlagCategory flag) const { return flagDictionary.count(Const::ToInt(flag)) != 0; }

void GameData::ReplaceMaxFlag(Const::FlagCategory flag, int value) {
    // A missing flag reads as 0, so a value of 0 or less creates no entry for it.
    if (GetFlag(flag) < value) flagDictionary[Const::ToInt(flag)] = value;
}

void GameData::PreSerialize() {
    avatarIdArray = avatarIdList;
    newAvatarIdArray = newAvatarIdList;
    watchedAdCountArray = DictionaryToArray(watchedAdCountDictionary);
    flagArray = DictionaryToArray(flagDictionary);
}

void GameData::PreDeserialize() {
    avatarIdList = avatarIdArray.value_or(std::vector<int32_t>{});
    newAvatarIdList = newAvatarIdArray.value_or(std::vector<int32_t>{});
    watchedAdCountDictionary = ArrayToDictionary(watchedAdCountArray);
    flagDictionary = ArrayToDictionary(flagArray);
}

void GameData::OnDeserialized() {
    // Has to come first: it replaces avatarIdList, so ids added earlier would be lost. Unset
    // arrays, as on a fresh record, give empty lists.
    PreDeserialize();
    // Adds to the owned list without touching newAvatarIdList, so default skins are not marked as
    // new.
    auto own = [this](int id) {
        if (std::find(avatarIdList.begin(), avatarIdList.end(), id) == avatarIdList.end()) avatarIdList.push_back(id);
    };
    own(Const::DefaultAvatarId);
    own(Const::DefaultBrazierId);
    if (brazierId == 0) brazierId = Const::DefaultBrazierId;
    ClampCounters();
}

void GameData::Increase(int32_t& counter) {
    if (counter < MaxCounter) ++counter;
}

void GameData::ClampCounters() {
    auto clamp = [](int32_t& v, int32_t low) { v = std::clamp(v, low, MaxCounter); };
    clamp(stage, 1);
    clamp(gachaCount, 0);
    clamp(dailyLoginCount, 0);
    clamp(adCount, 0);
    // Has no lower bound because the count starts at -5.
    timeSaleCount = std::min(timeSaleCount, MaxCounter);
    for (auto& [id, count] : watchedAdCountDictionary) clamp(count, 0);
}

std::map<int32_t, int32_t> GameData::ArrayToDictionary(const std::optional<std::vector<KeyValueOfintint>>& array) {
    std::map<int32_t, int32_t> out;
    if (!array) return out;
    for (const KeyValueOfintint& kv : *array)
        if (!out.emplace(kv.Key, kv.Value).second)
            throw FormatError("the record repeats the key " + std::to_string(kv.Key) + " in a map");
    return out;
}

std::vector<KeyValueOfintint> GameData::DictionaryToArray(const std::map<int32_t, int32_t>& dictionary) {
    std::vector<KeyValueOfintint> out;
    out.reserve(dictionary.size());
    for (const auto& [k, v] : dictionary) out.push_back({k, v});
    return out;
}

}  // namespace zelvint
