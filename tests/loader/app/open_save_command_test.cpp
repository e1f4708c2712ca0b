// The Open and Save commands of the main frame's Data menu.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>

#include "loader/app/loader_context.h"
#include "loader/app/main_window.h"
#include "loader/app/menu_model.h"
#include "loader/app/working_folder.h"
#include "loader/catalogue/station_store.h"
#include "loader/transfer/parameter_file.h"
#include "loader/ui/qt_user_port.h"
#include "platform/named_lock.h"
#include "platform/scripted_user_port.h"
#include "platform/settings_store.h"
#include "tests/loader/app/frame_fixture.h"
#include "tests/support/store_notice_log.h"
#include "tests/support/test_env.h"

namespace vrx::shell::ui {
namespace {

class OpenSaveCommand : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    frame = CreateFrame();
  }
  void TearDown() override { frame.reset(); }

  std::unique_ptr<MainWindow> frame;
};

// Station 3 comes only from the file, so the store can show afterwards that Open replaced the
// whole set rather than merging it in.
TEST_F(OpenSaveCommand, OpenLoadsTheFileAndRefreshesTreeAndSheet) {
  // A file with station 3 only.
  {
    // The source set uses its own catalogue and store, so anything in ctx.store afterwards can
    // only have come in through the Open command.
    catalogue::Catalogue cat;
    catalogue::StationStore src(cat);
    src.stationExists[3] = 1;
    src.Record(3).SetModelCode("VRXA2");
    src.StoreValue(3, 40010, 321);
    // The write has to return the full parameter-file size before the test goes on to open the
    // file.
    ASSERT_EQ(transfer::WriteParameterFile(src, dir / "in.dat").result,
              transfer::kParameterFileSize);
  }
  // Station 1 is defined only in the live store, and after Open it must be 0.
  ctx.store.stationExists[1] = 1;
  test::StoreNoticeLog notices{ctx.store};
  // The first dialog is the backup question (text 118, OK/Cancel). Cancel skips the backup, and
  // then the queued file name answers the file dialog.
  scripted.QueueAnswer(platform::Answer::Cancel);  // no backup
  scripted.QueueFile(dir / "in.dat");
  frame->OnCommand(cmd::OpenFile);

  // The backup question is the only message box; a successful load adds none.
  ASSERT_EQ(scripted.Messages().size(), 1u);
  EXPECT_EQ(scripted.Messages()[0].text, ctx.GetText(118));
  EXPECT_EQ(scripted.Messages()[0].buttons, platform::Buttons::OkCancel);
  EXPECT_EQ(ctx.store.stationExists[1], 0);
  EXPECT_EQ(ctx.store.stationExists[3], 1);
  std::uint16_t v = 0;
  ctx.store.ReadValue(3, 40010, v);
  EXPECT_EQ(v, 321);
  // The tree and the sheet are told, once, on the window's thread.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(notices.stationNotices, 1);
}

// Save writes the store to the chosen file and asks nothing.
TEST_F(OpenSaveCommand, SaveWritesTheSet) {
  ctx.store.stationExists[2] = 1;
  scripted.QueueFile(dir / "out.dat");
  frame->OnCommand(cmd::SaveFile);
  const std::string b = test::ReadFileBytes(dir / "out.dat");
  ASSERT_EQ(b.size(), 1602304u);
  EXPECT_EQ(b[50072], 1);  // station 2 defined
  EXPECT_EQ(b[0], 0);
  // A successful save shows no message box.
  EXPECT_TRUE(scripted.Messages().empty());
}

}  // namespace
}  // namespace vrx::shell::ui
