// The small widgets: caption reveals in real time, the count-up labels, the scroll-view helpers,
// the scrolling picture, the ticker, the button with a label and the bring-to-front component.
#include "tests/ui/ui_test_support.h"
#include "ui/scroll_widgets.h"
#include "ui/text_with_caption_speed.h"
#include "ui/text_with_count_up.h"

using namespace uitest;
using namespace zelvint;

namespace {

class WidgetsTest : public UiTest {
protected:
    // The first call builds the canvas and later calls in the same test reuse it, so several
    // widgets can share one tree.
    template <class T>
    T* Make(const std::string& name) {
        if (!canvas) canvas = MakeCanvas("C");
        return MakeRect(name, canvas, {600, 100})->AddComponent<T>();
    }
    // Stays null in tests that build their own canvas and never call Make.
    Canvas* canvas = nullptr;
};

// ---------------------------------------------------------------- captions

TEST_F(WidgetsTest, ACaptionRevealsInRealTimeWhileTheGameIsFrozen) {
    auto* caption = Make<TextWithCaptionSpeed>("Caption");
    int ends = 0;
    // The time scale is global, so it is set back to 1 at the end. The checks in between are
    // EXPECTs, which do not leave the test early and skip that.
    Time::SetTimeScale(0);
    caption->BeginChangingCaption("abcdefghij", [&] { ++ends; });
    EXPECT_FLOAT_EQ(caption->TimeUnitlDisplay(), 0.5f) << "ten characters at 0.05 s";
    Idle(15);  // a quarter of a second of real time
    EXPECT_TRUE(caption->IsChangingCaption());
    // 0.25 s at 0.05 s a character gives 5 of the 10 characters; the next 15 frames bring the
    // rest.
    EXPECT_EQ(caption->text, "abcde");
    Idle(15);
    EXPECT_FALSE(caption->IsChangingCaption());
    EXPECT_EQ(caption->text, "abcdefghij");
    EXPECT_EQ(ends, 1);
    Time::SetTimeScale(1);
}

TEST_F(WidgetsTest, EndCallbacksAccumulateOverReveals) {
    auto* caption = Make<TextWithCaptionSpeed>("Caption");
    std::vector<std::string> log;
    caption->BeginChangingCaption("one", [&] { log.push_back("A"); });
    // Three characters need 0.15 s and 20 frames give 0.33 s, so the first reveal has ended before
    // the second begins.
    Idle(20);
    caption->BeginChangingCaption("two", 0.1f, [&] { log.push_back("B"); });
    EXPECT_FLOAT_EQ(caption->intervalForCharacterDisplay, 0.1f);
    // At the new interval "two" needs 0.3 s; 30 frames give 0.5 s.
    Idle(30);
    // A is still registered when the second reveal ends, so it runs again, ahead of B: callbacks
    // run in the order they were added.
    EXPECT_EQ(log, (std::vector<std::string>{"A", "A", "B"}));
}

TEST_F(WidgetsTest, ImmediateEndAndTheLabelsOwnText) {
    auto* caption = Make<RichTextWithCaptionSpeed>("Rich");
    caption->text = "きのこ";  // a form without text reveals what the label holds
    caption->BeginChangingCaption(0.1f);
    // 7/60 = 0.117 s, just past one interval of 0.1 s, so exactly one letter is showing. Each of
    // these letters takes three bytes in UTF-8, so a split counted in bytes would cut one apart.
    Idle(7);
    EXPECT_EQ(caption->text, std::string("き") + "<color=#ffffff00>" + "のこ" + "</color>")
        << "the rest laid out but transparent, split between letters";
    caption->ImmidiateEnd();
    EXPECT_EQ(caption->text, "きのこ");
    EXPECT_FALSE(caption->IsChangingCaption());
    caption->BeginChangingCaption("");
    Idle(1);
    EXPECT_FALSE(caption->IsChangingCaption()) << "an empty text ends at once";
}

// ---------------------------------------------------------------- count-up labels

TEST_F(WidgetsTest, AnIntegerLabelCountsUpAndRemembersWhereItEnded) {
    auto* label = Make<TextWithCountUpInt>("Count");
    label->CountUpAnimation("{0} pts", 100, 1.0f);
    std::vector<int> seen;
    // 70 frames are 1.17 s, enough for the one-second count to finish inside the loop.
    for (int i = 0; i < 70; ++i) {
        Idle(1);
        seen.push_back(label->value);
    }
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // Guards against a label that jumps straight to its target: that would pass the sorted check
    // and both end checks.
    EXPECT_GT(std::count_if(seen.begin(), seen.end(), [](int v) { return v > 0 && v < 100; }), 10);
    EXPECT_EQ(label->value, 100);
    EXPECT_EQ(label->text, "100 pts");

    // Inactive: the end shows at once and the number stays, so the next count starts from it.
    label->gameObject()->SetActive(false);
    label->CountUpAnimation("{0} pts", 250, 1.0f);
    EXPECT_EQ(label->text, "250 pts");
    EXPECT_EQ(label->value, 100);
    label->gameObject()->SetActive(true);
    // Counts down from the remembered 100, not from the 250 last shown. After two of about 60
    // frames the value is still strictly between 50 and 100; a start from 250 would still be far
    // above 100.
    label->CountUpAnimation("{0}", 50, 1.0f);
    Idle(2);
    EXPECT_LT(label->value, 100);
    EXPECT_GT(label->value, 50);

    // ChangeValue stops the count.
    label->ChangeValue("{0}!", 7);
    // Longer than the one-second count that was interrupted, so a count still running would have
    // overwritten "7!".
    Idle(70);
    EXPECT_EQ(label->text, "7!");
    EXPECT_EQ(label->value, 7);
}

TEST_F(WidgetsTest, TheStatelessAndFloatLabelsEndOnTheirTarget) {
    auto* both = Make<TextWithCountUp>("Both");
    // This label is given both ends of the count, here downwards from 10 to 0. 40 frames are 0.67
    // s, past the half second asked for.
    both->CountUpAnimation("x{0}", 10, 0, 0.5f);
    Idle(40);
    EXPECT_EQ(both->text, "x0");
    both->CountUpAnimation("{0}", 0.0f, 2.5f, 0.5f);
    Idle(40);
    EXPECT_EQ(both->text, "2.5");
    auto* f = Make<TextWithCountUpFloat>("Float");
    // Only the target is passed; the start is the label's own value, as with the integer label.
    f->CountUpAnimation("{0} s", 1.25f, 0.5f);
    Idle(40);
    EXPECT_EQ(f->text, "1.25 s");
    EXPECT_FLOAT_EQ(f->value, 1.25f);
}

// One row of the parameterised test. The name also becomes part of the test's name, so it may hold
// only letters, digits and underscores.
struct BigCase {
    const char* name;
    bool isFloat, isChinese;
    InfiniteFloat n;
    const char* text;
};

// GoogleTest finds this by argument-dependent lookup and prints the name on failure instead of the
// raw bytes of the struct.
void PrintTo(const BigCase& c, std::ostream* os) { *os << c.name; }

class BigNumberLabel : public WidgetsTest, public ::testing::WithParamInterface<BigCase> {};

TEST_P(BigNumberLabel, WritesTheNumberAsSet) {
    auto* label = Make<TextWithCountUpInfiniteFloat>("Big");
    // Both switches are set before ChangeValue, since that call writes the text.
    label->isFloat = GetParam().isFloat;
    label->isChineseNumerals = GetParam().isChinese;
    label->ChangeValue("<{0}>", GetParam().n);
    EXPECT_EQ(label->text, std::string("<") + GetParam().text + ">");
}

INSTANTIATE_TEST_SUITE_P(
    Settings, BigNumberLabel,
    ::testing::Values(BigCase{"Defaults", true, false, InfiniteFloat::CreateInstance(1.5f, 3), "1.5K"},
                      BigCase{"ChineseWhole", false, true, InfiniteFloat::CreateInstance(12.345f, 3), "1.2万"}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the exact "{0}" is replaced; another index or an unclosed brace stays as it is.
TEST(NumberFormat, FillsEveryPlaceholder) {
    EXPECT_EQ(FillNumberFormat("{0}/{0}", "3"), "3/3");
    EXPECT_EQ(FillNumberFormat("no number", "3"), "no number");
    EXPECT_EQ(FillNumberFormat("{1} {0", "3"), "{1} {0");
}

// ---------------------------------------------------------------- the others

TEST_F(WidgetsTest, TheFirstPositionShowsTheChildAfterFirstIndex) {
    float h = 0, v = 0;
    // The child after index 1 is index 2 of 0 to 4, the middle one, hence 0.5 on both axes.
    ASSERT_TRUE(ScrollNormalizedPositionInitializer::Position(1, 5, h, v));
    EXPECT_FLOAT_EQ(h, 0.5f);
    EXPECT_FLOAT_EQ(v, 0.5f);
    EXPECT_FALSE(ScrollNormalizedPositionInitializer::Position(1, 1, h, v)) << "one child: nothing to scroll to";
}

TEST_F(WidgetsTest, ImageScrollersMoveByGameOrRealTime) {
    Canvas* c = MakeCanvas("C");
    GameObject* a = MakeRect("A", c, {100, 100});
    auto* ra = a->AddComponent<RawImage>();
    // The object is switched off while the scroller is added, so the speed is already set when it
    // becomes active.
    a->SetActive(false);
    auto* sa = a->AddComponent<ImageScroller>();
    sa->speedX = 0.6f;
    a->SetActive(true);
    GameObject* b = MakeRect("B", c, {100, 100});
    auto* rb = b->AddComponent<RawImage>();
    b->SetActive(false);
    auto* sb = b->AddComponent<ImageScrollerUnscaled>();
    sb->speedY = 0.6f;
    b->SetActive(true);
    Time::SetTimeScale(0);
    // 60 frames are one second, so 0.6 a second moves the picture by 0.6, or 0.01 a frame; the
    // tolerance below allows two frames.
    Idle(60);
    Time::SetTimeScale(1);
    EXPECT_FLOAT_EQ(ra->uvRect.x, 0) << "frozen with the game";
    EXPECT_NEAR(rb->uvRect.y, 0.6f, 0.02f) << "real time goes on";
}

TEST_F(WidgetsTest, TheTickerEntersRestsLeavesAndComesRound) {
    Canvas* c = MakeCanvas("C");
    GameObject* strip = MakeRect("Strip", c, {400, 60});
    GameObject* label = MakeRect("Label", strip->transform(), {300, 60});
    auto* rt = static_cast<RectTransform*>(label->transform());
    // With anchor and pivot on the left edge, anchoredPosition.x is the distance from the strip's
    // left edge to the label's: 400 is just outside on the right, 0 is flush left.
    rt->anchorMin = rt->anchorMax = {0, 0.5f};
    rt->pivot = {0, 0.5f};
    Idle(1);
    auto* ticker = label->AddComponent<AutoScrollText>();
    EXPECT_FLOAT_EQ(ticker->parentSizeX, 400);
    EXPECT_FLOAT_EQ(rt->anchoredPosition.x, 400) << "starts just right of the strip";
    // The entry takes 1.33 s, or 80 frames, so 10 frames of the rest are already used up.
    Idle(90);  // 400 units at 300 a second
    EXPECT_FLOAT_EQ(rt->anchoredPosition.x, 0);
    // 110 of the 120 frames of rest have now passed.
    Idle(100);
    EXPECT_FLOAT_EQ(rt->anchoredPosition.x, 0) << "rests two seconds";
    // The rest ends after 10 of these frames; the other 30 move the label about 50 units to the
    // left.
    Idle(40);
    EXPECT_LT(rt->anchoredPosition.x, 0);
    // Leaving takes 180 frames and the pause 30. With 30 already spent, some 20 frames remain for
    // the new entry, which puts the label near 300.
    Idle(200);  // 300 units at 100 a second, then half a second
    EXPECT_GT(rt->anchoredPosition.x, 0) << "round again, entering from the right";
    EXPECT_LT(rt->anchoredPosition.x, 400);
}

TEST_F(WidgetsTest, ButtonTextScrollFlagAndBringToFront) {
    Canvas* c = MakeCanvas("C");
    Image* img = MakeImage("Button", c, {200, 80});
    auto* label = MakeRect("Label", img, {200, 80})->AddComponent<Text>();
    auto* b = img->gameObject()->AddComponent<ButtonWithText>();
    b->textObject = label;
    b->SetText("Go");
    EXPECT_EQ(label->text, "Go");
    EXPECT_EQ(b->text(), "Go");

    GameObject* first = MakeRect("First", c, {10, 10});
    MakeRect("Second", c, {10, 10});
    // First starts out below Second in sibling order, so ending up last proves that the component
    // moved it.
    first->AddComponent<SiblingIndexLastSetter>();
    Idle(2);
    EXPECT_EQ(c->transform()->GetChild(c->transform()->childCount() - 1)->gameObject(), first);

    Image* view = MakeImage("View", c, {300, 300});
    // Content three times as wide as the view leaves room to scroll sideways.
    GameObject* content = MakeRect("Content", view, {900, 300});
    auto* sr = view->gameObject()->AddComponent<ScrollRectWrap>();
    sr->content = static_cast<RectTransform*>(content->transform());
    sr->vertical = false;
    Idle(1);
    Down(At({0, 0}));
    Move(At({-40, 0}));
    Move(At({-80, 0}));
    EXPECT_TRUE(sr->IsScroll());
    // Released where the last move ended, so it is the release and not further movement that ends
    // the scroll.
    Up(At({-80, 0}));
    EXPECT_FALSE(sr->IsScroll());
}

}  // namespace
