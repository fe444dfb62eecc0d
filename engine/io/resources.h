// The app's resource folder: typed loading by resource path without extension.
//
// A resource path such as "Sounds/SE/se_fly" is looked up under every resource root in turn
// (the source tree's resources/ and the build's generated resources/ by default), trying the
// extensions registered for the requested type. When no exact match exists, the path is
// matched case-insensitively, segment by segment, so "Sounds/VOICE/x" finds "Sounds/Voice/x".
// Loaded assets are cached per type and path until UnloadUnusedAssets.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

namespace engine {

// A text asset: the file's bytes, also readable as text.
struct TextAsset {
    std::string name;  // file name without extension
    std::string path;  // resource path it was loaded by
    std::string bytes;
    const std::string& text() const { return bytes; }
};

class Resources {
public:
    using Loader =
        std::function<std::shared_ptr<void>(const std::filesystem::path& file, const std::string& resourcePath)>;

    // Registers how to load type T from files with the given extensions (".svg", ".png", …),
    // tried in this order. A loader returns null (after logging why) when the file is unusable.
    template <typename T>
    static void RegisterLoader(std::vector<std::string> extensions,
                               std::function<std::shared_ptr<T>(const std::filesystem::path&, const std::string&)> fn) {
        RegisterLoaderImpl(
            std::type_index(typeid(T)), std::move(extensions),
            [fn](const std::filesystem::path& f, const std::string& p) -> std::shared_ptr<void> { return fn(f, p); });
    }

    // Loads (or returns the cached) asset of type T at the resource path; null when missing.
    template <typename T>
    static std::shared_ptr<T> Load(const std::string& path) {
        return std::static_pointer_cast<T>(LoadImpl(std::type_index(typeid(T)), path));
    }

    // Every asset of type T directly in the folder (and below it), sorted by path.
    template <typename T>
    static std::vector<std::shared_ptr<T>> LoadAll(const std::string& folder) {
        std::vector<std::shared_ptr<T>> out;
        for (auto& p : ListPaths(std::type_index(typeid(T)), folder))
            if (auto a = Load<T>(p)) out.push_back(std::move(a));
        return out;
    }

    // Finds the file a resource path names for type T; nullopt when there is none.
    template <typename T>
    static std::optional<std::filesystem::path> Resolve(const std::string& path) {
        return ResolveImpl(std::type_index(typeid(T)), path);
    }

    // Resolves a resource path with an explicit extension list (no type needed).
    static std::optional<std::filesystem::path> ResolveFile(const std::string& path,
                                                            const std::vector<std::string>& extensions);

    // Resource paths (without extension) of the files of type T under a folder.
    static std::vector<std::string> ListPaths(std::type_index type, const std::string& folder);

    // Roots, searched in order. The defaults are set at start; tests may replace them.
    static void SetRoots(std::vector<std::filesystem::path> roots);
    static void AddRoot(const std::filesystem::path& root, bool front = false);
    static const std::vector<std::filesystem::path>& Roots();
    static void ResetRootsToDefault();

    // Drops cached assets that nobody else holds. Clear drops the whole cache.
    static void UnloadUnusedAssets();
    static void ClearCache();

private:
    static void RegisterLoaderImpl(std::type_index type, std::vector<std::string> extensions, Loader loader);
    static std::shared_ptr<void> LoadImpl(std::type_index type, const std::string& path);
    static std::optional<std::filesystem::path> ResolveImpl(std::type_index type, const std::string& path);
};

// Reads a whole file; nullopt when it cannot be read.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& file);

// Writes a file atomically: a temporary file in the same folder ("<file>.tmp.<pid>"), written,
// synced, renamed over the old one, and the folder synced so the rename itself survives a power
// cut. `sync` false skips both syncs (files that may be lost, such as caches). Returns false with
// errno set on any failure. Up to the rename the old file is left untouched and the temporary
// file removed; when only the folder's sync fails, the new bytes are already in place but not
// yet durable, and false tells the caller to treat the save as failed (and try again).
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes, bool sync = true);

// Fault points of WriteFileAtomically, so tests can make a save fail without relying on file
// permissions (tests run as root): the named step fails as a read-only, full or broken disk makes
// it fail (EROFS, ENOSPC, EIO, EIO, EIO). None, the default, writes normally.
enum class WriteFault { None, Create, Write, Sync, Rename, FolderSync };
void SetWriteFault(WriteFault fault);

// Sees every sync of WriteFileAtomically that succeeded (tests: a dropped sync is otherwise
// invisible): the temporary file's, then its folder's after the rename. Empty, the default, sees
// nothing.
enum class SyncedStep { File, Folder };
void SetSyncObserver(std::function<void(SyncedStep, const std::filesystem::path&)> observer);

}  // namespace engine
