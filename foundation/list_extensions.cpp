/*
 * Logs requests made on empty lists here, keeping the log include out of the template header.
 */
#include "foundation/list_extensions.h"

#include <string>

#include "engine/io/log.h"

namespace zelvint::list_detail {

void ReportEmpty(std::string_view operation) {
    engine::Log::Error(std::string(operation) + " on an empty list; a default element is used");
}

}  // namespace zelvint::list_detail
