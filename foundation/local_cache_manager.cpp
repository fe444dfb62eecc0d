/*
 * Holds the untyped half of the cache: the header's Save and Load templates convert to and from
 * std::any, while the functions here share one map, reached through Cache() and built on first
 * use.
 */
#include "foundation/local_cache_manager.h"

#include <unordered_map>

#include "engine/io/log.h"
#include "foundation/type_name.h"

namespace zelvint {

namespace {

std::unordered_map<std::string, std::any>& Cache() {
    // Never destroyed: values may be captured callbacks that must not run destructors at exit
    // after the objects they point to are gone.
    static auto* cache = new std::unordered_map<std::string, std::any>();
    return *cache;
}

}  // namespace

// A new tag first gets an empty slot; an existing one loses its old value, whatever type that had.
void LocalCacheManager::Put(const std::string& tag, std::any value) { Cache()[tag] = std::move(value); }

// The pointer survives later insertions, but not removal of its tag or Clear, so Load copies the
// value out at once.
const std::any* LocalCacheManager::Find(const std::string& tag) {
    auto& cache = Cache();
    auto it = cache.find(tag);
    return it == cache.end() ? nullptr : &it->second;
}

bool LocalCacheManager::Exists(const std::string& tag) { return Cache().count(tag) != 0; }

bool LocalCacheManager::Remove(const std::string& tag) { return Cache().erase(tag) != 0; }

void LocalCacheManager::Clear() { Cache().clear(); }

void LocalCacheManager::ReportMissing(const std::string& tag) {
    engine::Log::Error("LocalCacheManager: no value under the tag \"" + tag + "\"");
}

// Reached by Load<float> on a saved int, since std::any_cast needs the exact type and converts
// nothing.
void LocalCacheManager::ReportWrongType(const std::string& tag, const std::any& held, const std::type_info& wanted) {
    engine::Log::Error("LocalCacheManager: the tag \"" + tag + "\" holds a value of type " + BareTypeName(held.type()) +
                       ", not " + BareTypeName(wanted));
}

}  // namespace zelvint
