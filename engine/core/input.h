// Input state for the frame: the primary pointer (mouse or first touch) and keys.
// The platform layer feeds it before each frame; game code reads it.
#pragma once

#include <vector>

#include "engine/core/math.h"

namespace engine {

enum class KeyCode { None = 0, Escape, Back, Space, Return, Left, Right, Up, Down };

class Input {
public:
    // Pointer in screen pixels, origin at the bottom-left (as the camera's screen space).
    static Vector3 mousePosition() { return {pointer_.x, pointer_.y, 0}; }
    static bool GetMouseButtonDown(int button) { return button == 0 && down_; }
    static bool GetMouseButton(int button) { return button == 0 && held_; }
    static bool GetMouseButtonUp(int button) { return button == 0 && up_; }
    static bool GetKeyDown(KeyCode k);
    static bool GetKey(KeyCode k);
    static int touchCount() { return held_ ? 1 : 0; }
    // Switches all pointer input off (the interface's input lock).
    static bool enabled() { return enabled_; }

    // ---- platform side ----
    static void BeginFrame();  // clears the per-frame edges
    static void PointerDown(Vector2 screen);
    static void PointerMove(Vector2 screen);
    static void PointerUp(Vector2 screen);
    static void KeyDown(KeyCode k);
    static void KeyUp(KeyCode k);
    static void Reset();

private:
    static inline Vector2 pointer_{};
    static inline bool down_ = false, held_ = false, up_ = false;
    static inline bool enabled_ = true;
    static inline std::vector<KeyCode> keysDown_, keysHeld_;
};

}  // namespace engine
