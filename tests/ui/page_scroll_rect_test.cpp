// The paged scroll view: where a drag ends, the flick rule, clamping and when the page event runs.
#include "ui/page_scroll_rect.h"
#include "tests/ui/ui_test_support.h"

using namespace uitest;
using zelvint::PageScrollRect;

namespace {

// Checks a paged scroll view at two levels. A table runs the static rule that turns the end of a
// drag into a page number, with no scene at all. The fixture tests build a real view, drive it
// with page calls or pointer input, let frames pass and compare the content's x with -600 per
// page. They read crt and events, which Make sets up, so each of them calls it first.
struct AfterDrag {
    const char* name;
    float contentX;
    float lastDeltaX;
    int prevPage;
    int page;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing case by its name, not
// its raw bytes.
void PrintTo(const AfterDrag& c, std::ostream* os) { *os << c.name; }

class PageAfterDrag : public ::testing::TestWithParam<AfterDrag> {};

// Page n rests at -600n, so the nearest page is -contentX / 600, rounded. A last movement of 5 or
// more turns a page only while the nearest page is still prevPage: -620 already rounds to page 1,
// so -9 does not make it 2. An exact half goes to the even page (1.5 gives 2, 0.5 gives 0), and
// the result is not clamped, hence the -1.
TEST_P(PageAfterDrag, GoesToTheNearestPageOrFlicksOn) {
    const AfterDrag& c = GetParam();
    EXPECT_EQ(PageScrollRect::PageAfterDrag(c.contentX, 600, c.lastDeltaX, c.prevPage), c.page);
}

INSTANTIATE_TEST_SUITE_P(Cases, PageAfterDrag,
                         ::testing::Values(AfterDrag{"ShortDragSlowEndStays", -40, -4, 0, 0},
                                           AfterDrag{"ShortDragFlickLeftTurnsOn", -40, -5, 0, 1},
                                           AfterDrag{"ShortDragFlickRightTurnsBack", -1160, 5, 2, 1},
                                           AfterDrag{"FlickRightOnTheFirstPageAimsBeforeIt", 10, 6, 0, -1},
                                           AfterDrag{"PastHalfwayNeedsNoFlick", -320, 0, 0, 1},
                                           AfterDrag{"APassedPageIsNoFlick", -620, -9, 0, 1},
                                           AfterDrag{"HalfwayGoesToTheEvenPage", -900, 0, 2, 2},
                                           AfterDrag{"HalfwayFromTheOddSide", -300, 0, 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

class PageScrollTest : public UiTest {
protected:
    PageScrollRect* Make(int pages) {
        Canvas* c = MakeCanvas("C");
        Image* view = MakeImage("View", c, {600, 600});
        view->gameObject()->AddComponent<RectMask2D>();
        GameObject* content = MakeRect("Content", view, {600, 600});
        crt = static_cast<RectTransform*>(content->transform());
        // Anchors and pivot sit on the left edge, so anchoredPosition.x is 0 on page 0 and falls
        // by 600 a page.
        crt->anchorMin = crt->anchorMax = {0, 0.5f};
        crt->pivot = {0, 0.5f};
        auto* grid = content->AddComponent<GridLayoutGroup>();
        grid->cellSize = {560, 600};
        grid->spacing = {40, 0};
        // Three pages make 3 * 560 + 2 * 40 + 40 = 1800, which leaves the 1200 of travel that page
        // 2 needs in a 600 wide view.
        grid->padding.right = 40;  // the last page ends a whole page width on, as the others do
        grid->constraint = GridLayoutGroup::Constraint::FixedRowCount;
        grid->constraintCount = 1;
        content->AddComponent<ContentSizeFitter>()->horizontalFit = ContentSizeFitter::FitMode::PreferredSize;
        for (int i = 0; i < pages; ++i) MakeImage("Page" + std::to_string(i), crt, {10, 10});
        // Inactive while the component is added, so that content and the flags are set before it
        // is first enabled.
        view->gameObject()->SetActive(false);
        auto* sr = view->gameObject()->AddComponent<PageScrollRect>();
        sr->content = crt;
        sr->vertical = false;
        sr->inertia = false;
        view->gameObject()->SetActive(true);
        sr->onPageChanged.AddListener([this](int p) { events.push_back(p); });
        Idle(2);
        return sr;
    }
    RectTransform* crt = nullptr;
    std::vector<int> events;
};

TEST_F(PageScrollTest, ChangePageClampsAnimatesAndReportsOnce) {
    PageScrollRect* sr = Make(3);
    EXPECT_FLOAT_EQ(sr->pageWidth, 600) << "a cell and its spacing";
    sr->ChangePage(99);
    EXPECT_EQ(sr->prevPageIndex, 2) << "aimed at once";
    EXPECT_EQ(sr->prevPageIndexLate, 0) << "reached only at the end";
    EXPECT_TRUE(events.empty());
    Idle(60);
    EXPECT_FLOAT_EQ(crt->anchoredPosition.x, -1200);
    EXPECT_EQ(sr->prevPageIndexLate, 2);
    EXPECT_EQ(events, std::vector<int>{2});

    // The page already shown: nothing moves, no event.
    sr->ChangePage(2);
    sr->ChangePage(5);
    Idle(30);
    EXPECT_EQ(events, std::vector<int>{2});

    sr->ChangePage(-4);
    Idle(60);
    EXPECT_FLOAT_EQ(crt->anchoredPosition.x, 0);
    EXPECT_EQ(events, (std::vector<int>{2, 0}));

    // At once: no event, both indices move.
    sr->ImmediateChangePage(1);
    EXPECT_FLOAT_EQ(crt->anchoredPosition.x, -600);
    EXPECT_EQ(sr->prevPageIndex, 1);
    EXPECT_EQ(sr->prevPageIndexLate, 1);
    Idle(5);
    EXPECT_EQ(events, (std::vector<int>{2, 0}));
}

TEST_F(PageScrollTest, ThePageAnimationRunsInRealTimeWhileTheGameIsFrozen) {
    PageScrollRect* sr = Make(2);
    Time::SetTimeScale(0);
    sr->ChangePage(1);
    Idle(60);
    Time::SetTimeScale(1);
    EXPECT_FLOAT_EQ(crt->anchoredPosition.x, -600);
    EXPECT_EQ(events, std::vector<int>{1});
}

// A drag that ends short of half a page: a last movement of 4 units stays, 5 units turns.
struct Flick {
    const char* name;
    float lastMove;
    int page;
};

// UiTest already brings GoogleTest's Test base, so only the parameter interface is added;
// TestWithParam would bring a second one.
class PageFlick : public PageScrollTest, public ::testing::WithParamInterface<Flick> {};

TEST_P(PageFlick, TurnsOnlyFromFiveUnits) {
    PageScrollRect* sr = Make(3);
    Down(At({100, 0}));
    Move(At({80, 0}));
    Move(At({60, 0}));
    // The release itself carries the last movement, ending at x 56 or 55. The moves before it are
    // 20 units each, so the four-unit case also shows that they do not count as a flick.
    Up(At({60 - GetParam().lastMove, 0}));
    Idle(60);
    EXPECT_EQ(sr->prevPageIndexLate, GetParam().page);
    EXPECT_FLOAT_EQ(crt->anchoredPosition.x, -600.0f * GetParam().page);
}

INSTANTIATE_TEST_SUITE_P(Moves, PageFlick, ::testing::Values(Flick{"FourUnits", 4, 0}, Flick{"FiveUnits", 5, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PageScrollTest, APressStopsTheRunningPageAnimation) {
    PageScrollRect* sr = Make(3);
    sr->ChangePage(2);
    Idle(3);
    const float x = crt->anchoredPosition.x;
    // The strict bounds prove that the press lands in mid-animation; at either end there would be
    // nothing to stop.
    ASSERT_LT(x, 0);
    ASSERT_GT(x, -1200);
    Down(At({0, 0}));
    Idle(30);
    EXPECT_FLOAT_EQ(crt->anchoredPosition.x, x);
    EXPECT_TRUE(events.empty());
    Up(At({0, 0}));
}

}  // namespace
