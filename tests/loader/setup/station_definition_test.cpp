/*
 * Exercises StationDefinition, ShownModelCode, AddStations and RemoveStation against a
 * StationStore filled from the delivered tables. Each test sets up stations directly in the store
 * through the fixture helpers. It then drives the definition either directly or through a callback
 * that stands in for the dialog. Afterwards it checks the store's existence flags, model code
 * cells, values, write marks, loop lists and station notices. The definition indexes stations from
 * 0 to 31 while the store numbers them 1 to 32, so definition index i is store station i+1
 * throughout.
 */
#include "loader/setup/station_definition.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/text_table.h"
#include "platform/scripted_user_port.h"
#include "tests/loader/delivered_tables.h"
#include "tests/support/store_notice_log.h"
#include "tests/support/test_env.h"

namespace vrx::setup {
namespace {

using catalogue::Classification;
using platform::Answer;

// Both codes are 13 characters, the width ShownModelCode and CreateSource cut to; the trailing
// spaces belong to the code.
constexpr char kControl[] = "VRXASKK00FN  ";
constexpr char kEvent[] = "VRXEMPT00F   ";

// Registers of the delivered control table: SV and input type of channels
// 1 and 3, and an event module's DI1 function.
constexpr int kSv1 = 41001, kInputType1 = 41020, kInputType3 = 43020, kDi1Function = 40301;

// The store is built on the catalogue, so the catalogue must stay declared before it. The notice
// log watches that same store, so tests can count station notices after clearing it.
struct Stations : ::testing::Test {
  catalogue::TextTable texts;
  catalogue::Catalogue catalogue;
  catalogue::StationStore store{catalogue};
  platform::ScriptedUserPort user;
  test::StoreNoticeLog notices{store};

  void SetUp() override {
    // A failed load stops the test here rather than letting later checks run without the delivered
    // control and event tables.
    ASSERT_TRUE(vrx::test::LoadDeliveredTables(texts, catalogue));
    user.SetCodePage("CP1252");
  }

  StationCommandSurroundings Env() { return {store, catalogue, texts, &user}; }

  void Define(int station, const std::string& code) {
    // Existence is a flag separate from the code cells, so a station can be defined with an empty
    // code or hold a code while undefined; tests below set up both.
    store.stationExists[station] = 1;
    store.Record(station).SetModelCode(code);
  }
  std::uint16_t Value(int station, int reg) {
    // Starts at 0, so a register the store cannot read comes back as 0.
    std::uint16_t v = 0;
    store.ReadValue(station, reg, v);
    return v;
  }
  // A station with values, marks and a version of its own, as after an
  // upload and some edits.
  void Used(int station, const std::string& code) {
    Define(station, code);
    auto& r = store.Record(station);
    // The copy flag, version and marks give a Used station state that Define alone lacks, so a
    // test can tell whether a command kept it or reset it.
    r.existsCopy = 1;
    r.versionValid = 1;
    // Stores the characters '0','2','0','0' one per 16-bit cell.
    for (int i = 0; i < 4; ++i) r.versionCode[i] = static_cast<std::uint16_t>("0200"[i]);
    for (int reg : {kSv1, kInputType1, kInputType3, kDi1Function})
      store.StoreValue(station, reg, 7);
    // The default mark reads back later as kMarkChanged, while kInputType3 gets
    // kMarkDiffersModule, so two different marks can be checked.
    store.SetWriteMark(station, kSv1);
    store.SetWriteMark(station, kInputType3, catalogue::kMarkDiffersModule);
    store.MarkUnsupported(station, 30241, 4);
  }
};

// Without add mode the definition starts blank with every create button enabled; in add mode it
// mirrors the store, and station 5, defined without a code, still counts as defined.
TEST_F(Stations, StartByClassificationAndMode) {
  Define(2, kControl);
  Define(17, kEvent);
  Define(5, "");  // defined without a code
  {
    StationDefinition def(store, false);
    for (int i = 0; i < 32; ++i) {
      EXPECT_EQ(def.PilcName(i), "") << i;
      EXPECT_TRUE(def.CreateEnabled(i)) << i;
    }
    // Each half of 16 stations has its own copy source: the first half starts at index 0, the
    // second at kNoSource.
    EXPECT_EQ(def.CopySource(0), 0);
    EXPECT_EQ(def.CopySource(1), StationDefinition::kNoSource);
  }
  {
    StationDefinition def(store, true);
    for (int i = 0; i < 32; ++i) {
      // Indices 1, 16 and 4 are stations 2, 17 and 5 from the Define calls above.
      const bool defined = i == 1 || i == 16 || i == 4;
      EXPECT_EQ(def.CreateEnabled(i), !defined) << i;
    }
    EXPECT_EQ(def.PilcName(1), kControl);
    EXPECT_EQ(def.PilcName(16), kEvent);
    EXPECT_EQ(def.PilcName(4), "");
  }
  // Under each communication classification, only index 0 (station 1) can be created in this mode.
  for (auto cls : {Classification::Com, Classification::ProfCom, Classification::EthCom}) {
    catalogue.classification = cls;
    StationDefinition def(store, false);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(def.CreateEnabled(i), i == 0) << i;
  }
}

// SetCopySource(1) sets the first half's source to index 1, so CreateSource for any index from 0
// to 15 returns index 1's name.
TEST_F(Stations, CreateStartsFromTheCopySourceOfTheStationsHalf) {
  StationDefinition def(store, false);
  def.SetName(1, "VRXBSKN00FN  ");
  def.SetName(2, kControl);
  def.SetName(19, kEvent);
  def.SetCopySource(1);
  EXPECT_EQ(def.CopySource(0), 1);
  EXPECT_EQ(def.CreateSource(4), "VRXBSKN00FN  ");  // station 5 from station 2
  EXPECT_EQ(def.CreateSource(0), "VRXBSKN00FN  ");
  def.SetCopySource(2);
  EXPECT_EQ(def.CreateSource(4), kControl);  // one radio per half
  EXPECT_EQ(def.CreateSource(19), "");       // station 20: its half has none checked
  def.SetCopySource(19);
  EXPECT_EQ(def.CopySource(0), 2);  // the other half's stays
  EXPECT_EQ(def.CreateSource(19), kEvent);
  // Index 31 shares the second half with index 19, so it gets the same source.
  EXPECT_EQ(def.CreateSource(31), kEvent);
  def.SetCopySource(0);  // station 1 has no name
  EXPECT_EQ(def.CreateSource(5), "");
  // A longer code (from a file) goes in cut to 13 characters.
  def.SetName(0, "VRXASKK00FN  EXTRA");
  // The name has 18 characters; its first 13 equal kControl.
  EXPECT_EQ(def.CreateSource(5), kControl);
}

// In non-add mode, Confirm rewrites existence for all 32 stations from the names alone: indices 2,
// 6 and 20 give stations 3, 7 and 21, and no other station stays defined.
TEST_F(Stations, ConfirmWritesExistenceAndCodeCells) {
  Define(3, "VRXASKK00FN  LONGER-CODE");  // cells beyond 13 in use
  Define(4, kControl);
  StationDefinition def(store, false);
  def.SetName(2, "VRXBHKN00FC  ");
  def.SetName(6, "VRXV");
  def.SetName(20, kEvent);
  def.Confirm();
  for (int s = 1; s <= 32; ++s)
    EXPECT_EQ(store.stationExists[s] != 0, s == 3 || s == 7 || s == 21) << s;
  EXPECT_EQ(store.Record(3).ModelCode(), "VRXBHKN00FC  ");
  // Confirm zeroes cells 13 to 25 of a rewritten code, so the earlier longer code's tail does not
  // stay behind.
  for (int c = 13; c < 26; ++c) EXPECT_EQ(store.Record(3).modelCode[c], 0) << c;
  EXPECT_EQ(store.Record(7).ModelCode(), "VRXV");
  EXPECT_EQ(store.Record(21).ModelCode(), kEvent);
  // Undefined by an empty name, its cells stay.
  EXPECT_EQ(store.Record(4).ModelCode(), kControl);
  // ShownModelCode follows the existence flag, so station 4's remaining cells show as empty.
  EXPECT_EQ(ShownModelCode(store, 4), "");
  EXPECT_EQ(ShownModelCode(store, 7), "VRXV");
}

TEST_F(Stations, ShownModelCodeTakesThirteenLowBytes) {
  Define(1, "VRXASKK00FN  TAIL");
  store.Record(1).modelCode[3] = 0x4142;  // a wide cell: its low byte
  Define(17, kEvent);
  store.Record(5).SetModelCode(kControl);  // not defined
  // Takes the low bytes of the first 13 cells: cell 3 holds 0x4142, whose low byte 0x42 is 'B',
  // and TAIL past cell 12 is dropped.
  EXPECT_EQ(ShownModelCode(store, 1), "VRXBSKK00FN  ");
  EXPECT_EQ(ShownModelCode(store, 17), kEvent);
  // Station 5 holds a code but is undefined, and 0 and 33 lie outside 1 to 32; all three give an
  // empty string.
  EXPECT_EQ(ShownModelCode(store, 5), "");
  EXPECT_EQ(ShownModelCode(store, 0), "");
  EXPECT_EQ(ShownModelCode(store, 33), "");
}

// AddStations must give factory defaults only to newly named stations and leave the stations
// already defined unchanged byte for byte.
TEST_F(Stations, AddStationsDefaultsOnlyTheNewStations) {
  Used(1, kControl);
  Used(17, kEvent);
  Define(9, "");  // defined, but without a code to show
  // Station 3 held values before (a station removed earlier).
  store.StoreValue(3, kSv1, 555);
  store.SetWriteMark(3, kSv1);
  // Copies of the whole records, taken before the command, for the memcmp checks below.
  const auto before1 = std::make_unique<catalogue::StationRecord>(store.Record(1));
  const auto before17 = std::make_unique<catalogue::StationRecord>(store.Record(17));
  // Drops notices from the setup, so only the command's own notices are counted.
  notices.Clear();

  int runs = 0;
  // The callback stands in for the dialog; returning true after Confirm accepts the definition.
  const auto added = AddStations(Env(), [&](StationDefinition& def) {
    ++runs;
    EXPECT_TRUE(def.AddMode());
    // Index 0 (used station 1) cannot be created again, while index 2 (station 3) is free even
    // though it holds a value and a mark, because only the existence flag counts.
    EXPECT_FALSE(def.CreateEnabled(0));
    EXPECT_TRUE(def.CreateEnabled(2));
    def.SetName(2, "VRXASKR00FN  ");
    def.SetName(19, kEvent);
    def.Confirm();
    return true;
  });
  EXPECT_EQ(runs, 1);
  // Indices 2 and 19 become stations 3 and 20.
  EXPECT_EQ(added, (std::vector<int>{3, 20}));
  for (int s = 1; s <= 32; ++s)
    EXPECT_EQ(store.stationExists[s] != 0, s == 1 || s == 3 || s == 9 || s == 17 || s == 20) << s;
  // The new stations: factory defaults by their own codes, no marks.
  EXPECT_EQ(Value(3, kSv1), 0);
  EXPECT_EQ(Value(3, kInputType1), 9);  // position 6 K
  EXPECT_EQ(Value(3, kInputType3), 4);  // position 7 R
  EXPECT_EQ(store.GetWriteMark(3, kSv1), catalogue::kMarkNone);
  EXPECT_EQ(Value(20, kDi1Function), 0);
  // The old ones: byte for byte as before.
  EXPECT_EQ(std::memcmp(&store.Record(1), before1.get(), sizeof *before1), 0);
  EXPECT_EQ(std::memcmp(&store.Record(17), before17.get(), sizeof *before17), 0);
  EXPECT_EQ(Value(1, kSv1), 7);
  EXPECT_EQ(store.GetWriteMark(1, kSv1), catalogue::kMarkChanged);
  EXPECT_EQ(store.GetWriteMark(1, kInputType3), catalogue::kMarkDiffersModule);
  // Loop lists, sheet and tree follow.
  EXPECT_EQ(store.loopLists.count[catalogue::LoopLists::kControl], 2);
  EXPECT_EQ(store.loopLists.count[catalogue::LoopLists::kEvent], 2);
  // One station notice covers the whole command, not one per added station.
  EXPECT_EQ(notices.stationNotices, 1);
  EXPECT_TRUE(user.Messages().empty());
}

// An analog module added at a control position gets its own kind's
// defaults on every channel (the output signal of position 5 'V' is 2), as
// at start-up.
TEST_F(Stations, AddStationsGivesAnAnalogModuleItsOwnDefaults) {
  Used(1, kControl);
  const auto added = AddStations(Env(), [&](StationDefinition& def) {
    def.SetName(4, "VRXVV4000F   ");
    def.Confirm();
    return true;
  });
  EXPECT_EQ(added, std::vector<int>{5});
  // The registers step by 1000 per channel, as the channel 1 and 3 input types at the top do
  // (41020 and 43020).
  for (int reg : {41090, 42090, 43090, 44090}) EXPECT_EQ(Value(5, reg), 2) << reg;
  EXPECT_EQ(Value(1, 41090), 0);  // the controller kept its image
}

// Neither a cancelled dialog nor an OK without a new name may touch the store or send notices;
// only the OK case tells the user.
TEST_F(Stations, AddStationsWithoutANewStationChangesNothing) {
  Used(1, kControl);
  Used(17, kEvent);
  store.Record(1).modelCode[12] = 0x3000;  // shown as "?" in the dialog
  // Snapshot of all 33 records, index 0 included, for a byte comparison after each case.
  const auto before = std::make_unique<std::array<catalogue::StationRecord, 33>>(store.Records());
  const auto existsBefore = store.stationExists;
  notices.Clear();

  struct Case {
    const char* name;
    bool ok;
    bool told;
  };
  for (const Case& c : {Case{"cancel", false, false}, Case{"ok without a new name", true, true}}) {
    const auto added = AddStations(Env(), [&](StationDefinition& def) {
      def.SetName(3, kControl);  // named, then the dialog is cancelled
      if (c.ok) {
        // Clearing the name again leaves Confirm with no new station, so the command adds nothing
        // but still reports that to the user.
        def.SetName(3, "");
        def.Confirm();
      }
      return c.ok;
    });
    EXPECT_TRUE(added.empty()) << c.name;
    EXPECT_EQ(store.stationExists, existsBefore) << c.name;
    EXPECT_EQ(std::memcmp(store.Records().data(), before->data(), sizeof *before), 0) << c.name;
    EXPECT_TRUE(notices.Quiet()) << c.name;
  }
  // Messages accumulate across both cases, so the single message must come from the OK case.
  const auto told = user.Messages();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].text, texts.GetText(58));
  EXPECT_FALSE(told[0].text.empty());
  EXPECT_EQ(told[0].buttons, platform::Buttons::Ok);
}

// Under Com, neither command opens its dialog or asks a question: AddStations returns an empty
// list and RemoveStation returns 0.
TEST_F(Stations, StationCommandsBelongToTheControllerSystem) {
  Define(1, "VRXCSKD37F   ");
  Define(2, kControl);
  catalogue.classification = Classification::Com;
  bool dialog = false;
  // The assignment both records the call and gives the callback its return value; in the remove
  // callback, the comma makes it return 2.
  EXPECT_TRUE(AddStations(Env(), [&](StationDefinition&) { return dialog = true; }).empty());
  EXPECT_EQ(RemoveStation(Env(), [&] { return dialog = true, 2; }), 0);
  EXPECT_FALSE(dialog);
  EXPECT_TRUE(user.Messages().empty());
}

TEST_F(Stations, RemoveStationDropsIdentityAndMarksButKeepsValues) {
  Used(3, kControl);
  Used(7, "VRXBSKN00FN  ");
  store.RebuildLoopLists();
  notices.Clear();
  // The scripted port answers Yes to the confirmation question.
  user.QueueAnswer(Answer::Yes);
  int picks = 0;
  // The pick callback runs once, and the station it picks, 7, is what RemoveStation returns.
  EXPECT_EQ(RemoveStation(Env(), [&] { return ++picks, 7; }), 7);
  EXPECT_EQ(picks, 1);
  const auto asked = user.Messages();
  ASSERT_EQ(asked.size(), 1u);
  // The question is text 144 followed by a new line and the station number.
  EXPECT_EQ(asked[0].text, texts.GetText(144) + "\nSt. 7");
  EXPECT_EQ(asked[0].buttons, platform::Buttons::YesNoDefaultNo);
  EXPECT_EQ(asked[0].icon, platform::Icon::Warning);

  EXPECT_EQ(store.stationExists[7], 0);
  const auto& r = store.Record(7);
  EXPECT_EQ(r.existsCopy, 0);
  EXPECT_EQ(r.versionValid, 0);
  // The 13 shown cells are zeroed together with the identity.
  for (int c = 0; c < 13; ++c) EXPECT_EQ(r.modelCode[c], 0) << c;
  EXPECT_EQ(store.GetWriteMark(7, kSv1), catalogue::kMarkNone);
  EXPECT_EQ(store.GetWriteMark(7, kInputType3), catalogue::kMarkNone);
  EXPECT_FALSE(store.IsUnsupported(7, 30241));
  EXPECT_EQ(Value(7, kSv1), 7);  // the image keeps the values
  // The other station is untouched; the sheet's lists lose station 7.
  EXPECT_EQ(store.stationExists[3], 1);
  EXPECT_EQ(store.GetWriteMark(3, kSv1), catalogue::kMarkChanged);
  EXPECT_TRUE(store.IsUnsupported(3, 30241));
  EXPECT_EQ(store.loopLists.count[catalogue::LoopLists::kControl], 1);
  EXPECT_EQ(store.loopLists.entries[catalogue::LoopLists::kControl][0][0], 8);
  EXPECT_EQ(notices.stationNotices, 1);
}

// In every case RemoveStation must return 0 and leave existence, codes and notices as they were;
// the case fields say whether the pick dialog opened and whether the question was asked.
TEST_F(Stations, RemoveStationStopsEarly) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::string>> defined;
    int picked;
    Answer answer;
    bool picks;  // the pick dialog opens
    bool asked;  // the question is asked
  };
  // One station with a code needs neither a pick nor a question, even next to a station defined
  // without a code. A pick of 0 stops before the question, and No stops after it.
  const Case cases[] = {
      {"one station", {{3, kControl}}, 3, Answer::Yes, false, false},
      {"one with a code, one without", {{3, kControl}, {4, ""}}, 3, Answer::Yes, false, false},
      {"nothing picked", {{3, kControl}, {17, kEvent}}, 0, Answer::Yes, true, false},
      {"answered No", {{3, kControl}, {17, kEvent}}, 17, Answer::No, true, true},
  };
  for (const Case& c : cases) {
    // Resetting the store keeps one case's stations out of the next, and a fresh port per case
    // keeps each message count separate.
    store.Reset();
    platform::ScriptedUserPort port;
    port.QueueAnswer(c.answer);
    for (const auto& [s, code] : c.defined) Define(s, code);
    const auto exists = store.stationExists;
    bool picked = false;
    notices.Clear();
    StationCommandSurroundings env{store, catalogue, texts, &port};
    EXPECT_EQ(RemoveStation(env, [&] { return picked = true, c.picked; }), 0) << c.name;
    EXPECT_EQ(picked, c.picks) << c.name;
    EXPECT_EQ(port.Messages().size(), c.asked ? 1u : 0u) << c.name;
    EXPECT_EQ(store.stationExists, exists) << c.name;
    for (const auto& [s, code] : c.defined) EXPECT_EQ(store.Record(s).ModelCode(), code) << c.name;
    EXPECT_TRUE(notices.Quiet()) << c.name;
  }
}

}  // namespace
}  // namespace vrx::setup
