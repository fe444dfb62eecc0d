// The game's --size and --safe-area flags, run as a player would.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Each test gets a folder of its own for the game's data, its stderr and its pictures, so that a
// run finds no settings from the one before.
class ScreenFlags : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run side by side out of each other's folder.
        // Tests of one process share the name, so TearDown has to empty it.
        dir_ = std::filesystem::temp_directory_path() / ("zelvint_screen_flags_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // Runs the game with args; returns the exit code and leaves stderr in err_.
    int Run(const std::string& args) {
        const auto errFile = dir_ / "stderr.txt";
        // The data folder comes after args, so in the case that ends in a bare --size the next
        // word on the command line is --data-dir, and the game still has to complain about --size.
        // The shell's 2> empties the file first, so err_ holds the last run alone.
        const std::string cmd = std::string(ZELVINT_BINARY_DIR) + "/app/zelvint " + args + " --data-dir " +
                                (dir_ / "data").string() + " > /dev/null 2> " + errFile.string();
        const int status = std::system(cmd.c_str());
        std::ifstream in(errFile);
        err_.assign(std::istreambuf_iterator<char>(in), {});
        // A run that did not exit normally gives -1, which matches neither the 0 nor the 2 the
        // tests expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::filesystem::path dir_;
    std::string err_;
};

TEST_F(ScreenFlags, BadValuesAreClearErrors) {
    struct Case {
        const char* args;
        const char* says;
    };
    // The last two use up one side exactly: 300 + 200 is the whole height of 500, and 200 + 200
    // the whole width of 400. An area of zero pixels is therefore refused as well.
    const Case cases[] = {
        {"--headless --size 1080", "--size needs"},
        {"--headless --size 0x100", "--size needs"},
        {"--headless --size 99x2400", "--size needs"},
        {"--headless --size 1080x99999", "--size needs"},
        {"--headless --size widexhigh", "--size needs"},
        {"--headless --size 1080x-2400", "--size needs"},
        {"--headless --size", "--size needs"},
        {"--headless --safe-area 120,90,0", "--safe-area needs"},
        {"--headless --safe-area 120,90,0,0,5", "--safe-area needs"},
        {"--headless --safe-area -1,0,0,0", "--safe-area needs"},
        {"--headless --safe-area top,0,0,0", "--safe-area needs"},
        {"--headless --size 400x500 --safe-area 300,200,0,0", "leaves nothing"},
        {"--headless --size 400x500 --safe-area 0,0,200,200", "leaves nothing"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.args), 2) << c.args;
        EXPECT_NE(err_.find(c.says), std::string::npos) << c.args << ": " << err_;
    }
}

TEST_F(ScreenFlags, HelpNamesBothFlags) {
    EXPECT_EQ(Run("--help"), 0);
    EXPECT_NE(err_.find("--size WxH"), std::string::npos);
    EXPECT_NE(err_.find("--safe-area T,B,L,R"), std::string::npos);
}

TEST_F(ScreenFlags, AHeadlessRunDrawsAtTheSizeAskedFor) {
    const auto png = dir_ / "shot.png";
    ASSERT_EQ(Run("--headless --size 300x640 --safe-area 40,30,0,0 --frames 3 --screenshot 3:" + png.string()), 0)
        << err_;
    std::ifstream in(png, std::ios::binary);
    // 24 bytes reach just past the height: 8 of signature, 4 of chunk length, 4 of chunk type,
    // then two 4-byte numbers. A shorter file fails the read below.
    unsigned char header[24] = {};
    ASSERT_TRUE(in.read(reinterpret_cast<char*>(header), sizeof header));
    // The PNG's IHDR: width and height, big-endian, at bytes 16 and 20.
    auto be32 = [&](int at) {
        // For a width of 300 the bytes are 0, 0, 1, 44, which gives 256 + 44.
        return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3];
    };
    // The insets of 40 and 30 do not shrink the picture, which keeps the full 300 x 640.
    EXPECT_EQ(be32(16), 300);
    EXPECT_EQ(be32(20), 640);
}

}  // namespace
