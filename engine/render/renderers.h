// World renderers: sprites, lines and the glow outline effect, sorted by layer and order.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/render/material.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_mesh.h"

namespace engine {

// Named sorting layers, back to front. "Default" always exists.
class SortingLayer {
public:
    static void SetLayers(std::vector<std::string> names);
    static const std::vector<std::string>& layers();
    // Position of a layer (unknown names sort with "Default").
    static int GetLayerValueFromName(const std::string& name);
};

class Renderer2D : public Behaviour {
public:
    std::string sortingLayerName = "Default";
    int sortingOrder = 0;
    // The renderer's own material (null: the default shader). sharedMaterial is the same object;
    // material() makes it this renderer's own copy first.
    std::shared_ptr<Material> sharedMaterial;
    std::shared_ptr<Material> material();
    void SetMaterial(std::shared_ptr<Material> m) {
        sharedMaterial = std::move(m);
        ownMaterial_ = true;
    }

    void OnEngineActivate() override;
    void OnEngineDeactivate() override;
    uint64_t sequence() const { return sequence_; }

private:
    bool ownMaterial_ = false;
    uint64_t sequence_ = 0;
};

class SpriteRenderer : public Renderer2D {
public:
    std::shared_ptr<Sprite> sprite;
    Color color = Color::white();
    bool flipX = false, flipY = false;
    SpriteDrawMode drawMode = SpriteDrawMode::Simple;
    Vector2 size{1, 1};  // for sliced and tiled, in local units

    // The drawn rectangle in local units.
    Rect localBounds() const;
    // Appends the sprite's quads in local units.
    void BuildQuads(std::vector<LocalQuad>& out) const;

    static const std::vector<SpriteRenderer*>& active();
};

class LineRenderer : public Renderer2D {
public:
    std::vector<Vector3> positions;
    bool useWorldSpace = true;
    bool loop = false;
    float startWidth = 0.1f, endWidth = 0.1f;  // world units
    Color startColor = Color::white(), endColor = Color::white();

    int positionCount() const { return static_cast<int>(positions.size()); }
    void SetPositionCount(int n) { positions.resize(static_cast<size_t>(std::max(0, n))); }
    void SetPosition(int i, Vector3 p) {
        if (i >= 0 && i < positionCount()) positions[static_cast<size_t>(i)] = p;
    }
    Vector3 GetPosition(int i) const {
        return i >= 0 && i < positionCount() ? positions[static_cast<size_t>(i)] : Vector3{};
    }
    void SetPositions(const std::vector<Vector3>& p) { positions = p; }

    static const std::vector<LineRenderer*>& active();
};

// A glow outline around every sprite below this object, in the colour m_Color (transparent:
// no outline). width is the glow's reach in pixels of the reference screen.
class OutlineEffect : public Behaviour {
public:
    Color m_Color{1, 1, 1, 0};
    float width = 6.0f;

    void OnEngineActivate() override;
    void OnEngineDeactivate() override;
    static const std::vector<OutlineEffect*>& active();
};

}  // namespace engine
