// Fixture of the screen tests: a fresh world, a fresh settings folder and tag cache (as in a new
// process), and the screen put back to the reference size afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "../core/core_test_support.h"
#include "data/tavlo_storage_manager.h"
#include "engine/core/application.h"
#include "engine/core/screen.h"
#include "foundation/local_cache_manager.h"
#include "services/resolution_adjustment.h"

namespace zelvint::screentest {

class ScreenTest : public coretest::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        previousData_ = engine::Application::persistentDataPath();
        engine::Application::SetPersistentDataPath((root_ / "data").string());
        NewProcess();
    }
    void TearDown() override {
        WorldTest::TearDown();
        NewProcess();
        engine::Screen::ClearSafeArea();
        engine::Screen::SetDeviceOrientation(engine::DeviceOrientation::Unknown);
        engine::Application::SetShowingSplashScreen(false);
        engine::Screen::SetSize(750, 1334);
        engine::Application::SetPersistentDataPath(previousData_);
    }
    // What a new launch starts from: nothing cached, the display's own resolution.
    static void NewProcess() {
        TavloStorageManager::Reset();
        LocalCacheManager::Clear();
        ResolutionAdjustment::isLoadedRate = false;
        engine::Screen::ResetResolution();
    }
    static void Display(int w, int h) {
        engine::Screen::ResetResolution();
        engine::Screen::SetSize(w, h);
    }

    std::string previousData_;
};

}  // namespace zelvint::screentest
