// The tint of a control carried over to the graphics inside it: disabled at start without a fade,
// fades back when enabled, and the pressed tint following a real pointer in and out.
#include <gtest/gtest.h>

#include "tests/ui/ui_test_support.h"
#include "ui/sync_button_color.h"
#include "ui/sync_button_pressed_color.h"

using namespace uitest;
using zelvint::SyncButtonColor;
using zelvint::SyncButtonPressedColor;

namespace {

// White, so an expected icon colour is the tint itself: white × 0.8 grey is 0.8 grey.
constexpr Color kIcon = Color::white();
// Three unequal channels below 1 show that a tint multiplies the graphic's own colour instead of
// replacing it: under the disabled tint this becomes (0.25, 0.2, 0.1, 0.5).
constexpr Color kLabel{0.5f, 0.4f, 0.2f, 1};

void ExpectColor(Color actual, Color expected, const char* what) {
    EXPECT_NEAR(actual.r, expected.r, 1e-3) << what;
    EXPECT_NEAR(actual.g, expected.g, 1e-3) << what;
    EXPECT_NEAR(actual.b, expected.b, 1e-3) << what;
    EXPECT_NEAR(actual.a, expected.a, 1e-3) << what;
}

// Strictly between two colours on every channel that differs: a fade under way, not a jump.
bool Between(Color c, Color from, Color to) {
    // A channel that is equal at both ends has to hold still, while the others must lie inside the
    // range by more than 1e-4, so either end colour fails. From white to the pressed tint, red
    // must be between 0.8 and 1 while alpha stays at 1.
    auto mid = [](float v, float a, float b) {
        return a == b ? std::fabs(v - a) < 1e-4f : (v > std::min(a, b) + 1e-4f && v < std::max(a, b) - 1e-4f);
    };
    return mid(c.r, from.r, to.r) && mid(c.g, from.g, to.g) && mid(c.b, from.b, to.b) && mid(c.a, from.a, to.a);
}

class SyncTint : public UiTest {
protected:
    // A 300 × 120 button at the canvas centre with an icon and a nested label inside.
    void MakeTintedButton(bool interactable) {
        Canvas* canvas = MakeCanvas("Canvas");
        button = MakeButton("Button", canvas, {300, 120});
        button->colors.pressedColor = {0.8f, 0.8f, 0.8f, 1};
        button->colors.disabledColor = {0.5f, 0.5f, 0.5f, 0.5f};
        // The SyncButtonColor tests count frames against this length: 3 frames must fall inside
        // the fade and 20 must outlast it.
        button->colors.fadeDuration = 0.2f;
        icon = MakeImage("Icon", button, {60, 60});
        icon->color = kIcon;
        icon->raycastTarget = false;
        // The label sits two levels below the button, so a search of direct children alone would
        // miss it.
        GameObject* row = MakeRect("Row", button, {200, 80});
        label = row->AddComponent<Text>();
        label->color = kLabel;
        label->raycastTarget = false;
        // Set before a test adds its sync component, so the component meets a control that is
        // already enabled or disabled.
        button->SetInteractable(interactable);
    }

    // Null until MakeTintedButton fills them in, so each test calls it first.
    Button* button = nullptr;
    Image* icon = nullptr;
    Text* label = nullptr;
};

TEST_F(SyncTint, DisabledAtStartShowsTheDisabledTintAtOnceAndEnablingFadesItBack) {
    MakeTintedButton(false);
    auto* sync = button->gameObject()->AddComponent<SyncButtonColor>();
    const Color disabled = button->colors.disabledColor;
    // Read with no frame in between, so the tint must already be applied when AddComponent
    // returns.
    ExpectColor(icon->color, kIcon * disabled, "icon at once");
    ExpectColor(label->color, kLabel * disabled, "nested label at once");
    Idle(3);
    ExpectColor(icon->color, kIcon * disabled, "no fade starts by itself");
    EXPECT_FLOAT_EQ(sync->fadeDuration, 0.2f) << "taken from the control";
    ExpectColor(static_cast<Image*>(button->targetGraphic.get())->color, Color::white(),
                "the control's own graphic is the toolkit's");

    button->SetInteractable(true);
    Idle(3);
    EXPECT_TRUE(Between(icon->color, kIcon * disabled, kIcon)) << "fades, does not jump";
    Idle(20);
    ExpectColor(icon->color, kIcon, "icon back to its own colour");
    ExpectColor(label->color, kLabel, "label back to its own colour");

    button->SetInteractable(false);
    Idle(3);
    EXPECT_TRUE(Between(label->color, kLabel, kLabel * disabled));
    Idle(20);
    ExpectColor(label->color, kLabel * disabled, "disabled again after the fade");
}

TEST_F(SyncTint, AControlWithoutColourTintIsLeftAlone) {
    MakeTintedButton(false);
    // Must come before the component is added: the button is disabled, so a tint applied at the
    // start would already halve the icon's white.
    button->transition = Selectable::Transition::None;
    button->gameObject()->AddComponent<SyncButtonColor>();
    button->SetInteractable(true);
    // The button ends up disabled, so a tint applied by mistake would still be visible after the
    // 20 frames.
    button->SetInteractable(false);
    Idle(20);
    ExpectColor(icon->color, kIcon, "untouched");
}

TEST_F(SyncTint, PressDragOutDragInAndReleaseFadeTheInnerGraphics) {
    MakeTintedButton(true);
    auto* sync = button->gameObject()->AddComponent<SyncButtonPressedColor>();
    // Stops the test here on a wrong count, since the colour checks below assume exactly these two
    // graphics.
    ASSERT_EQ(sync->syncGraphics.size(), 2u) << "the icon and the nested label, not the button's own image";
    const Color pressed = button->colors.pressedColor;
    const Vector2 inside = At({0, 0}), outside = At({0, 400});

    Down(inside);
    EXPECT_TRUE(sync->isPressed);
    Idle(2);
    EXPECT_TRUE(Between(icon->color, kIcon, pressed)) << "a fade toward the pressed tint";
    Idle(10);
    ExpectColor(icon->color, {0.8f, 0.8f, 0.8f, 1}, "white × pressed");
    // (0.5, 0.4, 0.2) × 0.8 gives (0.4, 0.32, 0.16), alpha still 1.
    ExpectColor(label->color, kLabel * pressed, "label × pressed");

    // Leaving takes away the tint but not the held state, which is what lets the return below tint
    // again without a new Down.
    Move(outside);
    Idle(10);
    ExpectColor(icon->color, kIcon, "dragged out: back to its own colour");
    EXPECT_TRUE(sync->isPressed) << "still held";

    Move(inside);
    Idle(1);
    EXPECT_TRUE(Between(label->color, kLabel, kLabel * pressed));
    Idle(10);
    ExpectColor(label->color, kLabel * pressed, "dragged back in: pressed again");

    Up(inside);
    EXPECT_FALSE(sync->isPressed);
    Idle(10);
    ExpectColor(icon->color, kIcon, "released");
    ExpectColor(label->color, kLabel, "released");

    // The same out-and-in as above, now with isPressed false: entering alone must not tint.
    Move(outside);
    Move(inside);
    Idle(10);
    ExpectColor(icon->color, kIcon, "hovering without a press changes nothing");
}

// A quick out-and-in inside one fade: the older fade's clean-up must not leave two fades fighting.
TEST_F(SyncTint, AQuickOutAndInEndsAtThePressedTint) {
    MakeTintedButton(true);
    button->gameObject()->AddComponent<SyncButtonPressedColor>();
    const Vector2 inside = At({0, 0}), outside = At({0, 400});
    Down(inside);
    Idle(3);
    Move(outside);
    Idle(3);
    Move(inside);
    // Long enough for every fade begun above to end, so a late write from an older one would show
    // in the final colour.
    Idle(30);
    ExpectColor(icon->color, button->colors.pressedColor, "pressed");
}

// The second disable arrives while the label is between its two colours. The tint must be applied
// to the label's own colour, not the one on screen: with red at 0.35 halfway, multiplying again
// would give 0.175 instead of 0.25.
TEST_F(SyncTint, DisablingAgainDuringTheFadeBackEndsAtTheDisabledTint) {
    MakeTintedButton(false);
    button->gameObject()->AddComponent<SyncButtonColor>();
    Idle(1);
    button->SetInteractable(true);
    Idle(4);
    button->SetInteractable(false);
    Idle(30);
    ExpectColor(label->color, kLabel * button->colors.disabledColor, "disabled once, not twice");
}

}  // namespace
