// The light half of the type registry: what a registered type is (its fields, methods and
// hooks), the registry lookups, the argument of a method called by name, and the names the field
// codecs use, with JSON only forward-declared. Headers include this; the registration itself
// (ENGINE_REGISTER, the codecs, nlohmann/json) is engine/core/reflection.h, which only the .cpp
// files that register a type or read fields include.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/object.h"

namespace engine {

using Json = nlohmann::json;

// The argument of a method called by name.
struct MethodArg {
    enum class Kind { None, Int, Float, String, Bool, Object };
    Kind kind = Kind::None;
    int i = 0;
    float f = 0;
    std::string s;
    bool b = false;
    Object* o = nullptr;

    static MethodArg None() { return {}; }
    static MethodArg Int(int v) {
        MethodArg a;
        a.kind = Kind::Int;
        a.i = v;
        return a;
    }
    static MethodArg Float(float v) {
        MethodArg a;
        a.kind = Kind::Float;
        a.f = v;
        return a;
    }
    static MethodArg String(std::string v) {
        MethodArg a;
        a.kind = Kind::String;
        a.s = std::move(v);
        return a;
    }
    static MethodArg Bool(bool v) {
        MethodArg a;
        a.kind = Kind::Bool;
        a.b = v;
        return a;
    }
    static MethodArg Obj(Object* v) {
        MethodArg a;
        a.kind = Kind::Object;
        a.o = v;
        return a;
    }
};

// Thrown by field codecs inside the loader only; the loader turns it into a logged error.
class FieldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class LoadContext;

// Reads a field value of type T from JSON; modules specialise it for their own types
// (engine/core/reflection.h has the general cases).
template <typename T, typename Enable = void>
struct FieldCodec;

struct FieldInfo {
    std::string name;
    std::function<void(void* obj, const Json& value, LoadContext& ctx)> read;
    // Numeric access (int, float, double, bool and enums), for animation curves.
    std::function<double(const void* obj)> getNumber;
    std::function<void(void* obj, double v)> setNumber;
};

struct MethodInfo {
    std::string name;
    MethodArg::Kind argKind = MethodArg::Kind::None;
    std::function<void(Component& self, const MethodArg& arg)> invoke;
};

struct TypeInfo {
    std::string name;
    const TypeInfo* base = nullptr;
    std::type_index type = std::type_index(typeid(void));
    std::function<std::unique_ptr<Component>()> create;  // null for abstract types and plain structs
    uint32_t hooks = 0;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;

    bool IsA(const TypeInfo* other) const;
    const FieldInfo* FindField(const std::string& n) const;    // searches base types too
    const MethodInfo* FindMethod(const std::string& n) const;  // searches base types too
};

class TypeRegistry {
public:
    static TypeInfo* Find(const std::string& name);
    static TypeInfo* Find(std::type_index type);
    static TypeInfo& GetOrAdd(std::type_index type, const std::string& name);
    static std::vector<const TypeInfo*> All();
};

}  // namespace engine
