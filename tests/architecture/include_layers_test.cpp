// Every #include of the tree, checked against the layers: the engine knows nothing of the game,
// each engine module sees only the modules below it, the game-side folders stack in the order
// their libraries link, nothing outside tests/ reaches into tests/, and an engine module's
// internal/ headers are included only by the module itself, tests/ and bench/. The tree is read when the
// test runs, so a new folder or file is checked without anyone touching this file; a folder of
// C++ sources that has no place in the table fails until it is given one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A layer is a top-level folder, or an engine module ("engine/core").
struct Layer {
    std::string name;
    std::vector<std::string> mayInclude;  // besides itself
};

const std::vector<std::string> kEngine = {"engine/io",     "engine/core", "engine/physics", "engine/audio",
                                          "engine/render", "engine/ui",   "engine/anim",    "engine/platform"};
const std::vector<std::string> kProduct = {"engine",       "foundation", "data",       "services",
                                           "presentation", "ui",         "collection", "game"};

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Lowest first. The game-side order is the link order of the libraries (CMakeLists.txt).
const std::vector<Layer>& Layers() {
    static const std::vector<Layer> layers = [] {
        std::vector<Layer> l = {
            {"engine/io", {}},
            {"engine/core", {"engine/io"}},
            {"engine/physics", {"engine/core", "engine/io"}},
            {"engine/audio", {"engine/core", "engine/io"}},
            {"engine/render", {"engine/core", "engine/io"}},
            {"engine/ui", {"engine/render", "engine/core", "engine/io"}},
            // Clips animate interface graphics too.
            {"engine/anim", {"engine/ui", "engine/render", "engine/core", "engine/io"}},
            {"engine/platform",
             {"engine/anim", "engine/ui", "engine/render", "engine/audio", "engine/physics", "engine/core",
              "engine/io"}},
            {"foundation", {"engine"}},
            {"data", {"foundation", "engine"}},
            {"services", {"data", "foundation", "engine"}},
            {"presentation", {"services", "data", "foundation", "engine"}},
            {"ui", {"presentation", "services", "data", "foundation", "engine"}},
            {"collection", {"ui", "presentation", "services", "data", "foundation", "engine"}},
            {"game", {"collection", "ui", "presentation", "services", "data", "foundation", "engine"}},
            // Programs on top of the product; only tests/ sees tests/.
            {"app", kProduct},
            {"tools", kProduct},
            {"bench", Join(kProduct, {"tools"})},
            {"fuzz", kProduct},
            {"tests", Join(kProduct, {"app", "tools", "tests"})},
        };
        return l;
    }();
    return layers;
}

// The layer a source path (relative to the root, '/'-separated) belongs to; empty when none.
std::string LayerOf(const std::string& path) {
    const auto slash = path.find('/');
    const std::string top = path.substr(0, slash);
    if (top == "engine") {
        const auto second = path.find('/', slash + 1);
        if (slash == std::string::npos || second == std::string::npos) return "engine";
        return path.substr(0, second);
    }
    for (const Layer& l : Layers())
        if (l.name == top) return top;
    return {};
}

const Layer* FindLayer(const std::string& name) {
    for (const Layer& l : Layers())
        if (l.name == name) return &l;
    return nullptr;
}

// Whether code of layer `from` may include a header of layer `to`. "engine" in a list stands for
// every engine module.
bool Allowed(const std::string& from, const std::string& to) {
    if (from == to) return true;
    const Layer* l = FindLayer(from);
    if (!l) return false;
    for (const std::string& m : l->mayInclude) {
        if (m == to) return true;
        if (m == "engine" && to.rfind("engine/", 0) == 0) return true;
    }
    return false;
}

// An engine module's internal header ("engine/physics/internal/physics_world.h"): the module
// itself, tests/ and bench/ may include it, nothing else. Empty for any other path.
std::string InternalModuleOf(const std::string& path) {
    static const std::regex re(R"(^(engine/[^/]+)/internal/)");
    std::smatch m;
    return std::regex_search(path, m, re) ? m[1].str() : std::string();
}

// Whether the file at `fromPath` may include the header at `toPath`.
bool AllowedInclude(const std::string& fromPath, const std::string& toPath) {
    const std::string from = LayerOf(fromPath);
    if (!Allowed(from, LayerOf(toPath))) return false;
    const std::string owner = InternalModuleOf(toPath);
    return owner.empty() || from == owner || from == "tests" || from == "bench";
}

struct Violation {
    std::string where;  // file:line
    std::string what;
};

bool IsSource(const fs::path& p) {
    const std::string e = p.extension().string();
    return e == ".h" || e == ".hpp" || e == ".cpp" || e == ".cc" || e == ".inl";
}

// The project header an include line names, as a root-relative path; nothing for system headers
// and for lines that are not includes.
std::optional<std::string> IncludedProjectPath(const std::string& line, const std::string& fileDir,
                                               const std::set<std::string>& tops, const fs::path& root) {
    static const std::regex re(R"(^\s*#\s*include\s*([<"])([^">]+)[">])");
    std::smatch m;
    if (!std::regex_search(line, m, re)) return std::nullopt;
    const std::string name = m[2];
    const std::string top = name.substr(0, name.find('/'));
    if (name.find('/') != std::string::npos && tops.count(top)) return name;
    // A quoted name beside the including file ("play_test_support.h").
    if (m[1] == "\"" && fs::exists(root / fileDir / name))
        return (fs::path(fileDir) / name).lexically_normal().generic_string();
    return std::nullopt;
}

// Checks every source file under root; also lists folders of sources that have no layer.
std::vector<Violation> CheckTree(const fs::path& root, std::vector<std::string>& unplaced, size_t& filesRead) {
    std::set<std::string> tops;
    for (const auto& e : fs::directory_iterator(root))
        if (e.is_directory()) tops.insert(e.path().filename().string());

    std::vector<Violation> out;
    filesRead = 0;
    for (const std::string& top : tops) {
        if (top.empty() || top[0] == '.' || top.rfind("build", 0) == 0) continue;
        for (auto it = fs::recursive_directory_iterator(root / top); it != fs::recursive_directory_iterator(); ++it) {
            if (it->is_directory() && it->path().filename().string().rfind('.', 0) == 0) {
                it.disable_recursion_pending();
                continue;
            }
            if (!it->is_regular_file() || !IsSource(it->path())) continue;
            const std::string rel = fs::relative(it->path(), root).generic_string();
            const std::string from = LayerOf(rel);
            if (from.empty() || from == "engine") {
                const std::string folder = from == "engine" ? rel : top;
                if (std::find(unplaced.begin(), unplaced.end(), folder) == unplaced.end()) unplaced.push_back(folder);
                continue;
            }
            ++filesRead;
            std::ifstream in(it->path());
            std::string line;
            int n = 0;
            const std::string dir = fs::path(rel).parent_path().generic_string();
            while (std::getline(in, line)) {
                ++n;
                const auto inc = IncludedProjectPath(line, dir, tops, root);
                if (!inc) continue;
                const std::string to = LayerOf(*inc);
                if (to.empty()) continue;  // a folder of data or scripts, not a layer
                if (!Allowed(from, to))
                    out.push_back({rel + ":" + std::to_string(n),
                                   "includes " + *inc + ", but " + from + " may not include " + to});
                else if (!AllowedInclude(rel, *inc))
                    out.push_back({rel + ":" + std::to_string(n),
                                   "includes " + *inc + ", an internal header of " + InternalModuleOf(*inc)});
            }
        }
    }
    return out;
}

// ---- The rules themselves, on a few cases that must stay as they are -----------------------

struct RuleCase {
    const char* from;
    const char* to;
    bool allowed;
};

class LayerRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(LayerRules, AllowOnlyDownward) {
    const RuleCase& c = GetParam();
    EXPECT_EQ(AllowedInclude(c.from, c.to), c.allowed) << c.from << " → " << c.to;
}

INSTANTIATE_TEST_SUITE_P(
    Includes, LayerRules,
    ::testing::Values(
        // The engine never sees the game side.
        RuleCase{"engine/core/engine.h", "game/game_manager.h", false},
        RuleCase{"engine/render/renderer.cpp", "data/game_data.h", false},
        RuleCase{"engine/ui/canvas.cpp", "ui/dialog_manager.h", false},
        RuleCase{"engine/platform/platform.h", "services/device_bridge.h", false},
        RuleCase{"engine/audio/audio_engine.cpp", "presentation/sound_manager.h", false},
        RuleCase{"engine/io/log.cpp", "foundation/list_extensions.h", false},
        // Engine modules only look down.
        RuleCase{"engine/render/render_system.cpp", "engine/platform/platform.h", false},
        RuleCase{"engine/render/particle_system.h", "engine/anim/animator.h", false},
        RuleCase{"engine/core/object.h", "engine/render/sprite.h", false},
        RuleCase{"engine/io/resources.h", "engine/core/object.h", false},
        RuleCase{"engine/physics/joint2d.h", "engine/audio/audio_source.h", false},
        RuleCase{"engine/platform/sdl/sdl_platform.cpp", "engine/render/renderer.h", true},
        RuleCase{"engine/anim/render_bindings.cpp", "engine/ui/graphic.h", true},
        RuleCase{"engine/render/particle_system.h", "engine/core/animation_curve.h", true},
        // The game side stacks in link order.
        RuleCase{"data/game_data.cpp", "game/game_manager.h", false},
        RuleCase{"collection/skin_rules.cpp", "game/stage_manager.h", false},
        RuleCase{"game/game_manager.cpp", "collection/skin_rules.h", true},
        RuleCase{"game/stage_manager.cpp", "engine/physics/rigidbody2d.h", true},
        RuleCase{"foundation/list_extensions.h", "engine/core/random.h", true},
        // Test doubles stay in tests/.
        RuleCase{"services/device_bridge.cpp", "tests/support/recording_device_bridge.h", false},
        RuleCase{"app/zelvint/main.cpp", "tests/support/recording_device_bridge.h", false},
        RuleCase{"tests/device/native_utils_test.cpp", "tests/support/recording_device_bridge.h", true},
        // An engine module's internal headers are its own (and the tests' and
        // benchmarks').
        RuleCase{"game/stage_manager.cpp", "engine/physics/internal/physics_world.h", false},
        RuleCase{"app/zelvint/main.cpp", "engine/render/internal/render_internal.h", false},
        RuleCase{"engine/platform/sdl/sdl_platform.cpp", "engine/core/internal/runtime.h", false},
        RuleCase{"engine/physics/joint2d.cpp", "engine/physics/internal/physics_world.h", true},
        RuleCase{"tests/physics/physics_test_support.h", "engine/physics/internal/physics_world.h", true},
        RuleCase{"bench/render_bench.cpp", "engine/render/internal/render_internal.h", true},
        // A folder nobody placed belongs to no layer and may include nothing.
        RuleCase{"newfolder/x.cpp", "engine/core/object.h", false}));

// ---- The tree -------------------------------------------------------------------------------

fs::path SourceRoot() { return fs::path(ZELVINT_TEST_DIR).parent_path(); }

TEST(IncludeLayers, EveryIncludeOfTheTreePointsDown) {
    std::vector<std::string> unplaced;
    size_t filesRead = 0;
    const std::vector<Violation> v = CheckTree(SourceRoot(), unplaced, filesRead);
    ASSERT_GT(filesRead, 0u) << "no sources found under " << SourceRoot();
    std::ostringstream report;
    for (const Violation& x : v) report << "  " << x.where << ": " << x.what << "\n";
    EXPECT_TRUE(v.empty()) << v.size() << " include(s) against the layers:\n" << report.str();
    std::ostringstream folders;
    for (const std::string& f : unplaced) folders << "  " << f << "\n";
    EXPECT_TRUE(unplaced.empty()) << "C++ sources in folders that have no layer (add them to the table in "
                                  << "tests/architecture/include_layers_test.cpp):\n"
                                  << folders.str();
}

// The checker on a small tree of its own: an upward include is found with its file and line,
// a sideways one inside the engine too, and a folder of sources without a layer is named.
TEST(IncludeLayers, FindsInversionsInAFixtureTree) {
    const fs::path root = fs::temp_directory_path() / ("zelvint-layers-" + std::to_string(::getpid()));
    fs::remove_all(root);
    auto write = [&](const std::string& rel, const std::string& text) {
        fs::create_directories((root / rel).parent_path());
        std::ofstream(root / rel) << text;
    };
    write("engine/core/a.h", "#pragma once\n#include <vector>\n#include \"engine/io/log.h\"\n");
    write("engine/io/log.h", "#pragma once\n");
    write("engine/render/r.cpp", "// a comment\n#include \"engine/core/a.h\"\n  #  include \"engine/platform/p.h\"\n");
    write("engine/platform/p.h", "#pragma once\n#include \"engine/render/r.h\"\n");
    write("game/g.h", "#pragma once\n");
    write("data/d.cpp", "#include <game/g.h>\n");
    write("services/s.cpp", "#include \"../tests/support/t.h\"\n#include \"tests/support/t.h\"\n");
    write("tests/support/t.h", "#pragma once\n#include \"game/g.h\"\n");
    write("extras/x.cpp", "#include \"engine/core/a.h\"\n");
    write("content/readme.txt", "#include \"game/g.h\"\n");
    write("engine/core/internal/state.h", "#pragma once\n");
    write("engine/core/b.cpp", "#include \"engine/core/internal/state.h\"\n");
    write("game/h.cpp", "#include \"game/g.h\"\n#include \"engine/core/internal/state.h\"\n");

    std::vector<std::string> unplaced;
    size_t filesRead = 0;
    const std::vector<Violation> v = CheckTree(root, unplaced, filesRead);
    std::vector<std::string> where;
    for (const Violation& x : v) where.push_back(x.where);
    std::sort(where.begin(), where.end());
    EXPECT_EQ(where, (std::vector<std::string>{"data/d.cpp:1", "engine/render/r.cpp:3", "game/h.cpp:2",
                                               "services/s.cpp:1", "services/s.cpp:2"}));
    EXPECT_EQ(unplaced, (std::vector<std::string>{"extras"}));
    fs::remove_all(root);
}

}  // namespace
