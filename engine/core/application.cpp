/*
 * Keeps the process-wide answers to what the game asks of its platform, in one lazily built state
 * object that setters can overwrite. Language, device, system and data folder are worked out at
 * the first question and then remembered. Addresses and reachability go through callbacks when
 * these are installed. Quitting has two sources, a flag in that state and an atomic written by the
 * signal handler, and quitRequested joins them.
 */
#include "engine/core/application.h"

#include <pwd.h>
#include <signal.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/io/log.h"

namespace engine {
namespace {

struct AppState {
    std::string version = ZELVINT_APP_VERSION;
    SystemLanguage language = SystemLanguage::Unknown;
    bool languageSet = false;
    std::string deviceModel;
    std::string os;
    RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
    std::string dataPath;
    int targetFrameRate = -1;
    NetworkReachability reach = NetworkReachability::ReachableViaLocalAreaNetwork;
    std::function<NetworkReachability()> reachProbe;
    std::function<void(const std::string&)> openUrl;
    std::function<void(const std::string&, const std::string&)> openUrlFailed;
    bool quit = false;
};

AppState& A() {
    static AppState s;
    return s;
}

// The signal that asked the game to quit, 0 for none. Lock-free, so the handler may set it.
std::atomic<int> g_quitSignal{0};
// A lock taken inside a signal handler could deadlock against the code it interrupted, so the
// build stops where this atomic would need one.
static_assert(std::atomic<int>::is_always_lock_free);

// The exchange returns 0 for the first signal, which is then only recorded. A signal is blocked
// while its own handler runs, so the raised one stays pending and ends the process as the handler
// returns.
extern "C" void OnQuitSignal(int signal) {
    // A second signal while the quit is under way means the player gave up waiting: end now,
    // as the signal would have without us.
    if (g_quitSignal.exchange(signal) != 0) {
        ::signal(signal, SIG_DFL);
        ::raise(signal);
    }
}

}  // namespace

const std::string& Application::version() { return A().version; }
void Application::SetVersion(std::string v) { A().version = std::move(v); }

SystemLanguage Application::LanguageFromLocale(const std::string& raw) {
    std::string l = raw;
    std::replace(l.begin(), l.end(), '-', '_');
    auto starts = [&](const char* p) { return l.rfind(p, 0) == 0; };
    if (starts("ja")) return SystemLanguage::Japanese;
    if (starts("zh")) {
        // Only a script or a region says which Chinese; a bare "zh" (or "zh.UTF-8") says neither.
        const std::string rest =
            l.substr(2, l.find_first_of(".@") == std::string::npos ? std::string::npos : l.find_first_of(".@") - 2);
        // rest is the part after "zh" up to a charset or modifier: "zh-TW.UTF-8" leaves "_TW", so
        // letters of the charset cannot pass for a region.
        auto has = [&](const char* tag) { return rest.find(tag) != std::string::npos; };
        if (has("Hant") || has("TW") || has("HK") || has("MO")) return SystemLanguage::ChineseTraditional;
        if (has("Hans") || has("CN") || has("SG")) return SystemLanguage::ChineseSimplified;
        return SystemLanguage::Chinese;
    }
    if (starts("en")) return SystemLanguage::English;
    if (starts("ko")) return SystemLanguage::Korean;
    // No locale at all and the plain C locale count as English; a language not listed, such as
    // "fr_FR", gives Other.
    if (l.empty() || l == "C" || l == "POSIX" || starts("C.")) return SystemLanguage::English;
    return SystemLanguage::Other;
}

SystemLanguage Application::systemLanguage() {
    if (!A().languageSet) {
        std::string loc;
        for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            // The first variable that is set and not empty decides: LC_ALL=C with LANG=ja_JP.UTF-8
            // yields English.
            if (const char* v = std::getenv(var); v && *v) {
                loc = v;
                break;
            }
        }
        A().language = LanguageFromLocale(loc);
        A().languageSet = true;
    }
    return A().language;
}
void Application::SetSystemLanguage(SystemLanguage l) {
    A().language = l;
    // Keeps systemLanguage from reading the environment later, even when l is Unknown.
    A().languageSet = true;
}

const std::string& Application::deviceModel() {
    // Empty means not looked up yet, so setting an empty string brings the detection back at the
    // next call.
    if (A().deviceModel.empty()) {
        struct utsname u {};
        A().deviceModel = (uname(&u) == 0) ? std::string("Desktop ") + u.machine : "Desktop";
    }
    return A().deviceModel;
}
void Application::SetDeviceModel(std::string v) { A().deviceModel = std::move(v); }

const std::string& Application::operatingSystem() {
    if (A().os.empty()) {
        struct utsname u {};
        A().os = (uname(&u) == 0) ? std::string(u.sysname) + " " + u.release : "Linux";
    }
    return A().os;
}
void Application::SetOperatingSystem(std::string v) { A().os = std::move(v); }

RuntimePlatform Application::platform() { return A().platform; }
void Application::SetPlatform(RuntimePlatform p) { A().platform = p; }

const std::string& Application::persistentDataPath() {
    if (A().dataPath.empty()) {
        A().dataPath = DefaultDataFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    }
    std::error_code ec;
    // Runs at every call, so a folder changed by the setter or deleted meanwhile is made as well.
    // With the error_code form a failure does not throw, and the path is returned regardless.
    std::filesystem::create_directories(A().dataPath, ec);
    return A().dataPath;
}
void Application::SetPersistentDataPath(std::string dir) { A().dataPath = std::move(dir); }

std::string Application::DefaultDataFolder(const char* xdgDataHome, const char* home) {
    // A relative XDG_DATA_HOME is ignored, as the XDG rule says; without an absolute HOME the home
    // is the password database's, so the folder never depends on the working directory.
    std::string homeFolder = home && *home == '/' ? home : "";
    if (homeFolder.empty()) {
        std::vector<char> buffer(16384);
        passwd entry{};
        passwd* found = nullptr;
        // The call can succeed without finding an entry, hence the test of found. The strings in
        // entry point into buffer, so the home is copied out before the buffer goes.
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
            found->pw_dir[0] == '/')
            homeFolder = found->pw_dir;
    }
    // Built in one expression: assigning a literal here trips a false -Wrestrict in g++ 12 -O3.
    const std::string base = (xdgDataHome && *xdgDataHome == '/') ? std::string(xdgDataHome)
                             : !homeFolder.empty()                ? homeFolder + "/.local/share"
                                                                  : std::string(".");
    // XDG_DATA_HOME "/data" gives "/data/zelvint"; without it, HOME "/home/u" gives
    // "/home/u/.local/share/zelvint".
    return base + "/zelvint";
}

int Application::targetFrameRate() { return A().targetFrameRate; }
void Application::SetTargetFrameRate(int fps) { A().targetFrameRate = fps; }

NetworkReachability Application::internetReachability() { return A().reachProbe ? A().reachProbe() : A().reach; }
void Application::SetInternetReachability(NetworkReachability r) {
    A().reach = r;
    A().reachProbe = nullptr;
}
// An empty function takes the probe away, and the value set last answers again.
void Application::SetInternetReachabilityProbe(std::function<NetworkReachability()> probe) {
    A().reachProbe = std::move(probe);
}

void Application::OpenURL(const std::string& url) {
    if (A().openUrl)
        A().openUrl(url);
    else
        Log::Info("OpenURL: not opened (no address opener in this run, as in a headless run): " + url);
}
void Application::SetOpenURLHandler(std::function<void(const std::string&)> h) { A().openUrl = std::move(h); }
void Application::ReportOpenURLFailure(const std::string& url, const std::string& reason) {
    Log::Warning("Could not open " + url + ": " + reason);
    if (A().openUrlFailed) A().openUrlFailed(url, reason);
}
void Application::SetOpenURLFailureListener(std::function<void(const std::string&, const std::string&)> l) {
    A().openUrlFailed = std::move(l);
}

void Application::Quit() { A().quit = true; }
bool Application::quitRequested() { return A().quit || g_quitSignal.load() != 0; }
// Both sources must be cleared: a signal left over would keep quitRequested true, and the next one
// would count as the second and end the process.
void Application::ResetQuit() {
    A().quit = false;
    g_quitSignal.store(0);
}

void Application::QuitOnSignals() {
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    // No other signal is blocked during the handler, so a SIGINT may interrupt a SIGTERM; the
    // atomic exchange still lets exactly one of them be first.
    sigemptyset(&action.sa_mask);
    // Restartable system calls interrupted by the signal resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) ::sigaction(signal, &action, nullptr);
}

int Application::quitSignal() { return g_quitSignal.load(); }

}  // namespace engine
