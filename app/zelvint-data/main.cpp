// zelvint-data: the data formats from the command line (envelopes, sheets, the progress record).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/zelvint-data/content_check.h"
#include "data/const.h"
#include "data/data_folder_lock.h"
#include "data/data_reports.h"
#include "data/game_data_manager.h"
#include "data/json_helper.h"
#include "data/spreadsheet_data_manager.h"
#include "data/tavlo_storage_manager.h"
#include "data/text_encryptor.h"
#include "engine/core/application.h"
#include "engine/io/log.h"
#include "engine/io/player_prefs.h"
#include "engine/io/resources.h"
#include "engine/render/image_loader.h"

namespace fs = std::filesystem;
using namespace zelvint;

namespace {

// Turns the command line into positional words and options, picks a handler by the first two words
// and passes its result back as the exit status. Handlers report trouble by throwing: UsageError
// ends in the usage text and status 2, other standard exceptions in a message and status 1.
// Results go to stdout, notes and warnings to stderr, so output can be piped. The resource roots,
// data path, report receivers and picture density are process-wide settings, so each handler sets
// them before the calls that depend on them. Whatever the outcome, main closes the progress store
// and then gives up the folder lock.
constexpr const char* kUsage =
    "usage:\n"
    "  zelvint-data envelope encrypt|decrypt [--key KEY]   stdin to stdout\n"
    "  zelvint-data sheets export SRC_DIR OUT_DIR [--key KEY]\n"
    "  zelvint-data sheets show NAME [--resources DIR]\n"
    "  zelvint-data record show [--data-dir DIR]      (reads only: changes nothing in the folder)\n"
    "  zelvint-data record new [--data-dir DIR] [--force]\n"
    "  zelvint-data content check [--resources DIR]\n"
    "  zelvint-data pictures bake OUT_DIR --as DIR --density D[,D...] [--resources DIR]\n"
    "      draws every SVG picture into picture-cache files for a program that loads the\n"
    "      resources from DIR (the browser page's /resources), at each density\n"
    "  zelvint-data art export RESOURCES_DIR OUT_DIR [--density 0.5,1]\n"
    "      draws every SVG picture at each density, packed, for the desktop game to ship\n";

// Thrown for a wrong call rather than for bad data. It is itself a std::exception, so main has to
// catch it first; with the handlers swapped, the usage text and status 2 would be lost.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The group and the command count as positional words 0 and 1, so a command's own arguments start
// at index 2. That is why a command taking two folders checks for a size of 4.
struct Args {
    std::vector<std::string> positional;
    // Keyed by the name with its dashes, such as "--key". An option given twice keeps its last
    // value.
    std::map<std::string, std::string> options;
    // Accepted with any command, but only RecordNew looks at it.
    bool force = false;

    // Gives a copy of the value, or nullopt when the option was not given. An option given as an
    // empty string still counts as given.
    std::optional<std::string> Option(const std::string& name) const {
        auto it = options.find(name);
        return it == options.end() ? std::nullopt : std::optional(it->second);
    }
};

// Allows character codes 33 to 126, so a space is refused. Bytes above 127 fail whether char is
// signed or not: as negative numbers they miss the lower bound, as positive ones the upper.
bool ValidKey(const std::string& key) {
    return key.size() == 16 && std::all_of(key.begin(), key.end(), [](char c) { return c > ' ' && c < 127; });
}

// Options may stand before, between or after the positional words. Only their names are checked
// here, not whether the command uses them, so an option that a command does not read is accepted
// and has no effect.
Args ParseArgs(int argc, char** argv) {
    Args a;
    for (int i = 1; i < argc; ++i) {
        std::string s = argv[i];
        if (s == "--force") {
            a.force = true;
        } else if (s == "--key" || s == "--resources" || s == "--data-dir" || s == "--as" || s == "--density") {
            // The next word is taken as the value whatever it looks like: "--as --force" sets --as
            // to "--force" and leaves force unset.
            if (i + 1 >= argc) throw UsageError(s + " needs a value");
            a.options[s] = argv[++i];
            if (s == "--key" && !ValidKey(a.options[s]))
                throw UsageError("--key needs the 16 characters of an AES-128 key (printable ASCII)");
            // RecordShow reads an empty folder as "not given" and would turn to the game's own
            // folder, so an empty value has to stop here.
            if (s == "--data-dir" && a.options[s].empty()) throw UsageError("--data-dir needs a folder");
        } else if (s.rfind("--", 0) == 0) {
            throw UsageError("unknown option " + s);
        } else {
            // A word with a single dash, such as "-x", also lands here and counts as an argument.
            a.positional.push_back(s);
        }
    }
    return a;
}

// Reads to the end of input and trims nothing, so a final newline becomes part of the text. Empty
// input gives an empty string.
std::string ReadStdin() {
    std::ostringstream ss;
    ss << std::cin.rdbuf();
    return ss.str();
}

// Without --key the overload that takes no key is called, so the choice of default stays with
// TextEncryptor. Decrypt mirrors this, so both directions need the same --key.
std::string Encrypt(const std::string& text, const Args& a) {
    auto key = a.Option("--key");
    return key ? TextEncryptor::Encrypt(text, *key) : TextEncryptor::Encrypt(text);
}

std::string Decrypt(const std::string& text, const Args& a) {
    auto key = a.Option("--key");
    return key ? TextEncryptor::DecryptString(text, *key) : TextEncryptor::DecryptString(text);
}

// The row class of a known sheet name; empty for a sheet this game does not know.
std::string RowClassOf(const std::string& sheet) {
    // The base sheets are searched before the language sheets, and the first match wins.
    for (const auto* list : {&Const::BaseSheetNameList(), &Const::LanguageSheetNameList()})
        for (const auto& s : *list)
            if (s.name == sheet) return s.className;
    return "";
}

// Writes one encrypted .txt for each .json sheet directly inside SRC_DIR, and one for
// DownloadDate.txt. The first bad file ends the run, but files written before it stay in OUT_DIR,
// and older files there are not removed.
int SheetsExport(const Args& a) {
    if (a.positional.size() != 4) throw UsageError("sheets export needs SRC_DIR and OUT_DIR");
    fs::path src = a.positional[2], out = a.positional[3];
    if (!fs::is_directory(src)) throw DataError("no sheet folder " + src.string());
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(src))
        if (e.is_regular_file() && (e.path().extension() == ".json" || e.path().filename() == "DownloadDate.txt"))
            files.push_back(e.path());
    // Directory order is unspecified; sorting makes the same broken sheet the first one reported
    // on each run.
    std::sort(files.begin(), files.end());
    fs::create_directories(out);
    int written = 0;
    for (const fs::path& f : files) {
        auto text = engine::ReadFileBytes(f);
        if (!text) throw DataError("cannot read " + f.string());
        std::string name = f.stem().string();
        if (f.extension() == ".json") {
            // Every sheet must read as rows of its type, so a broken sheet stops the build here.
            std::string cls = RowClassOf(name);
            // The parsed rows are thrown away, since only success matters: the sheet's text is
            // encrypted exactly as read. A sheet with no known row class must still parse as an
            // array of rows.
            try {
                if (cls.empty())
                    json_rows::ParseArray(*text);
                else
                    JsonHelper::GetJsonArray(*text, cls);
            } catch (const DataError& e) {
                throw DataError(f.string() + ": " + e.what());
            }
        } else {
            while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) text->pop_back();
        }
        // The extension is replaced, not added: "Foo.json" becomes "Foo.txt", while
        // DownloadDate.txt keeps its name.
        fs::path target = out / (name + ".txt");
        if (!engine::WriteFileAtomically(target, Encrypt(*text, a), false))
            throw DataError("cannot write " + target.string());
        ++written;
    }
    // A known sheet without a source file only causes a warning; the export still returns 0.
    for (const auto* list : {&Const::BaseSheetNameList(), &Const::LanguageSheetNameList()})
        for (const auto& s : *list)
            if (!fs::exists(src / (s.name + ".json")))
                std::cerr << "zelvint-data: warning: sheet " << s.name << " is missing from " << src.string() << "\n";
    std::cerr << "zelvint-data: " << written << " sheet assets written to " << out.string() << "\n";
    return 0;
}

int SheetsShow(const Args& a) {
    if (a.positional.size() != 3) throw UsageError("sheets show needs NAME");
    // Has to come before LoadData, so that the sheet is looked up in the given folder.
    if (auto dir = a.Option("--resources")) engine::Resources::SetRoots({*dir});
    std::string text = SpreadsheetDataManager::Sheets().LoadData(a.positional[2]);
    // The download date is plain text and would fail the JSON parse below.
    if (a.positional[2] == Const::DownloadDateAsset) {
        std::cout << text << "\n";
        return 0;
    }
    try {
        // nlohmann::json keeps object keys sorted, so columns print in alphabetical order, not in
        // the order of the sheet.
        std::cout << nlohmann::json::parse(text).dump(2) << "\n";
    } catch (const nlohmann::json::exception&) {
        throw FormatError("sheet " + a.positional[2] + " does not hold JSON");
    }
    return 0;
}

// The folder a record command works on: --data-dir, or the game's own.
std::string DataDir(const Args& a) {
    // Besides returning the folder, this points the whole process at it, so the lock and the
    // record manager work on the same place.
    if (auto dir = a.Option("--data-dir")) engine::Application::SetPersistentDataPath(*dir);
    return a.Option("--data-dir").value_or(engine::Application::persistentDataPath());
}

// Writing commands take the folder as the game does, so they never write beside a running game.
void UseDataDirForWriting(const Args& a) {
    const std::string dir = DataDir(a);
    std::error_code ec;
    // A path that does not exist, or cannot be examined, passes this test and is left for Acquire
    // to judge; only something known not to be a folder is refused here.
    if (fs::exists(dir, ec) && !fs::is_directory(dir, ec)) throw DataError(dir + " is not a folder");
    std::string detail;
    // Returns only with the lock held, and it stays held until main releases it after the command.
    switch (DataFolderLock::Acquire(dir, detail)) {
        case DataFolderLock::Result::Acquired: return;
        case DataFolderLock::Result::HeldByAnother:
            throw DataError("a running zelvint" + (detail.empty() ? "" : " (" + detail + ")") + " is using " + dir);
        case DataFolderLock::Result::Unavailable: throw DataError("cannot use the data folder: " + detail);
    }
}

// Uses ordered_json so that fields print in the order they are assigned below.
nlohmann::ordered_json RecordJson(const GameData& d) {
    // An absent value prints as null, which keeps it apart from an empty string or array.
    auto nullable = [](const auto& opt) -> nlohmann::ordered_json {
        if (!opt) return nullptr;
        return *opt;
    };
    // Prints a list of pairs rather than an object, so repeated keys and their order stay visible.
    auto kvs = [](const std::optional<std::vector<KeyValueOfintint>>& arr) -> nlohmann::ordered_json {
        if (!arr) return nullptr;
        nlohmann::ordered_json out = nlohmann::ordered_json::array();
        for (const auto& kv : *arr) out.push_back({{"Key", kv.Key}, {"Value", kv.Value}});
        return out;
    };
    // JSON keys must be strings, so 7 becomes "7". Entries follow the map's numeric order, with 2
    // before 10; sorting by string would put "10" first.
    auto map = [](const std::map<int32_t, int32_t>& m) {
        nlohmann::ordered_json out = nlohmann::ordered_json::object();
        for (const auto& [k, v] : m) out[std::to_string(k)] = v;
        return out;
    };
    nlohmann::ordered_json j;
    j["beginPlayTime"] = d.beginPlayTime;
    j["lastPlayedVersion"] = nullable(d.lastPlayedVersion);
    j["lastPlayTime"] = d.lastPlayTime;
    j["avatarId"] = d.avatarId;
    j["avatarIdArray"] = nullable(d.avatarIdArray);
    j["avatarIdList"] = d.avatarIdList;
    j["stage"] = d.stage;
    j["newAvatarIdArray"] = nullable(d.newAvatarIdArray);
    j["newAvatarIdList"] = d.newAvatarIdList;
    j["gachaCount"] = d.gachaCount;
    j["dailyLoginCount"] = d.dailyLoginCount;
    j["isRandomAvatar"] = d.isRandomAvatar;
    j["adCount"] = d.adCount;
    j["brazierId"] = d.brazierId;
    j["isRandomBrazier"] = d.isRandomBrazier;
    j["watchedAdCountArray"] = kvs(d.watchedAdCountArray);
    j["watchedAdCountDictionary"] = map(d.watchedAdCountDictionary);
    j["timeSaleCount"] = d.timeSaleCount;
    j["flagArray"] = kvs(d.flagArray);
    j["flagDictionary"] = map(d.flagDictionary);
    return j;
}

// Reads the record as the game would, and changes nothing in the folder: no file is written,
// moved, created or deleted (the preference store is read from a private copy).
int RecordShow(const Args& a) {
    const std::string dir = a.Option("--data-dir").value_or("");
    if (!dir.empty()) {
        std::error_code ec;
        if (!fs::exists(dir, ec)) throw DataError("no such folder: " + dir);
        if (!fs::is_directory(dir, ec)) throw DataError(dir + " is not a folder");
        engine::Application::SetPersistentDataPath(dir);
    } else {
        // The game's own folder; looking it up must not create it.
        const char* x = std::getenv("XDG_DATA_HOME");
        const char* h = std::getenv("HOME");
        // An empty variable counts as unset. With XDG_DATA_HOME unset and HOME=/home/u the folder
        // is /home/u/.local/share/zelvint; with neither, it is ./zelvint. If the game's own choice
        // of folder changes, this line has to follow.
        const std::string base = (x && *x) ? std::string(x) : (h && *h) ? std::string(h) + "/.local/share" : ".";
        if (!fs::is_directory(base + "/zelvint")) throw DataError("no such folder: " + base + "/zelvint");
        engine::Application::SetPersistentDataPath(base + "/zelvint");
    }
    // Must come before the first use of GameDataManager, or the load would run with writing still
    // allowed.
    TavloStorageManager::SetReadOnly(true);
    nlohmann::ordered_json reports = nlohmann::ordered_json::array();
    // Installed ahead of the load, so warnings raised during it are collected for the "reports"
    // part of the output.
    DataReports::SetReceivers({
        [&](const std::vector<LoadState>& states) {
            nlohmann::ordered_json s = nlohmann::ordered_json::array();
            for (LoadState st : states) s.push_back(std::string(ToString(st)));
            reports.push_back({{"event", "DataLoadWarning"}, {"loadStates", s}});
        },
        nullptr,
        nullptr,
    });
    GameData& d = GameDataManager::GameData();
    // Asked for after GameData(), so that the states describe the load just done.
    auto states = GameDataManager::LastLoadStates();
    nlohmann::ordered_json out;
    out["gameData"] = RecordJson(d);
    out["mainLoadState"] = std::string(ToString(states.main));
    out["backupLoadState"] = std::string(ToString(states.backup));
    out["reports"] = reports;
    std::cout << out.dump(2) << "\n";
    return 0;
}

// Takes the folder first and looks for a record second, so a running game cannot create one
// between the check and the save.
int RecordNew(const Args& a) {
    UseDataDirForWriting(a);
    if (!a.force && GameDataManager::ExistsGameData())
        throw DataError("a progress record exists already in " + engine::Application::persistentDataPath() +
                        " (use --force to replace it)");
    // The save's outcome is learned through the receiver, not from a return value. Empty means no
    // failure was reported; with several failures the last one is kept.
    std::string failure;
    DataReports::SetReceivers({
        nullptr,
        [&](const std::string&, SaveState s) { failure = std::string(ToString(s)); },
        nullptr,
    });
    GameDataManager::Replace(GameDataManager::CreateData());
    GameDataManager::SaveGameData();
    if (!failure.empty()) throw DataError("the new record was not saved completely: " + failure);
    std::cerr << "zelvint-data: a new progress record was written to " << engine::Application::persistentDataPath()
              << "\n";
    return 0;
}

// "1,1.5" as densities the picture cache keys (quarter steps from 0.25 to 4), each once.
std::vector<float> ParseDensities(const std::string& list) {
    std::vector<float> out;
    // getline yields no empty item after a final comma, so "1," would pass as "1" without this
    // test. An empty item elsewhere, as in "1,,2", is caught in the loop.
    if (list.empty() || list.back() == ',')
        throw UsageError("--density takes quarter steps from 0.25 to 4, comma-separated");
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ',')) {
        char* end = nullptr;
        const float d = std::strtof(item.c_str(), &end);
        // A quarter step times 4 is a whole number: 1.5 gives 6 and passes, 1.3 gives about 5.2
        // and fails. The range test runs before the cast to int, and its negated form also refuses
        // NaN, so the cast only sees values from 1 to 16.
        const float steps = d * 4.0f;
        if (item.empty() || *end != '\0' || !(d >= 0.25f && d <= 4.0f) ||
            steps != static_cast<float>(static_cast<int>(steps)))
            throw UsageError("--density takes quarter steps from 0.25 to 4, comma-separated (\"" + item + "\")");
        // Exact comparison works because quarter steps have exact float values; "1,1.0" gives one
        // entry.
        if (std::find(out.begin(), out.end(), d) == out.end()) out.push_back(d);
    }
    if (out.empty()) throw UsageError("--density needs at least one density");
    return out;
}

// The kept files a program reading its resources from `as` finds without a rasteriser. The folder
// ends up holding exactly them and densities.json (the list, for the program to limit itself to).
int PicturesBake(const Args& a) {
    if (a.positional.size() != 3) throw UsageError("pictures bake needs OUT_DIR");
    const auto as = a.Option("--as");
    const auto densityList = a.Option("--density");
    if (!as || !fs::path(*as).is_absolute()) throw UsageError("pictures bake needs --as and an absolute folder");
    if (!densityList) throw UsageError("pictures bake needs --density");
    const std::vector<float> densities = ParseDensities(*densityList);
    const fs::path resources = a.Option("--resources").value_or(ZELVINT_RESOURCE_DIR);
    const fs::path out = a.positional[2];
    if (!fs::is_directory(resources)) throw DataError("no resource folder " + resources.string());
    std::vector<fs::path> svgs;
    for (const auto& e : fs::recursive_directory_iterator(resources))
        if (e.is_regular_file() && e.path().extension() == ".svg") svgs.push_back(e.path());
    std::sort(svgs.begin(), svgs.end());
    fs::create_directories(out);
    // Removed before any drawing, so a run that breaks off cannot leave an earlier run's list
    // standing as a sign of success.
    fs::remove(out / "densities.json");
    // main silences the log for the whole program; drawing turns it back on.
    engine::Log::SetQuiet(false);
    engine::ImageLoader::SetDiskCacheFolder(out);
    int failed = 0;
    std::set<fs::path> written;
    for (float d : densities) {
        // The store and file name calls below take no density, so it must be set before the
        // pictures are gone through.
        engine::ImageLoader::SetDensity(d);
        for (const fs::path& svg : svgs) {
            // Swaps the build's folder for the one the program will use: with resources in /r and
            // --as /resources, /r/icons/a.svg is stored as /resources/icons/a.svg.
            const fs::path loadedAs = fs::path(*as) / fs::relative(svg, resources);
            // A store that reports success is still looked up again, and counts as failed if the
            // cache does not hold the picture.
            if (!engine::ImageLoader::StoreInDiskCache(svg, loadedAs) ||
                !engine::ImageLoader::DiskCacheHolds(svg, loadedAs)) {
                std::cerr << "zelvint-data: " << svg.string() << " could not be drawn at density " << d << "\n";
                // Counts each picture at each density, so one SVG failing at two densities adds 2.
                ++failed;
            }
            // Recorded even when drawing failed, so the cleanup below removes only files that
            // belong to no wanted picture and density.
            written.insert(engine::ImageLoader::DiskCacheFile(loadedAs));
        }
    }
    engine::ImageLoader::SetDiskCacheFolder({});
    // Files of pictures that are gone, or of densities no longer asked for, are not shipped.
    for (const auto& e : fs::directory_iterator(out))
        if (e.path().extension() == ".raster" && !written.count(e.path())) fs::remove(e.path());
    // densities.json last, and only when everything was drawn: the build takes it for done.
    if (failed) throw DataError(std::to_string(failed) + " pictures could not be drawn");
    nlohmann::json list = nlohmann::json::array();
    for (float d : densities) list.push_back(d);
    if (!engine::WriteFileAtomically(out / "densities.json", nlohmann::json{{"densities", list}}.dump() + "\n", false))
        throw DataError("cannot write " + (out / "densities.json").string());
    std::cerr << "zelvint-data: " << svgs.size() << " pictures drawn at " << densities.size() << " densities into "
              << out.string() << "\n";
    return 0;
}

// The pictures a first start would draw, drawn by the build instead.
int ArtExport(const Args& a) {
    if (a.positional.size() != 4) throw UsageError("art export takes RESOURCES_DIR and OUT_DIR");
    const std::vector<float> densities = ParseDensities(a.Option("--density").value_or("0.5,1"));
    std::string error;
    // A negative count signals failure, with the reason in error.
    const int n = engine::ImageLoader::ExportShippedRasters(a.positional[2], a.positional[3], densities, error);
    if (n < 0) throw std::runtime_error(error);
    std::cerr << "zelvint-data: " << n << " pictures drawn into " << a.positional[3] << "\n";
    return 0;
}

int Run(int argc, char** argv) {
    Args a = ParseArgs(argc, argv);
    if (a.positional.size() < 2) throw UsageError("missing command");
    const std::string& group = a.positional[0];
    const std::string& cmd = a.positional[1];
    if (group == "envelope" && (cmd == "encrypt" || cmd == "decrypt")) {
        if (a.positional.size() != 2) throw UsageError("envelope takes its text on stdin");
        std::string in = ReadStdin();
        // Encrypted text gets a newline to end the line; decrypted text goes out unchanged, so no
        // byte is added to the content.
        std::cout << (cmd == "encrypt" ? Encrypt(in, a) + "\n" : Decrypt(in, a));
        return 0;
    }
    if (group == "sheets" && cmd == "export") return SheetsExport(a);
    if (group == "sheets" && cmd == "show") return SheetsShow(a);
    if (group == "record" && cmd == "show") return RecordShow(a);
    if (group == "record" && cmd == "new") return RecordNew(a);
    if (group == "art" && cmd == "export") return ArtExport(a);
    if (group == "content" && cmd == "check") {
        if (a.positional.size() != 2) throw UsageError("content check takes no arguments");
        // The number of problems is reduced to 0 or 1 because an exit status keeps only its low 8
        // bits: 256 problems would otherwise read as success.
        return content::Check({a.Option("--resources"), 10000}, std::cout) == 0 ? 0 : 1;
    }
    if (group == "pictures" && cmd == "bake") return PicturesBake(a);
    throw UsageError("unknown command " + group + " " + cmd);
}

}  // namespace

int main(int argc, char** argv) {
    engine::Log::SetQuiet(true);
    int rc = 1;
    try {
        rc = Run(argc, argv);
    } catch (const UsageError& e) {
        std::cerr << "zelvint-data: " << e.what() << "\n" << kUsage;
        rc = 2;
    } catch (const std::exception& e) {
        std::cerr << "zelvint-data: " << e.what() << "\n";
        rc = 1;
    }
    // The store is shut down while the folder is still locked; in the other order another process
    // could take the folder before this one had finished with it.
    TavloStorageManager::Shutdown();
    DataFolderLock::Release();
    return rc;
}
