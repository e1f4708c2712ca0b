// Transfers over a line with faults, through vrx-sim on a real pty: modules
// that do not answer or are not the model the store describes, replies lost
// or damaged on the way, registers a module refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"
#include "loader/link/link.h"
#include "loader/link/transfer_status.h"
#include "loader/transfer/transfer_engine.h"
#include "tests/loader/transfer/sim_plant.h"

namespace vrx::transfer {
namespace {

using catalogue::kFirstHoldingRegister;
using catalogue::kFirstInputRegister;
using platform::Answer;
using platform::Buttons;
using test::DemoLine;
using test::FullLine;
using test::Plant;

// A value no module holds in the registers looked at.
constexpr std::uint16_t kUntouched = 0xA5A5;

// A plant without faults whose store holds the stations given (all when
// none) uploaded: what a transfer over a faulty line is compared with.
std::unique_ptr<Plant> CleanUpload(bool gateway, const std::string& lineFile,
                                   const std::vector<int>& only = {}) {
  auto p = std::make_unique<Plant>(gateway, lineFile);
  if (!p->ready) return nullptr;
  p->Define(only);
  if (p->Transfer(TransferMode::Upload) != 0 ||
      p->ctx.link.words.transferError.lastError.load() != 0 || !p->Reported().empty())
    return nullptr;
  return p;
}

// ---------------------------------------------------------------------------
// The model check before an upload: stations that do not answer or are not
// the model the store describes are told and left out, the others uploaded.

// A message of the model check: each text number followed by "(ST=n)", and
// for a question a line break after each and a closing text.
struct Said {
  std::vector<int> texts;
  int station = 0;
  int closing = 0;  // 0: a plain Ok message
};
Said Told(int text, int station) {
  return {{text}, station, 0};
}
Said Asked(std::vector<int> texts, int station) {
  return {std::move(texts), station, 179};
}

struct ModelCheckCase {
  const char* name;
  std::vector<std::string> simArgs;
  std::vector<std::pair<int, std::string>> storedCodes;  // where the store differs from the module
  Answer answer;                                         // to a question
  std::vector<Said> said;
  std::vector<int> leftOut;
  int result;
};

// Demo line stations: 4-loop control, 2-loop control, analog, event.
const std::vector<int> kCheckedStations = {1, 2, 3, 17};

const ModelCheckCase kModelCheckCases[] = {
    // The identity refresh never runs for a station the model check left
    // out, so no report of the stations that answered follows.
    {"Silent", {"--silent", "3"}, {}, Answer::No, {Told(114, 3)}, {3}, 0},
    // Nothing left to upload: the result is the last identity read's.
    {"AllSilent",
     {"--silent", "1-3,17"},
     {},
     Answer::No,
     {Told(114, 1), Told(114, 2), Told(114, 3), Told(114, 17)},
     {1, 2, 3, 17},
     link::kNoReply},
    {"OtherKind", {}, {{2, "VRXASKK00GC  "}}, Answer::Yes, {Told(111, 2)}, {2}, 0},
    {"OtherEventKind", {}, {{17, "VRXAIPT00G   "}}, Answer::Yes, {Told(111, 17)}, {17}, 0},
    {"NoStoredCode", {}, {{2, ""}}, Answer::Yes, {Told(192, 2)}, {2}, 0},
    {"SilentAndOtherKind",
     {"--silent", "17"},
     {{2, "VRXASKK00GC  "}},
     Answer::Yes,
     {Told(111, 2), Told(114, 17)},
     {2, 17},
     0},
    // Characters 5..7 differ: the user decides.
    {"OptionsDifferTaken",
     {},
     {{1, "VRXAHRR00GC  "}},
     Answer::Yes,
     {Asked({176, 177, 178}, 1)},
     {},
     0},
    {"OptionsDifferRefused",
     {},
     {{1, "VRXAHRR00GC  "}},
     Answer::No,
     {Asked({176, 177, 178}, 1)},
     {1},
     0},
    {"OneOptionDiffers", {}, {{2, "VRXBHKK00GC  "}}, Answer::No, {Asked({178}, 2)}, {2}, 0},
    {"AnalogOptionDiffers", {}, {{3, "VRXVM4100G   "}}, Answer::Yes, {Asked({178}, 3)}, {}, 0},
    // Options of event modules and characters after the seventh are not looked at.
    {"EventOptionsDiffer", {}, {{17, "VRXEIPT00G   "}}, Answer::No, {}, {}, 0},
    {"TailDiffers", {}, {{1, "VRXASKK00GN  "}}, Answer::No, {}, {}, 0},
};

void PrintTo(const ModelCheckCase& c, std::ostream* os) {
  *os << c.name;
}

class TransferModelCheck : public ::testing::TestWithParam<ModelCheckCase> {};

TEST_P(TransferModelCheck, LeavesOutWhatItMustAndUploadsTheRest) {
  const auto& c = GetParam();
  Plant p(false, DemoLine(), c.simArgs);
  ASSERT_TRUE(p.ready) << p.tty;
  auto& ctx = p.ctx;
  p.Define(kCheckedStations);
  for (const auto& [s, code] : c.storedCodes) ctx.store.Record(s).SetModelCode(code);
  // A register of each station that an upload overwrites.
  const auto probe = [](int s) { return s == 17 ? 40301 : s == 3 ? 41020 : 41001; };
  for (int s : kCheckedStations) ctx.store.StoreValue(s, probe(s), kUntouched);
  p.user.SetDefaultAnswer(c.answer);

  EXPECT_EQ(p.Transfer(TransferMode::Upload), c.result);

  const auto reported = p.Reported();
  ASSERT_EQ(reported.size(), c.said.size());
  for (std::size_t i = 0; i < reported.size(); ++i) {
    const Said& e = c.said[i];
    std::string text;
    for (int t : e.texts)
      text += ctx.GetText(t) + "(ST=" + std::to_string(e.station) + ")" + (e.closing ? "\n" : "");
    if (e.closing) text += ctx.GetText(e.closing);
    EXPECT_EQ(reported[i].text, text);
    EXPECT_EQ(reported[i].buttons, e.closing ? Buttons::YesNo : Buttons::Ok);
  }
  for (int s : kCheckedStations) {
    SCOPED_TRACE("station " + std::to_string(s));
    const bool leftOut = std::find(c.leftOut.begin(), c.leftOut.end(), s) != c.leftOut.end();
    EXPECT_EQ(p.Selected(s), !leftOut);
    if (leftOut) {
      EXPECT_EQ(p.Stored(s, probe(s)), kUntouched);
      continue;
    }
    // Uploaded: the store holds what the module holds, its identity included.
    std::uint16_t onModule = 0;
    ASSERT_EQ(link::ReadOneRegister(ctx.link, s, probe(s), onModule), link::kLinkOk);
    EXPECT_EQ(p.Stored(s, probe(s)), onModule);
    EXPECT_FALSE(p.Failed(s, probe(s)));
    EXPECT_EQ(ctx.store.Record(s).ModelCode(), p.CodeOf(s));
  }
  // The demo line's overrides of the control stations, where uploaded.
  if (p.Selected(1)) {
    EXPECT_EQ(p.Stored(1, 41001), 1250);
  }
  if (p.Selected(2)) {
    EXPECT_EQ(p.Stored(2, 41001), 600);
  }
  // Nothing failed in the block transfer.
  EXPECT_EQ(ctx.link.words.transferError.lastError.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, TransferModelCheck, ::testing::ValuesIn(kModelCheckCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Lost and damaged replies now and then: the link's second attempt hides
// them, and the upload gives what a line without faults gives. The seeds
// are fixed, so a case shows the same faults every time.

// The stations of the full line without the 2-loop controllers, which refuse
// some runs of their kind's usage map with exception 2.
const std::vector<int> kNoRefusals = {1,  2,  3,  4,  7,  8,  9,  10, 13, 14, 15, 16, 17, 18,
                                      19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

struct LineFaultCase {
  const char* name;
  bool gateway;
  std::vector<std::string> simArgs;
  std::vector<int> stations;
  const char* evidence;  // in the debug log: the faults happened
};

const LineFaultCase kLineFaultCases[] = {
    {"DamagedReplies",
     false,
     {"--crc-error-rate", "0.01", "--seed", "11"},
     kNoRefusals,
     R"(\(sts=21\))"},
    {"LostReplies", false, {"--drop-rate", "0.01", "--seed", "5"}, kNoRefusals, R"(\(sts=20\))"},
    {"DamagedGatewayReplies",
     true,
     {"--crc-error-rate", "0.01", "--seed", "3"},
     kNoRefusals,
     R"(\(sts=2\))"},
};

void PrintTo(const LineFaultCase& c, std::ostream* os) {
  *os << c.name;
}

class TransferLineFaults : public ::testing::TestWithParam<LineFaultCase> {};

TEST_P(TransferLineFaults, RetriesHideThem) {
  const auto& c = GetParam();
  const auto reference = CleanUpload(c.gateway, FullLine(), c.stations);
  ASSERT_TRUE(reference);
  Plant p(c.gateway, FullLine(), c.simArgs);
  ASSERT_TRUE(p.ready) << p.tty;
  p.ctx.comSettings.debugMode = 1;
  p.Define(c.stations);

  EXPECT_EQ(p.Transfer(TransferMode::Upload), 0);
  EXPECT_TRUE(p.Reported().empty());
  // The failed attempts, one a line: what happened on the line.
  const std::string log = test::ReadFileBytes(p.ctx.DataDir() + "/TIMELOG.txt");
  EXPECT_EQ(p.ctx.link.words.transferError.lastError.load(), 0) << log;
  EXPECT_TRUE(std::regex_search(log, std::regex(c.evidence))) << "not the faults meant:\n" << log;

  auto& want = reference->ctx.store;
  for (int s : c.stations) {
    SCOPED_TRACE("station " + std::to_string(s));
    EXPECT_TRUE(p.Selected(s));
    EXPECT_EQ(p.ctx.store.Record(s).ModelCode(), p.CodeOf(s));
    int used = 0;
    for (int reg = kFirstInputRegister; reg < kFirstInputRegister + catalogue::kRegisterCount;
         ++reg) {
      if (!p.Used(s, reg)) continue;
      ++used;
      ASSERT_EQ(p.Failed(s, reg), want.IsUnsupported(s, reg)) << reg;
      ASSERT_EQ(p.Stored(s, reg), reference->Stored(s, reg)) << reg;
    }
    EXPECT_GT(used, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TransferLineFaults, ::testing::ValuesIn(kLineFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A register the modules refuse with an exception: the run that holds it is
// marked failed on every station that has it, the rest is transferred. An
// exception 2 or 3 (-13, -14: an address or a value refused) is no line
// fault and is not recorded as the transfer's error.

// The refused register and the control run it lies in: 41001..41008 is one
// stretch of used registers of the control kind, so one request (on the
// demo line's 2-loop controller, firmware 1.00, 41008 is left out by its
// version and the run is 41001..41007).
constexpr int kRefused = 41001;
constexpr int kRefusedRunEnd = 41008;
const int kControlStations[] = {1, 2};

struct RefusalCase {
  int exception;
  int recorded;  // lastError afterwards
};

const RefusalCase kRefusalCases[] = {
    {1, link::ExceptionResult(1)},
    {2, 0},
    {3, 0},
    {4, link::ExceptionResult(4)},
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << "exception " << c.exception;
}

class TransferRefusedRegister : public ::testing::TestWithParam<RefusalCase> {
 protected:
  void SetUp() override {
    reference = CleanUpload(false, DemoLine());
    ASSERT_TRUE(reference);
    for (int s : kControlStations) ASSERT_FALSE(reference->Failed(s, kRefused));
    const std::string refusal =
        std::to_string(kRefused) + ":" + std::to_string(GetParam().exception);
    plant = std::make_unique<Plant>(false, DemoLine(),
                                    std::vector<std::string>{"--exception", refusal});
    ASSERT_TRUE(plant->ready) << plant->tty;
    plant->Define();
  }
  // The refused run is marked on the control stations and nothing else is
  // that the reference transferred; the transfer's error is as recorded.
  void ExpectOnlyTheRunFailed() {
    auto& ctx = plant->ctx;
    for (const auto& m : plant->line) {
      SCOPED_TRACE("station " + std::to_string(m.station));
      const bool control = m.station == 1 || m.station == 2;
      for (int reg = kFirstHoldingRegister; reg < kFirstHoldingRegister + catalogue::kHoldingCount;
           ++reg) {
        if (!plant->Used(m.station, reg)) continue;
        const bool inRun = control && reg >= kRefused && reg <= kRefusedRunEnd;
        ASSERT_EQ(plant->Failed(m.station, reg), inRun || reference->Failed(m.station, reg)) << reg;
      }
    }
    EXPECT_EQ(ctx.link.words.transferError.lastError.load(), GetParam().recorded);
    const bool shown = TransferStatusText(ctx.link).find(ctx.GetText(121)) != std::string::npos;
    EXPECT_EQ(shown, GetParam().recorded != 0) << TransferStatusText(ctx.link);
    ASSERT_FALSE(plant->user.StatusTexts().empty());
    EXPECT_EQ(plant->user.StatusTexts().back(), TransferStatusText(ctx.link));
  }
  // A refusal (exception 2 or 3) is no error, but never silent: the window
  // tells what was not moved, station by station. Other exceptions are
  // errors of their own.
  std::vector<std::string> RefusalTold() {
    if (GetParam().recorded != 0) return {};
    return {plant->ctx.GetText(195) + "\nST= 1: 8 (41001-41008)\nST= 2: 7 (41001-41007)"};
  }
  void ExpectReported(const std::vector<std::string>& texts) {
    std::vector<std::string> reported;
    for (const auto& m : plant->Reported()) reported.push_back(m.text);
    EXPECT_EQ(reported, texts);
  }

  std::unique_ptr<Plant> reference;
  std::unique_ptr<Plant> plant;
};

TEST_P(TransferRefusedRegister, UploadMarksItsRunAndReadsTheRest) {
  for (int s : kControlStations)
    for (int reg : {kRefused, 42001}) plant->ctx.store.StoreValue(s, reg, kUntouched);

  // An upload tells no failed run (the sheet shows it) but the refused ones.
  EXPECT_EQ(plant->Transfer(TransferMode::Upload), 0);
  ExpectOnlyTheRunFailed();
  ExpectReported(RefusalTold());
  for (int s : kControlStations) {
    SCOPED_TRACE("station " + std::to_string(s));
    // The refused run kept what the store had; the other runs came up.
    EXPECT_EQ(plant->Stored(s, kRefused), kUntouched);
    EXPECT_EQ(plant->Stored(s, 42001), reference->Stored(s, 42001));
    EXPECT_EQ(plant->Stored(s, 41020), reference->Stored(s, 41020));
  }
  EXPECT_EQ(plant->Stored(1, 42001), 800);
}

TEST_P(TransferRefusedRegister, DownloadMarksItsRunAndWritesTheRest) {
  auto& ctx = plant->ctx;
  auto& store = ctx.store;
  store.Records() = reference->ctx.store.Records();
  // New values in the refused run (beside the refused register) and in another run.
  for (int s : kControlStations) {
    store.StoreValueMarked(s, kRefused + 1,
                           static_cast<std::uint16_t>(reference->Stored(s, kRefused + 1) + 7));
    store.StoreValueMarked(s, 42001, static_cast<std::uint16_t>(reference->Stored(s, 42001) + 9));
  }

  // A download tells the stations a failed run left holding old and new
  // values mixed; a refusal leaves nothing undone, and says what it refused.
  const int recorded = GetParam().recorded;
  EXPECT_EQ(plant->Transfer(TransferMode::Download), recorded);
  ExpectOnlyTheRunFailed();
  if (recorded != 0)
    ExpectReported({ctx.GetText(194) + "\nST= 1, 2"});
  else
    ExpectReported(RefusalTold());
  for (int s : kControlStations) {
    SCOPED_TRACE("station " + std::to_string(s));
    std::uint16_t v = 0;
    // The run goes down in one request, refused as a whole.
    ASSERT_EQ(link::ReadOneRegister(ctx.link, s, kRefused + 1, v), link::kLinkOk);
    EXPECT_EQ(v, reference->Stored(s, kRefused + 1));
    ASSERT_EQ(link::ReadOneRegister(ctx.link, s, 42001, v), link::kLinkOk);
    EXPECT_EQ(v, plant->Stored(s, 42001));
  }
}

INSTANTIATE_TEST_SUITE_P(Codes, TransferRefusedRegister, ::testing::ValuesIn(kRefusalCases),
                         [](const auto& info) {
                           return "Exception" + std::to_string(info.param.exception);
                         });

}  // namespace
}  // namespace vrx::transfer
