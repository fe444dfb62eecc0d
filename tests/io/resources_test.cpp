/*
 * Checks resource loading, atomic file writes and log capture, the first two against real files in
 * a temporary folder. The fixture fills the folder, makes it the resource root before each test
 * and puts the default roots back afterwards, because the roots outlive a test. The write tests
 * reach the same folder by plain path and steer the writer through a fault and an observer, which
 * also stay set until they are cleared.
 */
#include "engine/io/resources.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/io/log.h"
#include "tests/support/temp_path.h"

namespace fs = std::filesystem;

namespace {

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = testsupport::TempPath(std::string("zelvint_res_") +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder of this name may already be there; removing it first means each test starts
        // from just the two files below.
        fs::remove_all(root);
        fs::create_directories(root / "Sounds/Voice");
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
    // Compares the two handles, not their text, so the second load must give back the very asset
    // of the first.
    EXPECT_EQ(a, engine::Resources::Load<engine::TextAsset>("Sounds/Voice/hello"));
}

TEST_F(ResourcesTest, FallsBackToCaseInsensitiveMatch) {
    // Both a folder and the file name differ in case from what SetUp wrote, so the fallback has to
    // work on every part of the path.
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
    fs::path f = root / "out/data.txt";
    ASSERT_TRUE(engine::WriteFileAtomically(f, "first"));
    ASSERT_TRUE(engine::WriteFileAtomically(f, "second"));
    EXPECT_EQ(engine::ReadFileBytes(f).value(), "second");
    // A temporary file left behind by either write would show up here as a second name.
    for (auto& e : fs::directory_iterator(root / "out")) EXPECT_EQ(e.path().filename(), "data.txt");
}

// Each sync the write makes, in order; a write that skips syncing makes none, and a folder that
// cannot be synced fails the write with the new bytes in place and no temporary file left.
TEST_F(ResourcesTest, AtomicWriteSyncsTheFileThenTheFolderAndAFailedFolderSyncFails) {
    struct Case {
        const char* name;
        bool sync;
        engine::WriteFault fault;
        bool ok;
        // Holds only the syncs that went through: a failing file sync records nothing, a failing
        // folder sync still leaves the file's.
        std::vector<engine::SyncedStep> synced;
    } cases[] = {
        {"durable", true, engine::WriteFault::None, true, {engine::SyncedStep::File, engine::SyncedStep::Folder}},
        {"a cache", false, engine::WriteFault::None, true, {}},
        {"the file's sync fails", true, engine::WriteFault::Sync, false, {}},
        {"the folder's sync fails", true, engine::WriteFault::FolderSync, false, {engine::SyncedStep::File}},
    };
    const fs::path f = root / "out/data.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts known bytes back before the fault is set, so the read at the end can tell whether
        // the faulty write replaced them.
        ASSERT_TRUE(engine::WriteFileAtomically(f, "old"));
        std::vector<engine::SyncedStep> synced;
        std::vector<fs::path> where;
        engine::SetSyncObserver([&](engine::SyncedStep step, const fs::path& p) {
            synced.push_back(step);
            where.push_back(p);
        });
        engine::SetWriteFault(c.fault);
        // Cleared first and copied right after the call, so the EIO checked below comes from this
        // write and not from a neighbouring call.
        errno = 0;
        const bool ok = engine::WriteFileAtomically(f, "new", c.sync);
        const int error = errno;
        engine::SetWriteFault(engine::WriteFault::None);
        // The observer holds references to this round's vectors, so it must be gone before they
        // are destroyed.
        engine::SetSyncObserver(nullptr);
        EXPECT_EQ(ok, c.ok);
        if (!c.ok) {
            EXPECT_EQ(error, EIO);
        }
        EXPECT_EQ(synced, c.synced);
        if (synced.size() == 2) {
            EXPECT_EQ(where[0].parent_path(), f.parent_path()) << "the temporary file beside it";
            EXPECT_EQ(where[1], f.parent_path());
        }
        // The file is synced before the rename and the folder after it. A failed file sync
        // therefore leaves "old", while a failed folder sync reports failure with "new" already in
        // place.
        const bool renamed = c.fault != engine::WriteFault::Sync;
        EXPECT_EQ(engine::ReadFileBytes(f).value(), renamed ? "new" : "old");
        for (auto& e : fs::directory_iterator(root / "out")) EXPECT_EQ(e.path().filename(), "data.txt");
    }
}

TEST(LogTest, CaptureSeesLinesInOrder) {
    engine::ScopedLogCapture cap;
    engine::Log::Error("GameManager is nothing.");
    engine::Log::Warning("w");
    engine::Log::Info("i");
    ASSERT_EQ(cap.lines().size(), 3u);
    EXPECT_EQ(cap.lines()[0].level, engine::LogLevel::Error);
    EXPECT_EQ(cap.lines()[0].text, "GameManager is nothing.");
    EXPECT_EQ(cap.lines()[1].level, engine::LogLevel::Warning);
    EXPECT_EQ(cap.lines()[1].text, "w");
    EXPECT_EQ(cap.lines()[2].level, engine::LogLevel::Info);
    EXPECT_EQ(cap.lines()[2].text, "i");
}

}  // namespace
