// The process-wide tag cache: values of any type under text tags, kept in memory for the whole
// run (never written out, never cleared by scene loads). Scenes hand arguments to the scenes
// they load through it, for instance a dialog's arguments and callbacks.
#pragma once

#include <any>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace zelvint {

class LocalCacheManager {
public:
    // Stores or replaces. A string literal is stored as std::string, and a lambda or function
    // as the std::function of its signature, so that Load<std::function<void(bool)>> finds it.
    template <class T>
    static void Save(const std::string& tag, T&& value) {
        using V = std::decay_t<T>;
        if constexpr (std::is_same_v<V, const char*> || std::is_same_v<V, char*>)
            Put(tag, std::any(std::string(value)));
        else if constexpr (requires { std::function{std::declval<V>()}; })
            Put(tag, std::any(std::function{V(std::forward<T>(value))}));
        else
            Put(tag, std::any(V(std::forward<T>(value))));
    }

    // The value under tag. A missing tag or a value of another type is a caller's mistake: it
    // is logged as an error and a default-constructed T comes back, so the game carries on.
    template <class T>
    static T Load(const std::string& tag) {
        const std::any* slot = Find(tag);
        if (!slot) {
            ReportMissing(tag);
            return T{};
        }
        if (const T* v = std::any_cast<T>(slot)) return *v;
        ReportWrongType(tag, *slot, typeid(T));
        return T{};
    }

    // The value under tag, or defaultValue when the tag is missing (a value of another type is
    // still logged as an error, and the default comes back).
    template <class T>
    static T Load(const std::string& tag, T defaultValue) {
        const std::any* slot = Find(tag);
        if (!slot) return defaultValue;
        if (const T* v = std::any_cast<T>(slot)) return *v;
        ReportWrongType(tag, *slot, typeid(T));
        return defaultValue;
    }
    static std::string Load(const std::string& tag, const char* defaultValue) {
        return Load<std::string>(tag, std::string(defaultValue));
    }

    static bool Exists(const std::string& tag);
    // Whether the tag was there.
    static bool Remove(const std::string& tag);
    static void Clear();

private:
    static void Put(const std::string& tag, std::any value);
    static const std::any* Find(const std::string& tag);
    static void ReportMissing(const std::string& tag);
    static void ReportWrongType(const std::string& tag, const std::any& held, const std::type_info& wanted);
};

}  // namespace zelvint
