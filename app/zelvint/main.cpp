// zelvint: the game. Opens a window, or runs headless on a virtual clock with scripted input.
#include <SDL.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/data_folder_lock.h"
#include "data/game_data.h"
#include "data/tavlo_storage_manager.h"
#include "engine/audio/audio_engine.h"
#include "engine/core/engine.h"
#include "engine/core/screen.h"
#include "engine/io/crypto_setup.h"
#include "engine/io/log.h"
#include "engine/io/resources.h"
#include "engine/platform/platform.h"
#include "engine/platform/sdl/presenter_choice.h"
#include "engine/render/font.h"
#include "engine/render/image_loader.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "game/autoplay/autoplay_bot.h"
#include "game/play_report.h"
#include "services/desktop_ad_network.h"
#include "services/network_reachability.h"
#include "services/ntp_request.h"
#include "services/scripted_ad_network.h"
#include "ui/ad_manager.h"
#include "ui/initialize_engine_settings.h"
#include "ui/transition_manager.h"
#ifdef __EMSCRIPTEN__
#include "app/zelvint/web_page.h"
#endif

namespace {

void Usage() {
    std::fprintf(stderr,
                 "usage: zelvint [--headless] [--frames N] [--input FILE] [--screenshot FRAME:PATH]...\n"
                 "               [--data-dir DIR] [--lang ja|en|zh-CN|zh-TW] [--audio-out PATH] [--report FILE]\n"
                 "               [--autoplay [--stages N] [--offers accept|decline] [--autoplay-skill expert|novice]]\n"
                 "               [--seed S]\n"
                 "               [--ads screen|ready|none|fail|closed-early] [--ntp-server HOST:PORT]...\n"
                 "               [--now YYYY-MM-DDTHH:MM:SS]\n"
                 "               [--size WxH] [--safe-area T,B,L,R] [--presenter auto|gpu|software]\n"
                 "  --headless              run without a window on a virtual 1/60 s clock\n"
                 "  --frames N              stop after N frames\n"
                 "  --input FILE            scripted input: '<frame> down|move|up <x> <y>' or '<frame> back'\n"
                 "                          (pixels of the headless screen, origin top-left)\n"
                 "  --screenshot FRAME:PATH write a PNG of frame FRAME (repeatable)\n"
                 "  --data-dir DIR          keep the player's data in DIR instead of $XDG_DATA_HOME/zelvint;\n"
                 "                          one game at a time per folder (exit code 4 when it is in use)\n"
                 "  --lang LANG             the device language for this run (ja, en, zh-CN, zh-TW); a language\n"
                 "                          chosen in the game's settings still comes first\n"
                 "  --audio-out PATH        write everything the game plays to a 16-bit stereo WAV file\n"
                 "  --report FILE           at exit, write the play state, deaths and goals of the run as JSON\n"
                 "                          (with \"timeValidation\" once a network-time check has finished)\n"
                 "  --autoplay              a bot plays from the stage in the record with press, drag and release;\n"
                 "                          the run ends when it has cleared --stages N stages (default 1) and\n"
                 "                          --report then lists each stage's attempts, throws and frames\n"
                 "                          (exit code 3 when a stage could not be cleared or built, or when the\n"
                 "                          progress could not be saved: the bot stops at the save-failed dialog,\n"
                 "                          and the report's \"stopped\" says why)\n"
                 "                          headless, the bot's frames are drawn only where --screenshot asks\n"
                 "  --offers accept|decline the bot's answer to skin offers (default accept): it presses the\n"
                 "                          dialog's watch or no button; after an unable-to-watch notice it\n"
                 "                          closes the notice and declines\n"
                 "  --autoplay-skill expert|novice\n"
                 "                          how the bot aims (default expert: the drag it planned, exactly);\n"
                 "                          novice aims as a new player: angle off by up to 10 degrees, length\n"
                 "                          by up to 20 %%, a short pause before each throw, drawn from --seed\n"
                 "  --seed S                make every random choice of the run repeatable from S (autoplay: 0)\n"
                 "  --ads MODE              rewarded videos for this run: screen (a full-screen stand-in with a\n"
                 "                          countdown and a close button; the default with a window), ready (the\n"
                 "                          headless default: every video is watched to the end at once), none (no\n"
                 "                          video is ever available), fail (showing fails), closed-early (each\n"
                 "                          video is closed before its reward)\n"
                 "  --ntp-server HOST:PORT  ask this network time server for the clock check (repeatable, the first\n"
                 "                          is the primary); replaces the built-in servers for this run. Headless\n"
                 "                          runs ask no server unless given one\n"
                 "  --now TIME              the wall clock of this run starts at TIME, a local time such as\n"
                 "                          2027-01-05T10:00:00 (or 2027-01-05T10:00, or 2027-01-05), and runs on\n"
                 "                          from there, so days of play can be tried (reminders and the clock\n"
                 "                          check go by it too)\n"
                 "  --size WxH              the screen in pixels (each side 100 to 8192): the headless surface,\n"
                 "                          its screenshots and its input (default 750x1334), or the window's\n"
                 "                          starting size (default 375x667)\n"
                 "  --safe-area T,B,L,R     pixels at the top, bottom, left and right edges that the interface\n"
                 "                          keeps clear, as a phone's notch and home bar would (default 0,0,0,0)\n"
                 "  --presenter MODE        how a window shows its frames: auto (the default) uses the GPU renderer\n"
                 "                          when it is hardware and otherwise the game's software renderer copied\n"
                 "                          to the window; gpu or software forces one (also ZELVINT_PRESENTER;\n"
                 "                          this flag wins)\n"
                 "SIGTERM, SIGINT, SIGHUP and SIGQUIT quit as the window's close does (the record is saved);\n"
                 "a second one ends the game at once.\n");
}

// The device language a --lang value stands for.
bool ParseLanguage(const std::string& s, engine::SystemLanguage& out) {
    if (s == "ja")
        out = engine::SystemLanguage::Japanese;
    else if (s == "en")
        out = engine::SystemLanguage::English;
    else if (s == "zh-CN")
        out = engine::SystemLanguage::ChineseSimplified;
    else if (s == "zh-TW")
        out = engine::SystemLanguage::ChineseTraditional;
    else
        return false;
    return true;
}

// What stands at a path: 'd' a folder, 'f' anything else, 0 nothing.
char PathKind(const std::string& path) {
    struct stat st {};
    // stat follows links, so a link to a folder counts as a folder. Any failure gives 0, which
    // covers a path that may not be looked at as well as one that does not exist.
    if (::stat(path.c_str(), &st) != 0) return 0;
    return S_ISDIR(st.st_mode) ? 'd' : 'f';
}

// Reads a whole number from 0 to 100000000 and leaves out alone on failure. Callers that need a
// narrower range test it afterwards.
bool ParseInt(const std::string& s, int& out) {
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    // The empty string needs its own test, since strtol would give 0 with end at the terminator.
    // "12a" fails because end stops at the 'a', and a number too long for a long comes back as the
    // largest one, which the upper limit refuses. The limit also keeps the cast to int exact.
    if (s.empty() || *end != '\0' || v < 0 || v > 100000000) return false;
    out = static_cast<int>(v);
    return true;
}

// The servers of the build setting ZELVINT_NTP_SERVERS, comma-separated.
[[maybe_unused]] std::vector<zelvint::NtpServerAddress> BuiltInNtpServers() {
    std::vector<zelvint::NtpServerAddress> servers;
    const std::string list = ZELVINT_NTP_SERVERS;
    size_t start = 0;
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        if (auto server = zelvint::ParseNtpServerAddress(list.substr(start, comma - start))) servers.push_back(*server);
        start = comma + 1;
    }
    return servers;
}

// "WxH", each side 100 to 8192 pixels.
bool ParseSize(const std::string& s, int& w, int& h) {
    // Splits at the first 'x': "1080x2400" gives 1080 and 2400, while in "10x20x30" the rest
    // "20x30" is no number and fails. w and h may already be changed when the answer is false, so
    // they count only on success.
    const auto x = s.find('x');
    if (x == std::string::npos || !ParseInt(s.substr(0, x), w) || !ParseInt(s.substr(x + 1), h)) return false;
    return w >= 100 && w <= 8192 && h >= 100 && h <= 8192;
}

// "T,B,L,R": four whole numbers of pixels, each 0 to 8192.
bool ParseInsets(const std::string& s, int out[4]) {
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t comma = i < 3 ? s.find(',', start) : s.size();
        if (comma == std::string::npos || !ParseInt(s.substr(start, comma - start), out[i]) || out[i] > 8192)
            return false;
        start = comma + 1;
    }
    return true;
}

// What the end of a run needs. Kept outside main: on the page main returns at once and the run
// goes on in the browser's frames, ending in Finish.
struct RunState {
    std::string reportPath;
    std::unique_ptr<zelvint::autoplay::AutoplayBot> bot;
};
RunState& TheRun() {
    static RunState run;
    return run;
}

#ifdef __EMSCRIPTEN__
// What the page's script reads: the play report, with the bot's report under "autoplay".
std::string PageReport() {
    std::string json = zelvint::PlayReport::ToJson(engine::Time::frameCount());
    if (const auto& bot = TheRun().bot) {
        json.pop_back();
        json += ", \"autoplay\": " + bot->ReportJson() + "}";
    }
    return zelvint::PlayReport::WithTimeValidation(json);
}
#endif

// The report and the saves at the end of a run, then the teardown; returns the exit code.
int Finish(int code) {
    auto& [reportPath, bot] = TheRun();
    engine::Log::Info("zelvint: ran " + std::to_string(engine::Time::frameCount()) + " frames");
#ifndef __EMSCRIPTEN__
    if (const int signal = engine::Application::quitSignal())
        engine::Log::Info(std::string("zelvint: SIG") + sigabbrev_np(signal) +
                          " received: the game quits as it ends normally");
#endif
    if (bot) {
        if (!reportPath.empty() && !bot->WriteReport(reportPath)) code = 1;
        if (code == 0 && !bot->allCleared()) code = 3;
    } else if (!reportPath.empty() && !zelvint::PlayReport::Write(reportPath, engine::Time::frameCount())) {
        code = 1;
    }
#ifdef __EMSCRIPTEN__
    // The page's script reads the same report (it has no file to look at).
    zelvint::web::PublishReport(PageReport());
#endif
    engine::Engine::ResetWorld();             // the main scene saves the record as it goes
    zelvint::AdManager::UseNetwork(nullptr);  // the stand-in's notification thread ends here
    // The backup copy is folded into the preference store's file before the lock is given up.
    zelvint::TavloStorageManager::Shutdown();
    zelvint::DataFolderLock::Release();
    engine::Audio::Shutdown();  // finishes the --audio-out file
    // The headless target goes before the static state it is registered in.
    engine::RenderSystem::DropHeadlessTarget();
    bot.reset();
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    engine::platform::RunOptions opt;
    std::string audioOut;
    std::string& reportPath = TheRun().reportPath;
    bool autoplay = false;
    zelvint::autoplay::AutoplayOptions autoplayOptions;
    bool seeded = false;
    zelvint::ScriptedAdMode adMode = zelvint::ScriptedAdMode::Ready;
    std::optional<bool> adsOnScreen;
    std::vector<zelvint::NtpServerAddress> ntpServers;
    bool insetsGiven = false;
    bool presenterGiven = false;
    int insets[4] = {0, 0, 0, 0};
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&](std::string& v) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "zelvint: %s needs a value\n", a.c_str());
                return false;
            }
            v = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            opt.headless = true;
        } else if (a == "--frames") {
            if (!next(v) || !ParseInt(v, opt.frames)) {
                std::fprintf(stderr, "zelvint: --frames needs a whole number\n");
                return 2;
            }
        } else if (a == "--input") {
            if (!next(v)) return 2;
            if (PathKind(v) == 'd') {
                std::fprintf(stderr, "zelvint: --input names a folder, not an input file: %s\n", v.c_str());
                return 2;
            }
            auto text = engine::ReadFileBytes(v);
            if (!text) {
                std::fprintf(stderr, "zelvint: cannot read input file %s\n", v.c_str());
                return 2;
            }
            std::string err;
            if (!engine::platform::ParseInputScript(*text, opt.input, err)) {
                std::fprintf(stderr, "zelvint: %s: %s\n", v.c_str(), err.c_str());
                return 2;
            }
        } else if (a == "--screenshot") {
            if (!next(v)) return 2;
            auto colon = v.find(':');
            int frame = 0;
            if (colon == std::string::npos || !ParseInt(v.substr(0, colon), frame) || colon + 1 >= v.size()) {
                std::fprintf(stderr, "zelvint: --screenshot needs FRAME:PATH\n");
                return 2;
            }
            opt.screenshots.emplace_back(frame, v.substr(colon + 1));
        } else if (a == "--data-dir") {
            if (!next(v)) return 2;
            if (v.empty()) {
                std::fprintf(stderr, "zelvint: --data-dir needs a folder\n");
                return 2;
            }
            engine::Application::SetPersistentDataPath(v);
        } else if (a == "--lang") {
            engine::SystemLanguage language{};
            if (!next(v) || !ParseLanguage(v, language)) {
                std::fprintf(stderr, "zelvint: --lang needs ja, en, zh-CN or zh-TW\n");
                return 2;
            }
            engine::Application::SetSystemLanguage(language);
        } else if (a == "--audio-out") {
            if (!next(v) || v.empty()) {
                std::fprintf(stderr, "zelvint: --audio-out needs a file path\n");
                return 2;
            }
            if (PathKind(v) == 'd') {
                std::fprintf(stderr, "zelvint: --audio-out names a folder, not a file: %s\n", v.c_str());
                return 2;
            }
            audioOut = v;
        } else if (a == "--report") {
            if (!next(v) || v.empty()) {
                std::fprintf(stderr, "zelvint: --report needs a file path\n");
                return 2;
            }
            reportPath = v;
        } else if (a == "--autoplay") {
            autoplay = true;
        } else if (a == "--stages") {
            if (!next(v) || !ParseInt(v, autoplayOptions.stages) || autoplayOptions.stages < 1) {
                std::fprintf(stderr, "zelvint: --stages needs a whole number of at least 1\n");
                return 2;
            }
        } else if (a == "--seed") {
            if (!next(v) || !ParseInt(v, autoplayOptions.seed)) {
                std::fprintf(stderr, "zelvint: --seed needs a whole number\n");
                return 2;
            }
            seeded = true;
        } else if (a == "--ads") {
            if (!next(v)) return 2;
            if (v == "screen") {
                adsOnScreen = true;
            } else if (auto mode = zelvint::ParseScriptedAdMode(v)) {
                adsOnScreen = false;
                adMode = *mode;
            } else {
                std::fprintf(stderr, "zelvint: --ads needs screen, ready, none, fail or closed-early\n");
                return 2;
            }
        } else if (a == "--ntp-server") {
            std::optional<zelvint::NtpServerAddress> server;
            if (!next(v) || !(server = zelvint::ParseNtpServerAddress(v))) {
                std::fprintf(stderr, "zelvint: --ntp-server needs HOST:PORT (or HOST for port 123)\n");
                return 2;
            }
            ntpServers.push_back(*server);
        } else if (a == "--offers") {
            if (!next(v) || (v != "accept" && v != "decline")) {
                std::fprintf(stderr, "zelvint: --offers needs accept or decline\n");
                return 2;
            }
            autoplayOptions.acceptOffers = v == "accept";
        } else if (a == "--autoplay-skill") {
            if (!next(v) || !zelvint::autoplay::ParseAutoplaySkill(v, autoplayOptions.skill)) {
                std::fprintf(stderr, "zelvint: --autoplay-skill needs expert or novice\n");
                return 2;
            }
        } else if (a == "--now") {
            auto when = next(v) ? zelvint::record_time::ParseLocalIso(v) : std::nullopt;
            if (!when) {
                std::fprintf(stderr, "zelvint: --now needs a local time such as 2027-01-05T10:00:00\n");
                return 2;
            }
            zelvint::record_time::SetWallClock(*when);
        } else if (a == "--size") {
            int w = 0, h = 0;
            if (!next(v) || !ParseSize(v, w, h)) {
                std::fprintf(stderr, "zelvint: --size needs WIDTHxHEIGHT in pixels, each 100 to 8192 (as 1080x2400)\n");
                return 2;
            }
            opt.width = opt.windowWidth = w;
            opt.height = opt.windowHeight = h;
        } else if (a == "--safe-area") {
            if (!next(v) || !ParseInsets(v, insets)) {
                std::fprintf(stderr,
                             "zelvint: --safe-area needs TOP,BOTTOM,LEFT,RIGHT in whole pixels (as 120,90,0,0)\n");
                return 2;
            }
            insetsGiven = true;
        } else if (a == "--presenter") {
            if (!next(v) || !engine::sdl::ParsePresenter(v, opt.presenter)) {
                std::fprintf(stderr, "zelvint: --presenter needs auto, gpu or software\n");
                return 2;
            }
            presenterGiven = true;
        } else if (a == "--help" || a == "-h") {
            Usage();
            return 0;
        } else {
            std::fprintf(stderr, "zelvint: unknown option %s\n", a.c_str());
            Usage();
            return 2;
        }
    }

    // The presenter asked for in the environment, unless the command line says.
    if (const char* env = std::getenv("ZELVINT_PRESENTER");
        !presenterGiven && env && *env && !engine::sdl::ParsePresenter(env, opt.presenter)) {
        std::fprintf(stderr, "zelvint: ZELVINT_PRESENTER needs auto, gpu or software (it is %s)\n", env);
        return 2;
    }
    if (insetsGiven) {
        const int w = opt.headless ? opt.width : opt.windowWidth, h = opt.headless ? opt.height : opt.windowHeight;
        if (insets[0] + insets[1] >= h || insets[2] + insets[3] >= w) {
            std::fprintf(stderr, "zelvint: --safe-area %d,%d,%d,%d leaves nothing of a %dx%d screen\n", insets[0],
                         insets[1], insets[2], insets[3], w, h);
            return 2;
        }
        engine::Screen::SetSafeAreaInsets(static_cast<float>(insets[0]), static_cast<float>(insets[1]),
                                          static_cast<float>(insets[2]), static_cast<float>(insets[3]));
    }
    for (const auto& shot : opt.screenshots) {
        if (shot.first < 1) {
            std::fprintf(stderr, "zelvint: --screenshot frames count from 1\n");
            return 2;
        }
        if (opt.frames >= 0 && shot.first > opt.frames) {
            std::fprintf(stderr, "zelvint: --screenshot frame %d comes after the last frame (--frames %d)\n",
                         shot.first, opt.frames);
            return 2;
        }
    }

    // One game per data folder: a second one would overwrite the first one's progress.
    const std::string dataDir = engine::Application::persistentDataPath();
    if (PathKind(dataDir) == 'f') {
        std::fprintf(stderr, "zelvint: the data folder %s is a file, not a folder\n", dataDir.c_str());
        return 2;
    }
    std::string lockDetail;
    const auto lock = zelvint::DataFolderLock::Acquire(dataDir, lockDetail);
    if (lock == zelvint::DataFolderLock::Result::HeldByAnother) {
        const std::string message = "Another zelvint" + (lockDetail.empty() ? "" : " (" + lockDetail + ")") +
                                    " is using the data folder " + dataDir +
                                    ". Only one game can use a data folder at a time: close the other one first.";
        std::fprintf(stderr, "zelvint: %s\n", message.c_str());
        if (!opt.headless) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Zelvint", message.c_str(), nullptr);
        return 4;
    }
#ifndef __EMSCRIPTEN__
    // A signal is a quit like the window's close: the record is saved and the folder let go.
    // SDL is told not to take SIGINT and SIGTERM over, so every one of them comes the same way.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    engine::Application::QuitOnSignals();
#endif
#ifndef __EMSCRIPTEN__  // the page has no threads: each of these is done where it is first needed
    // OpenSSL's and fontconfig's first uses are slow; they get ready on other threads while the
    // game loads, instead of on the first frames. Started in the order they are first needed.
    engine::CryptoSetup::PrepareInBackground();
    // The preference store's open (the backup channel, asked for on the first frame) runs on
    // another thread while the game loads. Without the lock the game saves nothing and opens it as
    // it always did.
    if (lock == zelvint::DataFolderLock::Result::Acquired) zelvint::TavloStorageManager::OpenPreferencesInBackground();
    engine::FontLibrary::PrepareInBackground();
    if (opt.headless) engine::Renderer::PrepareHeadlessPixels(opt.width, opt.height);
#endif
    engine::Log::SetFile(dataDir + "/zelvint.log");
    // Held, but something in the way was seen to (a lock file that was a folder, say).
    if (lock == zelvint::DataFolderLock::Result::Acquired && !lockDetail.empty())
        engine::Log::Warning("zelvint: " + lockDetail + ".");
    if (lock == zelvint::DataFolderLock::Result::Unavailable)
        engine::Log::Warning("zelvint: the data folder cannot be locked (" + lockDetail +
                             "); nothing can be saved there, the game plays on without saving.");
#ifdef __EMSCRIPTEN__
    // The page draws no SVG: its pictures come from the cache the desktop build drew and packed.
    zelvint::web::UsePictureCache();
#else
    // The build drew the SVG art for the game's own screens; other densities are drawn here.
    engine::ImageLoader::SetShippedRasterFolder(std::filesystem::path(ZELVINT_GENERATED_RESOURCE_DIR) / "Rasters");
    // Rasterised SVG art is kept in the data folder, so the next start skips drawing it.
    if (lock != zelvint::DataFolderLock::Result::Unavailable)
        engine::ImageLoader::SetDiskCacheFolder(std::filesystem::path(dataDir) / "raster-cache");
#endif
    // A headless run is a check or a recording: it reaches no outside server unless told to.
#ifdef __EMSCRIPTEN__
    // A page cannot send the clock check's UDP packets: it asks nobody, and the check reports
    // OffLine, as a desktop without a network does.
    ntpServers.clear();
#else
    if (ntpServers.empty() && !opt.headless) ntpServers = BuiltInNtpServers();
#endif
    zelvint::NtpRequest::SetServers(std::move(ntpServers));
    // Whether the clock check can reach its servers is the machine's to say (its interfaces and
    // routes), asked afresh at every check.
    engine::Application::SetInternetReachabilityProbe(
        [] { return zelvint::MachineReachability(zelvint::NtpRequest::NTP_SERVER()); });
    engine::Application::SetPlatform(opt.headless ? engine::RuntimePlatform::Headless
                                                  : engine::RuntimePlatform::LinuxPlayer);
    // Headless runs mix on the virtual clock; a window plays through the sound card.
    engine::Audio::Initialize(opt.headless ? engine::AudioBackend::Virtual : engine::AudioBackend::Sdl);
    if (!audioOut.empty() && !engine::Audio::StartCapture(audioOut)) {
        std::fprintf(stderr, "zelvint: cannot write %s\n", audioOut.c_str());
        return 2;
    }
    if (seeded || autoplay) {
        engine::Random::SeedClock(autoplayOptions.seed);
        engine::Random::SeedShared(autoplayOptions.seed);
    }
    auto& bot = TheRun().bot;
    if (autoplay) {
        bot = std::make_unique<zelvint::autoplay::AutoplayBot>(autoplayOptions);
        opt.beforeFrame = [&bot] { bot->BeforeFrame(); };
        // Nobody looks at the bot's frames: only the screenshots' are drawn.
        opt.drawOnlyAskedFrames = true;
        opt.afterFrame = [&bot](int) { bot->AfterFrame(); };
    }
    if (adsOnScreen.value_or(!opt.headless))
        zelvint::AdManager::UseNetwork(std::make_shared<zelvint::DesktopAdNetwork>());
    else
        zelvint::AdManager::UseNetwork(std::make_shared<zelvint::ScriptedAdNetwork>(adMode));
    zelvint::InitializeEngineSettings::Initialize();
    // Loaded before the first frame, so its cover is on the first picture presented (a queued load
    // came in at the end of frame 1, which showed black).
    engine::SceneManager::LoadSceneImmediate(std::string(zelvint::ToString(zelvint::GameScenes::TransitionManager)));

#ifdef __EMSCRIPTEN__
    // The page's run goes on in the browser's frames after main has returned; it ends here.
    opt.finished = [](int code) { zelvint::web::PublishExit(Finish(code)); };
    zelvint::web::SetReportSource(PageReport);
    opt.afterFrame = [&bot](int frame) {
        if (bot) bot->AfterFrame();
        zelvint::web::AfterFrame(frame);
    };
#endif
    int code;
    if (opt.headless) {
        code = engine::platform::RunHeadless(opt);
    } else {
        code = engine::platform::RunWindowed(opt);
    }
    if (code == engine::platform::kRunGoesOn) return 0;
    return Finish(code);
}
