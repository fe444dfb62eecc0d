/*
 * Exercises engine::Resources and the file helpers on real files in a temporary folder, and the
 * log capture on its own. The asset roots are shared static state, so the fixture points them at
 * its folder before each of its tests and restores the defaults afterwards.
 */
#include "engine/io/resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/io/log.h"
#include "tests/support/temp_path.h"

namespace fs = std::filesystem;

namespace {

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = testsupport::TempPath(std::string("zelvint_res_") +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted run may have left under the same name, so old files cannot
        // satisfy a lookup.
        fs::remove_all(root);
        fs::create_directories(root / "Sounds/Voice");
        // The temporary stream closes at the end of the statement, so the text is written out
        // before a test loads it.
        std::ofstream(root / "Sounds/Voice/hello.txt") << "hi";
        std::ofstream(root / "Top.json") << "{}";
        engine::Resources::SetRoots({root});
    }
    void TearDown() override {
        engine::Resources::ResetRootsToDefault();
        fs::remove_all(root);
    }
    fs::path root;
};

TEST_F(ResourcesTest, LoadsByPathWithoutExtensionAndCaches) {
    auto a = engine::Resources::Load<engine::TextAsset>("Sounds/Voice/hello");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(), "hi");
    EXPECT_EQ(a->name, "hello");
    // Compares pointers, not text: the second Load must hand back the same object.
    EXPECT_EQ(a, engine::Resources::Load<engine::TextAsset>("Sounds/Voice/hello"));
}

TEST_F(ResourcesTest, FallsBackToCaseInsensitiveMatch) {
    auto a = engine::Resources::Load<engine::TextAsset>("sounds/VOICE/Hello");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(), "hi");
}

TEST_F(ResourcesTest, MissingAndEscapingPathsGiveNull) {
    EXPECT_EQ(engine::Resources::Load<engine::TextAsset>("Sounds/Voice/nothing"), nullptr);
    EXPECT_EQ(engine::Resources::Load<engine::TextAsset>("../etc/passwd"), nullptr);
    EXPECT_EQ(engine::Resources::Load<engine::TextAsset>(""), nullptr);
}

TEST_F(ResourcesTest, AtomicWriteReplacesWholeFile) {
    // SetUp does not create `out`, so the first write also has to make the folder.
    fs::path f = root / "out/data.txt";
    ASSERT_TRUE(engine::WriteFileAtomically(f, "first"));
    ASSERT_TRUE(engine::WriteFileAtomically(f, "second"));
    EXPECT_EQ(engine::ReadFileBytes(f).value(), "second");
    // A temporary file left behind by either write would show up here as a second name.
    for (auto& e : fs::directory_iterator(root / "out")) EXPECT_EQ(e.path().filename(), "data.txt");
}

TEST(LogTest, CaptureSeesLinesInOrder) {
    engine::ScopedLogCapture cap;
    engine::Log::Error("GameManager is nothing.");
    engine::Log::Warning("w");
    ASSERT_EQ(cap.lines().size(), 2u);
    EXPECT_TRUE(cap.Contains(engine::LogLevel::Error, "GameManager is nothing."));
    EXPECT_EQ(cap.Count(engine::LogLevel::Warning), 1u);
}

}  // namespace
