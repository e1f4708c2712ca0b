// The communication settings dialog's core: its lists and starting
// positions, the enabling rules, what OK stores, and the language change
// with the files written into the old folder only before the first change.
#include "loader/link/com_set_model.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "loader/app/frame_lifecycle.h"
#include "loader/app/line_settings.h"
#include "loader/catalogue/text_ids.h"
#include "platform/settings_store.h"
#include "tests/loader/base/com_settings_print.h"
#include "tests/loader/link/link_fixture.h"

namespace vrx::link {

void PrintTo(const ComSetChoices& c, std::ostream* os) {
  *os << "{comPosition " << c.comPosition << ", baudIndex " << c.baudIndex << ", parityIndex "
      << c.parityIndex << ", dataBitsIndex " << c.dataBitsIndex << ", stopBitsIndex "
      << c.stopBitsIndex << ", onlineFlag " << c.onlineFlag << ", commandMode " << c.commandMode
      << ", language " << c.language << "}";
}

namespace {

namespace fs = std::filesystem;

// A working folder with language1 (Japanese name in CP932) and language2,
// a settings file, view flags read at start-up, and a machine with one
// built-in UART and one USB adapter.
struct ComSetFixture : test::ContextFixture {
  std::string dev = tmp / "dev";
  int favoritesWritten = 0;
  std::vector<std::string> favoritesFolders;  // the language folder at each write
  std::function<void()> writeFavorites = [this] {
    ++favoritesWritten;
    favoritesFolders.push_back(ctx.languageFolder);
  };

  ComSetFixture() {
    Language(1, "\x93\xfa\x96\x7b\x8c\xea\r\nja\r\n");  // "Nihongo" in CP932
    Language(2, "English\r\n");
    ctx.settingsStore = std::make_unique<platform::SettingsStore>(
        platform::SettingsStore::AtPath(tmp / "settings.conf"));
    ctx.catalogue.SetLanguageDir(ctx.LanguageDir());
    editing::ReadViewFlags(tmp / "none", ctx.viewFlags);  // read at start: all shown
    ctx.viewFlags.hidden[2][7] = 1;

    ctx.link.portScan = {tmp / "sys", dev};
    fs::create_directories(tmp / "sys/ttyS0");
    vrx::test::WriteFileBytes(tmp / "sys/ttyS0/type", "4\n");
    fs::create_directories(tmp / "sys/ttyUSB0/device");
    fs::create_directories(dev + "/serial/by-id");
    vrx::test::WriteFileBytes(dev + "/ttyS0", "");
    vrx::test::WriteFileBytes(dev + "/ttyUSB0", "");
    fs::create_symlink("../../ttyUSB0", dev + "/serial/by-id/usb-FTDI_RS485-if00-port0");
  }
  void Language(int n, const std::string& csv) {
    const std::string dir = tmp / ("file/language" + std::to_string(n));
    fs::create_directories(dir);
    vrx::test::WriteFileBytes(dir + "/language.csv", csv);
  }
  std::string ViewFlagFile(int language) const {
    return tmp / ("file/language" + std::to_string(language) + "/View_FlgArea.fil");
  }
  // What a fresh start would read from the settings file.
  core::ComSettings Stored() const {
    auto store = platform::SettingsStore::AtPath(tmp / "settings.conf");
    core::ComSettings s;
    std::string folder;
    core::LoadSaveSettings(store, s, folder, core::SettingsDirection::Load);
    return s;
  }
  ComSetResult Ok(const ComSetChoices& chosen) {
    return ApplyComSettings(ctx, chosen, writeFavorites);
  }
};

TEST(ComSetModel, ListsAndStartingPositions) {
  ComSetFixture f;
  ComSetModel m = MakeComSetModel(f.ctx);
  ASSERT_EQ(m.ports.size(), 8u);
  for (int n = 1; n <= 8; ++n) EXPECT_EQ(m.ports[n - 1].comNo, n);
  EXPECT_EQ(m.baudRates,
            (std::vector<std::string>{"2400", "4800", "9600", "19200", "38400", "57600", "115200",
                                      "230400", "460800", "921600"}));
  EXPECT_EQ(m.parityTexts, (std::vector<int>{40, 41, 42}));
  EXPECT_EQ(m.dataBits, (std::vector<std::string>{"7", "8"}));
  EXPECT_EQ(m.stopBits, (std::vector<std::string>{"1", "1.5", "2"}));
  EXPECT_EQ(m.onlineTexts, (std::vector<int>{44, 45}));
  EXPECT_EQ(m.commandModeTexts, (std::vector<int>{47, 48}));
  // The defaults: com1, 19200, none, 8 bits, 1 stop bit, offline, normal, language1.
  EXPECT_EQ(m.initial, (ComSetChoices{.comPosition = 0,
                                      .baudIndex = 3,
                                      .parityIndex = 0,
                                      .dataBitsIndex = 1,
                                      .stopBitsIndex = 0,
                                      .onlineFlag = 0,
                                      .commandMode = 0,
                                      .language = 0}));

  // Values of the settings file that are none of the lists' entries select
  // nothing; OK then keeps them instead of storing -1.
  auto& s = f.ctx.comSettings;
  s = {};
  s.comNo = 9;
  s.baudIndex = 6;
  s.parityIndex = 3;  // mark
  s.dataBitsIndex = 0;
  s.stopBitsIndex = 7;
  s.commandMode = 1;
  s.language = 1;
  f.ctx.link.onlineFlag = 1;
  m = MakeComSetModel(f.ctx);
  EXPECT_EQ(m.initial, (ComSetChoices{.comPosition = -1,
                                      .baudIndex = 6,
                                      .parityIndex = -1,
                                      .dataBitsIndex = 0,
                                      .stopBitsIndex = -1,
                                      .onlineFlag = 1,
                                      .commandMode = 1,
                                      .language = 1}));
  ASSERT_TRUE(f.Ok(m.initial).applied);
  const core::ComSettings back = f.Stored();
  EXPECT_EQ(back.comNo, 9);
  EXPECT_EQ(back.parityIndex, 3);
  EXPECT_EQ(back.stopBitsIndex, 7);
  EXPECT_EQ(back.baudIndex, 6);
  EXPECT_EQ(s.comNo, 9);
}

TEST(ComSetModel, LanguageListStopsAtTheFirstMissingFolder) {
  ComSetFixture f;
  f.Language(4, "Deutsch\r\n");  // language3 is missing: never reached
  const ComSetModel m = MakeComSetModel(f.ctx);
  ASSERT_EQ(m.languages.size(), 2u);
  EXPECT_EQ(m.languages[0].name, "\x93\xfa\x96\x7b\x8c\xea");
  EXPECT_EQ(m.languages[0].codePage, "CP932");
  EXPECT_EQ(m.languages[1].name, "English");
  EXPECT_EQ(m.languages[1].codePage, "CP1252");
}

TEST(ComSetModel, EnablingFollowsStartupModeAndClassification) {
  using catalogue::Classification;
  const struct {
    int startupMode;
    Classification classification;
    bool online, commandMode;
  } cases[] = {
      {-1, Classification::ControllerSystem, false, true},
      {0, Classification::ControllerSystem, false, true},
      {1, Classification::ControllerSystem, false, true},
      {2, Classification::ControllerSystem, true, true},
      {2, Classification::Com, true, false},
      {0, Classification::ProfCom, false, false},
      {1, Classification::EthCom, false, false},
  };
  for (const auto& c : cases) {
    ComSetFixture f;
    f.ctx.startup.startupMode = c.startupMode;
    f.ctx.catalogue.classification = c.classification;
    f.ctx.comSettings.commandMode = 1;
    const ComSetModel m = MakeComSetModel(f.ctx);
    EXPECT_EQ(m.onlineEnabled, c.online) << c.startupMode << " " << int(c.classification);
    EXPECT_EQ(m.commandModeEnabled, c.commandMode) << c.startupMode << " " << int(c.classification);
    // A disabled list keeps its value: OK stores what it shows.
    ASSERT_TRUE(f.Ok(m.initial).applied);
    EXPECT_EQ(f.Stored().commandMode, 1);
  }
}

// Each number shows the device the port opening opens, and why that one.
TEST(ComSetModel, PortEntriesAreTheDevicesThatOpen) {
  ComSetFixture f;
  const std::string byId = f.dev + "/serial/by-id/usb-FTDI_RS485-if00-port0";
  vrx::test::WriteFileBytes(f.tmp / "pts-7", "");
  fs::create_symlink(f.tmp / "pts-7", f.tmp / "vrx-line");
  auto& names = f.ctx.comSettings.comDevice;
  names[3] = byId;
  names[4] = f.tmp / "vrx-line";
  names[5] = f.tmp / "unplugged";
  const struct {
    std::string path;
    PortSource source;
    std::string description;  // of the listed port it leads to
    int sourceText;
    bool missing;
  } expected[] = {
      {f.dev + "/ttyS0", PortSource::Listed, "16550A UART", 0, false},
      {f.dev + "/ttyUSB0", PortSource::Listed, "", 0, false},
      {byId, PortSource::Setting, "", text_id::kPortFromSetting, false},
      {f.tmp / "vrx-line", PortSource::Setting, "", text_id::kPortFromSetting, false},
      {f.tmp / "unplugged", PortSource::Setting, "", text_id::kPortFromSetting, true},
      {"/dev/ttyS5", PortSource::Fallback, "", 0, true},
      {"/dev/ttyS6", PortSource::Fallback, "", 0, true},
      {"/dev/ttyS7", PortSource::Fallback, "", 0, true},
  };
  const ComSetModel m = MakeComSetModel(f.ctx);
  for (int n = 1; n <= 8; ++n) {
    const ComPortEntry& e = m.ports[n - 1];
    const auto& x = expected[n - 1];
    EXPECT_EQ(e.device.path, x.path) << n;
    EXPECT_EQ(e.device.source, x.source) << n;
    EXPECT_EQ(e.device.port.description, x.description) << n;
    EXPECT_EQ(e.sourceText, x.sourceText) << n;
    EXPECT_EQ(e.missing, x.missing) << n;
    // Only a link to no listed port shows where it leads.
    EXPECT_EQ(e.target, n == 4 ? fs::canonical(f.tmp / "pts-7").string() : "") << n;
    // What opens for this number is what the list shows.
    auto device = OpenPort(f.ctx.link, n - 1, 3, 0, 1, 0);
    ASSERT_TRUE(device) << n;
    EXPECT_EQ(f.line->LastPath(), x.path) << n;
  }
  // The stable name leads to the adapter's entry: it is listed under it.
  EXPECT_TRUE(m.ports[2].device.listed);
  EXPECT_EQ(m.ports[2].device.port.path, f.dev + "/ttyUSB0");
  EXPECT_FALSE(m.ports[3].device.listed);

  // --port stands for every number in this run.
  f.ctx.link.portOverride = f.tmp / "vrx-line";
  for (const ComPortEntry& e : MakeComSetModel(f.ctx).ports) {
    EXPECT_EQ(e.device.path, f.tmp / "vrx-line");
    EXPECT_EQ(e.device.source, PortSource::PortOption);
    EXPECT_EQ(e.sourceText, text_id::kPortFromOption);
    EXPECT_FALSE(e.missing);
    EXPECT_EQ(e.target, fs::canonical(f.tmp / "pts-7").string());
  }
}

TEST(ComSetModel, OkStoresTheChoicesAndSetsOnlineOnlyInMemory) {
  ComSetFixture f;
  ASSERT_EQ(f.ctx.settingsStore->SetString("VRX_Support", "Com_device_2", "/dev/ttyUSB3"), 0);
  ComSetChoices c;
  c.comPosition = 3;
  c.baudIndex = 6;
  c.parityIndex = 2;
  c.dataBitsIndex = 0;
  c.stopBitsIndex = 2;
  c.onlineFlag = 1;
  c.commandMode = 1;
  c.language = 0;
  const ComSetResult r = f.Ok(c);
  EXPECT_TRUE(r.applied);
  EXPECT_EQ(r.saveError, 0);
  core::ComSettings expected{.comNo = 4,
                             .baudIndex = 6,
                             .parityIndex = 2,
                             .dataBitsIndex = 0,
                             .stopBitsIndex = 2,
                             .commandMode = 1,
                             .language = 0};
  expected.comDevice[2] = "/dev/ttyUSB3";  // the device names are the user's
  EXPECT_EQ(f.Stored(), expected);
  EXPECT_EQ(f.ctx.link.onlineFlag.load(), 1);
  const std::string file = vrx::test::ReadFileBytes(f.tmp / "settings.conf");
  EXPECT_EQ(file.find("OnOff_flg"), std::string::npos);
  EXPECT_EQ(f.ctx.comSettings.comNo, 4);
  EXPECT_EQ(f.favoritesWritten, 0) << "the language stayed";
  EXPECT_FALSE(fs::exists(f.ViewFlagFile(1)));
  EXPECT_FALSE(f.ctx.languageChanged);
  EXPECT_TRUE(f.user.Messages().empty());
}

// The favorites and the view flags go into the folder they were read from,
// and only at the first change of the run; the exit writes none after it.
TEST(ComSetModel, LanguageChangesWriteTheOldFolderOnlyBeforeTheFirst) {
  ComSetFixture f;
  ComSetChoices c = MakeComSetModel(f.ctx).initial;
  c.language = 1;
  ASSERT_TRUE(f.Ok(c).applied);
  EXPECT_EQ(f.favoritesFolders, std::vector<std::string>{"language1"});
  const std::string flags = vrx::test::ReadFileBytes(f.ViewFlagFile(1));
  ASSERT_EQ(flags.size(), 80000u);
  EXPECT_EQ(flags[2 * 8000 + 7 * 4], 1) << "the hidden flag of branch 2, slot 7";
  EXPECT_FALSE(fs::exists(f.ViewFlagFile(2)));
  EXPECT_EQ(f.ctx.languageFolder, "language2");
  EXPECT_EQ(f.ctx.catalogue.LanguageDir(), f.tmp / "file/language2");
  EXPECT_TRUE(f.ctx.languageChanged);
  EXPECT_EQ(f.Stored().language, 1);

  // Back again: nothing is written anywhere.
  fs::remove(f.ViewFlagFile(1));
  c.language = 0;
  ASSERT_TRUE(f.Ok(c).applied);
  EXPECT_EQ(f.favoritesWritten, 1);
  EXPECT_FALSE(fs::exists(f.ViewFlagFile(1)));
  EXPECT_FALSE(fs::exists(f.ViewFlagFile(2)));
  EXPECT_EQ(f.ctx.languageFolder, "language1");
  EXPECT_EQ(f.Stored().language, 0);

  shell::FrameHooks hooks;
  hooks.writeFavorites = f.writeFavorites;
  EXPECT_TRUE(shell::HandleCloseRequest(f.ctx, hooks, [] { return shell::ExitAnswer::No; }));
  EXPECT_EQ(f.favoritesWritten, 1);
  EXPECT_FALSE(fs::exists(f.ViewFlagFile(1)));
}

TEST(ComSetModel, RefusedWhileATransferRuns) {
  ComSetFixture f;
  f.ctx.link.words.transferBusy = 1;
  ComSetChoices c = MakeComSetModel(f.ctx).initial;
  c.comPosition = 5;
  c.commandMode = 1;
  c.language = 1;
  c.onlineFlag = 1;
  EXPECT_FALSE(f.Ok(c).applied);
  EXPECT_EQ(f.user.Messages().size(), 1u) << "the busy message";
  EXPECT_EQ(f.ctx.comSettings.comNo, 1);
  EXPECT_EQ(f.ctx.comSettings.commandMode, 0);
  EXPECT_EQ(f.ctx.languageFolder, "language1");
  EXPECT_FALSE(f.ctx.languageChanged);
  EXPECT_EQ(f.favoritesWritten, 0);
  EXPECT_EQ(f.ctx.link.onlineFlag.load(), 0);
  EXPECT_FALSE(fs::exists(f.tmp / "settings.conf"));
}

TEST(ComSetModel, SettingsThatCannotBeStoredStillApplyAndTheUserIsTold) {
  ComSetFixture f;
  vrx::test::WriteFileBytes(f.tmp / "not-a-folder", "");
  f.ctx.settingsStore = std::make_unique<platform::SettingsStore>(
      platform::SettingsStore::AtPath(f.tmp / "not-a-folder/settings.conf"));
  ComSetChoices c = MakeComSetModel(f.ctx).initial;
  c.baudIndex = 9;
  c.onlineFlag = 1;
  const ComSetResult r = f.Ok(c);
  EXPECT_TRUE(r.applied);
  EXPECT_NE(r.saveError, 0);
  ASSERT_EQ(f.user.Messages().size(), 1u);
  EXPECT_NE(f.user.Messages()[0].text.find("not-a-folder/settings.conf"), std::string::npos);
  EXPECT_EQ(f.ctx.comSettings.baudIndex, 9);
  EXPECT_EQ(f.ctx.link.onlineFlag.load(), 1);
}

// An open port (a trend sampling holds one) keeps its device and line
// settings until it is closed and opened again.
TEST(ComSetModel, AnOpenPortKeepsItsSettingsUntilReopened) {
  ComSetFixture f;
  f.ctx.comSettings.comDevice[1] = "/dev/ttyFAKE1";
  f.ctx.comSettings.comDevice[2] = "/dev/ttyFAKE2";
  ASSERT_EQ(OpenLinkPort(f.ctx.link), 0);
  platform::SerialDevice* const open = f.ctx.link.portHandle.get();
  ComSetChoices c = MakeComSetModel(f.ctx).initial;
  c.comPosition = 1;
  c.baudIndex = 7;
  ASSERT_TRUE(f.Ok(c).applied);
  EXPECT_EQ(f.ctx.link.portHandle.get(), open);
  EXPECT_EQ(f.line->Opens(), 1);
  EXPECT_EQ(f.line->LastPath(), "/dev/ttyFAKE1");
  EXPECT_EQ(f.line->LastSettings().baudRate, 19200);
  ClosePort(f.ctx.link);
  ASSERT_EQ(OpenLinkPort(f.ctx.link), 0);
  EXPECT_EQ(f.line->LastPath(), "/dev/ttyFAKE2");
  EXPECT_EQ(f.line->LastSettings().baudRate, 230400);
}

}  // namespace
}  // namespace vrx::link
