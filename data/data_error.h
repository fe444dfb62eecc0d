// The one exception family of the data layer. Codecs, storage and master data raise these;
// the progress record's owner is the only place that catches them.
#pragma once

#include <stdexcept>
#include <string>

namespace zelvint {

class DataError : public std::runtime_error {
public:
    explicit DataError(const std::string& what) : std::runtime_error(what) {}
};

// A storage file or the backup channel could not be read or written.
class StorageError : public DataError {
public:
    explicit StorageError(const std::string& what) : DataError(what) {}
};

// Text that does not have the form it must have (envelope, XML, JSON, numbers).
class FormatError : public DataError {
public:
    explicit FormatError(const std::string& what) : DataError(what) {}
};

}  // namespace zelvint
