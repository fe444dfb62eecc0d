// The data tool, run as a player or a build would run it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include "tests/support/temp_path.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "data/text_encryptor.h"
#include "engine/io/resources.h"
#include "engine/render/image_loader.h"

namespace fs = std::filesystem;

namespace {

// What one run of the tool leaves behind. exitCode is -1 when the process did not exit normally,
// and out holds standard output only.
struct Result {
    int exitCode;
    std::string out;
};

class ToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testsupport::TestTempPath("zelvint_tool");
        // Clears what an aborted earlier run may have left under the same path.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the tool through the shell with its three streams redirected to files. The input goes
    // through a file and needs no quoting, but args is pasted in as it is, so a space in a path
    // would split it. Each run overwrites the stream files.
    Result Run(const std::string& args, const std::string& input = "") {
        std::ofstream(dir / "stdin", std::ios::binary) << input;
        std::string cmd = std::string(ZELVINT_BINARY_DIR) + "/app/zelvint-data " + args + " < " +
                          (dir / "stdin").string() + " > " + (dir / "stdout").string() + " 2> " +
                          (dir / "stderr").string();
        int status = std::system(cmd.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, engine::ReadFileBytes(dir / "stdout").value_or("")};
    }
    // Holds the messages of the latest Run only, so it has to be read before the next one.
    std::string Err() { return engine::ReadFileBytes(dir / "stderr").value_or(""); }
    fs::path dir;
};

TEST_F(ToolTest, EnvelopeRoundTripsWithTheBuiltInKeyAndAnother) {
    Result e = Run("envelope encrypt", "香菇 🍄\n");
    ASSERT_EQ(e.exitCode, 0);
    // Decrypting without a key argument shows that the tool and the library share the same default
    // key.
    EXPECT_EQ(zelvint::TextEncryptor::DecryptString(e.out), "香菇 🍄\n");
    Result d = Run("envelope decrypt", e.out);
    EXPECT_EQ(d.exitCode, 0);
    EXPECT_EQ(d.out, "香菇 🍄\n");

    Result k = Run("envelope encrypt --key 0123456789abcdef", "x");
    EXPECT_EQ(zelvint::TextEncryptor::DecryptString(k.out, "0123456789abcdef"), "x");
    // "AAAA" is valid Base64 but decodes to three bytes, too short even for the IV.
    Result wrong = Run("envelope decrypt", "AAAA");
    EXPECT_NE(wrong.exitCode, 0);
    EXPECT_NE(Err().find("zelvint-data:"), std::string::npos);
}

TEST_F(ToolTest, SheetsExportAndShow) {
    fs::create_directories(dir / "src");
    std::ofstream(dir / "src" / "StageData.json") << R"([{"id":1,"stage":1,"gimmickGroupIds":"1"}])";
    std::ofstream(dir / "src" / "DownloadDate.txt") << "2026-01-02\n";
    // The export goes into a folder named Data, while the show commands below are given its parent
    // as the resources root.
    ASSERT_EQ(Run("sheets export " + (dir / "src").string() + " " + (dir / "out" / "Data").string()).exitCode, 0);
    // Missing sheets only produce warnings; the export above still returned 0 with a single sheet
    // present.
    EXPECT_NE(Err().find("warning: sheet AvatarData is missing"), std::string::npos);
    Result show = Run("sheets show StageData --resources " + (dir / "out").string());
    ASSERT_EQ(show.exitCode, 0) << Err();
    EXPECT_EQ(nlohmann::json::parse(show.out)[0]["gimmickGroupIds"], "1");
    EXPECT_EQ(Run("sheets show DownloadDate --resources " + (dir / "out").string()).out, "2026-01-02\n");

    // A sheet whose rows do not read as its type stops the export.
    std::ofstream(dir / "src" / "StageData.json") << R"([{"id":"one"}])";
    // The bad export gets its own folder, so the good one in "out" stays available for the last
    // check.
    EXPECT_NE(Run("sheets export " + (dir / "src").string() + " " + (dir / "out2").string()).exitCode, 0);
    EXPECT_NE(Err().find("StageData.json"), std::string::npos);
    EXPECT_NE(Run("sheets show Nothing --resources " + (dir / "out").string()).exitCode, 0);
}

TEST_F(ToolTest, RecordNewAndShow) {
    // The leading space lets this be appended to any command. The folder does not exist yet, so
    // the first "record new" has to create it.
    std::string data = " --data-dir " + (dir / "data").string();
    ASSERT_EQ(Run("record new" + data).exitCode, 0) << Err();
    EXPECT_NE(Run("record new" + data).exitCode, 0);  // never overwrites progress by accident
    EXPECT_EQ(Run("record new --force" + data).exitCode, 0);
    Result show = Run("record show" + data);
    ASSERT_EQ(show.exitCode, 0) << Err();
    auto j = nlohmann::json::parse(show.out);
    EXPECT_EQ(j["gameData"]["stage"], 1);
    EXPECT_EQ(j["gameData"]["brazierId"], 1001);
    EXPECT_EQ(j["gameData"]["flagDictionary"]["1"], 2);
    // A new record is written to both the main file and the backup, so both load.
    EXPECT_EQ(j["mainLoadState"], "Succeeded");
    EXPECT_EQ(j["backupLoadState"], "Succeeded");
    EXPECT_TRUE(j["reports"].empty());

    // Damages the main file alone; the backup stays intact, which is why the second report below
    // pairs "ExistsClashed" with "Succeeded".
    std::ofstream(dir / "data" / "Main_Data.tavlo") << "damaged";
    auto damaged = nlohmann::json::parse(Run("record show" + data).out);
    EXPECT_EQ(damaged["mainLoadState"], "ExistsClashed");
    EXPECT_EQ(damaged["reports"].size(), 2u);
    // A braced list of two plain strings becomes a JSON array. It would become an object only if
    // each element were itself a pair starting with a string.
    EXPECT_EQ(damaged["reports"][1]["loadStates"], (nlohmann::json{"ExistsClashed", "Succeeded"}));
    EXPECT_NE(Run("record frobnicate" + data).exitCode, 0);
}

TEST_F(ToolTest, PicturesBakeDrawsEverySvgForTheOtherFolderAtEachDensityAndNothingElse) {
    const fs::path res = dir / "resources", out = dir / "out";
    fs::create_directories(res / "Sprites" / "Sub");
    const std::string square =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"><rect width=\"8\" height=\"8\" "
        "fill=\"#00ff00\"/></svg>";
    std::ofstream(res / "Sprites" / "a.svg") << square;
    std::ofstream(res / "Sprites" / "Sub" / "b.svg") << square;
    // Not a picture, so it must not add to the count of raster files.
    std::ofstream(res / "Sprites" / "notes.json") << "{}";
    fs::create_directories(out);
    // A leftover that matches no current picture; the bake has to delete it, or the folder would
    // grow with each change of the resources.
    std::ofstream(out / "gone-0123456789abcdef-4.raster") << "a picture no longer in the resources";

    // --resources is where the pictures lie now, and --as is the root under which the loading
    // program will name them.
    Result r = Run("pictures bake " + out.string() + " --as /page/res --density 1,1.5 --resources " + res.string());
    ASSERT_EQ(r.exitCode, 0) << Err();
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(out)) files += e.path().extension() == ".raster";
    EXPECT_EQ(files, 4u) << "two pictures at two densities, and the stale file gone";
    EXPECT_FALSE(fs::exists(out / "gone-0123456789abcdef-4.raster"));
    EXPECT_EQ(nlohmann::json::parse(engine::ReadFileBytes(out / "densities.json").value_or("null")),
              nlohmann::json::parse(R"({"densities":[1.0,1.5]})"));
    // Checked as a load checks them, for the paths the other program loads.
    engine::ImageLoader::SetDiskCacheFolder(out);
    // The lookup takes the real source file and the path used at load time. It depends on the
    // loader's current density, so the density has to be set before each pair of checks.
    for (float d : {1.0f, 1.5f}) {
        engine::ImageLoader::SetDensity(d);
        EXPECT_TRUE(engine::ImageLoader::DiskCacheHolds(res / "Sprites" / "a.svg", "/page/res/Sprites/a.svg")) << d;
        EXPECT_TRUE(
            engine::ImageLoader::DiskCacheHolds(res / "Sprites" / "Sub" / "b.svg", "/page/res/Sprites/Sub/b.svg"))
            << d;
    }
    // The loader's folder and density are static, so they are put back for later tests in the same
    // process.
    engine::ImageLoader::SetDiskCacheFolder({});
    engine::ImageLoader::SetDensity(1.0f);
}

TEST_F(ToolTest, PicturesBakeRefusesBadDensitiesAndReportsAPictureItCannotDraw) {
    const fs::path res = dir / "resources";
    fs::create_directories(res);
    // Covers a fraction that is not accepted although 1.5 is, values out of range, text that is no
    // number, and an empty entry after a comma.
    for (const char* bad : {"1.3", "0", "5", "x", "1,"}) {
        Result r = Run("pictures bake " + (dir / "out").string() + " --as /r --density " + bad + " --resources " +
                       res.string());
        // Exit code 2 marks bad arguments; a picture that can't be drawn gives 1, as checked at
        // the end.
        EXPECT_EQ(r.exitCode, 2) << bad;
    }
    // The path given to --as must be absolute.
    EXPECT_EQ(Run("pictures bake " + (dir / "out").string() + " --as relative --density 1").exitCode, 2);
    std::ofstream(res / "broken.svg") << "<svg nonsense";
    Result r = Run("pictures bake " + (dir / "out").string() + " --as /r --density 1 --resources " + res.string());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(Err().find("broken.svg"), std::string::npos) << Err();
}

}  // namespace
