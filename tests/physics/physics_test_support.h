// Helpers for physics tests: a fresh world per test, bodies made in one line, and a behaviour
// that records every contact callback it hears.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/io/log.h"
#include "engine/physics/internal/physics_world.h"
#include "engine/physics/physics2d.h"
#include "tests/core/core_test_support.h"

namespace phystest {

using namespace engine;

// Records callbacks as "<kind> <other object's name>", with the step they came in.
class Recorder : public Behaviour {
public:
    // The kind and the name share one string with a single space between them, the layout that
    // Count and Sequence rely on.
    struct Entry {
        std::string what;
        long long step;
    };
    std::vector<Entry> log;
    // Optional hooks. An empty one is skipped, and a set one runs after its entry is in the log.
    std::function<void(const Collision2D&)> onEnter, onStay, onExit;
    std::function<void(Collider2D&)> onTriggerEnter, onTriggerExit;
    // Overwritten on each collision enter, so after several they describe the latest one. Trigger
    // callbacks leave them alone.
    Vector2 enterPoint{}, enterNormal{}, enterRelative{};
    int enterContacts = 0;

    // The fields are filled before the hook runs, so onEnter can already read them. Reading
    // contact 0 requires that an enter arrives with at least one contact.
    void OnCollisionEnter2D(const Collision2D& c) override {
        Add("enter " + c.gameObject->name());
        enterPoint = c.GetContact(0).point;
        enterNormal = c.GetContact(0).normal;
        enterRelative = c.relativeVelocity;
        enterContacts = c.contactCount();
        if (onEnter) onEnter(c);
    }
    void OnCollisionStay2D(const Collision2D& c) override {
        Add("stay " + c.gameObject->name());
        if (onStay) onStay(c);
    }
    void OnCollisionExit2D(const Collision2D& c) override {
        Add("exit " + c.gameObject->name());
        if (onExit) onExit(c);
    }
    void OnTriggerEnter2D(Collider2D& other) override {
        Add("tenter " + other.gameObject()->name());
        if (onTriggerEnter) onTriggerEnter(other);
    }
    void OnTriggerStay2D(Collider2D& other) override { Add("tstay " + other.gameObject()->name()); }
    void OnTriggerExit2D(Collider2D& other) override {
        Add("texit " + other.gameObject()->name());
        if (onTriggerExit) onTriggerExit(other);
    }

    // Matches only at the start of an entry, so "enter" does not count "tenter". A name is matched
    // as a prefix too: "enter Ball" also counts "enter Ball2".
    int Count(const std::string& prefix) const {
        int n = 0;
        for (const auto& e : log)
            if (e.what.rfind(prefix, 0) == 0) ++n;
        return n;
    }
    // The kinds in order, repeats folded: "enter stay exit".
    std::string Sequence() const {
        std::string out, last;
        for (const auto& e : log) {
            const std::string kind = e.what.substr(0, e.what.find(' '));
            // Only neighbouring repeats fold: enter, stay, stay, exit, enter gives "enter stay
            // exit enter". Names are ignored, so enters from two objects in a row become one.
            if (kind == last) continue;
            if (!out.empty()) out += ' ';
            out += kind;
            last = kind;
        }
        return out;
    }

private:
    // The step count is read while the callback runs, which ties the entry to that moment.
    void Add(std::string s) { log.push_back({std::move(s), Physics2D::stepCount()}); }
};

// Whether a captured line of that level contains the text.
inline bool Logged(const ScopedLogCapture& log, LogLevel level, const std::string& text) {
    // Level and text must match on the same line.
    for (const LogLine& l : log.lines())
        if (l.level == level && l.text.find(text) != std::string::npos) return true;
    return false;
}

class PhysicsTest : public coretest::WorldTest {
protected:
    // A fixed number, which does not follow a test that changes Time::fixedDeltaTime().
    static constexpr float kStep = 0.02f;

    // One frame holding exactly one physics step (at the default fixed step).
    void StepOnce() { Frame(Time::fixedDeltaTime() / std::max(Time::timeScale(), 1e-6f)); }
    // Each step gets a frame of its own. With a fixed step of 0.02 and a time scale of 0.5,
    // StepOnce asks for a frame of 0.04.
    void Steps(int n) {
        for (int i = 0; i < n; ++i) StepOnce();
    }

    GameObject* Body(const std::string& name, Vector2 pos, RigidbodyType2D type = RigidbodyType2D::Dynamic,
                     Transform* parent = nullptr) {
        GameObject* go = NewObject(name, parent);
        // The object is placed before its Rigidbody2D is added, so the body starts out at pos.
        go->transform()->SetPosition({pos.x, pos.y, 0});
        go->AddComponent<Rigidbody2D>()->SetBodyType(type);
        return go;
    }
    GameObject* Ball(const std::string& name, Vector2 pos, float radius = 0.5f,
                     RigidbodyType2D type = RigidbodyType2D::Dynamic) {
        GameObject* go = Body(name, pos, type);
        // The collider comes last, once the body exists and has its type.
        go->AddComponent<CircleCollider2D>()->SetRadius(radius);
        return go;
    }
    GameObject* Crate(const std::string& name, Vector2 pos, Vector2 size,
                      RigidbodyType2D type = RigidbodyType2D::Dynamic) {
        GameObject* go = Body(name, pos, type);
        go->AddComponent<BoxCollider2D>()->SetSize(size);
        return go;
    }
    // A static box collider without a body.
    GameObject* Ground(const std::string& name = "Ground", Vector2 pos = {0, -0.5f}, Vector2 size = {20, 1}) {
        GameObject* go = NewObject(name);
        // With the defaults the box is centred at y -0.5 and 1 high, so its top lies at y 0 and a
        // Ball of radius 0.5 rests near y 0.5.
        go->transform()->SetPosition({pos.x, pos.y, 0});
        go->AddComponent<BoxCollider2D>()->SetSize(size);
        return go;
    }
    static Vector2 Pos(GameObject* go) {
        const Vector3 p = go->transform()->position();
        return {p.x, p.y};
    }
    // Meant for objects made by Body, Ball or Crate; Ground adds no Rigidbody2D.
    static Rigidbody2D* RB(GameObject* go) { return go->GetComponent<Rigidbody2D>(); }
    // Dereferenced unchecked, so a current world must exist when this is called.
    static PhysicsWorld& W() { return *PhysicsWorld::Current(); }
};

}  // namespace phystest
