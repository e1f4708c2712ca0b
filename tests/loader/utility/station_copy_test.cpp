/*
 * Tests the station utilities: copying one channel's values onto other channels of a station,
 * copying a station's values onto a range of stations, the dialog's OK flow with its questions and
 * refusals, the station lists of each tab, and moving a station to another number. The Store
 * fixture loads the delivered tables and defines stations whose registers hold values that encode
 * station, channel and offset, so a copy that takes too much, too little or the wrong source shows
 * in a single comparison. Whole records are compared with memcmp to prove that refused or
 * cancelled runs change nothing. Dialog-level calls take a surroundings bundle of store, texts and
 * a scripted user port: answers queued beforehand reply to the questions, and the port's message
 * list is checked in order.
 */
#include "loader/utility/station_copy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/text_ids.h"
#include "loader/catalogue/text_table.h"
#include "platform/scripted_user_port.h"
#include "tests/loader/delivered_tables.h"
#include "tests/support/store_notice_log.h"
#include "tests/support/test_env.h"

namespace vrx::utility {
namespace {

using catalogue::StationRecord;
using platform::Answer;

// One value per channel block and one outside the channels, so that a copy
// that takes too much or too little shows.
constexpr int kOwnRegister = 40100;  // station-wide, no channel block
// Each channel owns a block of 1000 registers starting at 40000 + 1000 × channel. For example,
// channel 2, offset 999 gives 42999. kOwnRegister, at 40100, lies below the first block, which
// starts at 41000.
int ChannelReg(int channel, int offset) {
  return 40000 + 1000 * channel + offset;
}

struct Store : ::testing::Test {
  catalogue::TextTable texts;
  catalogue::Catalogue catalogue;
  catalogue::StationStore store{catalogue};
  platform::ScriptedUserPort user;
  // Records the change notices the store sends, so tests can check what the tree and the sheet
  // would be told.
  test::StoreNoticeLog notices{store};

  void SetUp() override {
    ASSERT_TRUE(vrx::test::LoadDeliveredTables(texts, catalogue));
    user.SetCodePage("CP1252");
  }

  // Marks the station as existing, sets its model code and existsCopy, and fills offsets 0, 1 and
  // 999 of channels 1..4 with station × 100 + channel × 10 + last digit of offset. For example,
  // station 3, channel 2, offset 1 holds 321. kOwnRegister gets the station number. The loop lists
  // are rebuilt last, after the codes are set.
  void Define(int station, const std::string& code) {
    store.stationExists[station] = 1;
    store.Record(station).SetModelCode(code);
    store.Record(station).existsCopy = 1;
    // Values that tell station, channel and place apart.
    for (int ch = 1; ch <= 4; ++ch)
      for (int off : {0, 1, 999})
        store.Record(station).registerImage[ChannelReg(ch, off) - 30000] =
            static_cast<std::uint16_t>(station * 100 + ch * 10 + off % 10);
    // registerImage is indexed from register 30000, so index 0 is register 30000.
    store.Record(station).registerImage[kOwnRegister - 30000] = static_cast<std::uint16_t>(station);
    store.RebuildLoopLists();
  }
  std::uint16_t Value(int station, int reg) const {
    return store.Record(station).registerImage[reg - 30000];
  }
  UtilitySurroundings Env() { return {store, texts, &user}; }
  MoveSurroundings MoveEnv() { return {store, texts, &user}; }
};

// --- Channel copy --------------------------------------------------------------

TEST_F(Store, ChannelTwoToAllFourOfStationThree) {
  Define(3, "VRXASKK00FN");
  Define(4, "VRXASKK00FN");
  const auto other = store.Record(4);
  // A mark inside a target channel, to show that a copy leaves marks as they were.
  store.SetWriteMark(3, ChannelReg(3, 1), catalogue::kMarkDiffersModule);
  // Station 3: channel 2 is copied onto channels 1..4, a range that includes the source.
  ASSERT_EQ(CopyChannels(store, 3, 2, 1, 4), CopyCheck::Ok);
  for (int ch = 1; ch <= 4; ++ch)
    for (int off : {0, 1, 999})
      EXPECT_EQ(Value(3, ChannelReg(ch, off)), Value(3, ChannelReg(2, off)))
          << "channel " << ch << " offset " << off;
  // 321 = 3 × 100 + 2 × 10 + 1.
  EXPECT_EQ(Value(3, ChannelReg(2, 1)), 321) << "the source channel keeps its values";
  EXPECT_EQ(Value(3, kOwnRegister), 3) << "registers outside the blocks stay";
  // 40999 is in no channel block and was never set, so it stays 0.
  EXPECT_EQ(Value(3, 40999), 0);
  // The image only: marks as they were, no other station touched.
  EXPECT_EQ(store.GetWriteMark(3, ChannelReg(1, 1)), catalogue::kMarkNone);
  EXPECT_EQ(store.GetWriteMark(3, ChannelReg(3, 1)), catalogue::kMarkDiffersModule);
  EXPECT_EQ(std::memcmp(&other, &store.Record(4), sizeof(StationRecord)), 0);
}

// Station 17's code stands for a station outside the control half, and only stations 1..32 exist.
// Each refused call must leave station 3's record byte for byte unchanged.
TEST_F(Store, ChannelCopyRefusals) {
  Define(3, "VRXASKK00FN");
  Define(17, "VRXEMPT00F");
  const auto before = store.Record(3);
  struct Case {
    int station, from, first, last;
    CopyCheck expected;
  } cases[] = {
      {3, 1, 4, 2, CopyCheck::ReversedRange},   {5, 1, 1, 4, CopyCheck::NotDefined},
      {17, 1, 1, 1, CopyCheck::NotControlHalf}, {3, 0, 1, 4, CopyCheck::NoSuchChannel},
      {3, 1, 1, 5, CopyCheck::NoSuchChannel},   {33, 1, 1, 4, CopyCheck::NoSuchStation},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CopyChannels(store, c.station, c.from, c.first, c.last), c.expected)
        << c.station << " " << c.from << " " << c.first << ".." << c.last;
    EXPECT_EQ(std::memcmp(&before, &store.Record(3), sizeof(StationRecord)), 0);
  }
  // A reversed range is reported to the user with the invalid-setting text.
  EXPECT_EQ(CheckText(CopyCheck::ReversedRange), text_id::kInvalidSetting);
}

// --- Station copy ----------------------------------------------------------------

TEST_F(Store, StationCopyToARangeWithAnUndefinedStation) {
  Define(1, "VRXASKK00FN");
  // Station 5 has a different model from the source; station 6 between them is undefined.
  Define(5, "VRXBSKK00FN");  // B takes A's values
  Define(7, "VRXASKK00FN");
  // A changed mark on a target, to show that marks survive the copy.
  store.SetWriteMark(5, 41001, catalogue::kMarkChanged);
  ASSERT_EQ(CopyStations(store, 1, 5, 7), CopyCheck::Ok);
  for (int s : {5, 6, 7}) {
    for (int ch = 1; ch <= 4; ++ch)
      EXPECT_EQ(Value(s, ChannelReg(ch, 999)), Value(1, ChannelReg(ch, 999))) << s;
    // Every target gets the source's station-wide value 1 as well as its channel values.
    EXPECT_EQ(Value(s, kOwnRegister), 1) << "all 10000 holding registers";
  }
  // Station 6 gets values only: it stays undefined, with an empty model code.
  EXPECT_FALSE(store.stationExists[6]) << "the undefined station gets values only";
  EXPECT_EQ(store.Record(6).ModelCode(), "");
  EXPECT_EQ(store.Record(5).ModelCode().substr(0, 4), "VRXB") << "identities stay";
  EXPECT_EQ(store.GetWriteMark(5, 41001), catalogue::kMarkChanged) << "marks stay";
  EXPECT_EQ(store.GetWriteMark(6, 41001), catalogue::kMarkNone);
}

TEST_F(Store, StationCopyLeavesInputRegistersAlone) {
  Define(1, "VRXASKK00FN");
  Define(2, "VRXASKK00FN");
  // Registers 30000 and 31001 lie in the input range, below 40000.
  store.Record(1).registerImage[31001 - 30000] = 77;
  store.Record(1).registerImage[0] = 78;  // register 30000
  ASSERT_EQ(CopyStations(store, 1, 2, 2), CopyCheck::Ok);
  EXPECT_EQ(Value(2, 31001), 0);
  EXPECT_EQ(Value(2, 30000), 0);
  // Holding register 40000 is copied, while the input registers stay 0.
  EXPECT_EQ(Value(2, 40000), Value(1, 40000));
}

// Each case defines the source at 1 and a target at 4 inside the range 2..5. When the two kinds
// are refused, no station of the range may change.
TEST_F(Store, StationCopyKindCheck) {
  struct Case {
    const char* source;
    const char* target;  // at station 4, inside 2..5
    CopyCheck expected;
  } cases[] = {
      {"VRXASKK00FN", "VRXVM4000G", CopyCheck::KindMismatch},
      {"VRXASKK00FN", "VRXBSKK00FN", CopyCheck::Ok},
      {"VRXBSKK00FN", "VRXASKK00FN", CopyCheck::Ok},
      {"VRXVM4000G", "VRXVM4000G", CopyCheck::Ok},
      {"VRXVM4000G", "VRXNM4000G", CopyCheck::KindMismatch},
      {"VRXTM4000G", "VRXASKK00FN", CopyCheck::KindMismatch},
      {"VRXCM4000G", "VRXASKK00FN", CopyCheck::Ok},  // no rule for the other kinds
  };
  for (const Case& c : cases) {
    // Clears every station, so each case starts from the same empty store.
    store.Reset();
    Define(1, c.source);
    Define(4, c.target);
    const auto before = store.Records();
    EXPECT_EQ(CopyStations(store, 1, 2, 5), c.expected) << c.source << " -> " << c.target;
    if (c.expected != CopyCheck::Ok) {
      for (int s = 2; s <= 5; ++s)
        EXPECT_EQ(std::memcmp(&before[s], &store.Record(s), sizeof(StationRecord)), 0)
            << "nothing copied to " << s;
    }
  }
}

// Stations 1..16 and 17..32 form two halves. A range that crosses from 15 to 17, or a source in
// the other half, is refused. Targets in the source's half pass even when undefined, as in 18..32.
TEST_F(Store, StationCopyRangesAndHalves) {
  Define(1, "VRXASKK00FN");
  Define(17, "VRXEMPT00F");
  Define(20, "VRXEMPT00F");
  EXPECT_EQ(CheckStationCopy(store, 1, 5, 3), CopyCheck::ReversedRange);
  EXPECT_EQ(CheckStationCopy(store, 1, 15, 17), CopyCheck::OtherHalf);
  EXPECT_EQ(CheckStationCopy(store, 17, 3, 4), CopyCheck::OtherHalf);
  EXPECT_EQ(CheckStationCopy(store, 2, 3, 4), CopyCheck::NotDefined);
  EXPECT_EQ(CheckStationCopy(store, 17, 18, 32), CopyCheck::Ok);
  // A range that holds the source copies it onto the others only.
  ASSERT_EQ(CopyStations(store, 20, 17, 21), CopyCheck::Ok);
  EXPECT_EQ(Value(17, kOwnRegister), 20);
  EXPECT_EQ(Value(21, kOwnRegister), 20);
  // 2011 = 20 × 100 + 1 × 10 + 1: the source keeps its own values.
  EXPECT_EQ(Value(20, ChannelReg(1, 1)), 2011);
}

// --- The dialog's OK ---------------------------------------------------------------

TEST_F(Store, OkAsksThenTellsTheRefusalAndReloadsTheTree) {
  Define(1, "VRXASKK00FN");
  Define(4, "VRXVM4000G");
  const auto before = store.Records();
  notices.Clear();
  // Kinds that differ: question 103 (OK), then text 128.
  user.QueueAnswer(Answer::Ok);
  // The arguments are source station, source channel, first and last target. Station copy has no
  // channel, so 0 is given.
  EXPECT_EQ(RunUtilityCopy(Env(), UtilityTab::StationCopyControl, {1, 0, 2, 5}),
            UtilityOutcome::Refused);
  // A reversed channel range: question 104 (OK), then text 116.
  user.QueueAnswer(Answer::Ok);
  EXPECT_EQ(RunUtilityCopy(Env(), UtilityTab::ChannelCopy, {1, 2, 4, 1}), UtilityOutcome::Refused);
  // Cancel at the question: nothing, no message.
  user.QueueAnswer(Answer::Cancel);
  EXPECT_EQ(RunUtilityCopy(Env(), UtilityTab::ChannelCopy, {1, 2, 1, 4}),
            UtilityOutcome::Cancelled);
  // Two messages for each refused run and one for the cancelled run: five in all.
  const auto m = user.Messages();
  ASSERT_EQ(m.size(), 5u);
  EXPECT_EQ(m[0].text, texts.GetText(text_id::kStationCopyQuestion));
  EXPECT_EQ(m[0].buttons, platform::Buttons::OkCancel);
  EXPECT_EQ(m[1].text, texts.GetText(text_id::kCheckTheData));
  EXPECT_EQ(m[2].text, texts.GetText(text_id::kChannelCopyQuestion));
  EXPECT_EQ(m[3].text, texts.GetText(text_id::kInvalidSetting));
  EXPECT_EQ(m[4].text, texts.GetText(text_id::kChannelCopyQuestion));
  // The whole record array is compared, not just the stations named.
  EXPECT_EQ(std::memcmp(before.data(), store.Records().data(), sizeof before), 0);
  EXPECT_TRUE(notices.Quiet()) << "nothing changed, nothing to show again";

  user.QueueAnswer(Answer::Ok);
  // Channel 2 of station 1 is copied onto channels 1..4.
  EXPECT_EQ(RunUtilityCopy(Env(), UtilityTab::ChannelCopy, {1, 2, 1, 4}), UtilityOutcome::Copied);
  EXPECT_EQ(Value(1, ChannelReg(4, 999)), Value(1, ChannelReg(2, 999)));
  // The tree and the sheet learn which registers of which station changed.
  EXPECT_EQ(notices.values,
            (std::vector<catalogue::StoreChange>{{1, ChannelReg(1, 0), ChannelReg(4, 999)}}));
}

TEST_F(Store, TabListsOfferTheDefinedStationsOfEachHalf) {
  Define(3, "VRXASKK00FN");
  Define(9, "VRXVM4000G");
  Define(17, "VRXEMPT00F");
  Define(32, "VRXEMPT00F");
  using L = std::vector<std::string>;
  // The channel and control tabs list the defined stations of 1..16. The event tab lists those of
  // 17..32, and channels are offered as 1..4.
  const UtilityTabSetup t0 = SetUpUtilityTab(store, UtilityTab::ChannelCopy);
  EXPECT_EQ(t0.fromStations, (L{"3", "9"}));
  EXPECT_EQ(t0.fromChannels, (L{"1", "2", "3", "4"}));
  EXPECT_EQ(t0.lastTargets, (L{"1", "2", "3", "4"}));
  EXPECT_TRUE(t0.channelShown);
  EXPECT_EQ(t0.fromText, text_id::kChannelCopyFrom);
  const UtilityTabSetup t1 = SetUpUtilityTab(store, UtilityTab::StationCopyControl);
  EXPECT_EQ(t1.firstTargets, (L{"3", "9"}));
  EXPECT_FALSE(t1.channelShown);
  EXPECT_EQ(t1.toText, text_id::kStationCopyTo);
  const UtilityTabSetup t2 = SetUpUtilityTab(store, UtilityTab::StationCopyEvent);
  EXPECT_EQ(t2.fromStations, (L{"17", "32"}));
  EXPECT_EQ(t2.lastTargets, (L{"17", "32"}));
}

// --- Station No. Change ----------------------------------------------------------------

TEST_F(Store, MoveThreeToNine) {
  Define(3, "VRXASKK00FN");
  Define(1, "VRXASKK00FN");
  auto& r = store.Record(3);
  r.versionValid = 1;
  // Version code cells take the character codes of "0200".
  for (int i = 0; i < 4; ++i) r.versionCode[i] = static_cast<std::uint16_t>("0200"[i]);
  store.SetWriteMark(3, 41001, catalogue::kMarkChanged);
  // Two unsupported registers from 30241, so 30242 is marked and 30243 is not.
  store.MarkUnsupported(3, 30241, 2);
  const StationRecord source = store.Record(3);
  int offeredGroupOf = 0;
  notices.Clear();
  user.QueueAnswer(Answer::Yes);
  // The first picker gives the source. The second receives that source and gives the destination,
  // so offeredGroupOf records 3.
  const int to = RunMoveStation(
      MoveEnv(), [] { return 3; }, [&](int from) { return offeredGroupOf = from, 9; });
  EXPECT_EQ(to, 9);
  EXPECT_EQ(offeredGroupOf, 3);
  const auto m = user.Messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].text, texts.GetText(text_id::kMoveStationQuestion) + "\nSt. 3 -> St. 9");
  EXPECT_EQ(m[0].buttons, platform::Buttons::YesNoDefaultNo);
  EXPECT_EQ(m[0].icon, platform::Icon::Warning);
  // Station 9 is what station 3 was: code, version, values, marks.
  EXPECT_EQ(std::memcmp(&source, &store.Record(9), sizeof(StationRecord)), 0);
  EXPECT_TRUE(store.stationExists[9]);
  EXPECT_TRUE(store.IsUnsupported(9, 30242));
  EXPECT_FALSE(store.IsUnsupported(9, 30243));
  // Station 3 is no longer defined; its values stay in the image.
  EXPECT_FALSE(store.stationExists[3]);
  EXPECT_EQ(store.Record(3).existsCopy, 0);
  EXPECT_EQ(store.Record(3).versionValid, 0);
  EXPECT_EQ(store.Record(3).modelCode[0], 0);
  EXPECT_FALSE(store.IsUnsupported(3, 30241));
  EXPECT_EQ(Value(3, kOwnRegister), 3);
  // The loop lists (what the tree and the sheet show) name 9, not 3.
  const auto& control = store.loopLists;
  // Half 0 now lists stations 1 and 9. The test turns each entry's first cell back into a station
  // number with / 4 + 1.
  ASSERT_EQ(control.count[0], 2);
  EXPECT_EQ(control.entries[0][0][0] / 4 + 1, 1);
  EXPECT_EQ(control.entries[0][1][0] / 4 + 1, 9);
  EXPECT_EQ(notices.stationNotices, 1) << "the tree and the sheet show the move";
}

// Moving onto a defined station of another model is not refused: code and values come from station
// 2.
TEST_F(Store, MoveOverADefinedStationOverwritesIt) {
  Define(2, "VRXASKK00FN");
  Define(5, "VRXVM4000G");
  user.QueueAnswer(Answer::Yes);
  EXPECT_EQ(RunMoveStation(
                MoveEnv(), [] { return 2; }, [](int) { return 5; }),
            5);
  EXPECT_EQ(store.Record(5).ModelCode().substr(0, 4), "VRXA");
  EXPECT_EQ(Value(5, kOwnRegister), 2);
}

TEST_F(Store, MoveStopsWithoutChange) {
  Define(3, "VRXASKK00FN");
  Define(17, "VRXEMPT00F");
  const auto before = store.Records();
  const auto exists = store.stationExists;
  // A picker returning 0 counts as cancelled. The No answer, the same station and a move into the
  // other half still ask one question. An undefined source stops before any question.
  struct Case {
    const char* what;
    int from, to;
    Answer answer;
    std::size_t questions;
  } cases[] = {
      {"source pick cancelled", 0, 9, Answer::Yes, 0},
      {"destination pick cancelled", 3, 0, Answer::Yes, 0},
      {"No", 3, 9, Answer::No, 1},
      {"same station", 3, 3, Answer::Yes, 1},
      {"other half", 3, 20, Answer::Yes, 1},
      {"undefined source", 4, 9, Answer::Yes, 0},
  };
  for (const Case& c : cases) {
    // A fresh port per case, so each case's question count stands alone.
    platform::ScriptedUserPort port;
    port.QueueAnswer(c.answer);
    MoveSurroundings env{store, texts, &port};
    EXPECT_EQ(RunMoveStation(
                  env, [&] { return c.from; }, [&](int) { return c.to; }),
              0)
        << c.what;
    EXPECT_EQ(port.Messages().size(), c.questions) << c.what;
    EXPECT_EQ(std::memcmp(before.data(), store.Records().data(), sizeof before), 0) << c.what;
    EXPECT_EQ(exists, store.stationExists) << c.what;
  }
}

TEST_F(Store, MoveDoesNothingWithoutAModelCodeOrOutsideTheControllerSystem) {
  // A station that exists but has no model code means the source picker is never asked.
  store.stationExists[3] = 1;  // defined, but without a code
  bool picked = false;
  EXPECT_EQ(RunMoveStation(
                MoveEnv(), [&] { return picked = true, 3; }, [](int) { return 9; }),
            0);
  EXPECT_FALSE(picked);

  catalogue::Catalogue com;
  // A catalogue loaded for the Com classification, where moving a station does not start at all.
  com.SetLanguageDir(test::ShareDir() + "/file/language2");
  ASSERT_EQ(com.LoadForClassification(catalogue::Classification::Com, texts), catalogue::kTableOk);
  catalogue::StationStore comStore{com};
  comStore.stationExists[1] = 1;
  comStore.Record(1).SetModelCode("VRXCS0000G");
  MoveSurroundings env{comStore, texts, &user};
  EXPECT_EQ(RunMoveStation(
                env, [&] { return picked = true, 1; }, [](int) { return 2; }),
            0);
  EXPECT_FALSE(picked);
}

// The record step alone: what a parameter file's bytes go through.
TEST(MoveRecord, ClearsOnlyTheSourcesIdentity) {
  auto from = std::make_unique<StationRecord>();
  auto to = std::make_unique<StationRecord>();
  // Distinct fill bytes for source and destination, so every byte the move writes or clears can be
  // told apart.
  std::memset(from.get(), 0x5A, sizeof(StationRecord));
  std::memset(to.get(), 0x33, sizeof(StationRecord));
  // A copy of the source taken before the move, to compare both records against.
  const auto source = std::make_unique<StationRecord>(*from);
  MoveRecord(*from, *to);
  EXPECT_EQ(std::memcmp(source.get(), to.get(), sizeof(StationRecord)), 0);
  // Bytes 0..3, the first 13 model code cells and versionValid are 0;
  // every other byte of the source is as it was.
  const auto* a = reinterpret_cast<const unsigned char*>(source.get());
  const auto* b = reinterpret_cast<const unsigned char*>(from.get());
  for (std::size_t i = 0; i < sizeof(StationRecord); ++i) {
    // Byte 8 onward covers 13 two-byte model code cells (26 bytes); bytes 70 and 71 hold
    // versionValid.
    const bool cleared = i < 4 || (i >= 8 && i < 8 + 26) || i == 70 || i == 71;
    ASSERT_EQ(b[i], cleared ? 0 : a[i]) << "byte " << i;
  }
}

}  // namespace
}  // namespace vrx::utility
