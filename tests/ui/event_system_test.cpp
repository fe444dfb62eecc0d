// Hit tests across canvases and pointer dispatch: clicks, enter/exit, drags, input locks.
#include "tests/ui/ui_test_support.h"

using namespace uitest;

namespace {

std::vector<std::string> Names(const std::vector<RaycastResult>& r) {
    std::vector<std::string> out;
    for (auto& x : r) out.push_back(x.gameObject->name());
    return out;
}

}  // namespace

TEST_F(UiTest, RaycastAllListsEveryTargetFrontFirstAcrossCanvasesAndLayers) {
    Canvas* back = MakeCanvas("Back", 0);
    Canvas* front = MakeCanvas("Front", 5);
    Canvas* dialog = MakeCanvas("Dialog", -10, "Dialog");  // a higher display layer beats any order
    MakeImage("Panel", back, {750, 1334});
    Image* under = MakeImage("Under", back, {200, 200});
    MakeImage("Over", under, {100, 100});    // children draw after (in front of) parents
    MakeImage("Sibling", back, {300, 300});  // later siblings draw in front
    MakeImage("Button", front, {200, 200});
    MakeImage("Sheet", dialog, {400, 400});
    Image* ghost = MakeImage("Ghost", front, {500, 500});
    ghost->raycastTarget = false;

    std::vector<RaycastResult> hits;
    RaycastAllGraphics(At({0, 0}), hits);
    EXPECT_EQ(Names(hits), (std::vector<std::string>{"Sheet", "Button", "Sibling", "Over", "Under", "Panel"}));

    // Off-centre: only what reaches there.
    RaycastAllGraphics(At({140, 0}), hits);
    EXPECT_EQ(Names(hits), (std::vector<std::string>{"Sheet", "Sibling", "Panel"}));

    // A canvas group that lets input through hides its subtree from the hit test; so does an
    // inactive object.
    dialog->gameObject()->AddComponent<CanvasGroup>()->blocksRaycasts = false;
    front->gameObject()->SetActive(false);
    RaycastAllGraphics(At({0, 0}), hits);
    EXPECT_EQ(Names(hits), (std::vector<std::string>{"Sibling", "Over", "Under", "Panel"}));
}

TEST_F(UiTest, MasksClipHitsToTheirRectangle) {
    Canvas* c = MakeCanvas("C");
    GameObject* view = MakeRect("View", c, {200, 200});
    view->AddComponent<RectMask2D>();
    MakeImage("Inside", view->transform() ? static_cast<Component*>(view->transform()) : nullptr, {600, 100});
    std::vector<RaycastResult> hits;
    RaycastAllGraphics(At({50, 0}), hits);
    EXPECT_EQ(Names(hits), (std::vector<std::string>{"Inside"}));
    RaycastAllGraphics(At({250, 0}), hits);  // the image reaches here but the mask does not
    EXPECT_TRUE(hits.empty());
}

TEST_F(UiTest, ClickNeedsDownAndUpInsideTheSameButton) {
    Canvas* c = MakeCanvas("C");
    Button* b = MakeButton("B", c, {200, 100});
    int clicks = 0;
    b->onClick.AddListener([&] { ++clicks; });

    Down(At({0, 0}));
    Up(At({50, 20}));
    EXPECT_EQ(clicks, 1);

    // Leaving before the release: no click, even when coming back is not needed to cancel.
    Down(At({0, 0}));
    Move(At({300, 300}));
    Up(At({300, 300}));
    EXPECT_EQ(clicks, 1);

    // Pressing outside and releasing inside is no click either.
    Down(At({300, 300}));
    Up(At({0, 0}));
    EXPECT_EQ(clicks, 1);

    // Not interactable: no click.
    b->SetInteractable(false);
    Down(At({0, 0}));
    Up(At({0, 0}));
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, ColourTintFadesToPressedAndShowsDisabled) {
    Canvas* c = MakeCanvas("C");
    Button* b = MakeButton("B", c, {200, 100});
    b->colors.pressedColor = Color(0.5f, 0.5f, 0.5f, 1);
    b->colors.disabledColor = Color(0.2f, 0.2f, 0.2f, 0.5f);
    b->colors.fadeDuration = 0.1f;
    Graphic* g = b->targetGraphic.get();
    Down(At({0, 0}));
    Idle(10);  // well past the fade
    EXPECT_EQ(g->tintColor(), Color(0.5f, 0.5f, 0.5f, 1));
    Up(At({0, 0}));
    Idle(10);
    EXPECT_EQ(g->tintColor(), Color::white());
    b->SetInteractable(false);
    Idle(1);
    Color mid = g->tintColor();  // halfway through the fade, not there yet
    EXPECT_GT(mid.r, 0.2f);
    Idle(10);
    EXPECT_EQ(g->tintColor(), Color(0.2f, 0.2f, 0.2f, 0.5f));
    // A disabled button at creation shows the disabled colour at once.
    Button* d = MakeButton("D", c, {10, 10}, {300, 0});
    d->colors.disabledColor = Color(0.1f, 0.1f, 0.1f, 1);
    d->gameObject()->SetActive(false);
    d->SetInteractable(false);
    d->gameObject()->SetActive(true);
    EXPECT_EQ(d->targetGraphic->tintColor(), Color(0.1f, 0.1f, 0.1f, 1));
}

namespace {

struct Recorder : public Behaviour,
                  public IPointerDownHandler,
                  public IPointerUpHandler,
                  public IPointerEnterHandler,
                  public IPointerExitHandler,
                  public IPointerClickHandler {
    std::vector<std::string> log;
    void OnPointerDown(PointerEventData&) override { log.push_back("down"); }
    void OnPointerUp(PointerEventData&) override { log.push_back("up"); }
    void OnPointerEnter(PointerEventData&) override { log.push_back("enter"); }
    void OnPointerExit(PointerEventData&) override { log.push_back("exit"); }
    void OnPointerClick(PointerEventData&) override { log.push_back("click"); }
};

}  // namespace

TEST_F(UiTest, EventsBubbleToTheNearestHandlerInOrder) {
    Canvas* c = MakeCanvas("C");
    Image* parent = MakeImage("Parent", c, {300, 300});
    auto* rec = parent->gameObject()->AddComponent<Recorder>();
    MakeImage("Child", parent, {100, 100});  // no handler of its own
    Down(At({0, 0}));
    Move(At({400, 400}));  // out
    Move(At({10, 10}));    // back in
    Up(At({10, 10}));
    EXPECT_EQ(rec->log, (std::vector<std::string>{"enter", "down", "exit", "enter", "up", "click", "exit"}));
}

TEST_F(UiTest, AbsentOrLockedEventSystemDeliversNothing) {
    Canvas* c = MakeCanvas("C");
    Button* b = MakeButton("B", c, {200, 100});
    int clicks = 0;
    b->onClick.AddListener([&] { ++clicks; });
    EventSystem* es = EventSystem::current();
    ASSERT_TRUE(es);
    es->SetEnabled(false);
    EXPECT_EQ(EventSystem::current(), nullptr);
    Down(At({0, 0}));
    Up(At({0, 0}));
    EXPECT_EQ(clicks, 0);
    // The hit test itself still answers without an event system.
    std::vector<RaycastResult> hits;
    RaycastAllGraphics(At({0, 0}), hits);
    EXPECT_EQ(hits.size(), 1u);
}

TEST_F(UiTest, NestedCanvasWithItsOwnSortingStandsApart) {
    Canvas* root = MakeCanvas("Root", 0);
    MakeImage("First", root, {400, 400});
    GameObject* popup = MakeRect("Popup", root, {300, 300});
    auto* nested = popup->AddComponent<Canvas>();
    nested->overrideSorting = true;
    nested->sortingOrder = 10;
    MakeImage("PopupImage", popup->transform(), {200, 200});
    MakeImage("Last", root, {350, 350});  // after the popup in the tree, but behind it in sorting
    Canvas* above = MakeCanvas("Above", 5);
    MakeImage("Middle", above, {100, 100});
    std::vector<RaycastResult> hits;
    RaycastAllGraphics(At({0, 0}), hits);
    std::vector<std::string> names;
    for (auto& h : hits) names.push_back(h.gameObject->name());
    EXPECT_EQ(names, (std::vector<std::string>{"PopupImage", "Middle", "Last", "First"}));
}

TEST_F(UiTest, HandlersMayDestroyWhatTheyAreCalledOnAtOnce) {
    // A dialog whose close button removes the whole dialog inside the click, and a panel that
    // removes itself when pressed: the dispatch that follows must not touch them.
    Canvas* c = MakeCanvas("C");
    Image* dialog = MakeImage("Dialog", c, {600, 600});
    Button* close = MakeButton("Close", dialog, {200, 100});
    close->onClick.AddListener([&] { DestroyImmediate(dialog->gameObject()); });
    Down(At({0, 0}));
    Up(At({0, 0}));
    EXPECT_EQ(c->transform()->childCount(), 0);

    struct SelfDestroying : public Behaviour, public IPointerDownHandler {
        void OnPointerDown(PointerEventData&) override { DestroyImmediate(gameObject()); }
    };
    Image* panel = MakeImage("Panel", c, {300, 300});
    MakeImage("Inner", panel, {100, 100});
    panel->gameObject()->AddComponent<SelfDestroying>();
    Down(At({0, 0}));
    Move(At({5, 5}));
    Up(At({5, 5}));
    EXPECT_EQ(c->transform()->childCount(), 0);
}
