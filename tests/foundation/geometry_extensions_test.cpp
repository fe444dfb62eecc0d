// Angles, transform searches and axis setters, curve helpers.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "foundation/animation_curve_extensions.h"
#include "foundation/transform_extensions.h"
#include "foundation/vector2_extensions.h"
#include "tests/core/core_test_support.h"

namespace {

using engine::Vector2;
using engine::Vector3;
using zelvint::TransformExtensions;
using zelvint::Vector2Extensions;

// The angle is positive when the target lies clockwise from the vector: from up to right is 90,
// from right to up is -90. Opposite directions give +180, not -180, and lengths don't matter, as
// (0,5) against (3,0) shows.
TEST(Vector2Extensions, TargetAngleSigns) {
    struct Case {
        Vector2 vector, target;
        float degrees;
    };
    const Case cases[] = {
        {{0, 1}, {1, 0}, 90}, {{1, 0}, {0, 1}, -90}, {{-1, 0}, {1, 0}, 180}, {{0, 5}, {3, 0}, 90},
        {{1, 1}, {1, 0}, 45}, {{2, 0}, {2, 0}, 0},   {{1, -1}, {1, 0}, -45},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Vector2Extensions::TargetAngle(c.vector, c.target), c.degrees, 1e-4f)
            << "(" << c.vector.x << "," << c.vector.y << ") vs (" << c.target.x << "," << c.target.y << ")";
}

// Adds nothing to the world fixture; it gives these tests a suite name of their own.
class TransformExtensionsTest : public coretest::WorldTest {};

// World values pass through the parent's rotation and pick up rounding, so each component gets a
// small tolerance instead of an exact comparison.
void ExpectNear(Vector3 got, Vector3 want) {
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
}

// The helper counts clockwise as positive while a z rotation turns counterclockwise, hence the
// minus sign. From (2,-1) to (-3,4) the direction is (-1,1) normalized: for up the helper gives
// -45, so z becomes 45; for down it gives 135, so z becomes -135. Both turn the chosen axis onto
// the target.
TEST_F(TransformExtensionsTest, RotatingByTheNegativeAnglePointsForwardAtTheTarget) {
    EXPECT_NEAR(Vector2Extensions::ForwardToTargetPositionAngle({0, 0}, Vector2::up(), {1, 1}), 45.0f, 1e-4f);
    auto* arrow = NewObject("arrow");
    const Vector2 from{2, -1}, to{-3, 4};
    for (Vector2 forward : {Vector2::up(), Vector2::down()}) {
        TransformExtensions::SetLocalEulerAnglesZ(arrow->transform(),
                                                  -Vector2Extensions::ForwardToTargetPositionAngle(from, forward, to));
        const Vector3 axis = arrow->transform()->TransformDirection(Vector3(forward));
        const Vector2 want = (to - from).normalized();
        EXPECT_NEAR(axis.x, want.x, 1e-4f);
        EXPECT_NEAR(axis.y, want.y, 1e-4f);
    }
}

// A component that remembers which object it sits on.
class Marker : public engine::Behaviour {
public:
    std::string label;
};

class SearchTest : public coretest::WorldTest {
protected:
    // root ─┬─ a (Marker a1, a2) ── a_child (Marker ac)
    //       ├─ b ── b_child (Marker bc)
    //       └─ c (Marker c)
    void SetUp() override {
        WorldTest::SetUp();
        root = NewObject("root");
        auto* a = NewObject("a", root->transform());
        // The order of these two calls matters: searches that stop at the first component are
        // expected to yield a1, the one added first.
        Mark(a, "a1");
        Mark(a, "a2");
        Mark(NewObject("a_child", a->transform()), "ac");
        auto* b = NewObject("b", root->transform());
        bChild = NewObject("b_child", b->transform());
        Mark(bChild, "bc");
        Mark(NewObject("c", root->transform()), "c");
    }
    static void Mark(engine::GameObject* go, const char* label) { go->AddComponent<Marker>()->label = label; }
    template <class Search>
    std::vector<std::string> Run(Search search, const engine::GameObject* from, bool* found = nullptr) {
        // Collects labels in the order the search visits them, so the expected lists check order
        // as well as content.
        std::vector<std::string> seen;
        const bool any = search(from->transform(), [&](Marker& m) { seen.push_back(m.label); });
        if (found) *found = any;
        // Every search must return true exactly when it has called the visitor at least once.
        // Checking it here covers each use of Run.
        EXPECT_EQ(any, !seen.empty());
        return seen;
    }
    engine::GameObject* root = nullptr;
    engine::GameObject* bChild = nullptr;
};

using Labels = std::vector<std::string>;

TEST_F(SearchTest, EachSearchVisitsWhatItShould) {
    auto* a = root->transform()->GetChild(0)->gameObject();
    // A function template can't be passed as an argument by itself, so each search is wrapped in a
    // generic lambda that fixes the component type to Marker.
    const auto own = [](auto* t, auto f) { return TransformExtensions::FindComponent<Marker>(t, f); };
    const auto ownAll = [](auto* t, auto f) { return TransformExtensions::FindComponents<Marker>(t, f); };
    const auto parents = [](auto* t, auto f) { return TransformExtensions::FindParentsComponent<Marker>(t, f); };
    const auto all = [](auto* t, auto f) { return TransformExtensions::FindAllChildrensComponent<Marker>(t, f); };
    const auto child = [](auto* t, auto f) { return TransformExtensions::FindChildComponent<Marker>(t, f); };
    const auto allChild = [](auto* t, auto f) { return TransformExtensions::FindAllChildComponent<Marker>(t, f); };
    const auto childrens = [](auto* t, auto f) { return TransformExtensions::FindChildrensComponent<Marker>(t, f); };

    EXPECT_EQ(Run(own, a), (Labels{"a1"}));
    EXPECT_EQ(Run(ownAll, a), (Labels{"a1", "a2"}));
    EXPECT_EQ(Run(own, root), Labels{});
    // Depth first, in child order: everything under a, including ac, comes before b's subtree and
    // c.
    EXPECT_EQ(Run(all, root), (Labels{"a1", "a2", "ac", "bc", "c"}));
    EXPECT_EQ(Run(child, root), (Labels{"a1"}));
    // Takes the first marker of each direct child. That leaves out a2, and b contributes nothing
    // because its marker sits one level deeper.
    EXPECT_EQ(Run(allChild, root), (Labels{"a1", "c"}));
    EXPECT_EQ(Run(childrens, root), (Labels{"a1"}));
    // Under b only a grandchild carries one: the direct children come up empty, then b's subtree.
    auto* b = root->transform()->GetChild(1)->gameObject();
    EXPECT_EQ(Run(child, b), (Labels{"bc"}));
    EXPECT_EQ(Run(parents, root), Labels{});
    // The start object carries bc itself, yet nothing is found: the search begins one level up,
    // and neither b nor root has a marker.
    EXPECT_EQ(Run(parents, bChild), Labels{});
}

// A plain depth-first walk would meet "deep" first, since x precedes y. The search looks at all
// direct children before it goes into any subtree, so "near" wins.
TEST_F(SearchTest, ChildrensSearchPrefersDirectChildrenOverEarlierSubtrees) {
    // root2 ─┬─ x ── x_child (Marker deep)
    //        └─ y (Marker near)
    auto* root2 = NewObject("root2");
    auto* x = NewObject("x", root2->transform());
    Mark(NewObject("x_child", x->transform()), "deep");
    Mark(NewObject("y", root2->transform()), "near");
    const auto childrens = [](auto* t, auto f) { return TransformExtensions::FindChildrensComponent<Marker>(t, f); };
    EXPECT_EQ(Run(childrens, root2), (Labels{"near"}));
    // Child 1 is y. It has to be gone before the next search, so it is destroyed immediately; with
    // no marked direct child left, the search falls back to the subtrees.
    engine::DestroyImmediate(root2->transform()->GetChild(1)->gameObject());
    EXPECT_EQ(Run(childrens, root2), (Labels{"deep"}));
}

TEST_F(SearchTest, ParentsSearchStopsAtTheNearestCarrier) {
    // grand (Marker g) ── parent (Marker p) ── me
    auto* grand = NewObject("grand");
    Mark(grand, "g");
    auto* parent = NewObject("parent", grand->transform());
    Mark(parent, "p");
    auto* me = NewObject("me", parent->transform());
    const auto parents = [](auto* t, auto f) { return TransformExtensions::FindParentsComponent<Marker>(t, f); };
    EXPECT_EQ(Run(parents, me), (Labels{"p"}));
    // The start carries p, but its own marker is passed over and the next one above is reported.
    // From the topmost object there is nothing left to visit.
    EXPECT_EQ(Run(parents, parent), (Labels{"g"}));
    EXPECT_EQ(Run(parents, grand), Labels{});
}

TEST_F(TransformExtensionsTest, AxisSettersChangeOneComponent) {
    auto* parent = NewObject("parent");
    // The parent is moved and turned by 30 degrees so that world and local axes differ. A world
    // setter that wrote straight into the local position would then fail the checks below.
    parent->transform()->SetLocalPosition({10, 20, 0});
    parent->transform()->SetLocalEulerAngles({0, 0, 30});
    auto* go = NewObject("child", parent->transform());
    engine::Transform* t = go->transform();
    t->SetLocalPosition({1, 2, 3});
    t->SetLocalScale({2, 3, 4});

    TransformExtensions::AddLocalPositionX(t, 0.5f);
    TransformExtensions::SetLocalPositionY(t, -2);
    EXPECT_EQ(t->localPosition(), Vector3(1.5f, -2, 3));

    // Read after the local changes above, because the world setters must keep the y and z that
    // hold at this point.
    const Vector3 before = t->position();
    TransformExtensions::SetPositionX(t, 100);
    ExpectNear(t->position(), Vector3(100, before.y, before.z));
    TransformExtensions::AddPositionY(t, 1);
    ExpectNear(t->position(), Vector3(100, before.y + 1, before.z));

    TransformExtensions::SetEulerAnglesZ(t, 90);  // world: the local angle makes up the parent's 30
    EXPECT_NEAR(t->eulerAngles().z, 90, 1e-3f);
    EXPECT_NEAR(t->localEulerAngles().z, 60, 1e-3f);
    TransformExtensions::AddLocalEulerAnglesZ(t, 15);
    EXPECT_NEAR(t->localEulerAngles().z, 75, 1e-3f);

    TransformExtensions::SetLocalScaleY(t, 5);
    TransformExtensions::MulLocalScaleX(t, 1.5f);
    // x is 2 * 1.5 = 3, y was set to 5 and z keeps its 4. These values are exact in binary, so no
    // tolerance is needed.
    EXPECT_EQ(t->localScale(), Vector3(3, 5, 4));
    TransformExtensions::SetLocalScaleX(nullptr, 1);  // ignored
}

TEST_F(TransformExtensionsTest, DestroyAllChildrenRemovesThemAtOnce) {
    auto* parent = NewObject("parent");
    // Ref compares equal to nullptr once its object has been destroyed, which raw pointers can't
    // tell. No frame runs between the call and the checks, so a deferred destroy would fail here.
    std::vector<engine::Ref<engine::GameObject>> kids;
    for (int i = 0; i < 3; ++i) kids.emplace_back(NewObject("kid", parent->transform()));
    NewObject("grandkid", kids[0]->transform());
    TransformExtensions::DestroyAllChildren(parent->transform());
    EXPECT_EQ(parent->transform()->childCount(), 0);
    for (const auto& k : kids) EXPECT_EQ(k, nullptr);
    TransformExtensions::DestroyAllChildren(parent->transform());  // nothing left: nothing happens
    EXPECT_EQ(parent->transform()->childCount(), 0);
}

TEST(AnimationCurveExtensions, Smooth01IsTheEaseInOutCubic) {
    const auto& curve = zelvint::AnimationCurveExtensions::Smooth01();
    // The expected value is 3t² - 2t³; at 0.25 that is 0.1875 - 0.03125 = 0.15625.
    for (float t : {0.0f, 0.1f, 0.25f, 0.5f, 0.8f, 1.0f})
        EXPECT_NEAR(curve.Evaluate(t), 3 * t * t - 2 * t * t * t, 1e-6f);
    // Outside 0 to 1 the curve holds its end values instead of extrapolating the cubic.
    EXPECT_EQ(curve.Evaluate(-1), 0.0f);
    EXPECT_EQ(curve.Evaluate(2), 1.0f);
}

TEST(AnimationCurveExtensions, ExtremeKeyValues) {
    using engine::AnimationCurve;
    using engine::Keyframe;
    using zelvint::AnimationCurveExtensions;
    struct Case {
        std::vector<float> values;
        float max, min;
    };
    const float big = std::numeric_limits<float>::max();
    // The expected results show the starting values of both searches. The maximum starts at 0, so
    // a curve with keys -2 and -1 gives 0 and not -1. The minimum starts at the largest float,
    // which is what an empty curve returns.
    const Case cases[] = {
        {{}, 0, big},
        {{-2, -1}, 0, -2},
        {{0.5f, 3, 1}, 3, 0.5f},
        {{4}, 4, 4},
    };
    for (const auto& c : cases) {
        AnimationCurve curve;
        float time = 0;
        // Keys land at times 0, 1, 2 and so on. Only the key values count for the result, not the
        // curve between them.
        for (float v : c.values) curve.AddKey(Keyframe(time++, v, 10, 10));  // steep tangents overshoot between keys
        EXPECT_EQ(AnimationCurveExtensions::GetMax(curve), c.max);
        EXPECT_EQ(AnimationCurveExtensions::GetMin(curve), c.min);
    }
}

}  // namespace
