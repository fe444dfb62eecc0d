/*
 * Turns extensionless resource paths into shared objects: a path is resolved to a file under a
 * list of roots, and the loader registered for the type builds the object from it. Hits and misses
 * are both remembered per type and path, so a repeated load does not touch the disk until the
 * tables are cleared. A type needs its loader registered before its first load; the one for text
 * registers itself at start. The rest reads whole files and replaces files through a temporary
 * one, with test hooks that fail a chosen step or watch the syncs.
 */
#include "engine/io/resources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <map>
#include <mutex>
#include <unordered_map>

#include "engine/io/log.h"

namespace fs = std::filesystem;

namespace engine {
namespace {

struct LoaderEntry {
    std::vector<std::string> extensions;
    Resources::Loader loader;
};

// Keys hold the path as the caller spelled it, so "a/b" and "A/b" are two entries even when both
// lead to one file. In `misses` only the presence of a key counts.
struct State {
    std::vector<fs::path> roots;
    std::unordered_map<std::type_index, LoaderEntry> loaders;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> cache;
    std::map<std::pair<std::type_index, std::string>, bool> misses;
};

// Built on first use, because loaders register while static objects are still being constructed,
// when a plain global might not exist yet.
State& S() {
    static State s = [] {
        State st;
        st.roots = {fs::path(ZELVINT_RESOURCE_DIR), fs::path(ZELVINT_GENERATED_RESOURCE_DIR)};
        return st;
    }();
    return s;
}

std::string Lower(std::string s) {
    // The unsigned char matters: tolower is undefined for the negative values a plain char can
    // hold.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Splits "a/b/c" into segments, dropping empty ones and refusing "..".
bool SplitPath(const std::string& path, std::vector<std::string>& out) {
    // A trailing slash gives one more, empty segment: "a/./b/" yields a and b, then `start` passes
    // the size and the loop ends. An empty path succeeds with no segments, which the caller has to
    // check.
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string seg = path.substr(start, end - start);
        start = end + 1;
        if (seg.empty() || seg == ".") continue;
        if (seg == "..") return false;
        out.push_back(std::move(seg));
    }
    return true;
}

// Needs an existing root and at least one segment. Each folder level prefers the exact name, then
// takes the first match the directory listing gives. The choice is final: the leaf is sought only
// in the folder reached, not in a sibling that differs by case.
std::optional<fs::path> FindCaseInsensitive(const fs::path& root, const std::vector<std::string>& segs,
                                            const std::vector<std::string>& exts) {
    fs::path dir = root;
    std::error_code ec;
    for (size_t i = 0; i + 1 < segs.size(); ++i) {
        fs::path exact = dir / segs[i];
        if (fs::is_directory(exact, ec)) {
            dir = exact;
            continue;
        }
        bool found = false;
        std::string want = Lower(segs[i]);
        // With the error code, a folder that cannot be opened gives an empty loop, so it counts as
        // no match.
        for (auto& e : fs::directory_iterator(dir, ec)) {
            if (e.is_directory(ec) && Lower(e.path().filename().string()) == want) {
                dir = e.path();
                found = true;
                break;
            }
        }
        if (!found) return std::nullopt;
    }
    const std::string& leaf = segs.back();
    for (const auto& ext : exts) {
        fs::path exact = dir / (leaf + ext);
        if (fs::is_regular_file(exact, ec)) return exact;
    }
    std::string leafLower = Lower(leaf);
    // Extensions form the outer loop so that their registered order decides, not the order of the
    // listing: for {".txt", ".json"}, "Note.TXT" wins over "note.JSON".
    for (const auto& ext : exts) {
        std::string want = leafLower + Lower(ext);
        for (auto& e : fs::directory_iterator(dir, ec)) {
            if (e.is_regular_file(ec) && Lower(e.path().filename().string()) == want) return e.path();
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<fs::path> Resources::ResolveFile(const std::string& path, const std::vector<std::string>& extensions) {
    std::vector<std::string> segs;
    if (!SplitPath(path, segs) || segs.empty()) return std::nullopt;
    std::string joined;
    for (size_t i = 0; i < segs.size(); ++i) joined += (i ? "/" : "") + segs[i];
    std::error_code ec;
    // Exact names are tried in all roots before any case-insensitive search, so an exact match in
    // the last root beats a differently cased one in the first. Within this pass the root order
    // outranks the extension order.
    for (const auto& root : S().roots) {
        for (const auto& ext : extensions) {
            fs::path p = root / (joined + ext);
            if (fs::is_regular_file(p, ec)) return p;
        }
    }
    for (const auto& root : S().roots) {
        if (!fs::is_directory(root, ec)) continue;
        if (auto p = FindCaseInsensitive(root, segs, extensions)) return p;
    }
    return std::nullopt;
}

// Registering a type again replaces its loader, but assets and misses already remembered for it
// stay.
void Resources::RegisterLoaderImpl(std::type_index type, std::vector<std::string> extensions, Loader loader) {
    S().loaders[type] = LoaderEntry{std::move(extensions), std::move(loader)};
}

// Goes past the cache and the misses, so it answers from the disk as it is now.
std::optional<fs::path> Resources::ResolveImpl(std::type_index type, const std::string& path) {
    auto it = S().loaders.find(type);
    if (it == S().loaders.end()) return std::nullopt;
    return ResolveFile(path, it->second.extensions);
}

std::shared_ptr<void> Resources::LoadImpl(std::type_index type, const std::string& path) {
    State& s = S();
    auto key = std::make_pair(type, path);
    if (auto c = s.cache.find(key); c != s.cache.end()) return c->second;
    if (s.misses.count(key)) return nullptr;
    auto it = s.loaders.find(type);
    // Not remembered as a miss, so the same path can load once a loader is registered.
    if (it == s.loaders.end()) {
        Log::Error("Resources: no loader for the type asked for \"" + path + "\"");
        return nullptr;
    }
    auto file = ResolveFile(path, it->second.extensions);
    if (!file) {
        // A file that appears later stays unseen until the misses are cleared, which AddRoot,
        // SetRoots, UnloadUnusedAssets and ClearCache do.
        s.misses[key] = true;
        return nullptr;
    }
    auto asset = it->second.loader(*file, path);
    if (!asset) {
        // An unusable file is remembered too, so its loader is not run, and does not log, on each
        // request.
        s.misses[key] = true;
        return nullptr;
    }
    s.cache[key] = asset;
    return asset;
}

std::vector<std::string> Resources::ListPaths(std::type_index type, const std::string& folder) {
    std::vector<std::string> out;
    auto it = S().loaders.find(type);
    if (it == S().loaders.end()) return out;
    std::error_code ec;
    for (const auto& root : S().roots) {
        fs::path dir = root / folder;
        if (!fs::is_directory(dir, ec)) continue;
        for (auto& e : fs::recursive_directory_iterator(dir, ec)) {
            if (!e.is_regular_file(ec)) continue;
            std::string ext = e.path().extension().string();
            // Compares the last extension only, and by exact case.
            if (std::find(it->second.extensions.begin(), it->second.extensions.end(), ext) ==
                it->second.extensions.end())
                continue;
            fs::path rel = fs::relative(e.path(), root, ec);
            rel.replace_extension();
            std::string p = rel.generic_string();
            // "a.txt" and "a.json", or the same file under two roots, give one path; loading it
            // then picks by root order and extension order.
            if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

void Resources::SetRoots(std::vector<fs::path> roots) {
    S().roots = std::move(roots);
    // Cached assets may come from roots that are no longer listed.
    ClearCache();
}

void Resources::AddRoot(const fs::path& root, bool front) {
    auto& r = S().roots;
    // A root already listed keeps its position, even when `front` is asked for.
    if (std::find(r.begin(), r.end(), root) != r.end()) return;
    if (front)
        r.insert(r.begin(), root);
    else
        r.push_back(root);
    // The new root may hold what was missing. Assets already cached stay, even if a root put in
    // front has its own file for them.
    S().misses.clear();
}

const std::vector<fs::path>& Resources::Roots() { return S().roots; }

void Resources::ResetRootsToDefault() {
    SetRoots({fs::path(ZELVINT_RESOURCE_DIR), fs::path(ZELVINT_GENERATED_RESOURCE_DIR)});
}

void Resources::UnloadUnusedAssets() {
    auto& c = S().cache;
    for (auto it = c.begin(); it != c.end();) {
        // A count of one means that only the cache holds it. An asset held by another cached asset
        // may need a second call, if it was passed before its holder was erased.
        if (it->second.use_count() == 1)
            it = c.erase(it);
        else
            ++it;
    }
    S().misses.clear();
}

void Resources::ClearCache() {
    S().cache.clear();
    S().misses.clear();
}

std::optional<std::string> ReadFileBytes(const fs::path& file) {
    // Straight into the string, sized from the file: a start reads a few hundred of these.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string out;
    struct stat st {};
    // The size is only a first guess. For 10 bytes, one read can fill the string and a second,
    // into the probe, returns 0 and ends the loop; a file that has grown continues through the
    // probe.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) out.resize(static_cast<size_t>(st.st_size));
    size_t used = 0;
    char probe[4096];
    for (;;) {
        // Past the size the file had (or of unknown size): read into a small buffer first, so a
        // file read whole costs one allocation of its size.
        const bool full = used == out.size();
        const ssize_t n = full ? ::read(fd, probe, sizeof probe) : ::read(fd, out.data() + used, out.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;  // a folder, or a read error
        }
        if (n == 0) break;
        if (full) out.append(probe, static_cast<size_t>(n));
        used += static_cast<size_t>(n);
    }
    ::close(fd);
    // Cuts the unfilled tail when the file turned out shorter than its reported size.
    out.resize(used);
    return out;
}

namespace {
WriteFault& CurrentWriteFault() {
    static WriteFault fault = WriteFault::None;
    return fault;
}
// Sets errno as the real call would. Callers test it first, so an injected failure skips the real
// step and takes the same error path.
bool Faulty(WriteFault step, int error) {
    if (CurrentWriteFault() != step) return false;
    errno = error;
    return true;
}
}  // namespace

void SetWriteFault(WriteFault fault) { CurrentWriteFault() = fault; }

namespace {
std::function<void(SyncedStep, const fs::path&)>& SyncObserver() {
    static std::function<void(SyncedStep, const fs::path&)> observer;
    return observer;
}

// The one place that syncs, so a test that watches it sees exactly the syncs that were made.
bool Sync(int fd, SyncedStep step, const fs::path& path) {
    if (::fsync(fd) != 0) return false;
    if (SyncObserver()) SyncObserver()(step, path);
    return true;
}

// Makes the rename durable. A folder that cannot be opened or synced is a failed write: the new
// bytes are in place but a power cut may still take them. Filesystems that cannot sync a folder
// at all (EINVAL) are taken as they are.
bool SyncFolder(const fs::path& folder) {
    if (Faulty(WriteFault::FolderSync, EIO)) return false;
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return false;
    const bool synced = Sync(dfd, SyncedStep::Folder, folder) || errno == EINVAL;
    // close may overwrite errno, which the caller reports.
    const int error = errno;
    ::close(dfd);
    errno = error;
    return synced;
}
}  // namespace

void SetSyncObserver(std::function<void(SyncedStep, const std::filesystem::path&)> observer) {
    SyncObserver() = std::move(observer);
}

bool WriteFileAtomically(const fs::path& file, std::string_view bytes, bool sync) {
    std::error_code ec;
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    // The same folder keeps both names on one filesystem, which rename needs; the process id keeps
    // two processes apart.
    std::string tmp = file.string() + ".tmp." + std::to_string(::getpid());
    if (Faulty(WriteFault::Create, EROFS)) return false;
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // Undoes the temporary file and keeps the errno of the step that failed.
    auto fail = [&](bool closeFd) {
        int error = errno;
        if (closeFd) ::close(fd);
        ::unlink(tmp.c_str());
        errno = error;
        return false;
    };
    size_t off = 0;
    while (off < bytes.size()) {
        if (Faulty(WriteFault::Write, ENOSPC)) return fail(true);
        // A write may take only part: if 6 of 10 bytes go out, the next round asks for the
        // remaining 4.
        ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(true);
        }
        off += static_cast<size_t>(n);
    }
    // Must come before the rename, or a power cut could leave the final name pointing at bytes
    // that never reached the disk.
    if (sync && (Faulty(WriteFault::Sync, EIO) || !Sync(fd, SyncedStep::File, tmp))) return fail(true);
    // close can report a late write error. The descriptor is given up either way, so `fail` must
    // not close it again.
    if (::close(fd) != 0) return fail(false);
    if (Faulty(WriteFault::Rename, EIO) || ::rename(tmp.c_str(), file.c_str()) != 0) return fail(false);
    // No `fail` here: the temporary name is gone after the rename. A bare file name has no parent,
    // so the current folder is synced.
    if (sync && !SyncFolder(file.has_parent_path() ? file.parent_path() : fs::path("."))) return false;
    return true;
}

namespace {
// Text assets: .txt, .json, .bytes, .xml, .csv.
const bool kTextAssetLoader = [] {
    Resources::RegisterLoader<TextAsset>({".txt", ".bytes", ".json", ".xml", ".csv"},
                                         [](const fs::path& f, const std::string& p) -> std::shared_ptr<TextAsset> {
                                             auto bytes = ReadFileBytes(f);
                                             if (!bytes) {
                                                 Log::Error("Resources: cannot read " + f.string());
                                                 return nullptr;
                                             }
                                             auto t = std::make_shared<TextAsset>();
                                             t->name = f.stem().string();
                                             // The path keeps the caller's spelling while the name
                                             // comes from the file found: "notes/A" matched to
                                             // "Notes/a.txt" gets the name "a".
                                             t->path = p;
                                             t->bytes = std::move(*bytes);
                                             return t;
                                         });
    return true;
}();
}  // namespace

}  // namespace engine
