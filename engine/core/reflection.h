// The type registry: component types by name, their serialised fields and invocable methods.
//
// Every component type registers itself once, in its .cpp file:
//
//   ENGINE_REGISTER(Mushroom, engine::Behaviour,
//       .Field("power", &Mushroom::power)
//       .Field("bones", &Mushroom::bones)
//       .Method("OnEnd", &Mushroom::OnEnd))
//
// Scene files then set fields by name, events bind to methods by name, and animation events and
// SendMessage call methods by name. Field values are read from JSON by FieldCodec<T>, which
// modules specialise for their own types.
//
// This header brings nlohmann/json and the registration machinery: include it in the .cpp files
// that register types or read fields, never in a header (headers use engine/core/type_info.h).
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/type_info.h"
#include "engine/io/resources.h"

namespace engine {

// ---- Field codecs -------------------------------------------------------------------------
// Reads a plain struct registered with ENGINE_REGISTER_STRUCT (fields by name; unknown members
// are errors, missing ones keep defaults).
void ReadRegisteredStruct(std::type_index type, void* obj, const Json& j, LoadContext& ctx);

template <typename T, typename Enable>
struct FieldCodec {
    static void Read(const Json& j, T& v, LoadContext& ctx) { ReadRegisteredStruct(typeid(T), &v, j, ctx); }
};

template <>
struct FieldCodec<bool> {
    static void Read(const Json& j, bool& v, LoadContext&) {
        if (j.is_boolean())
            v = j.get<bool>();
        else if (j.is_number_integer())
            v = j.get<int>() != 0;
        else
            throw FieldError("expected true or false");
    }
};

template <typename T>
struct FieldCodec<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static void Read(const Json& j, T& v, LoadContext&) {
        if (!j.is_number()) throw FieldError("expected a number");
        if constexpr (std::is_integral_v<T>) {
            if (!j.is_number_integer()) throw FieldError("expected a whole number");
        }
        v = j.get<T>();
    }
};

template <typename T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
    static void Read(const Json& j, T& v, LoadContext&) {
        if (!j.is_number_integer()) throw FieldError("expected the number of an enumeration member");
        v = static_cast<T>(j.get<int>());
    }
};

template <>
struct FieldCodec<std::string> {
    static void Read(const Json& j, std::string& v, LoadContext&) {
        if (j.is_null()) {
            v.clear();
            return;
        }
        if (!j.is_string()) throw FieldError("expected a text");
        v = j.get<std::string>();
    }
};

template <>
struct FieldCodec<Vector2> {
    static void Read(const Json& j, Vector2& v, LoadContext&);
};
template <>
struct FieldCodec<Vector3> {
    static void Read(const Json& j, Vector3& v, LoadContext&);
};
template <>
struct FieldCodec<Color> {
    static void Read(const Json& j, Color& v, LoadContext&);
};
template <>
struct FieldCodec<Rect> {
    static void Read(const Json& j, Rect& v, LoadContext&);
};

template <typename T>
struct FieldCodec<std::vector<T>> {
    static void Read(const Json& j, std::vector<T>& v, LoadContext& ctx) {
        if (j.is_null()) {
            v.clear();
            return;
        }
        if (!j.is_array()) throw FieldError("expected a list");
        v.clear();
        v.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            try {
                FieldCodec<T>::Read(j[i], v[i], ctx);
            } catch (const FieldError& e) {
                throw FieldError("[" + std::to_string(i) + "]: " + e.what());
            }
        }
    }
};

// Object references by path inside the file: "Canvas/Button" (an object), "Bones/b#Rigidbody2D"
// (its first component of that type), "" or null (none). Resolved after every object exists.
class LoadContext {
public:
    virtual ~LoadContext() = default;
    virtual GameObject* ResolveObject(const std::string& path) = 0;
    virtual const std::string& fileName() const = 0;
    // Runs after every object of the file exists (reference resolution). The function may throw
    // FieldError; it is reported against the field that deferred it.
    virtual void Defer(std::function<void()> fn) = 0;
};

// Splits "a/b#Type" and resolves it against the context; throws FieldError when it names nothing.
Object* ResolveReference(LoadContext& ctx, const std::string& ref, const TypeInfo* wanted, std::type_index wantedType,
                         bool wantGameObject, bool wantTransform);

template <typename T>
struct FieldCodec<Ref<T>> {
    static void Read(const Json& j, Ref<T>& v, LoadContext& ctx) {
        if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
            v = nullptr;
            return;
        }
        if (!j.is_string()) throw FieldError("expected a reference path");
        std::string path = j.get<std::string>();
        Ref<T>* target = &v;
        ctx.Defer([target, path, &ctx] {
            Object* o = ResolveReference(ctx, path, TypeRegistry::Find(typeid(T)), typeid(T),
                                         std::is_same_v<T, GameObject>, std::is_same_v<T, Transform>);
            T* t = dynamic_cast<T*>(o);
            if (!t) throw FieldError("\"" + path + "\" is not a " + std::string(typeid(T).name()));
            *target = t;
        });
    }
};

// Assets by resource path, through engine::Resources.
template <typename T>
struct FieldCodec<std::shared_ptr<T>> {
    static void Read(const Json& j, std::shared_ptr<T>& v, LoadContext&) {
        if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
            v = nullptr;
            return;
        }
        if (!j.is_string()) throw FieldError("expected a resource path");
        v = Resources::Load<T>(j.get<std::string>());
        if (!v) throw FieldError("no asset at \"" + j.get<std::string>() + "\"");
    }
};

// ---- Registration -------------------------------------------------------------------------
template <typename V>
struct IsReferenceLike : std::false_type {};
template <typename U>
struct IsReferenceLike<Ref<U>> : std::true_type {};
template <typename U>
struct IsReferenceLike<std::vector<U>> : IsReferenceLike<U> {};

template <typename T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <typename F>
    TypeBuilder& Field(const std::string& name, F T::*member) {
        FieldInfo f;
        f.name = name;
        f.read = [member](void* obj, const Json& j, LoadContext& ctx) {
            FieldCodec<F>::Read(j, static_cast<T*>(obj)->*member, ctx);
        };
        if constexpr (std::is_arithmetic_v<F> || std::is_enum_v<F>) {
            f.getNumber = [member](const void* obj) {
                return static_cast<double>(static_cast<const T*>(obj)->*member);
            };
            f.setNumber = [member](void* obj, double v) {
                if constexpr (std::is_same_v<F, bool>)
                    static_cast<T*>(obj)->*member = v > 0.5;
                else if constexpr (std::is_integral_v<F> || std::is_enum_v<F>)
                    static_cast<T*>(obj)->*member = static_cast<F>(static_cast<long long>(std::llround(v)));
                else
                    static_cast<T*>(obj)->*member = static_cast<F>(v);
            };
        }
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // A field written through a setter (for properties with side effects).
    template <typename F>
    TypeBuilder& Property(const std::string& name, void (T::*setter)(F)) {
        using V = std::remove_cvref_t<F>;
        FieldInfo f;
        f.name = name;
        f.read = [setter](void* obj, const Json& j, LoadContext& ctx) {
            // References resolve after every object exists: the value lives until then, and
            // the setter runs once it is complete.
            auto v = std::make_shared<V>();
            FieldCodec<V>::Read(j, *v, ctx);
            if constexpr (IsReferenceLike<V>::value)
                ctx.Defer([obj, setter, v] { (static_cast<T*>(obj)->*setter)(*v); });
            else
                (static_cast<T*>(obj)->*setter)(*v);
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    TypeBuilder& Method(const std::string& name, void (T::*m)()) {
        return Add(name, MethodArg::Kind::None, [m](Component& c, const MethodArg&) { (Self(c).*m)(); });
    }
    TypeBuilder& Method(const std::string& name, void (T::*m)(int)) {
        return Add(name, MethodArg::Kind::Int, [m](Component& c, const MethodArg& a) {
            (Self(c).*m)(a.kind == MethodArg::Kind::Float ? static_cast<int>(a.f) : a.i);
        });
    }
    TypeBuilder& Method(const std::string& name, void (T::*m)(float)) {
        return Add(name, MethodArg::Kind::Float, [m](Component& c, const MethodArg& a) {
            (Self(c).*m)(a.kind == MethodArg::Kind::Int ? static_cast<float>(a.i) : a.f);
        });
    }
    TypeBuilder& Method(const std::string& name, void (T::*m)(bool)) {
        return Add(name, MethodArg::Kind::Bool, [m](Component& c, const MethodArg& a) {
            (Self(c).*m)(a.kind == MethodArg::Kind::Int ? a.i != 0 : a.b);
        });
    }
    TypeBuilder& Method(const std::string& name, void (T::*m)(const std::string&)) {
        return Add(name, MethodArg::Kind::String, [m](Component& c, const MethodArg& a) { (Self(c).*m)(a.s); });
    }
    TypeBuilder& Method(const std::string& name, void (T::*m)(std::string)) {
        return Add(name, MethodArg::Kind::String, [m](Component& c, const MethodArg& a) { (Self(c).*m)(a.s); });
    }
    // Receives the whole argument (an animation event fills its text, number and object together).
    TypeBuilder& Method(const std::string& name, void (T::*m)(const MethodArg&)) {
        return Add(name, MethodArg::Kind::None, [m](Component& c, const MethodArg& a) { (Self(c).*m)(a); });
    }
    TypeBuilder& Method(const std::string& name, void (T::*m)(Object*)) {
        return Add(name, MethodArg::Kind::Object, [m](Component& c, const MethodArg& a) { (Self(c).*m)(a.o); });
    }

private:
    static T& Self(Component& c) { return static_cast<T&>(c); }
    TypeBuilder& Add(const std::string& name, MethodArg::Kind k, std::function<void(Component&, const MethodArg&)> fn) {
        info_.methods.push_back(MethodInfo{name, k, std::move(fn)});
        return *this;
    }
    TypeInfo& info_;
};

template <typename T, typename Base>
TypeBuilder<T> RegisterType(const std::string& qualifiedName) {
    // Registered under the bare class name: scene files say "Mushroom", not "zelvint::Mushroom".
    auto colon = qualifiedName.rfind("::");
    std::string name = colon == std::string::npos ? qualifiedName : qualifiedName.substr(colon + 2);
    TypeInfo& info = TypeRegistry::GetOrAdd(typeid(T), name);
    if constexpr (!std::is_same_v<Base, void>) info.base = &TypeRegistry::GetOrAdd(typeid(Base), "");
    if constexpr (std::is_base_of_v<Component, T> && !std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
        info.create = [] { return std::unique_ptr<Component>(new T()); };
        info.hooks = HookMaskOf<T>();
    }
    return TypeBuilder<T>(info);
}

// Calls a method by name on one component; false when the type has no such method.
bool InvokeMethod(Component& c, const std::string& method, const MethodArg& arg);
// Sets one field of a component from JSON (used by animation and tests); false on failure.
bool SetFieldFromJson(Component& c, const std::string& field, const Json& value);

}  // namespace engine

#define ENGINE_CONCAT_INNER(a, b) a##b
#define ENGINE_CONCAT(a, b) ENGINE_CONCAT_INNER(a, b)

// Registers a component type (or an abstract base) under its own name.
#define ENGINE_REGISTER(Type, Base, ...)                                           \
    namespace {                                                                    \
    [[maybe_unused]] const bool ENGINE_CONCAT(engine_registered_, __LINE__) = [] { \
        ::engine::RegisterType<Type, Base>(#Type) __VA_ARGS__;                     \
        return true;                                                               \
    }();                                                                           \
    }

// Registers a plain struct used as a field value (fields by name).
#define ENGINE_REGISTER_STRUCT(Type, ...) ENGINE_REGISTER(Type, void, __VA_ARGS__)
