#pragma once
// A main window on the offscreen platform, with its own working folder
// (seeded with the delivered tables), runtime folder and settings file.
// Messages of a made frame go to a ScriptedUserPort.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "loader/app/loader_context.h"
#include "loader/app/main_window.h"
#include "loader/app/startup.h"
#include "loader/app/working_folder.h"
#include "loader/ui/qt_user_port.h"
#include "platform/named_lock.h"
#include "platform/scripted_user_port.h"
#include "platform/settings_store.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/test_env.h"

namespace vrx::shell::ui {

class FrameFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    test::TestApp();
    ctx.paths.workDir = dir / "work";
    ctx.paths.runtimeDir = dir / "run";
    std::filesystem::create_directories(ctx.paths.runtimeDir);
    ASSERT_EQ(core::PrepareWorkingFolder(ctx.paths.workDir, test::ShareDir()).error, 0);
    ctx.settingsStore =
        std::make_unique<platform::SettingsStore>(platform::SettingsStore::AtPath(dir / "s.conf"));
  }
  // A created frame; from here on the script answers the messages.
  std::unique_ptr<MainWindow> CreateFrame() {
    EXPECT_EQ(core::StartUp(ctx, core::StartupRequest{}).error, 0);
    auto f = std::make_unique<MainWindow>(ctx, qtPort, FrameHooks{}, instanceLock);
    EXPECT_TRUE(f->Create());
    ctx.port = &scripted;
    return f;
  }

  test::TempDir dir;
  LoaderContext ctx;
  QtUserPort qtPort{test::TestApp()};
  platform::ScriptedUserPort scripted;
  platform::NamedLock instanceLock;
};

}  // namespace vrx::shell::ui
