// The physics layer against Box2D itself: one scene of 200 dynamic bodies and 50 hinges (150
// loose circles and boxes in a walled bin with a turning paddle that keeps them moving, and ten
// chains of five links), built once through engine/physics and once directly with Box2D, and
// stepped side by side in the same run. The layer's extra work is the transform sync, the
// contact bookkeeping and the callbacks after each step. Both worlds are made with the same
// float operations, so they simulate exactly the same thing.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_figures.h"
#include "engine/core/engine.h"
#include "engine/io/log.h"
#include "engine/physics/internal/physics_world.h"
#include "engine/physics/physics2d.h"
#include "engine/render/render_system.h"

namespace {

constexpr float kStep = 0.02f;
constexpr int kLooseBodies = 150;
constexpr int kChains = 10;
constexpr int kLinks = 5;

void Require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "physics_bench: %s\n", what);
    std::exit(1);
}

// ---- The scene, described once --------------------------------------------------------------
struct Solid {
    float x, y, w, h;  // a static box
};
const Solid kSolids[] = {{0, -0.5f, 24, 1}, {-12, 12, 1, 26}, {12, 12, 1, 26}};
constexpr float kPaddleY = 3, kPaddleSpeed = 60;  // degrees per second

b2Vec2 LoosePosition(int i) { return {-7.0f + static_cast<float>(i % 15), 12.0f + static_cast<float>(i / 15) * 0.9f}; }
bool LooseIsBall(int i) { return i % 2 == 0; }
b2Vec2 HookPosition(int c) { return {-9.0f + 2.0f * static_cast<float>(c), 10.5f}; }
b2Vec2 LinkPosition(int c, int k) { return HookPosition(c) - b2Vec2(0, 0.6f * static_cast<float>(k + 1)); }

// ---- Through the layer ------------------------------------------------------------------------
void BuildLayerScene() {
    using namespace engine;
    Engine::ResetWorld();
    RenderSystem::SetEnabled(false);
    auto at = [](GameObject* go, b2Vec2 p) { go->transform()->SetPosition({p.x, p.y, 0}); };
    for (const Solid& s : kSolids) {
        GameObject* go = GameObject::Create("Solid");
        at(go, {s.x, s.y});
        go->AddComponent<BoxCollider2D>()->SetSize({s.w, s.h});
    }
    GameObject* paddle = GameObject::Create("Paddle");
    at(paddle, {0, kPaddleY});
    auto* pb = paddle->AddComponent<Rigidbody2D>();
    pb->SetBodyType(RigidbodyType2D::Kinematic);
    pb->SetAngularVelocity(kPaddleSpeed);
    paddle->AddComponent<BoxCollider2D>()->SetSize({8, 0.4f});
    for (int i = 0; i < kLooseBodies; ++i) {
        GameObject* go = GameObject::Create("Loose");
        at(go, LoosePosition(i));
        go->AddComponent<Rigidbody2D>();
        if (LooseIsBall(i))
            go->AddComponent<CircleCollider2D>()->SetRadius(0.3f);
        else
            go->AddComponent<BoxCollider2D>()->SetSize({0.5f, 0.5f});
    }
    for (int c = 0; c < kChains; ++c) {
        GameObject* hook = GameObject::Create("Hook");
        at(hook, HookPosition(c));
        auto* previous = hook->AddComponent<Rigidbody2D>();
        previous->SetBodyType(RigidbodyType2D::Static);
        for (int k = 0; k < kLinks; ++k) {
            GameObject* link = GameObject::Create("Link");
            at(link, LinkPosition(c, k));
            auto* rb = link->AddComponent<Rigidbody2D>();
            link->AddComponent<CircleCollider2D>()->SetRadius(0.2f);
            auto* hinge = link->AddComponent<HingeJoint2D>();
            hinge->SetAnchor({0, 0.3f});
            hinge->SetConnectedBody(previous);
            previous = rb;
        }
    }
}

void LayerStep() { engine::Engine::Frame(kStep); }

// ---- Directly with Box2D ---------------------------------------------------------------------
// The same float operations as the layer, so that both worlds simulate exactly the same thing.
void SetUnitMass(b2Body* b) {
    b2MassData md;
    b->GetFixtureList()->GetShape()->ComputeMass(&md, 1);
    b2Vec2 center = md.mass * md.center;
    center *= 1.0f / md.mass;
    const float k = 1.0f / md.mass;
    md.mass = 1;
    md.center = center;
    md.I *= k;
    b->SetMassData(&md);
}

b2PolygonShape Box(float w, float h) {
    const float x = w * 0.5f, y = h * 0.5f;
    const b2Vec2 corners[4] = {{-x, -y}, {x, -y}, {x, y}, {-x, y}};
    b2PolygonShape box;
    box.Set(corners, 4);
    return box;
}

std::unique_ptr<b2World> BuildRawScene() {
    auto world = std::make_unique<b2World>(b2Vec2(0, -9.81f));
    b2BodyDef groundDef;
    b2Body* ground = world->CreateBody(&groundDef);
    (void)ground;
    for (const Solid& s : kSolids) {
        b2BodyDef bd;
        bd.position.Set(s.x, s.y);
        const b2PolygonShape box = Box(s.w, s.h);
        b2FixtureDef sd;
        sd.shape = &box;
        sd.friction = 0.4f;
        world->CreateBody(&bd)->CreateFixture(&sd);
    }
    {
        b2BodyDef bd;
        bd.type = b2_kinematicBody;
        bd.position.Set(0, kPaddleY);
        bd.angularVelocity = kPaddleSpeed * engine::Mathf::Deg2Rad;
        bd.angularDamping = 0.05f;
        const b2PolygonShape box = Box(8, 0.4f);
        b2FixtureDef pd;
        pd.shape = &box;
        pd.friction = 0.4f;
        world->CreateBody(&bd)->CreateFixture(&pd);
    }
    b2FixtureDef fd;
    fd.friction = 0.4f;
    fd.density = 0;
    for (int i = 0; i < kLooseBodies; ++i) {
        b2BodyDef bd;
        bd.type = b2_dynamicBody;
        bd.position = LoosePosition(i);
        bd.angularDamping = 0.05f;
        b2Body* b = world->CreateBody(&bd);
        b2CircleShape circle;
        circle.m_radius = 0.3f;
        const b2PolygonShape box = Box(0.5f, 0.5f);
        fd.shape = LooseIsBall(i) ? static_cast<const b2Shape*>(&circle) : static_cast<const b2Shape*>(&box);
        b->CreateFixture(&fd);
        SetUnitMass(b);
    }
    for (int c = 0; c < kChains; ++c) {
        b2BodyDef hd;
        hd.position = HookPosition(c);
        b2Body* previous = world->CreateBody(&hd);
        for (int k = 0; k < kLinks; ++k) {
            b2BodyDef bd;
            bd.type = b2_dynamicBody;
            bd.position = LinkPosition(c, k);
            bd.angularDamping = 0.05f;
            b2Body* b = world->CreateBody(&bd);
            b2CircleShape circle;
            circle.m_radius = 0.2f;
            fd.shape = &circle;
            b->CreateFixture(&fd);
            SetUnitMass(b);
            b2RevoluteJointDef jd;
            jd.bodyA = b;
            jd.bodyB = previous;
            jd.localAnchorA.Set(0, 0.3f);
            jd.localAnchorB = previous->GetLocalPoint(b->GetWorldPoint(jd.localAnchorA));
            jd.referenceAngle = previous->GetAngle() - b->GetAngle();
            world->CreateJoint(&jd);
            previous = b;
        }
    }
    return world;
}

std::unique_ptr<b2World> g_raw;
void RawStep() { g_raw->Step(kStep, 8, 3); }

template <typename F>
double TimeNs(int calls, F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) f();
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / calls;
}

double Median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// The fastest slices: the work itself, with as little as possible of what else the machine did.
double LowQuartile(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 4), v.end());
    return v[v.size() / 4];
}

void BM_LayerStep(benchmark::State& state) {
    BuildLayerScene();
    for (int i = 0; i < 100; ++i) LayerStep();
    for (auto _ : state) LayerStep();
}
BENCHMARK(BM_LayerStep)->Unit(benchmark::kMicrosecond);

void BM_Box2DStep(benchmark::State& state) {
    g_raw = BuildRawScene();
    for (int i = 0; i < 100; ++i) RawStep();
    for (auto _ : state) RawStep();
    g_raw.reset();
}
BENCHMARK(BM_Box2DStep)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    engine::Log::SetQuiet(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Both scenes are rebuilt for every round and advance through the same seconds side by
    // side, in alternating slices: the bodies have fallen into the bin and onto the paddle by
    // the measured steps, and both worlds are still bit for bit the same there, so they do the
    // same work (checked below).
    std::vector<double> layer, raw;
    int identicalRounds = 0, awake = 0, contacts = 0;
    for (int round = 0; round < 30; ++round) {
        BuildLayerScene();
        g_raw = BuildRawScene();
        for (int i = 0; i < 100; ++i) {
            LayerStep();
            RawStep();
        }
        for (int slice = 0; slice < 4; ++slice) {
            raw.push_back(TimeNs(10, RawStep));
            layer.push_back(TimeNs(10, LayerStep));
        }
        engine::PhysicsWorld* w = engine::PhysicsWorld::Current();
        Require(w != nullptr, "no physics world");
        Require(w->world().GetJointCount() == kChains * kLinks && g_raw->GetJointCount() == kChains * kLinks,
                "joints missing");
        bool same = w->world().GetBodyCount() == g_raw->GetBodyCount();
        awake = 0;
        for (b2Body *a = w->world().GetBodyList(), *b = g_raw->GetBodyList(); same && a && b;
             a = a->GetNext(), b = b->GetNext()) {
            same = a->GetPosition() == b->GetPosition() && a->GetAngle() == b->GetAngle();
            awake += a->GetType() == b2_dynamicBody && a->IsAwake() ? 1 : 0;
        }
        identicalRounds += same ? 1 : 0;
        contacts = w->world().GetContactCount();
        g_raw.reset();
    }
    Require(awake > 150, "the scene fell asleep: nothing is being measured");
    Require(identicalRounds == 30, "the two worlds did not simulate the same thing");
    const double layerNs = LowQuartile(layer), rawNs = LowQuartile(raw);
    std::printf("layer: %.1f us/step, box2d: %.1f us/step (fastest quarter of slices; %d awake, %d contacts)\n",
                layerNs / 1e3, rawNs / 1e3, awake, contacts);
    std::printf("median slices: layer %.1f us/step, box2d %.1f us/step (ratio %.3f)\n", Median(layer) / 1e3,
                Median(raw) / 1e3, Median(layer) / Median(raw));

    bench::ReportFigure("physics.step_ms", layerNs / 1e6, 1.0, "ms");
    bench::ReportFigure("physics.box2d_step_ms", rawNs / 1e6, 1.0, "ms");
    bench::ReportFigure("physics.layer_over_box2d_ratio", layerNs / rawNs, 1.15, "ratio");
    engine::Engine::ResetWorld();
    return 0;
}
