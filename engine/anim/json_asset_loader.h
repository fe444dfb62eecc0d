// Registers a loader for an asset kept as JSON text: the file is read, parsed by `parse`, and a
// damaged file is logged with its resource path and the reason, giving no asset.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/io/log.h"
#include "engine/io/resources.h"

namespace engine {

template <typename T, typename Parse>
void RegisterJsonAssetLoader(const std::string& extension, const std::string& kind, Parse parse) {
    Resources::RegisterLoader<T>(
        {extension}, [kind, parse](const std::filesystem::path& f, const std::string& p) -> std::shared_ptr<T> {
            auto bytes = ReadFileBytes(f);
            if (!bytes) {
                Log::Error(kind + ": cannot read " + f.string());
                return nullptr;
            }
            std::string why;
            std::shared_ptr<T> asset = parse(std::string_view(*bytes), f.stem().string(), &why);
            if (!asset) Log::Error(kind + ": " + p + ": " + why);
            return asset;
        });
}

}  // namespace engine
