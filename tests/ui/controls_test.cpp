// Toggles, sliders, scroll views, grids and the canvas scaler.
#include "tests/ui/ui_test_support.h"

using namespace uitest;

TEST_F(UiTest, ToggleFlipsOnTapAndGroupsKeepOneOn) {
    Canvas* c = MakeCanvas("C");
    auto* group = MakeRect("Group", c, {750, 400})->AddComponent<ToggleGroup>();
    std::vector<Toggle*> t;
    std::vector<std::string> events;
    for (int i = 0; i < 3; ++i) {
        Image* img = MakeImage("T" + std::to_string(i), group, {100, 100}, {-200.0f + 200 * i, 0});
        Image* check = MakeImage("Check", img, {50, 50});
        auto* tg = img->gameObject()->AddComponent<Toggle>();
        tg->graphic = check;
        tg->SetIsOnWithoutNotify(i == 0);
        tg->group = group;
        tg->onValueChanged.AddListener(
            [&events, i](bool on) { events.push_back(std::to_string(i) + (on ? "+" : "-")); });
        t.push_back(tg);
    }
    // Joining the group happens when enabled; re-enable after setting the group.
    for (auto* tg : t) {
        tg->gameObject()->SetActive(false);
        tg->gameObject()->SetActive(true);
    }
    Idle();
    Down(At({0, 0}));
    Up(At({0, 0}));
    EXPECT_TRUE(t[1]->isOn());
    EXPECT_FALSE(t[0]->isOn());
    EXPECT_EQ(events, (std::vector<std::string>{"0-", "1+"}));
    // Tapping the one that is on cannot switch the group off.
    Down(At({0, 0}));
    Up(At({0, 0}));
    EXPECT_TRUE(t[1]->isOn());
    Idle(20);
    EXPECT_FLOAT_EQ(t[1]->graphic->tintColor().a, 1);
    EXPECT_FLOAT_EQ(t[0]->graphic->tintColor().a, 0);

    // Without a group a toggle simply flips, and SetIsOnWithoutNotify stays quiet.
    Toggle* lone = MakeImage("Lone", c, {100, 100}, {0, 400})->gameObject()->AddComponent<Toggle>();
    int changes = 0;
    lone->onValueChanged.AddListener([&](bool) { ++changes; });
    Down(At({0, 400}));
    Up(At({0, 400}));
    EXPECT_FALSE(lone->isOn());
    lone->SetIsOnWithoutNotify(true);
    EXPECT_EQ(changes, 1);
}

TEST_F(UiTest, SliderFollowsThePointerAndReportsValues) {
    Canvas* c = MakeCanvas("C");
    Image* bg = MakeImage("Slider", c, {400, 40});
    GameObject* fillArea = MakeRect("FillArea", bg, {0, 0});
    auto* fa = static_cast<RectTransform*>(fillArea->transform());
    fa->anchorMin = {0, 0};
    fa->anchorMax = {1, 1};
    Image* fill = MakeImage("Fill", fa, {0, 0});
    auto* s = bg->gameObject()->AddComponent<Slider>();
    s->fillRect = fill->rectTransform();
    s->maxValue = 10;
    std::vector<float> values;
    s->onValueChanged.AddListener([&](float v) { values.push_back(v); });
    Idle();
    Down(At({100, 0}));  // three quarters along
    EXPECT_NEAR(s->value(), 7.5f, 0.05f);
    Move(At({-200, 0}));  // the far left end (and beyond) is the minimum
    Move(At({-300, 0}));
    EXPECT_FLOAT_EQ(s->value(), 0);
    Up(At({-300, 0}));
    ASSERT_EQ(values.size(), 2u);
    EXPECT_NEAR(values[0], 7.5f, 0.05f);
    EXPECT_FLOAT_EQ(values[1], 0);
    s->wholeNumbers = true;
    s->SetValue(3.4f);
    EXPECT_FLOAT_EQ(s->value(), 3);
    Idle();
    EXPECT_NEAR(fill->rectTransform()->anchorMax.x, 0.3f, 1e-5f);
}

namespace {

struct DragLog : public ScrollRect {
    std::vector<std::string> log;
    void OnBeginDrag(PointerEventData& e) override {
        log.push_back("begin");
        ScrollRect::OnBeginDrag(e);
    }
    void OnDrag(PointerEventData& e) override {
        if (log.empty() || log.back() != "drag") log.push_back("drag");
        ScrollRect::OnDrag(e);
    }
    void OnEndDrag(PointerEventData& e) override {
        log.push_back("end");
        ScrollRect::OnEndDrag(e);
    }
};

}  // namespace

TEST_F(UiTest, ScrollDragMovesContentThenGlidesAndSpringsBack) {
    Canvas* c = MakeCanvas("C");
    Image* view = MakeImage("View", c, {600, 600});
    view->gameObject()->AddComponent<RectMask2D>();
    GameObject* content = MakeRect("Content", view, {600, 600});
    auto* crt = static_cast<RectTransform*>(content->transform());
    crt->anchorMin = crt->anchorMax = {0, 0.5f};
    crt->pivot = {0, 0.5f};
    auto* grid = content->AddComponent<GridLayoutGroup>();
    grid->cellSize = {600, 600};
    grid->constraint = GridLayoutGroup::Constraint::FixedRowCount;
    grid->constraintCount = 1;
    content->AddComponent<ContentSizeFitter>()->horizontalFit = ContentSizeFitter::FitMode::PreferredSize;
    Button* inner = nullptr;
    for (int i = 0; i < 4; ++i) {
        Image* page = MakeImage("Page" + std::to_string(i), crt, {10, 10});
        if (i == 0) inner = page->gameObject()->AddComponent<Button>();
    }
    int clicks = 0;
    inner->onClick.AddListener([&] { ++clicks; });
    auto* sr = view->gameObject()->AddComponent<DragLog>();
    sr->content = crt;
    sr->vertical = false;
    Idle(2);
    EXPECT_FLOAT_EQ(crt->rect.width, 2400);  // four pages side by side
    EXPECT_FLOAT_EQ(static_cast<RectTransform*>(crt->GetChild(2))->anchoredPosition.x, 1500);

    // A drag to the left moves the content with the finger; the press on the page's button is
    // no click.
    Down(At({200, 0}));
    Move(At({150, 0}));
    Move(At({50, 0}));
    Move(At({-100, 0}));
    const float dragged = crt->anchoredPosition.x;
    EXPECT_NEAR(dragged, -300 + 40, 50);  // the drag threshold eats the first few pixels
    Up(At({-100, 0}));
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(sr->log, (std::vector<std::string>{"begin", "drag", "end"}));
    EXPECT_LT(sr->velocity().x, 0);
    // Inertia keeps it going a little after the release, slowing down.
    Idle(1);
    const float after1 = crt->anchoredPosition.x;
    Idle(30);
    const float after30 = crt->anchoredPosition.x;
    EXPECT_LT(after1, dragged);
    EXPECT_LT(after30, after1);
    Idle(300);
    EXPECT_FLOAT_EQ(sr->velocity().x, 0);

    // Dragged past the start, the elastic edge pulls it back to 0.
    crt->SetAnchoredPosition({0, 0});
    Idle();
    Down(At({0, 0}));
    Move(At({100, 0}));
    Move(At({290, 0}));
    EXPECT_GT(crt->anchoredPosition.x, 50);
    EXPECT_LT(crt->anchoredPosition.x, 280);  // the rubber band gives less than the finger moved
    Up(At({290, 0}));
    Idle(120);
    EXPECT_NEAR(crt->anchoredPosition.x, 0, 1);
    EXPECT_NEAR(sr->horizontalNormalizedPosition(), 0, 1e-3f);
    sr->SetHorizontalNormalizedPosition(1);
    EXPECT_NEAR(crt->anchoredPosition.x, -1800, 0.5f);
}

TEST_F(UiTest, CanvasScalerAndAnchorsPlaceRectsOnAnyScreen) {
    Screen::SetSize(375, 667);
    Canvas* c = MakeCanvas("C");
    auto* scaler = c->GetComponent<CanvasScaler>();
    scaler->matchWidthOrHeight = 0;
    GameObject* bar = MakeRect("Bar", c, {0, 100});
    auto* rt = static_cast<RectTransform*>(bar->transform());
    rt->anchorMin = {0, 1};
    rt->anchorMax = {1, 1};
    rt->pivot = {0.5f, 1};
    rt->anchoredPosition = {0, -20};
    Canvas::ForceUpdateCanvases();
    EXPECT_FLOAT_EQ(c->scaleFactor, 0.5f);
    EXPECT_FLOAT_EQ(rt->rect.width, 750);  // stretched across the reference width
    EXPECT_NEAR(rt->screenRect.yMax(), 667 - 10, 0.01f);
    EXPECT_NEAR(rt->screenRect.height, 50, 0.01f);

    // A wide screen matched on height keeps the reference height.
    Screen::SetSize(1334, 750);
    scaler->matchWidthOrHeight = 1;
    Canvas::ForceUpdateCanvases();
    EXPECT_NEAR(c->scaleFactor, 750.0f / 1334.0f, 1e-5f);
    // Moving localPosition moves the anchored position (what animations and gauges rely on).
    rt->SetLocalPosition(rt->localPosition() + Vector3{30, 0, 0});
    Canvas::ForceUpdateCanvases();
    EXPECT_NEAR(rt->anchoredPosition.x, 30, 1e-4f);
}

TEST_F(UiTest, FilledImagesDrawOnlyTheirFractionFromTheChosenEdge) {
    auto r = Renderer::CreateHeadless(750, 1334);
    Canvas* c = MakeCanvas("C");
    auto tex = std::make_shared<Texture2D>(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) tex->SetPixel(x, y, {255, 255, 255, 255});
    auto sprite = Sprite::Create(tex, {0, 0, 4, 4}, {0.5f, 0.5f});
    struct Case {
        Image::FillMethod method;
        int origin;
        Vector2 inked, blank;  // canvas points
    };
    const Case cases[] = {
        {Image::FillMethod::Horizontal, 0, {-50, 0}, {50, 0}},
        {Image::FillMethod::Horizontal, 1, {50, 0}, {-50, 0}},
        {Image::FillMethod::Vertical, 0, {0, -50}, {0, 50}},
        {Image::FillMethod::Vertical, 1, {0, 50}, {0, -50}},
    };
    Image* img = MakeImage("Bar", c, {200, 200});
    img->sprite = sprite;
    img->type = Image::Type::Filled;
    img->fillAmount = 0.5f;
    img->color = Color(1, 0, 0);
    for (const auto& k : cases) {
        img->fillMethod = k.method;
        img->fillOrigin = k.origin;
        RenderSystem::RenderFrame();
        const Vector2 in = At(k.inked), out = At(k.blank);
        EXPECT_EQ(r->ReadPixel(static_cast<int>(in.x), 1334 - static_cast<int>(in.y)).r, 255);
        EXPECT_EQ(r->ReadPixel(static_cast<int>(out.x), 1334 - static_cast<int>(out.y)).r, 0);
    }
}

TEST_F(UiTest, RawImageUvRectScrollsAndWrapsAroundTheTexture) {
    auto r = Renderer::CreateHeadless(750, 1334);
    Canvas* c = MakeCanvas("C");
    auto tex = std::make_shared<Texture2D>(2, 1);
    tex->filterMode = FilterMode::Point;
    tex->SetPixel(0, 0, {255, 0, 0, 255});  // left half red
    tex->SetPixel(1, 0, {0, 0, 255, 255});  // right half blue
    auto* raw = MakeRect("Raw", c, {400, 100})->AddComponent<RawImage>();
    raw->texture = tex;
    raw->uvRect = {0, 0, 1, 1};
    RenderSystem::RenderFrame();
    EXPECT_EQ(r->ReadPixel(375 - 150, 667).r, 255);
    EXPECT_EQ(r->ReadPixel(375 + 150, 667).b, 255);
    // Scrolled by half: blue on the left, then red again past the seam.
    raw->uvRect = {0.5f, 0, 1, 1};
    RenderSystem::RenderFrame();
    EXPECT_EQ(r->ReadPixel(375 - 150, 667).b, 255);
    EXPECT_EQ(r->ReadPixel(375 + 150, 667).r, 255);
}

TEST_F(UiTest, ControlsDrawTheirStateAsThePlayerSeesIt) {
    auto r = Renderer::CreateHeadless(750, 1334);
    Canvas* c = MakeCanvas("C");
    // A slider at 0.25: the fill covers the left quarter of its track.
    Image* track = MakeImage("Track", c, {400, 40}, {0, 300});
    track->color = Color(0.3f, 0.3f, 0.3f);
    GameObject* area = MakeRect("FillArea", track, {0, 0});
    auto* art = static_cast<RectTransform*>(area->transform());
    art->anchorMin = {0, 0};
    art->anchorMax = {1, 1};
    Image* fill = MakeImage("Fill", art, {0, 0});
    fill->color = Color(0.95f, 0.42f, 0.22f);
    auto* slider = track->gameObject()->AddComponent<Slider>();
    slider->fillRect = fill->rectTransform();
    slider->SetValue(0.25f);
    // A toggle that is on shows its check mark; one that is off does not.
    std::vector<Toggle*> toggles;
    for (int i = 0; i < 2; ++i) {
        Image* box = MakeImage("Box" + std::to_string(i), c, {80, 80}, {-100.0f + 200 * i, 0});
        Image* check = MakeImage("Check", box, {50, 50});
        check->color = Color(0.2f, 0.6f, 0.2f);
        auto* t = box->gameObject()->AddComponent<Toggle>();
        t->graphic = check;
        t->SetIsOnWithoutNotify(i == 0);
        toggles.push_back(t);
    }
    // A pressed button darkens to its pressed colour.
    Button* b = MakeButton("Button", c, {300, 100}, {0, -300});
    b->colors.fadeDuration = 0;
    Idle(2);
    Down(At({0, -300}));
    RenderSystem::RenderFrame();
    r->SavePNG((std::filesystem::path(ZELVINT_BINARY_DIR) / "ui_controls.png").string());
    auto px = [&](Vector2 canvas) {
        const Vector2 s = At(canvas);
        return r->ReadPixel(static_cast<int>(s.x), 1334 - static_cast<int>(s.y));
    };
    EXPECT_GT(px({-150, 300}).r, 200);     // inside the filled quarter
    EXPECT_LT(px({-20, 300}).r, 100);      // the rest of the track
    EXPECT_LT(px({-100, 0}).r, 100);       // the check mark of the toggle that is on (green)
    EXPECT_GT(px({100, 0}).r, 200);        // the empty box of the one that is off (white)
    EXPECT_NEAR(px({0, -300}).r, 200, 3);  // pressed: white times the default pressed grey
    Up(At({0, -300}));
}
