// Bases of the gimmicks: things that react when the character sticks to them (ConnectGimmick),
// the effect of a switch (SwitchGimmick), and a one-shot switch the character trips (FirstTouch).
#pragma once

#include <string_view>

#include "engine/core/engine.h"
#include "engine/physics/collision2d.h"

namespace zelvint {

// Every bone of every skin is named with this prefix; gimmicks recognise the character by it.
inline constexpr std::string_view kBonePrefix = "bone_kinoko_";
inline bool IsBone(const engine::GameObject* go) { return go && go->name().find(kBonePrefix) != std::string::npos; }

class ConnectGimmick : public engine::Behaviour {
public:
    virtual void Connect() = 0;
};

class SwitchGimmick : public engine::Behaviour {
public:
    virtual void On() = 0;
};

class FirstTouch : public engine::Behaviour {
public:
    engine::Ref<SwitchGimmick> switchGimmick;
    bool isOn = false;

    void OnCollisionEnter2D(const engine::Collision2D& collision) override;
    virtual void On();
};

}  // namespace zelvint
