/*
 * Reports a failed singleton lookup outside the template, keeping the log include out of its
 * header.
 */
#include "foundation/singleton_behaviour.h"

#include "engine/io/log.h"

namespace zelvint::singleton_detail {

void ReportMissing(const std::string& typeName) { engine::Log::Error(typeName + " is nothing."); }

}  // namespace zelvint::singleton_detail
