// Where the game keeps its data when no --data-dir is given: never somewhere that depends on the
// working directory. A relative XDG_DATA_HOME is ignored (the XDG rule), and without an absolute
// HOME the home comes from the password database.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <string>

#include "engine/core/application.h"

namespace {

TEST(DefaultDataFolder, NeverDependsOnTheWorkingDirectory) {
    const passwd* me = ::getpwuid(::getuid());
    ASSERT_TRUE(me && me->pw_dir);
    const std::string home = std::string(me->pw_dir) + "/.local/share/zelvint";
    struct Case {
        const char* xdg;
        const char* home;
        std::string folder;
    } cases[] = {
        {"/x/data", "/h", "/x/data/zelvint"},
        {nullptr, "/h", "/h/.local/share/zelvint"},
        {"", "/h", "/h/.local/share/zelvint"},
        {"relative/data", "/h", "/h/.local/share/zelvint"},
        {nullptr, nullptr, home},
        {"relative/data", "", home},
        {nullptr, "relative-home", home},
        {"/x/data", nullptr, "/x/data/zelvint"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + ", " + (c.home ? c.home : "(unset)"));
        EXPECT_EQ(engine::Application::DefaultDataFolder(c.xdg, c.home), c.folder);
    }
}

}  // namespace
