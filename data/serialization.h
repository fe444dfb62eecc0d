// Wrappers through which lists and maps go to and from JSON: Serialization<T> is {"target":[…]},
// Serialization<TKey,TValue> is {"keys":[…],"values":[…]}.
#pragma once

#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/data_error.h"

namespace zelvint {

namespace json_values {
// The double that prints as the float's shortest round-trip text (0.8f prints "0.8") and reads
// back to the same float bits.
double FloatForJson(float f);
// Parses JSON text, turning the reader's errors into FormatError.
nlohmann::ordered_json Parse(std::string_view text);
// Compact JSON text; text that is not UTF-8 is a FormatError.
std::string Dump(const nlohmann::ordered_json& j);

// Floats go through FloatForJson, so 0.8f is written as 0.8 and not with the longer digits of its
// widened double.
template <class T>
nlohmann::ordered_json ToJson(const T& v) {
    if constexpr (std::is_same_v<T, float>)
        return FloatForJson(v);
    else
        return v;
}

// Checks the JSON kind before get<T>, because the library would quietly convert between numbers
// and booleans or cut 2.7 to 2. A type that is not bool, a number or a string goes straight to
// get<T>, whose errors become FormatError.
template <class T>
T FromJson(const nlohmann::ordered_json& j) {
    try {
        // bool comes first because it also counts as arithmetic; in the next branch it would be
        // asked for a JSON number.
        if constexpr (std::is_same_v<T, bool>) {
            if (!j.is_boolean()) throw FormatError("expected a JSON boolean");
        } else if constexpr (std::is_arithmetic_v<T>) {
            if (!j.is_number()) throw FormatError("expected a JSON number");
            if constexpr (std::is_integral_v<T>) {
                // A whole value written as 3.0 or 1e2 is accepted for an integer type; 3.5
                // truncates to 3, differs from it and is refused.
                if (j.is_number_float()) {
                    double d = j.get<double>();
                    if (d != static_cast<double>(static_cast<T>(d)) || d < double(std::numeric_limits<T>::min()) ||
                        d > double(std::numeric_limits<T>::max()))
                        throw FormatError("expected an integer");
                } else if (j.is_number_unsigned() ? j.get<uint64_t>() > uint64_t(std::numeric_limits<T>::max())
                                                  : (j.get<int64_t>() < int64_t(std::numeric_limits<T>::min()) ||
                                                     j.get<int64_t>() > int64_t(std::numeric_limits<T>::max()))) {
                    // The parser stores non-negative integers as unsigned and negative ones as
                    // signed, so each is compared in its own type. For int32_t, 2147483648 is
                    // refused here instead of wrapping to a negative number.
                    throw FormatError("integer out of range");
                }
            }
        } else if constexpr (std::is_same_v<T, std::string>) {
            if (!j.is_string()) throw FormatError("expected a JSON string");
        }
        return j.get<T>();
    } catch (const nlohmann::json::exception& e) {
        throw FormatError(e.what());
    }
}
}  // namespace json_values

// Has no definition, so only the one-type and two-type forms below can be used.
template <class... Ts>
struct Serialization;

template <class T>
struct Serialization<T> {
    std::vector<T> target;

    Serialization() = default;
    explicit Serialization(std::vector<T> list) : target(std::move(list)) {}
    std::vector<T> ToList() const { return target; }

    std::string ToJson() const {
        nlohmann::ordered_json arr = nlohmann::ordered_json::array();
        for (const T& v : target) arr.push_back(json_values::ToJson(v));
        nlohmann::ordered_json root = nlohmann::ordered_json::object();
        root["target"] = std::move(arr);
        return json_values::Dump(root);
    }

    // An absent "target" reads as the empty list.
    static Serialization FromJson(std::string_view json) {
        auto root = json_values::Parse(json);
        if (!root.is_object()) throw FormatError("expected a JSON object");
        Serialization s;
        auto it = root.find("target");
        if (it == root.end() || it->is_null()) return s;
        if (!it->is_array()) throw FormatError("\"target\" is not an array");
        s.target.reserve(it->size());
        // One bad item, such as a null in a list of int, fails the whole read.
        for (const auto& item : *it) s.target.push_back(json_values::FromJson<T>(item));
        return s;
    }
};

// The map in target is what callers give and get; keys and values are parallel arrays that carry
// it through JSON, entry i of one belonging to entry i of the other.
template <class TKey, class TValue>
struct Serialization<TKey, TValue> {
    std::vector<TKey> keys;
    std::vector<TValue> values;
    std::map<TKey, TValue> target;  // not serialized

    Serialization() = default;
    explicit Serialization(std::map<TKey, TValue> dictionary) : target(std::move(dictionary)) {}
    std::map<TKey, TValue> ToDictionary() const { return target; }

    // Rebuilds both arrays from target in key order, so changes made directly to keys or values
    // are lost when ToJson runs.
    void OnBeforeSerialize() {
        keys.clear();
        values.clear();
        for (const auto& [k, v] : target) {
            keys.push_back(k);
            values.push_back(v);
        }
    }
    // Pairs up the first min(keys, values) entries; a repeated key is an error.
    void OnAfterDeserialize() {
        // Filled apart from target, so a repeated key throws with the old map still in place.
        std::map<TKey, TValue> d;
        size_t n = std::min(keys.size(), values.size());
        for (size_t i = 0; i < n; ++i)
            if (!d.emplace(keys[i], values[i]).second) throw FormatError("repeated key in a serialized dictionary");
        target = std::move(d);
    }

    // Not const, because it refills keys and values first.
    std::string ToJson() {
        OnBeforeSerialize();
        nlohmann::ordered_json root = nlohmann::ordered_json::object();
        // Both members start as arrays so that an empty map writes [] and not null.
        root["keys"] = nlohmann::ordered_json::array();
        root["values"] = nlohmann::ordered_json::array();
        for (const auto& k : keys) root["keys"].push_back(json_values::ToJson(k));
        for (const auto& v : values) root["values"].push_back(json_values::ToJson(v));
        return json_values::Dump(root);
    }
    static Serialization FromJson(std::string_view json) {
        auto root = json_values::Parse(json);
        if (!root.is_object()) throw FormatError("expected a JSON object");
        Serialization s;
        // Reads one array into the given vector and takes the item type from it; an absent or null
        // member leaves the vector empty.
        auto list = [&](const char* name, auto& out) {
            auto it = root.find(name);
            if (it == root.end() || it->is_null()) return;
            if (!it->is_array()) throw FormatError(std::string("\"") + name + "\" is not an array");
            for (const auto& item : *it)
                out.push_back(json_values::FromJson<typename std::decay_t<decltype(out)>::value_type>(item));
        };
        list("keys", s.keys);
        list("values", s.values);
        // Needed after both arrays are read: until then target is empty and ToDictionary would
        // return nothing.
        s.OnAfterDeserialize();
        return s;
    }
};

}  // namespace zelvint
