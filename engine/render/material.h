// Materials and named shaders. The renderer is SDL_Renderer, so a shader here is one of a few
// drawing strategies emulated on it, looked up by name:
//   "Sprites/Default" (alias "UI/Default"): the texture tinted by the colour;
//   "Zelvint/TextureMix": _MainTex and _SubTex mixed by _TexLerp (0 = only _MainTex);
//   "Zelvint/GlowOutline": the sprite with a soft glow outline of colour m_Color around it.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/render/texture.h"

namespace engine {

enum class ShaderKind { Default = 0, TextureMix = 1, GlowOutline = 2 };

class Shader {
public:
    std::string name;
    ShaderKind kind = ShaderKind::Default;

    // Null when no shader has that name.
    static std::shared_ptr<Shader> Find(const std::string& name);
    // Adds a name for one of the strategies (an existing name is replaced).
    static void Register(const std::string& name, ShaderKind kind);
    static std::shared_ptr<Shader> DefaultShader();
};

class Material {
public:
    Material();
    explicit Material(std::shared_ptr<Shader> shader);
    // A copy (a renderer's own material instance).
    std::shared_ptr<Material> Clone() const { return std::make_shared<Material>(*this); }

    std::shared_ptr<Shader> shader;
    std::string name;

    static int PropertyToID(const std::string& name);
    static const std::string& PropertyName(int id);

    void SetFloat(const std::string& name, float v) { floats_[PropertyToID(name)] = v; }
    void SetFloat(int id, float v) { floats_[id] = v; }
    float GetFloat(const std::string& name) const { return GetFloat(PropertyToID(name)); }
    float GetFloat(int id) const;
    void SetColor(const std::string& name, Color c) { colors_[PropertyToID(name)] = c; }
    Color GetColor(const std::string& name) const;
    void SetTexture(const std::string& name, std::shared_ptr<Texture2D> t) {
        textures_[PropertyToID(name)] = std::move(t);
    }
    std::shared_ptr<Texture2D> GetTexture(const std::string& name) const;
    bool HasProperty(const std::string& name) const;

    // "_MainTex" and "_Color".
    std::shared_ptr<Texture2D> mainTexture() const { return GetTexture("_MainTex"); }
    void SetMainTexture(std::shared_ptr<Texture2D> t) { SetTexture("_MainTex", std::move(t)); }
    Color color() const;
    void SetColor(Color c) { SetColor("_Color", c); }

    ShaderKind kind() const { return shader ? shader->kind : ShaderKind::Default; }

private:
    std::map<int, float> floats_;
    std::map<int, Color> colors_;
    std::map<int, std::shared_ptr<Texture2D>> textures_;
};

}  // namespace engine
