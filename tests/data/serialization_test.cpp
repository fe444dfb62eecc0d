/*
 * Checks how Serialization turns lists and maps into JSON and back: a list under "target", a map
 * as parallel "keys" and "values". Input that does not fit the element type must throw DataError.
 */
#include "data/serialization.h"

#include <gtest/gtest.h>

using zelvint::DataError;
using zelvint::Serialization;

namespace {

TEST(Serialization, ListsWrapAsTarget) {
    EXPECT_EQ(Serialization<bool>({true, false}).ToJson(), R"({"target":[true,false]})");
    EXPECT_EQ(Serialization<std::string>({"a\"b", "き"}).ToJson(), R"({"target":["a\"b","き"]})");
    // Floats are written in their short form, 0.1 and not 0.10000000149.
    EXPECT_EQ(Serialization<float>({0.1f, 2.0f}).ToJson(), R"({"target":[0.1,2.0]})");
    EXPECT_EQ(Serialization<int>::FromJson(R"( { "target" : [ 1 , -2 ] } )").ToList(), (std::vector<int>{1, -2}));
    EXPECT_TRUE(Serialization<int>::FromJson("{}").ToList().empty());
    for (const char* bad : {R"({"target":[1.5]})", R"({"target":[true]})", R"({"target":["1"]})",
                            R"({"target":[4294967296]})", R"({"target":1})", "[]", "{"})
        EXPECT_THROW(Serialization<int>::FromJson(bad), DataError) << bad;
    // The byte 0xff never occurs in UTF-8, so writing it fails.
    EXPECT_THROW(Serialization<std::string>({"\xff"}).ToJson(), DataError);
}

TEST(Serialization, DictionariesPairTheFirstKeysWithValues) {
    Serialization<int, std::string> s(std::map<int, std::string>{{2, "b"}, {1, "a"}});
    EXPECT_EQ(s.ToJson(), R"({"keys":[1,2],"values":["a","b"]})");
    // Three keys meet two values, so 7 has no partner and is dropped.
    auto back = Serialization<int, std::string>::FromJson(R"({"keys":[5,6,7],"values":["x","y"]})");
    EXPECT_EQ(back.ToDictionary(), (std::map<int, std::string>{{5, "x"}, {6, "y"}}));
    EXPECT_THROW((Serialization<int, int>::FromJson(R"({"keys":[1,1],"values":[2,3]})")), DataError);
}

}  // namespace
