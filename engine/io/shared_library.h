// Shared libraries opened when a feature first needs them, not at every start: the SVG
// rasteriser, the PNG codec and the desktop's D-Bus library pull in dozens of libraries between
// them, and a start that takes its pictures from the picture cache uses none of them.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace engine {

class SharedLibrary {
public:
    // The library by its file name (e.g. "librsvg-2.so.2"), opened once per process and kept;
    // null when it cannot be loaded, with `error` saying why.
    static void* Open(const std::string& soname, std::string& error);
    // A symbol of an open library or of one it depends on; null with `error` set when missing.
    static void* Find(void* library, const char* symbol, std::string& error);

    // Tests: `soname` is looked for under another name (e.g. one that does not exist); an empty
    // replacement restores it. The name actually opened for `soname`: Resolve.
    static void SetSubstitute(const std::string& soname, const std::string& replacement);
    static std::string Resolve(const std::string& soname);

    // Binds `fn` to `symbol`; false (and `error` set) when it is missing.
    template <class F>
    static bool Bind(void* library, const char* symbol, F*& fn, std::string& error) {
        fn = reinterpret_cast<F*>(Find(library, symbol, error));
        return fn != nullptr;
    }

    // A table of functions from `soname`, filled by `bind(library, api, error)` once per name the
    // library resolves to; null (with `error`) when the library or a function is missing, and
    // `onFailure(error)` is called the first time only, for the log.
    template <class Api>
    static const Api* LoadApi(const std::string& soname, const std::function<bool(void*, Api&, std::string&)>& bind,
                              const std::function<void(const std::string&)>& onFailure, std::string& error) {
        static std::mutex mutex;
        static std::map<std::string, std::pair<std::optional<Api>, std::string>> loaded;
        std::lock_guard<std::mutex> lock(mutex);
        const std::string name = Resolve(soname);
        auto it = loaded.find(name);
        if (it == loaded.end()) {
            std::string why;
            Api api{};
            void* library = Open(soname, why);
            const bool ok = library && bind(library, api, why);
            if (!ok && onFailure) onFailure(why);
            it = loaded.emplace(name, std::make_pair(ok ? std::optional<Api>(api) : std::nullopt, why)).first;
        }
        if (!it->second.first) {
            error = it->second.second;
            return nullptr;
        }
        return &*it->second.first;
    }
};

}  // namespace engine
