/*
 * Opens shared libraries by name at run time and looks up symbols in them. The outcome is kept per
 * name, failures included, so a library that failed once is not tried again in the process. Names
 * pass through a substitute table first, and results are stored under the name that comes out. One
 * mutex guards both tables.
 */
#include "engine/io/shared_library.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace engine {
namespace {

struct Opened {
    void* handle = nullptr;
    std::string error;
};

std::mutex g_mutex;
std::map<std::string, Opened>& Libraries() {
    static std::map<std::string, Opened> libraries;
    return libraries;
}
std::map<std::string, std::string>& Substitutes() {
    static std::map<std::string, std::string> substitutes;
    return substitutes;
}

// The caller holds g_mutex, which is not recursive, so Open uses this and not Resolve. A
// replacement is not itself looked up again.
std::string ResolveLocked(const std::string& soname) {
    auto it = Substitutes().find(soname);
    return it == Substitutes().end() ? soname : it->second;
}

}  // namespace

// Affects later calls to Open; handles already given out stay open.
void SharedLibrary::SetSubstitute(const std::string& soname, const std::string& replacement) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (replacement.empty())
        Substitutes().erase(soname);
    else
        Substitutes()[soname] = replacement;
}

std::string SharedLibrary::Resolve(const std::string& soname) {
    std::lock_guard<std::mutex> lock(g_mutex);
    return ResolveLocked(soname);
}

void* SharedLibrary::Open(const std::string& soname, std::string& error) {
    std::lock_guard<std::mutex> lock(g_mutex);
    const std::string name = ResolveLocked(soname);
    auto& libraries = Libraries();
    auto it = libraries.find(name);
    if (it == libraries.end()) {
        Opened o;
#ifdef __EMSCRIPTEN__
        // The page is one module: what it needs is linked, and there is nothing to open.
        o.error = name + " cannot be loaded: a page has no shared libraries";
#else
        // RTLD_LOCAL: its symbols serve only the lookups made through this handle.
        o.handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!o.handle) {
            const char* why = dlerror();
            o.error = name + " cannot be loaded: " + (why ? why : "unknown error");
        }
#endif
        it = libraries.emplace(name, std::move(o)).first;
    }
    if (!it->second.handle) error = it->second.error;
    return it->second.handle;
}

void* SharedLibrary::Find(void* library, const char* symbol, std::string& error) {
    // Leaves `error` alone, so the reason given by a failed Open survives.
    if (!library) return nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    dlerror();
    void* p = dlsym(library, symbol);
    if (!p) {
        // The name is only for the message, found by searching the opened libraries for this
        // handle.
        std::string name = "a library";
        for (const auto& [n, o] : Libraries())
            if (o.handle == library) name = n;
        error = name + " has no " + symbol;
    }
    return p;
}

}  // namespace engine
