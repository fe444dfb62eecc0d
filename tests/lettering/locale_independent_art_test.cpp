// Pictures with writing are drawn from outlines, never from the machine's fonts: the same file
// gives the same pixels whatever locale the process starts under (fontconfig picks its default
// fonts from the locale, so a <text> element changes face between an English and a Chinese
// machine).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/io/resources.h"
#include "engine/render/image_loader.h"

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Rasterises the SVG in a fresh child process started under `lang`, so the font machinery
// initialises for that locale, and returns the pixels.
std::string PixelsUnderLocale(const std::string& svg, const char* lang) {
    const fs::path out =
        fs::temp_directory_path() / ("zelvint_locale_art_" + std::to_string(getpid()) + "_" + lang + ".rgba");
    const pid_t child = fork();
    if (child == 0) {
        setenv("LANG", lang, 1);
        setenv("LC_ALL", lang, 1);
        auto texture = engine::ImageLoader::RasterizeSvg(svg, 1.0f, "locale art");
        int code = 1;
        if (texture) {
            std::ofstream f(out, std::ios::binary);
            for (const auto& c : texture->GetPixels32()) f << c.r << c.g << c.b << c.a;
            code = f ? 0 : 1;
        }
        _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << lang;
    std::string pixels = ReadText(out);
    fs::remove(out);
    return pixels;
}

}  // namespace

TEST(LocaleIndependentArt, LogoDrawsTheSameUnderEnglishAndChineseLocales) {
    const std::string svg = ReadText(fs::path(ZELVINT_RESOURCE_DIR) / "AssetBundle" / "Title" / "logo.svg");
    ASSERT_FALSE(svg.empty());
    const std::string english = PixelsUnderLocale(svg, "C.UTF-8");
    const std::string chinese = PixelsUnderLocale(svg, "zh_CN.UTF-8");
    ASSERT_FALSE(english.empty());
    EXPECT_TRUE(english == chinese) << "the logo's pixels depend on the locale";
}

TEST(LocaleIndependentArt, NoShippedPictureUsesTheMachinesFonts) {
    for (const auto& entry : fs::recursive_directory_iterator(ZELVINT_RESOURCE_DIR)) {
        if (entry.path().extension() != ".svg") continue;
        EXPECT_EQ(ReadText(entry.path()).find("<text"), std::string::npos)
            << entry.path() << " draws letters with a font of the machine";
    }
}
