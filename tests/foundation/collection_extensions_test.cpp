// Random choice and the small collection helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <queue>
#include <string>
#include <vector>

#include "data/choose_data.h"
#include "engine/io/log.h"
#include "foundation/array_extensions.h"
#include "foundation/bool_extensions.h"
#include "foundation/dictionary_extensions.h"
#include "foundation/list_extensions.h"
#include "foundation/queue_extensions.h"

namespace {

using engine::Random;
using zelvint::ListExtensions;

// Equality compares id alone and ignores ratio. Lists of RowPtr compare by pointer instead, so the
// tests below that compare such lists check for the very same row objects, not for equal contents.
struct Row : zelvint::ChooseData {
    int id = 0;
    Row(int id_, float ratio_) : id(id_) { ratio = ratio_; }
    bool operator==(const Row& o) const { return id == o.id; }
};
using RowPtr = std::shared_ptr<const Row>;

// Ids follow the position in the list, starting at 0, so a chosen row's id leads back to its
// weight: Rows({1, 0, 3}) gives id 1 the weight 0 and id 2 the weight 3.
std::vector<RowPtr> Rows(std::initializer_list<float> weights) {
    std::vector<RowPtr> out;
    int id = 0;
    for (float w : weights) out.push_back(std::make_shared<const Row>(id++, w));
    return out;
}

TEST(RandomChooseRatio, FollowsTheWeightsAndNeverPicksWeightZero) {
    // The weights add up to 4, so the expected shares are 1/4 and 3/4, or about 2000 and 6000 of
    // the 8000 draws. The tolerance of 0.03 allows 240 draws either way, roughly six standard
    // deviations, and the fixed seed keeps the outcome repeatable.
    const auto rows = Rows({1, 0, 3});
    Random rand(123);
    int counts[3] = {0, 0, 0};
    const int draws = 8000;
    for (int i = 0; i < draws; ++i) {
        RowPtr r = ListExtensions::RandomChooseRatio(rows, rand);
        // Stops the test here on a null, because the next line dereferences the row.
        ASSERT_NE(r, nullptr);
        ++counts[r->id];
    }
    EXPECT_EQ(counts[1], 0);
    EXPECT_NEAR(counts[0] / static_cast<double>(draws), 0.25, 0.03);
    EXPECT_NEAR(counts[2] / static_cast<double>(draws), 0.75, 0.03);
}

TEST(RandomChooseRatio, NothingToChooseGivesNull) {
    Random rand(1);
    EXPECT_EQ(ListExtensions::RandomChooseRatio(Rows({0, 0, 0}), rand), nullptr);
    EXPECT_EQ(ListExtensions::RandomChooseRatio(std::vector<RowPtr>{}, rand), nullptr);
    // Rows held by value come back as a pointer into the list, or null.
    const std::vector<Row> byValue{Row(0, 0), Row(1, 2)};
    // Only the second row has a positive weight, so the result is certain whatever the generator
    // yields. The list has a name because the returned pointer leads into it and would dangle if
    // the list were a temporary.
    const Row* chosen = ListExtensions::RandomChooseRatio(byValue, rand);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen, &byValue[1]);
    EXPECT_EQ(ListExtensions::RandomChooseRatio(std::vector<Row>{Row(0, 0)}, rand), nullptr);
    // A null row in the list weighs nothing.
    std::vector<RowPtr> withNull{nullptr, std::make_shared<const Row>(5, 1)};
    EXPECT_EQ(ListExtensions::RandomChooseRatio(withNull, rand)->id, 5);
}

TEST(RandomChooseRatio, SeededGeneratorsRepeatTheirChoices) {
    const auto rows = Rows({1, 2, 3, 4, 5});
    std::vector<int> first, second;
    // Both passes start from a fresh generator with the same seed, so the 20 ids must agree in
    // order as well as in number.
    for (std::vector<int>* out : {&first, &second}) {
        Random rand(7);
        for (int i = 0; i < 20; ++i) out->push_back(ListExtensions::RandomChooseRatio(rows, rand)->id);
    }
    EXPECT_EQ(first, second);
    const std::vector<int> ids{10, 11, 12, 13, 14, 15};
    // This overload takes a seed instead of a generator. No state carries over between calls, so
    // repeating the seed repeats the pick.
    const int pick = ListExtensions::RandomChoose(ids, 7);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ListExtensions::RandomChoose(ids, 7), pick);
}

TEST(RandomChooseRatio, SeveralWithoutRepetitionInTheOrderChosen) {
    const auto rows = Rows({1, 2, 3, 4});
    Random rand(99);
    // Starts in the same state as rand, so the loop further down can redo the choices one by one.
    Random replay(99);
    auto chosen = ListExtensions::RandomChooseRatio(rows, 3, rand);
    ASSERT_EQ(chosen.size(), 3u);
    std::vector<RowPtr> sorted = chosen;
    // Sorting the pointers puts equal ones side by side, which is what adjacent_find needs to
    // detect a repeat. The copy keeps chosen in its original order for the comparison below.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "no repeats";
    // The same as choosing one at a time from what is left.
    std::vector<RowPtr> left = rows;
    // Each round draws from a shrinking list whose order is kept. If the row of weight 4 goes
    // first, the total falls from 10 to 6 for the next draw. Consuming random numbers differently,
    // or reordering the remaining rows, would break the match.
    for (const RowPtr& c : chosen) {
        RowPtr expected = ListExtensions::RandomChooseRatio(left, replay);
        EXPECT_EQ(c, expected);
        left.erase(std::find(left.begin(), left.end(), expected));
    }
}

TEST(RandomChooseRatio, TooFewElementsComeBackUnchanged) {
    const auto rows = Rows({1, 5});
    Random rand(3);
    // Asking for 3 out of 2 returns the input in its own order, with no weighted reordering, even
    // though the second row weighs five times as much.
    EXPECT_EQ(ListExtensions::RandomChooseRatio(rows, 3, rand), rows);
    // Weight-0 rows are never picked, so picking stops when only they are left.
    auto picked = ListExtensions::RandomChooseRatio(Rows({0, 2, 0}), 2, rand);
    // Three rows are enough for a request of two, so this goes through real picking and ends after
    // the single row with weight. The size check also guards the access to picked[0].
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0]->id, 1);
}

TEST(ListExtensions, ShuffleKeepsTheElementsAndRepeatsWithTheSeed) {
    std::vector<int> a{1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<int> b = a;
    Random ra(5), rb(5);
    // Comparing addresses shows that the list is shuffled in place and returned by reference.
    EXPECT_EQ(&ListExtensions::Shuffle(a, ra), &a);
    ListExtensions::Shuffle(b, rb);
    EXPECT_EQ(a, b);
    // This depends on the seed: one order in 40320 is the original one, so another seed could in
    // principle fail here.
    EXPECT_NE(a, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    std::sort(a.begin(), a.end());
    EXPECT_EQ(a, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));

    // Every order of three comes up, about equally often.
    std::map<std::vector<int>, int> orders;
    Random r(11);
    for (int i = 0; i < 6000; ++i) {
        std::vector<int> v{1, 2, 3};
        // Six orders over 6000 rounds make 1000 expected each. The margin of 120 is about four
        // standard deviations.
        ++orders[ListExtensions::Shuffle(v, r)];
    }
    EXPECT_EQ(orders.size(), 6u);
    for (const auto& [order, n] : orders) EXPECT_NEAR(n, 1000, 120);
}

TEST(ListExtensions, EndsAndEmptyListMistakes) {
    const std::vector<std::string> words{"a", "b", "c"};
    EXPECT_EQ(ListExtensions::Front(words), "a");
    EXPECT_EQ(ListExtensions::Back(words), "c");
    EXPECT_FALSE(ListExtensions::Empty(words));
    const std::vector<std::string> none;
    EXPECT_TRUE(ListExtensions::Empty(none));
    // Capturing starts after the valid calls. The four calls on the empty list that follow must
    // log one error each and return a default string, which gives the count of 4.
    engine::ScopedLogCapture capture;
    EXPECT_EQ(ListExtensions::Front(none), "");
    EXPECT_EQ(ListExtensions::Back(none), "");
    Random rand(1);
    EXPECT_EQ(ListExtensions::RandomChoose(none, rand), "");
    EXPECT_EQ(zelvint::ArrayExtensions::RandomChoose(none), "");
    EXPECT_EQ(capture.Count(engine::LogLevel::Error), 4u);
}

TEST(ArrayExtensions, UsesTheSharedGeneratorOrTheGivenOne) {
    const std::array<int, 4> values{10, 20, 30, 40};
    Random::SeedShared(7);
    const int a = zelvint::ArrayExtensions::RandomChoose(values);
    Random::SeedShared(7);
    EXPECT_EQ(zelvint::ArrayExtensions::RandomChoose(values), a);
    Random seven(7);
    // Ties the pick to exactly one Next(4) from an equally seeded generator, so an extra draw or
    // another way of forming the index shows up here.
    EXPECT_EQ(a, values[static_cast<size_t>(seven.Next(4))]);
    const int plain[] = {1, 2, 3};
    Random r(2);
    const int p = zelvint::ArrayExtensions::RandomChoose(plain, r);
    EXPECT_TRUE(p >= 1 && p <= 3);
}

TEST(DictionaryExtensions, MissingKeyGivesTheDefaultAndAddsNothing) {
    std::map<std::string, int> m{{"a", 1}};
    EXPECT_EQ(zelvint::DictionaryExtensions::GetOrDefault(m, "a", 9), 1);
    EXPECT_EQ(zelvint::DictionaryExtensions::GetOrDefault(m, "z", 9), 9);
    // The lookup of "z" must leave the map at one entry, whereas operator[] would have inserted
    // it.
    EXPECT_EQ(m.size(), 1u);
}

TEST(QueueExtensions, EnqueueEndPutsTheElementFirst) {
    std::queue<std::string> q;
    q.push("a");
    q.push("b");
    zelvint::QueueExtensions::EnqueueEnd(q, "x");
    std::vector<std::string> order;
    // Draining is the way to see the order in a std::queue, and it leaves q empty for the
    // single-element case below.
    while (!q.empty()) {
        order.push_back(q.front());
        q.pop();
    }
    EXPECT_EQ(order, (std::vector<std::string>{"x", "a", "b"}));
    zelvint::QueueExtensions::EnqueueEnd(q, "only");
    EXPECT_EQ(q.size(), 1u);
    EXPECT_EQ(q.front(), "only");
    // Evaluated at compile time, so ToInt has to stay constexpr.
    static_assert(zelvint::BoolExtensions::ToInt(true) == 1 && zelvint::BoolExtensions::ToInt(false) == 0);
}

}  // namespace
