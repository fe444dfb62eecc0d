// Data-contract XML: the form a standard data-contract serializer writes and reads.
//
// A contract type T declares
//     static constexpr std::string_view ContractName = "GameData";
//     template <class Self, class Visit> static void ContractMembers(Self& self, Visit&& visit);
// where ContractMembers calls visit("Data0", self.beginPlayTime) once per member. Member types:
// int32_t, int64_t, bool, std::optional<std::string> (null text), std::optional<std::vector<int32_t>>
// and std::optional<std::vector<U>> with U a contract type (null arrays). A type may also offer
// static T CreateUninitialized(), which the reader uses instead of the constructor, so that absent
// members keep their type's default (0, false, null) rather than the constructor's values.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <pugixml.hpp>

namespace zelvint::contract {

inline constexpr std::string_view kContractNamespace = "http://schemas.datacontract.org/2004/07/";
inline constexpr std::string_view kInstanceNamespace = "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr std::string_view kArraysNamespace = "http://schemas.microsoft.com/2003/10/Serialization/Arrays";

template <class T>
concept Contract = requires {
    T::ContractName;
};

// ---- writing -------------------------------------------------------------------------------

void AppendEscaped(std::string& out, std::string_view text);  // raises FormatError on characters XML cannot hold
void AppendNil(std::string& out, std::string_view name);
void AppendOpen(std::string& out, std::string_view name, std::string_view extraAttributes = {});
void AppendClose(std::string& out, std::string_view name);

template <class T>
void WriteMembers(std::string& out, const T& value);

inline void WriteValue(std::string& out, std::string_view name, int32_t v) {
    AppendOpen(out, name);
    out += std::to_string(v);
    AppendClose(out, name);
}
inline void WriteValue(std::string& out, std::string_view name, int64_t v) {
    AppendOpen(out, name);
    out += std::to_string(v);
    AppendClose(out, name);
}
inline void WriteValue(std::string& out, std::string_view name, bool v) {
    AppendOpen(out, name);
    out += v ? "true" : "false";
    AppendClose(out, name);
}
inline void WriteValue(std::string& out, std::string_view name, const std::optional<std::string>& v) {
    if (!v) return AppendNil(out, name);
    AppendOpen(out, name);
    AppendEscaped(out, *v);
    AppendClose(out, name);
}
inline void WriteValue(std::string& out, std::string_view name, const std::optional<std::vector<int32_t>>& v) {
    if (!v) return AppendNil(out, name);
    std::string decl = " xmlns:a=\"";
    decl += kArraysNamespace;
    decl += '"';
    AppendOpen(out, name, decl);
    for (int32_t i : *v) {
        out += "<a:int>";
        out += std::to_string(i);
        out += "</a:int>";
    }
    AppendClose(out, name);
}
template <Contract U>
void WriteValue(std::string& out, std::string_view name, const std::optional<std::vector<U>>& v) {
    if (!v) return AppendNil(out, name);
    AppendOpen(out, name);
    for (const U& item : *v) {
        AppendOpen(out, U::ContractName);
        WriteMembers(out, item);
        AppendClose(out, U::ContractName);
    }
    AppendClose(out, name);
}

template <class T>
void WriteMembers(std::string& out, const T& value) {
    // Members go out in ordinal order of their names ("Data10" sorts between "Data1" and "Data2").
    std::vector<std::pair<std::string_view, std::function<void()>>> members;
    T::ContractMembers(value, [&](std::string_view name, const auto& field) {
        members.emplace_back(name, [&out, name, &field] { WriteValue(out, name, field); });
    });
    std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& m : members) m.second();
}

template <Contract T>
std::string Write(const T& value) {
    std::string out;
    out.reserve(1024);
    out += '<';
    out += T::ContractName;
    out += " xmlns=\"";
    out += kContractNamespace;
    out += "\" xmlns:i=\"";
    out += kInstanceNamespace;
    out += "\">";
    WriteMembers(out, value);
    AppendClose(out, T::ContractName);
    return out;
}

// ---- reading -------------------------------------------------------------------------------

// A parsed element; namespace prefixes are not looked at below the root.
class Element {
public:
    explicit Element(pugi::xml_node node) : node_(node) {}
    // The first child element with this local name (any prefix); none when absent.
    std::optional<Element> Child(std::string_view localName) const;
    // Child elements with this local name, in document order.
    std::vector<Element> Children(std::string_view localName) const;
    bool IsNil() const;
    std::string Text() const;

private:
    pugi::xml_node node_;
};

int32_t ParseInt32(const std::string& text, std::string_view member);
int64_t ParseInt64(const std::string& text, std::string_view member);
bool ParseBool(const std::string& text, std::string_view member);

template <class T>
void ReadMembers(const Element& e, T& value);

template <class T>
T CreateBlank() {
    if constexpr (requires { T::CreateUninitialized(); })
        return T::CreateUninitialized();
    else
        return T{};
}

inline void ReadValue(const Element& e, std::string_view name, int32_t& v) { v = ParseInt32(e.Text(), name); }
inline void ReadValue(const Element& e, std::string_view name, int64_t& v) { v = ParseInt64(e.Text(), name); }
inline void ReadValue(const Element& e, std::string_view name, bool& v) { v = ParseBool(e.Text(), name); }
inline void ReadValue(const Element& e, std::string_view, std::optional<std::string>& v) {
    if (e.IsNil())
        v.reset();
    else
        v = e.Text();
}
inline void ReadValue(const Element& e, std::string_view name, std::optional<std::vector<int32_t>>& v) {
    if (e.IsNil()) return v.reset();
    std::vector<int32_t> items;
    for (const Element& c : e.Children("int")) items.push_back(ParseInt32(c.Text(), name));
    v = std::move(items);
}
template <Contract U>
void ReadValue(const Element& e, std::string_view, std::optional<std::vector<U>>& v) {
    if (e.IsNil()) return v.reset();
    std::vector<U> items;
    for (const Element& c : e.Children(U::ContractName)) {
        U item = CreateBlank<U>();
        ReadMembers(c, item);
        items.push_back(std::move(item));
    }
    v = std::move(items);
}

template <class T>
void ReadMembers(const Element& e, T& value) {
    T::ContractMembers(value, [&](std::string_view name, auto& field) {
        if (auto c = e.Child(name)) ReadValue(*c, name, field);
    });
}

// Parses the text and checks that its root is the contract's element in the contract namespace.
// Calls read with the root; raises FormatError for malformed XML or another root.
void ReadRoot(std::string_view xml, std::string_view contractName, const std::function<void(const Element&)>& read);

template <Contract T>
T Read(std::string_view xml) {
    T value = CreateBlank<T>();
    ReadRoot(xml, T::ContractName, [&](const Element& root) { ReadMembers(root, value); });
    return value;
}

}  // namespace zelvint::contract
