// The start-up sequence with the dialogs played by a script: the
// classification, the three start-up modes, the cases that keep the mode
// dialog open, and the image each mode leaves in the store.
#include "loader/app/startup_sequence.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "loader/app/startup.h"
#include "loader/app/working_folder.h"
#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"
#include "loader/catalogue/text_ids.h"
#include "loader/link/link_result.h"
#include "loader/transfer/parameter_file.h"
#include "loader/transfer/transfer_engine.h"
#include "platform/serial_device.h"
#include "tests/loader/link/link_fixture.h"

namespace vrx::setup {
namespace {

using catalogue::Classification;
using platform::Answer;

constexpr int kModelReg = 30201;    // model code register of the delivered tables
constexpr int kVersionReg = 30241;  // the four version registers

// Codes given on the command line or built by the station definition.
StationCodes Codes(std::initializer_list<std::pair<int, const char*>> stations) {
  StationCodes codes;
  for (auto [s, code] : stations) codes[static_cast<std::size_t>(s)] = code;
  return codes;
}

ModeChoice Initial() {
  return {};
}
ModeChoice FromFile(std::string path = {}) {
  ModeChoice c;
  c.mode = StartupMode::ParameterFile;
  c.file = std::move(path);
  return c;
}
ModeChoice FromModules(bool connectionSpecification = false) {
  ModeChoice c;
  c.mode = StartupMode::ModuleData;
  c.connectionSpecification = connectionSpecification;
  return c;
}

// A context with the delivered tables and a settings file, on the fake line
// (nothing answers until a test adds modules), and the dialogs as a script:
// what each dialog answers, in order; a dialog with no answer left is
// cancelled. Every dialog that runs is noted in `shown`.
class Startup : public link::test::ContextFixture, public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(core::PrepareWorkingFolder(tmp.Path(), test::ShareDir()).error, 0);
    ctx.paths.shareDir = test::ShareDir();
    Settings("Language=1\nOnOff_flg=1\n");
  }
  void Settings(const std::string& keys) {
    test::WriteFileBytes(tmp / "s.conf", "[VRX_Support]\n" + keys);
    // Qt keeps what it read of a settings file while the file's size and
    // time (in milliseconds) stay the same: two files of one size written
    // within a millisecond would read as the first. Each gets a time of its
    // own, as files a person writes have.
    static int written = 0;
    std::filesystem::last_write_time(tmp / "s.conf", std::filesystem::file_time_type::clock::now() +
                                                         std::chrono::seconds(++written));
    ctx.settingsStore.reset();
    core::StartupRequest request;
    request.settingsPath = tmp / "s.conf";
    request.publishTexts = false;
    ASSERT_EQ(core::StartUp(ctx, request).error, 0);
  }

  StartupCallbacks Dialogs() {
    StartupCallbacks d;
    d.chooseClassification = [this]() -> std::optional<int> {
      shown.push_back("classification");
      return classification;
    };
    d.runModeDialog = [this](const std::function<bool(const ModeChoice&)>& ok) {
      shown.push_back("mode");
      while (!presses.empty()) {
        const ModeChoice c = presses.front();
        presses.pop_front();
        const bool closes = ok(c);
        outcomes.push_back(closes ? "close" : "stay");
        if (closes) return true;
      }
      return false;
    };
    d.defineStations = [this] {
      shown.push_back("definition");
      if (definitions.empty()) return false;
      const auto codes = definitions.front();
      definitions.pop_front();
      if (!codes) return false;
      DefineStations(ctx.store, *codes);  // what the dialog's OK does
      return true;
    };
    d.selectStations = [this](StationFlags& flags) {
      shown.push_back("selection");
      offered = flags;
      if (selections.empty()) return false;
      const auto picked = selections.front();
      selections.pop_front();
      if (!picked) return false;
      flags = *picked;
      return true;
    };
    d.chooseParameterFile = [this] {
      shown.push_back("file");
      if (files.empty()) return std::string();
      std::string f = files.front();
      files.pop_front();
      return f;
    };
    d.showReceiving = [this] { shown.push_back("receiving"); };
    d.startOnlineTransfer = [this] {
      shown.push_back("transfer");
      for (int s = 0; s < 32; ++s) selection[s] = ctx.link.words.transferSelection[s].load();
      if (engine) engine->StartOnlineStart(ctx.startup.assumeAllStations == 1);
    };
    return d;
  }
  int Run(const StartupPreset& preset = {}) { return RunStartupSequence(ctx, Dialogs(), preset); }

  std::vector<int> Defined() const {
    std::vector<int> out;
    for (int s = 1; s <= 32; ++s)
      if (ctx.store.stationExists[s]) out.push_back(s);
    return out;
  }
  std::uint16_t Stored(int station, int reg) {
    std::uint16_t v = 0;
    ctx.store.ReadValue(station, reg, v);
    return v;
  }
  // A module that answers on the fake line.
  void AddModule(int station, const std::string& code) {
    slave.AddStation(station);
    for (int k = 0; k < 13; ++k)
      slave.Set(station, kModelReg + k,
                static_cast<std::uint16_t>(k < static_cast<int>(code.size()) ? code[k] : ' '));
    for (int i = 0; i < 4; ++i) slave.Set(station, kVersionReg + i, "0200"[i]);
  }

  std::optional<int> classification = 0;
  std::deque<ModeChoice> presses;
  std::deque<std::optional<StationCodes>> definitions;
  std::deque<std::optional<StationFlags>> selections;
  std::deque<std::string> files;
  std::vector<std::string> shown, outcomes;
  StationFlags offered{}, selection{};
  std::unique_ptr<transfer::TransferEngine> engine;
};

using Strings = std::vector<std::string>;

TEST_F(Startup, CancelInEitherDialogEndsTheSequence) {
  classification = std::nullopt;
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(shown, Strings{"classification"});  // the mode dialog never shows

  shown.clear();
  classification = 1;
  EXPECT_EQ(Run(), -1);  // no OK press: the mode dialog was cancelled
  EXPECT_EQ(shown, (Strings{"classification", "mode"}));
  // The classification was loaded before the mode dialog came.
  EXPECT_EQ(ctx.classification(), Classification::Com);
}

// The communication classifications define station 1 alone, with the fixed
// model code of the classification and the language, and store the
// defaults of their list.
TEST_F(Startup, InitialValuesOfTheCommunicationClassifications) {
  const struct {
    int classification;
    int language;
    const char* code;
    int reg;  // a parameter of the list with a default other than 0
    std::uint16_t value;
  } cases[] = {
      {1, 0, "VRXCSKD37F   ", 40001, 1},  {1, 1, "VRXCSKD37G   ", 40001, 1},
      {2, 0, "VRXCWKD37F   ", 40020, 16}, {2, 1, "VRXCWKD37G   ", 40020, 16},
      {3, 0, "VRXCUKD37F   ", 40003, 60}, {3, 1, "VRXCUKD37G   ", 40003, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.classification) + "/" + std::to_string(c.language));
    Settings("Language=" + std::to_string(c.language) + "\nOnOff_flg=1\n");
    shown.clear();
    classification = c.classification;
    presses = {Initial()};
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(shown, (Strings{"classification", "mode"}));  // no station definition
    EXPECT_EQ(Defined(), std::vector<int>{1});
    EXPECT_EQ(ctx.store.Record(1).ModelCode(), c.code);
    EXPECT_EQ(FixedComModelCode(catalogue::ClassificationOf(c.classification), c.language), c.code);
    EXPECT_EQ(Stored(1, c.reg), c.value);
    EXPECT_EQ(ctx.classification(), catalogue::ClassificationOf(c.classification));
    EXPECT_EQ(ctx.startup.startupMode, 0);
    EXPECT_EQ(ctx.link.onlineFlag.load(), 0);
  }
  // Language settings 2..4 take the G codes as well.
  EXPECT_EQ(FixedComModelCode(Classification::EthCom, 4), "VRXCUKD37G   ");
  EXPECT_EQ(FixedComModelCode(Classification::ControllerSystem, 0), "");
}

// The controller system's initial start: the station definition decides;
// cancelling it or confirming it without a name keeps the mode dialog open.
TEST_F(Startup, InitialValuesOfTheControllerSystemStayUntilAStationIsDefined) {
  presses = {Initial(), Initial(), Initial()};
  definitions = {std::nullopt, StationCodes{},
                 Codes({{1, "VRXASKK00GN  "}, {3, "VRXVV4000G   "}, {17, "VRXEMPT00G   "}})};
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(outcomes, (Strings{"stay", "stay", "close"}));
  EXPECT_EQ(Defined(), (std::vector<int>{1, 3, 17}));
  EXPECT_EQ(ctx.store.loopLists.count[catalogue::LoopLists::kControl], 1);
  EXPECT_EQ(ctx.store.loopLists.count[catalogue::LoopLists::kAnalog], 1);
  EXPECT_EQ(ctx.store.loopLists.count[catalogue::LoopLists::kEvent], 1);
  // Defaults of the control list (output limit high 100.0 %) on a
  // controller and on the analog module, which shares the row.
  EXPECT_EQ(Stored(1, 41080), 1000);
  EXPECT_EQ(Stored(3, 44080), 1000);
  // The analog module's own rows: the output signal of a V model with
  // position 5 'V' is 2 (0..10 V) on all four channels; a controller has no
  // such register and keeps 0.
  for (int reg : {41090, 42090, 43090, 44090}) EXPECT_EQ(Stored(3, reg), 2) << reg;
  EXPECT_EQ(Stored(1, 41090), 0);
  EXPECT_EQ(ctx.startup.startupMode, 0);
  EXPECT_EQ(ctx.link.onlineFlag.load(), 0);
  EXPECT_TRUE(ctx.viewFlags.loaded);  // the view flag file was read last
}

// The analog kinds at the control positions each get their own list's
// defaults, not those of another analog kind.
TEST_F(Startup, EachAnalogKindGetsItsOwnDefaults) {
  StationCodes codes = Codes({{2, "VRXTV4000G   "}, {4, "VRXNV4100G   "}, {5, "VRXVV4000G   "}});
  ASSERT_TRUE(FillInitialValues(ctx.store, ctx.catalogue, 1, &codes));
  EXPECT_EQ(Stored(2, 43090), 2);  // the output list has the output signal
  EXPECT_EQ(Stored(5, 43090), 2);  // so has the mixed module's list
  EXPECT_EQ(Stored(4, 43090), 0);  // the input-only list has none
}

TEST_F(Startup, FileStartupStaysOnCancelOrAnUnreadableFile) {
  // A parameter file of two stations, written by the program itself.
  StationCodes codes = Codes({{1, "VRXASKK00GN  "}, {18, "VRXEIPT00G   "}});
  ASSERT_TRUE(FillInitialValues(ctx.store, ctx.catalogue, 1, &codes));
  ctx.store.StoreValue(1, 41001, 1234);
  const std::string path = tmp / "plant.dat";
  ASSERT_GE(transfer::WriteParameterFile(ctx.store, path).result, 0);
  ctx.store.Reset();
  test::WriteFileBytes(tmp / "short.dat", "too short");

  presses = {FromFile(), FromFile(), FromFile()};
  files = {"", tmp / "short.dat", path};
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(outcomes, (Strings{"stay", "stay", "close"}));
  // Only the unreadable file is told (text 102); a cancel says nothing.
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text, ctx.GetText(text_id::kFileFailed));
  EXPECT_EQ(Defined(), (std::vector<int>{1, 18}));
  EXPECT_EQ(Stored(1, 41001), 1234);
  EXPECT_EQ(ctx.store.loopLists.count[catalogue::LoopLists::kEvent], 1);
  EXPECT_EQ(ctx.startup.startupMode, 1);
  EXPECT_EQ(ctx.link.onlineFlag.load(), 0);
}

// Without the connection specification every station is taken as
// connected; the online start then keeps those that answered.
TEST_F(Startup, ModuleDataAssumingAllStationsKeepsThoseThatAnswered) {
  AddModule(1, "VRXASKK00GN");
  AddModule(17, "VRXEMPT00G");
  engine =
      std::make_unique<transfer::TransferEngine>(ctx.link, ctx.store, ctx.catalogue, ctx.meter);
  user.SetDefaultAnswer(Answer::Ok);
  presses = {FromModules()};
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(shown, (Strings{"classification", "mode", "receiving", "transfer"}));
  for (int s = 0; s < 32; ++s) EXPECT_EQ(selection[s], 1) << s + 1;
  EXPECT_EQ(ctx.startup.assumeAllStations, 1);
  EXPECT_EQ(ctx.startup.startupMode, 2);
  // The start-up is offline at once; the transfer runs on.
  EXPECT_EQ(ctx.link.onlineFlag.load(), 0);
  engine->WaitTransfer();
  EXPECT_EQ(Defined(), (std::vector<int>{1, 17}));
  EXPECT_EQ(ctx.store.Record(17).ModelCode(), "VRXEMPT00G   ");
  // Each silent position cost its identity read, two attempts, and nothing
  // more; nobody answered the station scan either, so all were asked.
  std::map<int, int> framesTo;
  for (const auto& frame : line->Written())
    if (!frame.empty()) ++framesTo[frame[0]];
  for (int s = 2; s <= 32; ++s)
    if (s != 17) {
      EXPECT_EQ(framesTo[s], 2) << s;
    }
  // One list of the stations that answered, no box for each silent position.
  std::vector<std::string> texts;
  for (const auto& m : user.Messages()) texts.push_back(m.text);
  EXPECT_EQ(texts, Strings{ctx.GetText(text_id::kSomeStationsSilent) + "\nST= 1\nST=17"});
}

// A port that cannot be opened answers for no station: none of the assumed
// ones stays defined.
TEST_F(Startup, ModuleDataAssumingAllStationsWithoutAPortKeepsNone) {
  line->FailOpen(EACCES, platform::OpenErrorText("/dev/ttyUSB0", EACCES));
  engine =
      std::make_unique<transfer::TransferEngine>(ctx.link, ctx.store, ctx.catalogue, ctx.meter);
  presses = {FromModules()};
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(engine->WaitTransfer(), link::kPortOpenFailed);
  EXPECT_EQ(Defined(), std::vector<int>{});
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text.rfind(ctx.GetText(text_id::kPortOpenFailed), 0), 0u);
}

TEST_F(Startup, ModuleDataWithTheConnectionSpecification) {
  StationFlags two{};
  two[1] = two[16] = 1;  // stations 2 and 17
  presses = {FromModules(true), FromModules(true), FromModules(true)};
  selections = {std::nullopt, StationFlags{}, two};
  // Cancel stays; OK with nothing ticked starts the transfer with an empty
  // selection and closes the dialog.
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(outcomes, (Strings{"stay", "close"}));
  EXPECT_EQ(offered, StationFlags{});  // no box preset
  EXPECT_EQ(selection, StationFlags{});
  EXPECT_EQ(Defined(), std::vector<int>{});
  EXPECT_EQ(ctx.startup.assumeAllStations, 0);

  // Ticked stations are the defined and the selected ones.
  presses = {FromModules(true)};
  shown.clear();
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(shown, (Strings{"classification", "mode", "selection", "receiving", "transfer"}));
  EXPECT_EQ(selection, two);
  EXPECT_EQ(Defined(), (std::vector<int>{2, 17}));
}

// With the connection specification the engineer names the connected
// stations; ticking all 32 is not assuming them: a silent one is told and
// stays defined.
TEST_F(Startup, ModuleDataWithAllStationsNamedKeepsTheSilentOnes) {
  AddModule(1, "VRXASKK00GN");
  engine =
      std::make_unique<transfer::TransferEngine>(ctx.link, ctx.store, ctx.catalogue, ctx.meter);
  user.SetDefaultAnswer(Answer::Ok);
  StationFlags all{};
  all.fill(1);
  presses = {FromModules(true)};
  selections = {all};
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(ctx.startup.assumeAllStations, 0);
  engine->WaitTransfer();
  EXPECT_EQ(Defined().size(), 32u);
  int silentTold = 0;
  for (const auto& m : user.Messages())
    silentTold += m.text.rfind(ctx.GetText(text_id::kNoResponse), 0) == 0;
  EXPECT_EQ(silentTold, 31);
}

TEST_F(Startup, ModuleDataOfACommunicationClassificationTakesStationOne) {
  classification = 3;
  presses = {FromModules(true)};  // the check box is hidden there; its state counts for nothing
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(shown, (Strings{"classification", "mode", "receiving", "transfer"}));
  StationFlags one{};
  one[0] = 1;
  EXPECT_EQ(selection, one);
  EXPECT_EQ(ctx.startup.assumeAllStations, 0);
}

// Whatever the setting says, every start-up mode leaves the program
// offline; until the mode is chosen the setting counts.
TEST_F(Startup, OnlineFlagSettingIsReadThenEveryModeGoesOffline) {
  for (const ModeChoice& choice : {Initial(), FromFile(), FromModules()}) {
    SCOPED_TRACE(static_cast<int>(choice.mode));
    classification = 1;
    presses = {choice};
    files = {};
    int flagWhenAsked = -1;
    StartupCallbacks d = Dialogs();
    auto run = d.runModeDialog;
    d.runModeDialog = [&](const std::function<bool(const ModeChoice&)>& ok) {
      flagWhenAsked = ctx.link.onlineFlag.load();
      return run(ok);
    };
    ctx.link.onlineFlag = 0;
    RunStartupSequence(ctx, d);
    EXPECT_EQ(flagWhenAsked, 1);
    EXPECT_EQ(ctx.link.onlineFlag.load(), 0);
  }
}

// The command line's answers skip the dialogs they answer; a preset mode
// that stays brings the mode dialog up.
TEST_F(Startup, PresetsSkipTheDialogsTheyAnswer) {
  StartupPreset preset;
  preset.classification = 0;
  preset.mode = Initial();
  preset.mode->stations = Codes({{2, "VRXBHKN00GC  "}});
  ASSERT_EQ(Run(preset), 0);
  EXPECT_EQ(shown, Strings{});
  EXPECT_EQ(Defined(), std::vector<int>{2});

  // A file that cannot be read: told, then the mode dialog.
  shown.clear();
  preset.mode = FromFile(tmp / "missing.dat");
  presses = {Initial()};
  definitions = {Codes({{5, "VRXASKK00GN  "}})};
  ASSERT_EQ(Run(preset), 0);
  EXPECT_EQ(shown, (Strings{"mode", "definition"}));
  EXPECT_EQ(user.Messages().back().text, ctx.GetText(text_id::kFileFailed));
  EXPECT_EQ(Defined(), std::vector<int>{5});

  // Connected stations given: no station selection.
  shown.clear();
  preset.mode = FromModules(true);
  preset.mode->connected = StationFlags{};
  (*preset.mode->connected)[0] = 1;
  ASSERT_EQ(Run(preset), 0);
  EXPECT_EQ(shown, (Strings{"receiving", "transfer"}));
  EXPECT_EQ(Defined(), std::vector<int>{1});
}

TEST(StationCodes, ParsedAndCheckedPerStation) {
  StationCodes codes;
  std::string error;
  ASSERT_TRUE(ParseStationCodes(" 1=VRXASKK00GN, 17= VRXEMPT00G,3=VRXVM4000G", codes, error))
      << error;
  EXPECT_EQ(codes[1], "VRXASKK00GN  ");  // completed with blanks to 13
  EXPECT_EQ(codes[17], "VRXEMPT00G   ");
  EXPECT_EQ(codes[3], "VRXVM4000G   ");
  EXPECT_EQ(StationCodesProblem(codes), "");

  const struct {
    const char* text;
    const char* error;
  } wrong[] = {
      {"", "no station given"},
      {"1", "is not STATION=MODEL_CODE"},
      {"1=VRXASKK00GN,", "is not STATION=MODEL_CODE"},
      {"0=VRXASKK00GN", "is not 1..32"},
      {"33=VRXEMPT00G", "is not 1..32"},
      {"x=VRXEMPT00G", "is not 1..32"},
      {"2=", "station 2 has no model code"},
      {"2=VRXA,2=VRXB", "station 2 is given twice"},
  };
  for (const auto& w : wrong) {
    SCOPED_TRACE(w.text);
    EXPECT_FALSE(ParseStationCodes(w.text, codes, error));
    EXPECT_NE(error.find(w.error), std::string::npos) << error;
  }

  const struct {
    int station;
    const char* code;
    const char* problem;  // empty: fits
  } fits[] = {
      {1, "VRXASKK00GN  ", ""},
      {16, "VRXTI4000G", ""},
      {17, "VRXEMPT00G", ""},
      {1, "XRVASKK00GN", "does not begin with VRX"},
      {1, "vrxASKK00GN", "does not begin with VRX"},
      {1, "VRXASKK00GN123", "longer than 13 characters"},
      {3, "VRXEMPT00G", "kind letter E; stations 1..16 take"},
      {1, "VRXCSKD37G", "kind letter C"},
      {20, "VRXASKK00GN", "kind letter A; stations 17..32 take E"},
      {20, "VRX", "no kind letter"},
      {2, "VRXA\xe9", "printable ASCII"},
  };
  for (const auto& f : fits) {
    SCOPED_TRACE(f.code);
    const std::string why = ModelCodeProblem(f.station, f.code);
    if (std::string(f.problem).empty())
      EXPECT_EQ(why, "");
    else
      EXPECT_NE(why.find(f.problem), std::string::npos) << why;
  }
  codes = Codes({{1, "VRXASKK00GN"}, {19, "VRXBSKN00GN"}});
  EXPECT_EQ(StationCodesProblem(codes).rfind("station 19: ", 0), 0u);
}

TEST(StartupFileName, ExtensionNamesTheClassification) {
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"/x/plant.dat", 0},
      {"PLANT.DAT", 0},
      {"a.da2", 1},
      {"a.Da3", 2},
      {"a.da4", 3},
      {"a.da5", std::nullopt},
      {"plant", std::nullopt},
      {"dir.dat/plant", std::nullopt},
  };
  for (const auto& [name, cls] : cases) EXPECT_EQ(ClassificationOfFileName(name), cls) << name;
}

}  // namespace
}  // namespace vrx::setup
