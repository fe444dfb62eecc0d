// Map lookups with a default.
#pragma once

namespace zelvint {

class DictionaryExtensions {
public:
    // The value under key, else defaultValue; the map is never changed.
    template <class Map, class Key>
    static typename Map::mapped_type GetOrDefault(const Map& dict, const Key& key,
                                                  typename Map::mapped_type defaultValue) {
        auto it = dict.find(key);
        return it == dict.end() ? defaultValue : it->second;
    }
};

}  // namespace zelvint
