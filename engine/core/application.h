// Platform services the game asks of the device: version, language, folders, URLs, quitting.
// Every value is settable, so headless runs and tests can fix it.
#pragma once

#include <functional>
#include <string>

namespace engine {

enum class SystemLanguage {
    Unknown = 0,
    English,
    Japanese,
    ChineseSimplified,
    ChineseTraditional,
    Chinese,
    Korean,
    Other
};
enum class NetworkReachability {
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2
};
enum class RuntimePlatform { LinuxPlayer = 0, Android = 1, Headless = 2 };

class Application {
public:
    static const std::string& version();  // the app version, "1.0.0"
    static void SetVersion(std::string v);

    static SystemLanguage systemLanguage();
    static void SetSystemLanguage(SystemLanguage l);
    // From the locale environment (LC_ALL, LC_MESSAGES, LANG): ja → Japanese, zh_CN/zh_SG/zh_Hans →
    // ChineseSimplified, zh_TW/zh_HK/zh_MO/zh_Hant → ChineseTraditional, en → English.
    static SystemLanguage LanguageFromLocale(const std::string& locale);

    static const std::string& deviceModel();
    static void SetDeviceModel(std::string v);
    static const std::string& operatingSystem();
    static void SetOperatingSystem(std::string v);
    static RuntimePlatform platform();
    static void SetPlatform(RuntimePlatform p);

    // The per-user data folder: $XDG_DATA_HOME/zelvint (default ~/.local/share/zelvint) unless set.
    // The folder is created on first use.
    static const std::string& persistentDataPath();
    static void SetPersistentDataPath(std::string dir);
    // "<XDG_DATA_HOME>/zelvint" when that is absolute, else "<home>/.local/share/zelvint", the
    // home being HOME when it is absolute, else the password database's (given the two values).
    static std::string DefaultDataFolder(const char* xdgDataHome, const char* home);

    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);

    // Whether the platform's start-up splash picture is still up (the desktop shows none).
    static bool isShowingSplashScreen() { return showingSplash_; }
    static void SetShowingSplashScreen(bool showing) { showingSplash_ = showing; }

    // The probe's answer when one is installed (the desktop asks the machine at every call),
    // else the value set last. Setting a value removes the probe.
    static NetworkReachability internetReachability();
    static void SetInternetReachability(NetworkReachability r);
    static void SetInternetReachabilityProbe(std::function<NetworkReachability()> probe);

    // Opening an address goes to the platform (the desktop opens the browser or mail client);
    // tests install a recorder.
    static void OpenURL(const std::string& url);
    static void SetOpenURLHandler(std::function<void(const std::string&)> handler);
    // An address that could not be opened, at once or when the opener gave up later: logged as a
    // warning with the reason, then passed to the listener (the game says so on screen).
    static void ReportOpenURLFailure(const std::string& url, const std::string& reason);
    static void SetOpenURLFailureListener(std::function<void(const std::string& url, const std::string& reason)> l);

    // Ends the application at the end of the current frame.
    static void Quit();
    static bool quitRequested();
    static void ResetQuit();
    // SIGTERM, SIGINT, SIGHUP and SIGQUIT become a quit like the window's close: the frame loop
    // ends, OnApplicationQuit runs, the scenes end (the record's save) and the program exits. A
    // second one while that runs ends the process at once.
    static void QuitOnSignals();
    // The signal that asked for the quit; 0 when none did.
    static int quitSignal();

    static bool isPlaying() { return true; }

private:
    static inline bool showingSplash_ = false;
};

}  // namespace engine
