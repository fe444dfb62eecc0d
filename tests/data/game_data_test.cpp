/*
 * Checks the saved record as a value and as text: its XML, the encrypted form that is stored, its
 * time stamps and its counters. On the way out PreSerialize turns the lists and maps into the
 * array members that DataToXML writes. On the way in XMLToData fills the arrays, and
 * OnDeserialized builds the lists and maps from them and repairs values, so those are meaningful
 * only after that call. The clock and the time zone belong to the whole process, so the tests that
 * change them put them back.
 */
#include "data/game_data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "data/data_error.h"
#include "data/game_data_manager.h"
#include "data/string_extensions.h"
#include "data/text_encryptor.h"

using namespace zelvint;

namespace {

constexpr const char* kHead =
    "<GameData xmlns=\"http://schemas.datacontract.org/2004/07/\" "
    "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\">";

// The two times differ by a single tick, so swapped members or a pass through double would show:
// at this size neighbouring doubles are 1024 apart. Skin 1001 is in the list already, so
// OnDeserialized does not append it and the round trip can compare the lists exactly.
GameData SampleRecord() {
    GameData d = GameData::CreateUninitialized();
    d.beginPlayTime = 5248820354427387904;
    d.lastPlayedVersion = "1.0.0";
    d.lastPlayTime = 5248820354427387905;
    d.avatarId = 3;
    d.avatarIdList = {1, 1001, 3};
    d.stage = 12;
    d.newAvatarIdList = {3};
    d.gachaCount = 0;
    d.dailyLoginCount = 4;
    d.isRandomAvatar = true;
    d.adCount = 2;
    d.brazierId = 1002;
    d.isRandomBrazier = false;
    d.watchedAdCountDictionary = {{4, 2}, {1003, 1}};
    d.timeSaleCount = -5;
    d.flagDictionary = {{1, 2}};
    return d;
}

// Members are ordered by name as text and not by number, so Data10 to Data16 stand between Data1
// and Data2. An empty optional is written as a nil element, not left out.
TEST(GameDataXml, WritesTheStandardFormInOrdinalMemberOrder) {
    GameData d = SampleRecord();
    d.PreSerialize();
    // Emptied after PreSerialize, which would fill it from newAvatarIdList, still {3}. The nil
    // expected for Data6 therefore also shows that DataToXML with true writes the arrays as they
    // stand.
    d.newAvatarIdArray.reset();
    d.lastPlayedVersion.reset();
    std::string expected = std::string(kHead) +
                           "<Data0>5248820354427387904</Data0><Data1 i:nil=\"true\"/><Data10>2</Data10>"
                           "<Data12>1002</Data12><Data13>false</Data13>"
                           "<Data14><KeyValueOfintint><Key>4</Key><Value>2</Value></KeyValueOfintint>"
                           "<KeyValueOfintint><Key>1003</Key><Value>1</Value></KeyValueOfintint></Data14>"
                           "<Data15>-5</Data15>"
                           "<Data16><KeyValueOfintint><Key>1</Key><Value>2</Value></KeyValueOfintint></Data16>"
                           "<Data2>5248820354427387905</Data2><Data3>3</Data3>"
                           "<Data4 xmlns:a=\"http://schemas.microsoft.com/2003/10/Serialization/Arrays\">"
                           "<a:int>1</a:int><a:int>1001</a:int><a:int>3</a:int></Data4>"
                           "<Data5>12</Data5><Data6 i:nil=\"true\"/><Data7>0</Data7><Data8>4</Data8><Data9>true</Data9>"
                           "</GameData>";
    EXPECT_EQ(StringExtensions::DataToXML(d, true), expected);
}

TEST(GameDataXml, ReadsXmlOfAnotherWriterWithDefaultsForAbsentMembers) {
    const char* xml = R"(<?xml version="1.0" encoding="utf-8"?>
<d1:GameData xmlns:i="http://www.w3.org/2001/XMLSchema-instance" xmlns:d1="http://schemas.datacontract.org/2004/07/">
  <d1:Data0>5248820354427387904</d1:Data0>
  <d1:Data1>1.0.0 &amp; more</d1:Data1>
  <d1:Data10> 3 </d1:Data10>
  <d1:Data14>
    <d1:KeyValueOfintint><d1:Key>4</d1:Key><d1:Value>2</d1:Value></d1:KeyValueOfintint>
  </d1:Data14>
  <d1:Data16 xmlns:d2p1="http://schemas.datacontract.org/2004/07/">
    <d2p1:KeyValueOfintint>
      <d2p1:Key>1</d2p1:Key>
      <d2p1:Value>1</d2p1:Value>
    </d2p1:KeyValueOfintint>
  </d1:Data16>
  <d1:Data4 xmlns:d2p1="http://schemas.microsoft.com/2003/10/Serialization/Arrays">
    <d2p1:int>1</d2p1:int>
    <d2p1:int>4</d2p1:int>
  </d1:Data4>
  <d1:Data5>12</d1:Data5>
  <d1:Data6 i:nil="true" />
  <d1:Data9>1</d1:Data9>
</d1:GameData>)";
    // Other prefixes, indentation and an XML declaration make no difference to the result. Blanks
    // around a number are dropped, the text 1 counts as true, and a nil list becomes an empty
    // optional rather than an empty list.
    GameData d = StringExtensions::XMLToData<GameData>(xml);
    EXPECT_EQ(d.beginPlayTime, 5248820354427387904);
    EXPECT_EQ(d.lastPlayedVersion, "1.0.0 & more");
    EXPECT_EQ(d.adCount, 3);
    EXPECT_EQ(d.stage, 12);
    EXPECT_TRUE(d.isRandomAvatar);
    EXPECT_EQ(d.avatarIdArray, (std::vector<int32_t>{1, 4}));
    EXPECT_FALSE(d.newAvatarIdArray.has_value());
    ASSERT_TRUE(d.flagArray.has_value());
    EXPECT_EQ(*d.flagArray, (std::vector<KeyValueOfintint>{{1, 1}}));
    EXPECT_EQ(*d.watchedAdCountArray, (std::vector<KeyValueOfintint>{{4, 2}}));
    // Absent members are type defaults, not constructor values.
    EXPECT_EQ(d.timeSaleCount, 0);
    EXPECT_EQ(d.brazierId, 0);
    EXPECT_EQ(d.lastPlayTime, 0);
    EXPECT_EQ(d.dailyLoginCount, 0);
    // Builds the lists and repairs the record: brazierId 0 becomes the default 1001, which is also
    // appended to the owned skins, so {1, 4} becomes {1, 4, 1001}. The nil array gives an empty
    // list.
    d.OnDeserialized();
    EXPECT_EQ(d.brazierId, 1001);
    EXPECT_EQ(d.avatarIdList, (std::vector<int32_t>{1, 4, 1001}));
    EXPECT_TRUE(d.newAvatarIdList.empty());
    EXPECT_EQ(d.GetFlag(Const::FlagCategory::AddBrazier), 1);
}

TEST(GameDataXml, RejectsWhatIsNotARecord) {
    const std::string tail = "</GameData>";
    const std::string cases[] = {
        "",
        "<GameData",
        std::string(kHead) + "<Data5>12</Data5>",                                           // unclosed root
        "<Other xmlns=\"http://schemas.datacontract.org/2004/07/\"></Other>",               // another contract
        "<GameData xmlns=\"http://schemas.datacontract.org/2004/07/Zelvint\"></GameData>",  // another namespace
        "<GameData></GameData>",                                                            // no namespace
        std::string(kHead) + "<Data5>twelve</Data5>" + tail,
        std::string(kHead) + "<Data5>99999999999</Data5>" + tail,
        std::string(kHead) + "<Data5></Data5>" + tail,
        std::string(kHead) + "<Data9>yes</Data9>" + tail,
        std::string(kHead) + "<Data4><int>1</int><int>x</int></Data4>" + tail,
        std::string(kHead) + "<Data14><KeyValueOfintint><Key>a</Key></KeyValueOfintint></Data14>" + tail,
    };
    // All of these fail in XMLToData itself, before OnDeserialized could repair anything. A number
    // must be present and within its type: 99999999999 is over the int32 limit of 2147483647. The
    // root must match in both name and namespace.
    for (const auto& xml : cases) EXPECT_THROW(StringExtensions::XMLToData<GameData>(xml), DataError) << xml;
}

// XML 1.0 cannot carry the character 1, even escaped, and the byte ff never occurs in UTF-8. Both
// are refused when writing, instead of producing text that no conforming reader accepts.
TEST(GameDataXml, TextThatXmlCannotCarryIsAnErrorWhenWriting) {
    GameData d = SampleRecord();
    d.lastPlayedVersion = std::string("1.0\x01");
    EXPECT_THROW(StringExtensions::DataToXML(d), DataError);
    d.lastPlayedVersion = std::string("1.0\xff");
    EXPECT_THROW(StringExtensions::DataToXML(d), DataError);
    // The carriage return is the hard one: an XML reader turns a literal CR LF into LF, so it
    // survives only if written as a character reference.
    d.lastPlayedVersion = "a<b>&c\r\n\t 🍄";
    EXPECT_EQ(StringExtensions::XMLToData<GameData>(StringExtensions::DataToXML(d)).lastPlayedVersion,
              d.lastPlayedVersion);
}

TEST(GameDataStoredText, RoundTripKeepsEveryFieldAndShortensTheMapItems) {
    GameData d = SampleRecord();
    std::string text = GameDataManager::GameDataToString(d);
    std::string xml = TextEncryptor::DecryptString(text);
    EXPECT_EQ(xml.find("KeyValueOfintint"), std::string::npos);
    EXPECT_NE(xml.find("<Data14><KVOii><Key>4</Key>"), std::string::npos);
    EXPECT_NE(xml.find("<Data16><KVOii><Key>1</Key>"), std::string::npos);

    GameData back = GameDataManager::StringToGameData(text);
    back.OnDeserialized();
    EXPECT_EQ(back.beginPlayTime, d.beginPlayTime);
    EXPECT_EQ(back.lastPlayedVersion, d.lastPlayedVersion);
    EXPECT_EQ(back.lastPlayTime, d.lastPlayTime);
    EXPECT_EQ(back.avatarId, d.avatarId);
    EXPECT_EQ(back.avatarIdList, d.avatarIdList);
    EXPECT_EQ(back.stage, d.stage);
    EXPECT_EQ(back.newAvatarIdList, d.newAvatarIdList);
    EXPECT_EQ(back.gachaCount, d.gachaCount);
    EXPECT_EQ(back.dailyLoginCount, d.dailyLoginCount);
    EXPECT_EQ(back.isRandomAvatar, d.isRandomAvatar);
    EXPECT_EQ(back.adCount, d.adCount);
    EXPECT_EQ(back.brazierId, d.brazierId);
    EXPECT_EQ(back.isRandomBrazier, d.isRandomBrazier);
    EXPECT_EQ(back.watchedAdCountDictionary, d.watchedAdCountDictionary);
    EXPECT_EQ(back.timeSaleCount, d.timeSaleCount);
    EXPECT_EQ(back.flagDictionary, d.flagDictionary);
}

// Stored times count 100-nanosecond ticks from the start of year 1, with bit 62 set as the UTC
// mark. For this date 637134336000000000 ticks plus 4611686018427387904, which is 2^62, give
// 5248820354427387904.
TEST(GameData, TimeEncoding) {
    // 2020-01-01 00:00:00 UTC.
    EXPECT_EQ(record_time::FromUnixSeconds(1577836800), 5248820354427387904);
    EXPECT_EQ(record_time::ToUnixSeconds(5248820354427387904), 1577836800);
    int64_t now = record_time::Now();
    EXPECT_TRUE(now & record_time::kUtcFlag);
    EXPECT_FALSE(now & (int64_t(1) << 63));
    EXPECT_NEAR(double(record_time::ToUnixSeconds(now)), double(std::time(nullptr)), 5);
}

// Puts the process in a given time zone for one scope; at its end TZ is restored and any fixed
// test time is dropped. The zone is shared by the whole process, so nested ones must end in
// reverse order.
class LocalZone {
public:
    explicit LocalZone(const char* tz) {
        // Copied before setenv, because the pointer from getenv may not survive a change of the
        // variable.
        if (const char* old = std::getenv("TZ")) previous = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~LocalZone() {
        if (previous.empty())
            unsetenv("TZ");
        else
            setenv("TZ", previous.c_str(), 1);
        tzset();
        record_time::SetNowForTests(0);
    }

private:
    std::string previous;
};

// timegm reads the fields as UTC whatever TZ says, so these stamps do not shift under LocalZone,
// as they would with mktime. Years count from 1900 and months from 0: 2026 and 3 become 126 and 2.
int64_t Utc(int y, int mo, int d, int h, int mi) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    return record_time::FromUnixSeconds(timegm(&tm));
}

TEST(GameData, IsTodayFirstLoginComparesLocalDates) {
    GameData d = GameData::CreateUninitialized();
    {
        // In POSIX zone text the sign is reversed: JST-9 lies nine hours ahead of UTC, so local
        // midnight falls at 15:00 UTC.
        LocalZone zone("JST-9");
        d.lastPlayTime = Utc(2026, 3, 9, 14, 59);             // 23:59 local
        record_time::SetNowForTests(Utc(2026, 3, 9, 15, 1));  // 00:01 local, next day
        EXPECT_TRUE(d.IsTodayFirstLogin());
        record_time::SetNowForTests(Utc(2026, 3, 9, 14, 59) + 30 * record_time::kTicksPerSecond);
        EXPECT_FALSE(d.IsTodayFirstLogin());
        // March 1 is a different local date from March 9 yet gives false: the date must be later,
        // not just different.
        record_time::SetNowForTests(Utc(2026, 3, 1, 12, 0));  // clock set back
        EXPECT_FALSE(d.IsTodayFirstLogin());
    }
    {
        LocalZone zone("UTC0");  // the same two moments fall on one date here
        d.lastPlayTime = Utc(2026, 3, 9, 14, 59);
        record_time::SetNowForTests(Utc(2026, 3, 9, 15, 1));
        EXPECT_FALSE(d.IsTodayFirstLogin());
    }
}

// A stamp counts the day it moves the record on to, once, and never a day for a stamp the same
// day or one with the clock set back.
TEST(GameData, AStampIntoALaterDayCountsThatDayOnce) {
    LocalZone zone("JST-9");
    struct Case {
        const char* name;
        int64_t last, now;
        int32_t before, after;
        bool counted;
    } cases[] = {
        {"past midnight", Utc(2026, 3, 9, 14, 59), Utc(2026, 3, 9, 15, 1), 3, 4, true},
        {"the same day", Utc(2026, 3, 9, 1, 0), Utc(2026, 3, 9, 14, 0), 3, 3, false},
        {"days later", Utc(2026, 3, 1, 1, 0), Utc(2026, 3, 9, 1, 0), 3, 4, true},
        {"clock set back", Utc(2026, 3, 9, 1, 0), Utc(2026, 3, 1, 1, 0), 3, 3, false},
        {"at the counter's top", Utc(2026, 3, 9, 14, 59), Utc(2026, 3, 9, 15, 1), GameData::MaxCounter,
         GameData::MaxCounter, true},
    };
    // A gap of eight days still adds one, and at MaxCounter the day is reported as counted though
    // the number stays. lastPlayTime takes the clock's value even when that lies in the past, so
    // the set-back case ends on March 1 with the count still 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameData d = GameData::CreateUninitialized();
        d.lastPlayTime = c.last;
        d.dailyLoginCount = c.before;
        record_time::SetNowForTests(c.now);
        EXPECT_EQ(d.StampPlayTime(), c.counted);
        EXPECT_EQ(d.dailyLoginCount, c.after);
        EXPECT_EQ(d.lastPlayTime, c.now);
        EXPECT_FALSE(d.StampPlayTime()) << "a second stamp counts nothing";
        EXPECT_EQ(d.dailyLoginCount, c.after);
    }
    record_time::SetNowForTests(0);
}

TEST(GameData, FlagsAndAvatars) {
    GameData d = GameDataManager::CreateData();
    EXPECT_EQ(d.GetFlag(Const::FlagCategory::AddBrazier), 2);
    // Only a greater value replaces a flag: 1 against the stored 2 leaves 2.
    d.ReplaceMaxFlag(Const::FlagCategory::AddBrazier, 1);
    EXPECT_EQ(d.GetFlag(Const::FlagCategory::AddBrazier), 2);
    EXPECT_TRUE(d.CheckFlagLess(Const::FlagCategory::AddBrazier, 3));
    d.flagDictionary.clear();
    EXPECT_FALSE(d.ExistsFlag(Const::FlagCategory::AddBrazier));
    EXPECT_EQ(d.GetFlag(Const::FlagCategory::AddBrazier), 0);

    AvatarData owned;
    owned.id = 1;
    AvatarData fresh;
    fresh.id = 7;
    // Skin 1 is owned already, so it enters neither list; only a skin that was not owned is also
    // marked as new.
    d.AddAvatar(owned);
    EXPECT_EQ(d.avatarIdList, (std::vector<int32_t>{1, 1001}));
    EXPECT_TRUE(d.newAvatarIdList.empty());
    d.AddAvatar(fresh);
    d.AddAvatar(fresh);
    EXPECT_EQ(d.avatarIdList, (std::vector<int32_t>{1, 1001, 7}));
    EXPECT_EQ(d.newAvatarIdList, (std::vector<int32_t>{7}));
    EXPECT_TRUE(d.HasAvatar(fresh));
}

// A repeated key is refused instead of letting 1 or 2 win silently, so a damaged map makes its
// copy fail to load. An empty optional is no error and gives an empty map.
TEST(GameData, RepeatedMapKeyIsAnError) {
    std::optional<std::vector<KeyValueOfintint>> arr = std::vector<KeyValueOfintint>{{1, 1}, {1, 2}};
    EXPECT_THROW(GameData::ArrayToDictionary(arr), DataError);
    EXPECT_TRUE(GameData::ArrayToDictionary(std::nullopt).empty());
}

}  // namespace

namespace {

TEST(GameDataClock, LocalIsoTimesAndWhatIsRefused) {
    LocalZone zone("JST-9");
    struct Case {
        const char* text;
        int64_t unix;  // -1: refused
    };
    // 2027-01-05T10:00:00 in Tokyo is 01:00 UTC.
    const int64_t tenOClock = record_time::ToUnixSeconds(Utc(2027, 1, 5, 1, 0));
    // A date alone means local midnight, which in Tokyo is 15:00 UTC the day before, hence
    // February 28 for the leap day. A time needs at least hours and minutes, after a T or a blank.
    // Dates that do not exist, hour 24, single digits, a zone suffix, trailing text and a year
    // before 1970 are refused.
    for (const Case& c : {Case{"2027-01-05T10:00:00", tenOClock}, Case{"2027-01-05T10:00", tenOClock},
                          Case{"2027-01-05 10:00:30", tenOClock + 30}, Case{"2027-01-05", tenOClock - 10 * 3600},
                          Case{"2028-02-29T00:00:00", record_time::ToUnixSeconds(Utc(2028, 2, 28, 15, 0))},
                          Case{"2027-02-29T00:00:00", -1}, Case{"2027-13-01", -1}, Case{"2027-01-05T24:00", -1},
                          Case{"2027-01-05T10:00:00Z", -1}, Case{"2027-1-5", -1}, Case{"tomorrow", -1}, Case{"", -1},
                          Case{"2027-01-05T10", -1}, Case{"1969-12-31", -1}, Case{"2027-01-05T10:0x", -1}}) {
        SCOPED_TRACE(c.text);
        const auto parsed = record_time::ParseLocalIso(c.text);
        if (c.unix < 0) {
            EXPECT_FALSE(parsed);
        } else {
            ASSERT_TRUE(parsed);
            EXPECT_EQ(*parsed, c.unix);
        }
    }
}

TEST(GameDataClock, TheWallClockStartsWhereItIsSetAndRunsOn) {
    record_time::SetNowForTests(0);
    const int64_t start = record_time::ToUnixSeconds(Utc(2027, 1, 5, 1, 0));
    record_time::SetWallClock(start);
    const int64_t now = record_time::ToUnixSeconds(record_time::Now());
    EXPECT_GE(now, start);
    EXPECT_LE(now, start + 5);
    // A record stamped a day before the clock counts today as a new day of play.
    GameData d = GameData::CreateUninitialized();
    d.lastPlayTime = record_time::FromUnixSeconds(start - 24 * 3600);
    EXPECT_TRUE(d.IsTodayFirstLogin());
    // Without this the process would stay in 2027 for the tests that run after.
    record_time::ResetWallClock();
    EXPECT_LT(std::llabs(record_time::ToUnixSeconds(record_time::Now()) - std::time(nullptr)), 5);
}

// A stored record with hostile counters loads in range, so a goal or result never overflows.
TEST(GameData, StoredCountersAreClampedIntoRange) {
    struct Case {
        int32_t stored;
        int32_t stage, count, timeSale;
    };
    // The stage is held to at least 1 and the counts to at least 0, while timeSaleCount may be
    // negative, as a new record starts it at -5. The upper limit of 2147483646 is one below the
    // int32 maximum, which leaves room for one more step. The smallest int is written as a
    // subtraction because 2147483648 does not fit an int before the minus applies.
    const Case cases[] = {
        {2147483647, 2147483646, 2147483646, 2147483646},
        {2147483646, 2147483646, 2147483646, 2147483646},
        {12, 12, 12, 12},
        {0, 1, 0, 0},
        {-2147483647 - 1, 1, 0, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        GameData d = SampleRecord();
        d.stage = d.gachaCount = d.dailyLoginCount = d.adCount = d.timeSaleCount = c.stored;
        d.watchedAdCountDictionary = {{4, c.stored}};
        GameData back = GameDataManager::StringToGameData(GameDataManager::GameDataToString(d));
        back.OnDeserialized();
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(back.stage, c.stage);
        EXPECT_EQ(back.gachaCount, c.count);
        EXPECT_EQ(back.dailyLoginCount, c.count);
        EXPECT_EQ(back.adCount, c.count);
        EXPECT_EQ(back.watchedAdCountDictionary.at(4), c.count);
        EXPECT_EQ(back.timeSaleCount, c.timeSale);
        // The next goal and result stay in range (the sanitizer catches an overflow here).
        back.AdvanceStage();
        // Increase changes its argument in place, and a counter already at MaxCounter must not
        // pass it.
        GameData::Increase(back.timeSaleCount);
        GameData::Increase(back.dailyLoginCount);
        EXPECT_LE(back.stage, GameData::MaxCounter);
        EXPECT_LE(back.timeSaleCount, GameData::MaxCounter);
        EXPECT_LE(back.dailyLoginCount, GameData::MaxCounter);
    }
}

}  // namespace
