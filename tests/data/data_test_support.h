// Shared fixture of the data tests: a fresh data folder, empty storage caches, a closed
// preference store, no loaded record, and recorded reports.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>
#include "tests/support/temp_path.h"

#include <filesystem>
#include <string>
#include <vector>

#include "data/data_folder_lock.h"
#include "data/data_reports.h"
#include "data/game_data_manager.h"
#include "data/tavlo_storage_manager.h"
#include "engine/core/application.h"
#include "engine/io/player_prefs.h"
#include "engine/io/resources.h"

namespace zelvint::testing {

struct RecordedReports {
    std::vector<std::vector<LoadState>> loadWarnings;
    std::vector<std::pair<std::string, SaveState>> saveWarnings;
    std::vector<std::pair<std::string, std::string>> dialogs;  // main and backup error messages
};

class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testsupport::TestTempPath("zelvint_data");
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        previousPath = engine::Application::persistentDataPath();
        previousVersion = engine::Application::version();
        engine::Application::SetPersistentDataPath(dir.string());
        ClearFaults();
        ForgetEverything();
        DataReports::SetReceivers({
            [this](const std::vector<LoadState>& s) { reports.loadWarnings.push_back(s); },
            [this](const std::string& p, SaveState s) { reports.saveWarnings.emplace_back(p, s); },
            [this](std::exception_ptr m, std::exception_ptr b) {
                reports.dialogs.emplace_back(DataReports::Message(m), DataReports::Message(b));
            },
        });
    }
    void TearDown() override {
        DataReports::SetReceivers({});
        ClearFaults();
        ForgetEverything();
        DataFolderLock::Release();
        engine::Application::SetPersistentDataPath(previousPath);
        engine::Application::SetVersion(previousVersion);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // As if the process started again: nothing cached, nothing loaded.
    static void ForgetEverything() {
        TavloStorageManager::Reset();
        engine::PlayerPrefs::Close();
        GameDataManager::Unload();
    }
    // Every fault point back to normal work, and the storage writable again.
    static void ClearFaults() {
        engine::SetWriteFault(engine::WriteFault::None);
        engine::PlayerPrefs::SetFault(engine::PlayerPrefs::Fault::None);
        TavloStorageManager::SetReadOnly(false);
    }
    std::string dirName() { return dir.string(); }

    std::filesystem::path dir;
    std::string previousPath;
    std::string previousVersion;
    RecordedReports reports;
};

}  // namespace zelvint::testing
