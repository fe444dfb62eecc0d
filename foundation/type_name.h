// The bare class name of a C++ type ("GameManager" for zelvint::GameManager), for messages.
#pragma once

#include <string>
#include <typeinfo>

namespace zelvint {

// The demangled name without namespaces; template arguments are kept ("List<int>").
std::string BareTypeName(const std::type_info& type);

}  // namespace zelvint
