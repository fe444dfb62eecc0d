/*
 * Keeps two process-wide tables, one of shaders by name and one of property ids by name, and
 * builds materials on top of them. A material file reaches LoadMaterial through the loader
 * registered during static initialisation; it resolves the shader by name and fills the material's
 * value maps. Those maps are keyed by id, so access by name goes through PropertyToID first, and a
 * value that was not set reads as a neutral default. Both tables are created on first use, so
 * other static initialisers can call in here in any order.
 */
#include "engine/render/material.h"

#include "engine/io/log.h"
#include "engine/io/resources.h"

#include <nlohmann/json.hpp>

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

// The two members mirror each other: names[id] is the text and byName[text] is the id. Entries are
// not removed, so an id stays valid for the whole run.
struct Ids {
    std::unordered_map<std::string, int> byName;
    std::vector<std::string> names;
};
Ids& I() {
    static Ids ids;
    return ids;
}

// "Materials/x.json": {"shader": "Zelvint/TextureMix", "floats": {"_TexLerp": 0},
// "colors": {"m_Color": [1, 1, 1, 0]}, "textures": {"_MainTex": "Sprites/a"}}.
std::shared_ptr<Material> LoadMaterial(const std::filesystem::path& file) {
    auto bytes = ReadFileBytes(file);
    // A file that cannot be read gives null without a log line here; one that fails to parse or
    // has a wrong type is logged below.
    if (!bytes) return nullptr;
    try {
        auto j = nlohmann::json::parse(*bytes);
        auto m = std::make_shared<Material>();
        m->name = file.stem().string();
        if (j.contains("shader")) {
            const std::string name = j["shader"].get<std::string>();
            // An unknown shader name is not fatal: the material keeps the default shader its
            // constructor set.
            if (auto sh = Shader::Find(name))
                m->shader = sh;
            else
                Log::Warning(name + " not exists shader.");
        }
        if (j.contains("floats"))
            for (auto& [k, v] : j["floats"].items()) m->SetFloat(k, v.get<float>());
        if (j.contains("colors"))
            for (auto& [k, v] : j["colors"].items()) {
                auto c = v.get<std::vector<float>>();
                // Three numbers give an opaque colour, a fourth sets the alpha, and shorter lists
                // are skipped.
                if (c.size() >= 3) m->SetColor(k, Color(c[0], c[1], c[2], c.size() > 3 ? c[3] : 1.0f));
            }
        if (j.contains("textures"))
            for (auto& [k, v] : j["textures"].items())
                m->SetTexture(k, Resources::Load<Texture2D>(v.get<std::string>()));
        return m;
    } catch (const std::exception& e) {
        Log::Warning("Material " + file.string() + " unreadable: " + e.what());
        return nullptr;
    }
}

[[maybe_unused]] const bool registered = [] {
    Resources::RegisterLoader<Material>(
        {".json"}, [](const std::filesystem::path& f, const std::string&) { return LoadMaterial(f); });
    return true;
}();

}  // namespace

std::shared_ptr<Shader> Shader::Find(const std::string& name) {
    auto it = Registry().find(name);
    return it == Registry().end() ? nullptr : it->second;
}

// Replacing a name puts a new Shader object in the table. Materials made earlier hold the old
// object and keep its kind.
void Shader::Register(const std::string& name, ShaderKind kind) {
    auto s = std::make_shared<Shader>();
    s->name = name;
    s->kind = kind;
    Registry()[name] = s;
}

// Goes through the table, so registering this name again changes the default for materials made
// afterwards.
std::shared_ptr<Shader> Shader::DefaultShader() { return Find("Sprites/Default"); }

Material::Material() : shader(Shader::DefaultShader()) {}
Material::Material(std::shared_ptr<Shader> s) : shader(s ? std::move(s) : Shader::DefaultShader()) {}

// Ids are handed out in order of first use (0, 1, 2 and so on), so they can differ between runs
// and must not be saved. Merely asking about an unknown name, even through a getter, allots an id.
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

// White is the neutral tint, so an unset colour leaves the texture as it is.
Color Material::GetColor(const std::string& name) const {
    auto it = colors_.find(PropertyToID(name));
    return it == colors_.end() ? Color::white() : it->second;
}

std::shared_ptr<Texture2D> Material::GetTexture(const std::string& name) const {
    auto it = textures_.find(PropertyToID(name));
    return it == textures_.end() ? nullptr : it->second;
}

bool Material::HasProperty(const std::string& name) const {
    // Names the shader kind itself understands count as present even before a value is set. Others
    // count once they have an entry, and a texture entry holding null is still an entry.
    if (name == "_MainTex" || name == "_Color") return true;
    if (kind() == ShaderKind::TextureMix && (name == "_SubTex" || name == "_TexLerp")) return true;
    if (kind() == ShaderKind::GlowOutline && name == "m_Color") return true;
    int id = PropertyToID(name);
    return floats_.count(id) || colors_.count(id) || textures_.count(id);
}

Color Material::color() const { return GetColor("_Color"); }

}  // namespace engine
