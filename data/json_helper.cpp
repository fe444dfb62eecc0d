/*
 * Reads single JSON values into typed row fields, and finds the parser for a row type by its class
 * name. JsonHelper's row template calls ParseArray first and then one ReadColumn overload per
 * column, picked by the field's C++ type. The readers throw FormatError on a mismatch, which the
 * template rethrows with the row and column added. The lookup by name ends in that same template
 * through a table built once.
 */
#include "data/json_helper.h"

#include <cmath>
#include <functional>
#include <limits>
#include <map>

#include "data/avatar_data.h"
#include "data/background_data.h"
#include "data/gimmick_group_data.h"
#include "data/language_data.h"
#include "data/result_food_data.h"
#include "data/stage_data.h"

namespace zelvint {
namespace json_rows {

void ReadColumn(const nlohmann::json& v, int& out) {
    if (v.is_number_integer()) {
        // Values held as unsigned are compared as unsigned, because reading one above the int64_t
        // range as signed would wrap and could pass the check.
        if (v.is_number_unsigned() ? v.get<uint64_t>() > uint64_t(std::numeric_limits<int>::max())
                                   : (v.get<int64_t>() < std::numeric_limits<int>::min() ||
                                      v.get<int64_t>() > std::numeric_limits<int>::max()))
            throw FormatError("integer out of range");
        out = static_cast<int>(v.get<int64_t>());
        return;
    }
    if (v.is_number_float()) {
        double d = v.get<double>();
        // A whole number written with a fraction, such as 3.0, is accepted and 2.5 is refused. The
        // range is checked before the cast, which is undefined for a double that int cannot hold.
        if (std::trunc(d) != d || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
            throw FormatError("expected an integer");
        out = static_cast<int>(d);
        return;
    }
    throw FormatError("expected a number");
}

void ReadColumn(const nlohmann::json& v, float& out) {
    if (!v.is_number()) throw FormatError("expected a number");
    out = static_cast<float>(v.get<double>());
}

void ReadColumn(const nlohmann::json& v, bool& out) {
    if (!v.is_boolean()) throw FormatError("expected true or false");
    out = v.get<bool>();
}

void ReadColumn(const nlohmann::json& v, std::string& out) {
    if (!v.is_string()) throw FormatError("expected a text");
    out = v.get<std::string>();
}

void ReadColumn(const nlohmann::json& v, std::optional<std::string>& out) {
    std::string s;
    ReadColumn(v, s);
    // Assigned only after the text was read, so a present "" stays distinct from a missing or null
    // member, for which this reader is not called.
    out = std::move(s);
}

nlohmann::json ParseArray(std::string_view json) {
    nlohmann::json arr;
    try {
        arr = nlohmann::json::parse(json.begin(), json.end());
    } catch (const nlohmann::json::exception& e) {
        throw FormatError(std::string("malformed sheet JSON: ") + e.what());
    }
    if (!arr.is_array()) throw FormatError("the sheet text is not a JSON array");
    return arr;
}

}  // namespace json_rows

namespace {

using Parser = std::function<RowArray(std::string_view)>;

const std::map<std::string, Parser, std::less<>>& Registry() {
    // Built on the first call. The transparent comparator lets a string_view be looked up without
    // making a string.
    static const std::map<std::string, Parser, std::less<>> registry = [] {
        std::map<std::string, Parser, std::less<>> r;
        // The pointer only carries the type T and is never dereferenced. A row type must be added
        // below to be found by name.
        auto add = [&r]<class T>(T*) { r.emplace(std::string(T::ClassName), &JsonHelper::GetJsonArray<T>); };
        add(static_cast<AvatarData*>(nullptr));
        add(static_cast<StageData*>(nullptr));
        add(static_cast<GimmickGroupData*>(nullptr));
        add(static_cast<BackgroundData*>(nullptr));
        add(static_cast<ResultFoodData*>(nullptr));
        add(static_cast<LanguageData*>(nullptr));
        return r;
    }();
    return registry;
}

}  // namespace

RowArray JsonHelper::GetJsonArray(std::string_view json, std::string_view typeName) {
    auto it = Registry().find(typeName);
    if (it == Registry().end()) throw DataError("no row type named " + std::string(typeName));
    return it->second(json);
}

std::vector<std::string> JsonHelper::RowTypeNames() {
    std::vector<std::string> out;
    for (const auto& [name, parser] : Registry()) out.push_back(name);
    return out;
}

}  // namespace zelvint
