// Turns the JSON array text of a master-data sheet into typed rows.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/data_error.h"

namespace zelvint {

// Rows of some row type, held without their type; `type` says which.
struct RowArray {
    std::type_index type = typeid(void);
    std::string className;
    std::vector<std::shared_ptr<const void>> rows;
};

namespace json_rows {
void ReadColumn(const nlohmann::json& v, int& out);
void ReadColumn(const nlohmann::json& v, float& out);
void ReadColumn(const nlohmann::json& v, bool& out);
void ReadColumn(const nlohmann::json& v, std::string& out);
void ReadColumn(const nlohmann::json& v, std::optional<std::string>& out);
nlohmann::json ParseArray(std::string_view json);
}  // namespace json_rows

class JsonHelper {
public:
    // The sheet text must be a JSON array of row objects. Members a row type lacks are ignored;
    // missing members (or null) keep the type's defaults; a member of the wrong type is an error.
    template <class T>
    static std::vector<T> JsonToArray(std::string_view json) {
        nlohmann::json arr = json_rows::ParseArray(json);
        std::vector<T> out;
        out.reserve(arr.size());
        for (size_t i = 0; i < arr.size(); ++i) {
            const nlohmann::json& obj = arr[i];
            if (!obj.is_object()) throw FormatError("row " + std::to_string(i + 1) + " is not a JSON object");
            T row{};
            T::Columns(row, [&](std::string_view name, auto& field) {
                auto it = obj.find(name);
                if (it == obj.end() || it->is_null()) return;
                try {
                    json_rows::ReadColumn(*it, field);
                } catch (const FormatError& e) {
                    throw FormatError("row " + std::to_string(i + 1) + ", column " + std::string(name) + ": " +
                                      e.what());
                }
            });
            out.push_back(std::move(row));
        }
        return out;
    }

    template <class T>
    static RowArray GetJsonArray(std::string_view json) {
        RowArray out{typeid(T), std::string(T::ClassName), {}};
        for (T& row : JsonToArray<T>(json)) out.rows.push_back(std::make_shared<const T>(std::move(row)));
        return out;
    }

    // The row type is looked up by its class name; an unknown name is a DataError.
    static RowArray GetJsonArray(std::string_view json, std::string_view typeName);
    static std::vector<std::string> RowTypeNames();
};

}  // namespace zelvint
