// The committed templates, scenes, animations, art and sheet rows are what their generators
// (tools/content_gen, tools/content_pack, tools/lettering) write today: each runs into a scratch
// copy, and every file they write must be byte for byte the one in the tree. A file
// edited by hand, or a generator changed without running it, fails here with its path.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/io/resources.h"
#include "tests/support/temp_path.h"

namespace {

namespace fs = std::filesystem;

const fs::path kTop = fs::path(ZELVINT_TEST_DIR).parent_path();

int RunLogged(const std::string& cmd, const fs::path& log) {
    const int status = std::system((cmd + " > " + log.string() + " 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(GeneratedResources, MatchWhatTheGeneratorsWrite) {
    if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
    const fs::path root = testsupport::TempPath("zelvint_generated");
    fs::remove_all(root);
    fs::create_directories(root / "resources" / "Sprites" / "UI");  // lettering writes there
    fs::create_directories(root / "content");
    // The pack merges its rows into the sheets it finds, so it starts from the committed ones.
    fs::copy(kTop / "content" / "sheets", root / "content" / "sheets", fs::copy_options::recursive);
    const fs::path log = root / "generator.log";

    // Each generator with its arguments; one that needs a Python module the machine lacks is left
    // out (and said so), the others still run.
    struct Generator {
        std::string script, args, module;
    };
    const Generator generators[] = {
        {"tools/content_gen/generate.py", (root / "resources").string(), ""},
        {"tools/content_gen/settings_dialogs.py", (root / "resources").string(), ""},
        {"tools/content_gen/avatar_dialog.py", (root / "resources").string(), ""},
        {"tools/content_pack/make_content.py", "--sheets --root " + root.string(), ""},
        {"tools/lettering/lettering.py", (root / "resources").string(), "fontTools"},
    };
    for (const Generator& g : generators) {
        if (!fs::exists(kTop / g.script)) continue;
        if (!g.module.empty() && std::system(("python3 -c 'import " + g.module + "' > /dev/null 2>&1").c_str()) != 0) {
            std::cout << "[ note ] " << g.script << " not checked: python3 lacks " << g.module << "\n";
            continue;
        }
        ASSERT_EQ(RunLogged("python3 " + (kTop / g.script).string() + " " + g.args, log), 0)
            << g.script << ":\n"
            << engine::ReadFileBytes(log).value_or("");
    }
    fs::remove(log);

    std::vector<std::string> differ, missing;
    size_t compared = 0;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        const std::string rel = fs::relative(e.path(), root).generic_string();
        const auto committed = engine::ReadFileBytes(kTop / rel);
        ++compared;
        if (!committed)
            missing.push_back(rel);
        else if (*committed != engine::ReadFileBytes(e.path()).value_or(""))
            differ.push_back(rel);
    }
    fs::remove_all(root);

    ASSERT_GT(compared, 100u) << "the generators wrote almost nothing";
    std::ostringstream msg;
    for (const auto& f : differ) msg << "  differs from the generator's output: " << f << "\n";
    for (const auto& f : missing) msg << "  generated but not committed: " << f << "\n";
    EXPECT_TRUE(differ.empty() && missing.empty())
        << msg.str() << "run the generators (see README, Content) and commit what they write";
}

}  // namespace
