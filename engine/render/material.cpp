#include "engine/render/material.h"

#include <unordered_map>
#include <vector>

namespace engine {
namespace {

std::map<std::string, std::shared_ptr<Shader>>& Registry() {
    static std::map<std::string, std::shared_ptr<Shader>> r = [] {
        std::map<std::string, std::shared_ptr<Shader>> m;
        auto add = [&](const char* n, ShaderKind k) {
            auto s = std::make_shared<Shader>();
            s->name = n;
            s->kind = k;
            m[n] = s;
        };
        add("Sprites/Default", ShaderKind::Default);
        add("UI/Default", ShaderKind::Default);
        add("Zelvint/TextureMix", ShaderKind::TextureMix);
        add("Zelvint/GlowOutline", ShaderKind::GlowOutline);
        return m;
    }();
    return r;
}

struct Ids {
    std::unordered_map<std::string, int> byName;
    std::vector<std::string> names;
};
Ids& I() {
    static Ids ids;
    return ids;
}

}  // namespace

std::shared_ptr<Shader> Shader::Find(const std::string& name) {
    auto it = Registry().find(name);
    return it == Registry().end() ? nullptr : it->second;
}

void Shader::Register(const std::string& name, ShaderKind kind) {
    auto s = std::make_shared<Shader>();
    s->name = name;
    s->kind = kind;
    Registry()[name] = s;
}

std::shared_ptr<Shader> Shader::DefaultShader() { return Find("Sprites/Default"); }

Material::Material() : shader(Shader::DefaultShader()) {}
Material::Material(std::shared_ptr<Shader> s) : shader(s ? std::move(s) : Shader::DefaultShader()) {}

int Material::PropertyToID(const std::string& name) {
    auto& ids = I();
    auto it = ids.byName.find(name);
    if (it != ids.byName.end()) return it->second;
    int id = static_cast<int>(ids.names.size());
    ids.names.push_back(name);
    ids.byName[name] = id;
    return id;
}

const std::string& Material::PropertyName(int id) {
    static const std::string none;
    return id >= 0 && id < static_cast<int>(I().names.size()) ? I().names[id] : none;
}

float Material::GetFloat(int id) const {
    auto it = floats_.find(id);
    return it == floats_.end() ? 0.0f : it->second;
}

Color Material::GetColor(const std::string& name) const {
    auto it = colors_.find(PropertyToID(name));
    return it == colors_.end() ? Color::white() : it->second;
}

std::shared_ptr<Texture2D> Material::GetTexture(const std::string& name) const {
    auto it = textures_.find(PropertyToID(name));
    return it == textures_.end() ? nullptr : it->second;
}

bool Material::HasProperty(const std::string& name) const {
    int id = PropertyToID(name);
    return floats_.count(id) || colors_.count(id) || textures_.count(id);
}

Color Material::color() const { return GetColor("_Color"); }

}  // namespace engine
