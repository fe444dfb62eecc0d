// A fresh world with a 750 x 1334 screen, an event system and helpers that build interface trees.
#pragma once

#include <filesystem>

#include "engine/core/screen.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/render/renderers.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "tests/core/core_test_support.h"

namespace uitest {

using namespace engine;

// Screen size and sorting layers are set through static calls, so each test sets them again
// instead of relying on what ran before. A gesture is written as a sequence of Down, Move and Up,
// each running one whole engine frame; Idle lets time pass between them.
class UiTest : public coretest::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        Screen::SetSize(750, 1334);
        SortingLayer::SetLayers({"Default", "Dialog"});
        NewObject("EventSystem")->AddComponent<EventSystem>();
    }
    // The layer list is put back to the single Default layer, because Dialog is known only to
    // these tests.
    void TearDown() override {
        SortingLayer::SetLayers({"Default"});
        WorldTest::TearDown();
    }

    Canvas* MakeCanvas(const std::string& name, int order = 0, const std::string& layer = "Default") {
        GameObject* go = GameObject::Create(name, nullptr, true);
        auto* c = go->AddComponent<Canvas>();
        c->sortingOrder = order;
        c->sortingLayerName = layer;
        go->AddComponent<CanvasScaler>();
        return c;
    }
    // A centred rectangle of the given size at an offset from its parent's centre.
    GameObject* MakeRect(const std::string& name, Component* parent, Vector2 size, Vector2 pos = {}) {
        GameObject* go = GameObject::Create(name, parent->transform(), true);
        // The cast is unchecked: it relies on the true passed to Create giving the object a
        // RectTransform. Keep the two together.
        auto* rt = static_cast<RectTransform*>(go->transform());
        rt->sizeDelta = size;
        rt->anchoredPosition = pos;
        return go;
    }
    Image* MakeImage(const std::string& name, Component* parent, Vector2 size, Vector2 pos = {}) {
        return MakeRect(name, parent, size, pos)->AddComponent<Image>();
    }
    // The image sits on the button's own object and doubles as its targetGraphic, so one rectangle
    // is both what is drawn and what the button tints.
    Button* MakeButton(const std::string& name, Component* parent, Vector2 size, Vector2 pos = {}) {
        Image* img = MakeImage(name, parent, size, pos);
        auto* b = img->gameObject()->AddComponent<Button>();
        b->targetGraphic = img;
        return b;
    }
    // Screen point of the canvas point p (canvas centre at the origin, 1 unit = 1 px here).
    static Vector2 At(Vector2 p) { return {375 + p.x, 667 + p.y}; }

    // BeginFrame has to come before the pointer event, so that the event belongs to the frame that
    // Engine::Frame then runs.
    void Down(Vector2 p) {
        Input::BeginFrame();
        Input::PointerDown(p);
        engine::Engine::Frame(1.0f / 60);
    }
    void Move(Vector2 p) {
        Input::BeginFrame();
        Input::PointerMove(p);
        engine::Engine::Frame(1.0f / 60);
    }
    void Up(Vector2 p) {
        Input::BeginFrame();
        Input::PointerUp(p);
        engine::Engine::Frame(1.0f / 60);
    }
    // Unlike the pointer helpers, this also advances realTime_, by the same dt as the frame.
    // Idle(15) therefore adds 15/60 = 0.25 s.
    void Idle(int frames = 1, float dt = 1.0f / 60) {
        for (int i = 0; i < frames; ++i) {
            Input::BeginFrame();
            realTime_ += dt;
            engine::Engine::Frame(dt);
        }
    }
};

}  // namespace uitest
