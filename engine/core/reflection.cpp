/*
 * Keeps the table of registered types and uses it to turn JSON into field values and names into
 * calls. Registration fills the table during static initialisation, and later lookups walk from a
 * type up its base chain. Readers throw FieldError on bad input, and enclosing readers prefix the
 * field name so the message shows where it happened. Object references are queued on the
 * LoadContext instead of being resolved at once, because the objects they name may not exist yet.
 * Event calls read here get their target from that queue and are later dispatched by component and
 * method name.
 */
#include "engine/core/reflection.h"

#include <map>
#include <unordered_map>

#include "engine/core/event.h"
#include "engine/core/scene.h"
#include "engine/io/html_color.h"
#include "engine/io/log.h"

namespace engine {
namespace {

// byType owns the entries; byName only points at them. Each entry is a separate heap allocation,
// so its address survives a rehash, which the base pointers and byName rely on.
struct Registry {
    std::unordered_map<std::type_index, std::unique_ptr<TypeInfo>> byType;
    std::map<std::string, TypeInfo*> byName;
};

Registry& Reg() {
    // Built on first use, so registrations in different .cpp files may run in any static
    // initialisation order. It is never deleted, so it also outlives every static destructor.
    static Registry* r = new Registry();
    return *r;
}

float Num(const Json& j, const char* what) {
    if (!j.is_number()) throw FieldError(std::string("expected a number for ") + what);
    return j.get<float>();
}

}  // namespace

// A type counts as its own descendant. Comparing pointers is enough because the registry holds one
// TypeInfo per type; a null argument gives false.
bool TypeInfo::IsA(const TypeInfo* other) const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == other) return true;
    return false;
}

// The type's own fields are searched before its base's, so a redeclared name hides the inherited
// one. The result points into the fields vector and is invalidated if that type gains more fields.
const FieldInfo* TypeInfo::FindField(const std::string& n) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const auto& f : t->fields)
            if (f.name == n) return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(const std::string& n) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const auto& m : t->methods)
            if (m.name == n) return &m;
    return nullptr;
}

TypeInfo* TypeRegistry::Find(const std::string& name) {
    auto& r = Reg();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

TypeInfo* TypeRegistry::Find(std::type_index type) {
    auto& r = Reg();
    auto it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : it->second.get();
}

// A base may be requested with an empty name before its own registration has run. That creates a
// nameless entry, which a later call with a name completes. The first name given to a type stays;
// if two types use the same name, byName keeps the later one.
TypeInfo& TypeRegistry::GetOrAdd(std::type_index type, const std::string& name) {
    auto& r = Reg();
    auto& slot = r.byType[type];
    if (!slot) {
        slot = std::make_unique<TypeInfo>();
        slot->type = type;
    }
    if (!name.empty() && slot->name.empty()) {
        slot->name = name;
        r.byName[name] = slot.get();
    }
    return *slot;
}

// Sorted by name, since byName is an ordered map. Entries that are still nameless are left out.
std::vector<const TypeInfo*> TypeRegistry::All() {
    std::vector<const TypeInfo*> out;
    for (auto& [n, t] : Reg().byName) out.push_back(t);
    return out;
}

const TypeInfo* TypeInfoFor(const std::type_info& t) { return TypeRegistry::Find(std::type_index(t)); }

void ReadRegisteredStruct(std::type_index type, void* obj, const Json& j, LoadContext& ctx) {
    const TypeInfo* info = TypeRegistry::Find(type);
    if (!info) throw FieldError(std::string("no field reader for type ") + type.name());
    // Null leaves the struct's present values untouched.
    if (j.is_null()) return;
    if (!j.is_object()) throw FieldError("expected an object of " + info->name);
    for (auto it = j.begin(); it != j.end(); ++it) {
        const FieldInfo* f = info->FindField(it.key());
        if (!f) throw FieldError(info->name + " has no field \"" + it.key() + "\"");
        try {
            f->read(obj, it.value(), ctx);
        } catch (const FieldError& e) {
            // Each nesting level adds its key, so a bad number in field "b" of struct field "a"
            // reads "a: b: expected a number".
            throw FieldError(it.key() + ": " + e.what());
        }
    }
}

void FieldCodec<Vector2>::Read(const Json& j, Vector2& v, LoadContext&) {
    if (j.is_array() && j.size() == 2) {
        v = {Num(j[0], "x"), Num(j[1], "y")};
    } else if (j.is_object()) {
        // The whole vector is replaced: {"x": 2} gives (2, 0), not the old y.
        v = {j.contains("x") ? Num(j["x"], "x") : 0.0f, j.contains("y") ? Num(j["y"], "y") : 0.0f};
    } else {
        throw FieldError("expected [x, y]");
    }
}

void FieldCodec<Vector3>::Read(const Json& j, Vector3& v, LoadContext&) {
    if (j.is_array() && (j.size() == 2 || j.size() == 3)) {
        // A two-element array is accepted, with z set to 0.
        v = {Num(j[0], "x"), Num(j[1], "y"), j.size() == 3 ? Num(j[2], "z") : 0.0f};
    } else if (j.is_object()) {
        v = {j.contains("x") ? Num(j["x"], "x") : 0.0f, j.contains("y") ? Num(j["y"], "y") : 0.0f,
             j.contains("z") ? Num(j["z"], "z") : 0.0f};
    } else {
        throw FieldError("expected [x, y, z]");
    }
}

void FieldCodec<Color>::Read(const Json& j, Color& v, LoadContext&) {
    if (j.is_string()) {
        auto c = ParseHtmlColor(j.get<std::string>());
        if (!c) throw FieldError("\"" + j.get<std::string>() + "\" is not a colour");
        v = {(*c)[0], (*c)[1], (*c)[2], (*c)[3]};
    } else if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        // Without a fourth element alpha is 1, so [1, 0, 0] is opaque red.
        v = {Num(j[0], "r"), Num(j[1], "g"), Num(j[2], "b"), j.size() == 4 ? Num(j[3], "a") : 1.0f};
    } else {
        throw FieldError("expected \"#rrggbbaa\" or [r, g, b, a]");
    }
}

void FieldCodec<Rect>::Read(const Json& j, Rect& v, LoadContext&) {
    if (!j.is_array() || j.size() != 4) throw FieldError("expected [x, y, width, height]");
    v = {Num(j[0], "x"), Num(j[1], "y"), Num(j[2], "width"), Num(j[3], "height")};
}

Object* ResolveReference(LoadContext& ctx, const std::string& ref, const TypeInfo* wanted, std::type_index wantedType,
                         bool wantGameObject, bool wantTransform) {
    std::string objPath = ref, typeName;
    // "Bones/b#Rigidbody2D" splits into the path "Bones/b" and the type "Rigidbody2D"; without a
    // '#' the type stays empty.
    if (auto hash = ref.find('#'); hash != std::string::npos) {
        objPath = ref.substr(0, hash);
        typeName = ref.substr(hash + 1);
    }
    GameObject* go = ctx.ResolveObject(objPath);
    if (!go) throw FieldError("no object at \"" + objPath + "\"");
    // Order matters: a GameObject field ignores any #Type, and a Transform field takes the
    // shortcut only when no type was named. The caller still has to check the returned object's
    // type.
    if (wantGameObject) return go;
    if (wantTransform && typeName.empty()) return go->transform();
    if (!typeName.empty()) {
        Component* c = go->GetComponent(typeName);
        if (!c) throw FieldError("\"" + objPath + "\" has no " + typeName);
        return c;
    }
    // No type given: the first component of the wanted type.
    for (const auto& c : go->components()) {
        // IsA also accepts components derived from the wanted type. If the wanted type isn't
        // registered, nothing matches and the error below is thrown.
        if (wanted && c->typeInfo() && c->typeInfo()->IsA(wanted)) return c.get();
    }
    (void)wantedType;
    throw FieldError("\"" + objPath + "\" has no component of the field's type; name it with #Type");
}

bool InvokeMethod(Component& c, const std::string& method, const MethodArg& arg) {
    if (!c.typeInfo()) return false;
    const MethodInfo* m = c.typeInfo()->FindMethod(method);
    if (!m) return false;
    m->invoke(c, arg);
    return true;
}

// An unknown field returns false silently, while a value that can't be read is also logged.
bool SetFieldFromJson(Component& c, const std::string& field, const Json& value) {
    if (!c.typeInfo()) return false;
    const FieldInfo* f = c.typeInfo()->FindField(field);
    if (!f) return false;
    struct NoRefs : LoadContext {
        std::vector<std::function<void()>> deferred;
        std::string file = "(runtime)";
        // There is no file to resolve paths against here, so a non-empty object reference fails
        // with FieldError; null or "" still clears the field.
        GameObject* ResolveObject(const std::string&) override { return nullptr; }
        const std::string& fileName() const override { return file; }
        void Defer(std::function<void()> fn) override { deferred.push_back(std::move(fn)); }
    } ctx;
    try {
        f->read(&c, value, ctx);
        // Run in queue order, because a property setter taking references is queued after the
        // references it needs.
        for (auto& d : ctx.deferred) d();
    } catch (const FieldError& e) {
        Log::Error(c.name() + ": " + field + ": " + e.what());
        return false;
    }
    return true;
}

// ---- Persistent calls ------------------------------------------------------------------------
void ReadPersistentCalls(const Json& j, std::vector<PersistentCall>& out, LoadContext& ctx) {
    out.clear();
    if (j.is_null()) return;
    if (!j.is_array()) throw FieldError("expected a list of calls");
    // Sized once up front. The deferred functions hold the list's address and an index, so the
    // list must stay in place, and keep its length, until they have run.
    out.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        const Json& c = j[i];
        if (!c.is_object() || !c.contains("method") || !c["method"].is_string())
            throw FieldError("call [" + std::to_string(i) + "] needs a \"method\"");
        PersistentCall& pc = out[i];
        pc.method = c["method"].get<std::string>();
        if (c.contains("component") && c["component"].is_string()) pc.component = c["component"].get<std::string>();
        if (c.contains("dynamic") && c["dynamic"].is_boolean()) pc.dynamic = c["dynamic"].get<bool>();
        if (c.contains("arg")) {
            const Json& a = c["arg"];
            if (a.is_boolean())
                pc.arg = MethodArg::Bool(a.get<bool>());
            else if (a.is_number_integer())
                pc.arg = MethodArg::Int(a.get<int>());
            else if (a.is_number())
                pc.arg = MethodArg::Float(a.get<float>());
            else if (a.is_string())
                pc.arg = MethodArg::String(a.get<std::string>());
        }
        // A missing target becomes an empty path that is still resolved later, and it's an error
        // if that finds no object.
        std::string target = c.contains("target") && c["target"].is_string() ? c["target"].get<std::string>() : "";
        std::vector<PersistentCall>* list = &out;
        ctx.Defer([list, i, target, &ctx] {
            GameObject* go = ctx.ResolveObject(target);
            if (!go) throw FieldError("call target \"" + target + "\" does not exist");
            (*list)[i].target = go;
        });
    }
}

void InvokePersistentCall(const PersistentCall& call, const MethodArg* dynamicArg) {
    GameObject* go = call.target.get();
    if (!go) return;
    // The event's own value is used only when the call is marked dynamic and a value was passed;
    // otherwise the stored argument is.
    const MethodArg& arg = (call.dynamic && dynamicArg) ? *dynamicArg : call.arg;
    if (call.component.empty() || call.component == "GameObject") {
        if (call.method == "SetActive") {
            // An Int argument counts as true when non-zero; any other kind is read through its
            // bool member.
            go->SetActive(arg.kind == MethodArg::Kind::Int ? arg.i != 0 : arg.b);
            return;
        }
        go->SendMessage(call.method, arg);
        return;
    }
    Component* c = go->GetComponent(call.component);
    // A missing component or method only logs a warning, so a bad call doesn't throw into the code
    // raising the event.
    if (!c) {
        Log::Warning("Event call: \"" + go->name() + "\" has no " + call.component);
        return;
    }
    if (!InvokeMethod(*c, call.method, arg))
        Log::Warning("Event call: " + call.component + " has no method \"" + call.method + "\"");
}

// The core types, so that scene files and references can name them.
ENGINE_REGISTER(Component, void)
ENGINE_REGISTER(Behaviour, Component)
ENGINE_REGISTER(Transform, Component)
ENGINE_REGISTER(RectTransform, Transform)

}  // namespace engine
