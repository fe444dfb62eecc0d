/*
 * Keeps the pointer and key state that the platform writes and game code reads: BeginFrame clears
 * the down and up edges, so it must run before the new frame's events are fed, while held state
 * lasts until the matching release or Reset.
 */
#include "engine/core/input.h"

#include <algorithm>

namespace engine {

// Escape and Back answer for each other here, but GetKey keeps them apart.
bool Input::GetKeyDown(KeyCode k) {
    if (k == KeyCode::Escape || k == KeyCode::Back) {
        return std::find(keysDown_.begin(), keysDown_.end(), KeyCode::Escape) != keysDown_.end() ||
               std::find(keysDown_.begin(), keysDown_.end(), KeyCode::Back) != keysDown_.end();
    }
    return std::find(keysDown_.begin(), keysDown_.end(), k) != keysDown_.end();
}

bool Input::GetKey(KeyCode k) { return std::find(keysHeld_.begin(), keysHeld_.end(), k) != keysHeld_.end(); }

void Input::BeginFrame() {
    down_ = false;
    up_ = false;
    keysDown_.clear();
}

void Input::PointerDown(Vector2 p) {
    pointer_ = p;
    down_ = true;
    held_ = true;
}

void Input::PointerMove(Vector2 p) { pointer_ = p; }

void Input::PointerUp(Vector2 p) {
    pointer_ = p;
    up_ = true;
    held_ = false;
}

void Input::KeyDown(KeyCode k) {
    keysDown_.push_back(k);
    // A repeated press adds another down edge but is held only once.
    if (!GetKey(k)) keysHeld_.push_back(k);
}

void Input::KeyUp(KeyCode k) { std::erase(keysHeld_, k); }

void Input::Reset() {
    pointer_ = {};
    down_ = held_ = up_ = false;
    keysDown_.clear();
    keysHeld_.clear();
}

}  // namespace engine
