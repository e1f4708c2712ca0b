#include "loader/editing/value_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <thread>

#include "loader/editing/command_poll.h"
#include "loader/transfer/transfer_engine.h"
#include "tests/loader/link/link_fixture.h"
#include "tests/support/store_notice_log.h"

namespace vrx::editing {
namespace {

using catalogue::ParaDef;
using catalogue::SpecialRegs;
namespace para_type = catalogue::para_type;

constexpr int kStation = 5;
constexpr int kChannel = 2;
constexpr int kLoop = (kStation - 1) * 4 + kChannel;  // 18

// The register of a role on a channel: the role's offset in the channel's block.
int Reg(int channel, int offset) {
  return 41000 + 1000 * channel + offset;
}

struct Roles {
  int row, offset;
};
constexpr Roles kRoles[] = {
    {SpecialRegs::RangeHigh, 1},           {SpecialRegs::RangeLow, 2},
    {SpecialRegs::DecimalPoint, 3},        {SpecialRegs::Unit, 4},
    {SpecialRegs::InputType, 5},           {SpecialRegs::ValueLimitLow, 6},
    {SpecialRegs::ValueLimitHigh, 7},      {SpecialRegs::LimitedValue, 8},
    {SpecialRegs::AlarmType1, 9},          {SpecialRegs::AlarmValue1, 10},
    {SpecialRegs::AlarmValue1 + 1, 11},    {SpecialRegs::ActionTrigger1, 20},
    {SpecialRegs::ActionTrigger1 + 1, 21}, {SpecialRegs::ActionTrigger1 + 2, 22},
    {SpecialRegs::ActionTrigger1 + 3, 23},
};

struct Editor : ::testing::Test, link::test::ContextFixture {
  transfer::TransferEngine engine{ctx.link, ctx.store, ctx.catalogue, ctx.meter};
  CommandPolls polls{ctx.link, engine, ctx.catalogue.specialRegs};
  ParameterSheet sheet{ctx.store, ctx.catalogue};
  platform::UserPort* port = &user;
  ValueEditor editor{
      EditSurroundings{ctx.store, ctx.catalogue, ctx.textTable, ctx.link, polls, sheet.undo, port}};
  std::vector<std::shared_ptr<CommandPoll>> shown;
  std::vector<std::unique_ptr<ParaDef>> rows;
  std::uint16_t cache = 0;
  std::atomic<int> requests{0};

  Editor() {
    const std::map<int, std::string> texts = {{112, " to "}, {115, "Read-only"}, {116, "Invalid"},
                                              {119, "Busy"}, {123, "Command "},  {128, "Excluded"}};
    std::string table;
    for (int n = 1; n <= 198; ++n)
      table += std::to_string(n) + "," + (texts.contains(n) ? texts.at(n) : "t") + "\r\n";
    ctx.textTable.Parse(table, {});
    auto& sp = ctx.catalogue.specialRegs;
    for (const auto& r : kRoles)
      for (int ch = 0; ch < 4; ++ch)
        sp.byRow[r.row - SpecialRegs::kFirstRow][ch] =
            static_cast<std::uint16_t>(Reg(ch, r.offset));
    std::snprintf(sp.unitTexts[0].data(), 9, "degC");
    std::snprintf(sp.unitTexts[1].data(), 9, "degF");
    std::snprintf(sp.limitedValueId.data(), 128, "SV");
    ctx.store.stationExists[kStation] = 1;
    ctx.store.Record(kStation).SetModelCode("VRXA10000");
    slave.AddStation(kStation);
    polls.show = [this](std::shared_ptr<CommandPoll> p) { shown.push_back(std::move(p)); };
    line->SetResponder([this](platform::FakeLine& l, const link::test::Bytes& written) {
      ++requests;
      if (auto reply = slave.Answer(written)) Deliver(l, *reply);
    });
    Set(SpecialRegs::RangeLow, 0);
    Set(SpecialRegs::RangeHigh, 1000);
    Set(SpecialRegs::DecimalPoint, 1);
  }
  void Set(int role, std::uint16_t v) {
    ctx.store.StoreValue(kStation, ctx.catalogue.specialRegs.Reg(role, kChannel), v);
  }
  std::uint16_t Stored(int reg) {
    std::uint16_t v = 0;
    ctx.store.ReadValue(kStation, reg, v);
    return v;
  }
  ParaDef& Row(const char* id, int type, int offset, double min = 0, double max = 0,
               int decimals = 0) {
    rows.push_back(std::make_unique<ParaDef>());
    ParaDef& r = *rows.back();
    r.Clear();
    std::snprintf(r.id, sizeof r.id, "%s", id);
    r.dataType = type;
    r.min = min;
    r.max = max;
    r.decimals = decimals;
    for (int ch = 0; ch < 4; ++ch) r.reg[ch] = static_cast<std::uint16_t>(Reg(ch, offset));
    return r;
  }
  EditTarget Target(const ParaDef& row, InputContext context = InputContext::Sheet) {
    std::uint16_t v = 0;
    ctx.store.ReadValue(kStation, row.reg[kChannel], v);
    cache = v;
    EditTarget t;
    t.context = context;
    t.column = 7;
    t.row = 3;
    t.loop = kLoop;
    t.definition = &row;
    t.cachedValue = &cache;
    return t;
  }
  void GoOnline() {
    ctx.link.onlineFlag = 1;
    for (int i = 0; i < 4; ++i) ctx.store.Record(kStation).versionCode[i] = '1';
    ctx.store.Record(kStation).versionValid = 1;
  }
  // Ticks the poll as its dialog's timer would, until it closes.
  PollPhase RunPoll(CommandPoll& poll, int maxTicks = 20000) {
    for (int i = 0; i < maxTicks && poll.Tick() != PollPhase::Closed; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return poll.Phase();
  }
};

TEST_F(Editor, RangeLineByDataType) {
  Set(SpecialRegs::ValueLimitLow, 100);
  Set(SpecialRegs::ValueLimitHigh, 900);
  Set(SpecialRegs::AlarmType1, 35);  // a percent type for the first setpoint
  ParaDef& pv = Row("PVB", para_type::RangeDecimal, 30);
  ParaDef& sv = Row("SV", para_type::RangeDecimal, 8);
  ParaDef& span = Row("SPN", para_type::SpanDecimal, 31, 0, 500, 1);  // 0..50.0 % of the span
  ParaDef& alarm = Row("AL1", para_type::AlarmSetting, 10, 0, 0, 1);
  ParaDef& hex = Row("HEX", para_type::Hex, 32);
  hex.minHex = 0;
  hex.maxHex = 0xFFFF;
  hex.channel[kChannel].low = 0x10;
  hex.channel[kChannel].high = 0x2F;
  ParaDef& plain = Row("TM", para_type::Unsigned, 33, 0, 99.7);
  std::snprintf(plain.texts[0], 65, "s");

  EXPECT_EQ(editor.RangeText(Target(pv)), "0.0 to 100.0 degC");
  // The limited value is bounded by its own limits, not by the input range.
  EXPECT_EQ(editor.RangeText(Target(sv)), "10.0 to 90.0 degC");
  EXPECT_EQ(editor.RangeText(Target(span)), "0.0 to 50.0 degC");
  EXPECT_EQ(editor.RangeText(Target(hex)), "0010 to 002F ");
  EXPECT_EQ(editor.RangeText(Target(plain)), "0 to 99 s");
  EXPECT_EQ(editor.RangeText(Target(alarm)), "-3.0 to 103.0%");
  Set(SpecialRegs::AlarmType1, 0);  // absolute: the input range in the channel's decimals
  Set(SpecialRegs::DecimalPoint, 2);
  EXPECT_EQ(editor.RangeText(Target(alarm)), "0.00 to 10.00 degC");
}

TEST_F(Editor, OfflineTextCommits) {
  ParaDef& pv = Row("PVB", para_type::RangeDecimal, 30);
  ctx.store.StoreValue(kStation, pv.reg[kChannel], 250);
  auto t = Target(pv);
  EXPECT_EQ(editor.ValueText(t), "25.0");

  // Outside the range: told with text 116, nothing stored or recorded.
  EditResult r = editor.CommitText(t, "100.1");
  EXPECT_EQ(r.outcome, EditOutcome::Refused);
  EXPECT_EQ(r.refusalText, 116);
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text, "Invalid");
  EXPECT_EQ(Stored(pv.reg[kChannel]), 250);
  EXPECT_TRUE(sheet.undo.entries.empty());

  r = editor.CommitText(t, "99.5");
  EXPECT_EQ(r.outcome, EditOutcome::Written);
  EXPECT_TRUE(r.changed);
  EXPECT_EQ(Stored(pv.reg[kChannel]), 995);
  EXPECT_EQ(cache, 995);
  EXPECT_EQ(ctx.store.GetWriteMark(kStation, pv.reg[kChannel]), catalogue::kMarkChanged);
  ASSERT_EQ(sheet.undo.entries.size(), 1u);
  EXPECT_EQ(sheet.undo.entries[0].value, 250);
  EXPECT_EQ(sheet.undo.entries[0].column, 7);
  EXPECT_EQ(sheet.undo.startRow, 3);
  EXPECT_EQ(sheet.undo.endColumn, 7);

  // Offline the same value is stored again, but makes no undo entry.
  sheet.undo = {};
  ctx.store.ClearWriteMarks();
  r = editor.CommitText(t, "99.5");
  EXPECT_EQ(r.outcome, EditOutcome::Written);
  EXPECT_FALSE(r.changed);
  EXPECT_TRUE(sheet.undo.entries.empty());
  EXPECT_EQ(ctx.store.GetWriteMark(kStation, pv.reg[kChannel]), catalogue::kMarkNone);
  EXPECT_EQ(requests.load(), 0);
}

TEST_F(Editor, TimesExcludedValuesAndPercentSetpoints) {
  ParaDef& time = Row("TIM", para_type::TimeOfDay, 34, 0, 2359);
  auto t = Target(time);
  EXPECT_EQ(editor.CommitText(t, "09:65").outcome, EditOutcome::Refused);
  EXPECT_EQ(editor.CommitText(t, "09:05").outcome, EditOutcome::Written);
  EXPECT_EQ(cache, 905);

  ParaDef& plain = Row("N", para_type::Unsigned, 35, 0, 100);
  plain.channel[kChannel].excludedCount = 1;
  plain.channel[kChannel].excluded[0] = 13;
  auto p = Target(plain);
  EXPECT_EQ(editor.CommitText(p, "13").refusalText, 116);  // inside the limits, yet excluded
  EXPECT_EQ(editor.CommitText(p, "14").outcome, EditOutcome::Written);

  // A percent setpoint is read with the row's decimals, not the channel's.
  Set(SpecialRegs::AlarmType1, 35);
  Set(SpecialRegs::DecimalPoint, 3);
  ParaDef& alarm = Row("AL1", para_type::AlarmSetting, 10, 0, 0, 1);
  for (InputContext c : {InputContext::Sheet, InputContext::Related}) {
    auto a = Target(alarm, c);
    EXPECT_EQ(editor.CommitText(a, "25.5").outcome, EditOutcome::Written);
    EXPECT_EQ(Stored(alarm.reg[kChannel]), 255);
    EXPECT_EQ(editor.CommitText(a, "103.1").outcome, EditOutcome::Refused);
  }
}

TEST_F(Editor, WhenTheDependentStepRuns) {
  // Offline, so that no poll starts; an action trigger register then takes
  // the part of the command (it only fires online, see below).
  ParaDef& value = Row("V", para_type::Unsigned, 36, 0, 100);
  ParaDef& choice = Row("C", para_type::Selection, 37, 0, 3);
  for (int i = 0; i < 4; ++i) std::snprintf(choice.texts[i], 65, "opt%d:comment", i);
  struct Case {
    ParaDef* row;
    InputContext context;
    const char* text;  // the typed value, or the option for a selection
    int dependentRuns;
  };
  const Case cases[] = {
      {&value, InputContext::Sheet, "5", 1},    // changed: once
      {&value, InputContext::Sheet, "5", 0},    // unchanged: never
      {&value, InputContext::Related, "6", 0},  // the related screen does it itself
      {&choice, InputContext::Sheet, "2", 1},   // a selection: always once
      {&choice, InputContext::Sheet, "2", 1},  {&choice, InputContext::Related, "3", 1},
  };
  for (const auto& c : cases) {
    auto t = Target(*c.row, c.context);
    EditResult r = c.row->dataType == para_type::Selection
                       ? editor.CommitOption(t, std::atoi(c.text), {})
                       : editor.CommitText(t, c.text);
    EXPECT_EQ(r.outcome, EditOutcome::Written) << c.row->id << " " << c.text;
    EXPECT_EQ(r.dependentRuns, c.dependentRuns) << c.row->id << " " << c.text;
  }
}

// Offline the store does what the module would: a control module clamps its
// limited value to new bounds; an analog or event module keeps its other
// registers (the same register numbers mean other things there).
TEST_F(Editor, OfflineAdjustmentFollowsTheModuleKind) {
  const auto& special = ctx.catalogue.specialRegs;
  const int high = special.Reg(SpecialRegs::ValueLimitHigh, kChannel);
  const int limited = special.Reg(SpecialRegs::LimitedValue, kChannel);
  struct Case {
    const char* code;
    std::uint16_t limitedAfter;
  };
  for (const Case& c : {Case{"VRXASKK00GC", 500}, Case{"VRXBSKN00GC", 500}, Case{"VRXVM4000G", 900},
                        Case{"VRXNV4000G", 900}}) {
    ctx.store.Record(kStation).SetModelCode(c.code);
    Set(SpecialRegs::ValueLimitLow, 0);
    Set(SpecialRegs::ValueLimitHigh, 500);
    Set(SpecialRegs::LimitedValue, 900);
    ctx.store.ClearWriteMarks();
    editor.ApplyDependentChanges(kStation, kLoop, high, 1000);
    EXPECT_EQ(Stored(limited), c.limitedAfter) << c.code;
    EXPECT_EQ(ctx.store.GetWriteMark(kStation, limited) != catalogue::kMarkNone,
              c.limitedAfter != 900)
        << c.code;
  }
}

TEST_F(Editor, SelectionsByTypedTextAndExcludedOptions) {
  ParaDef& choice = Row("C", para_type::Selection, 37, 0, 2);
  const char* names[] = {"Off", "On", "Auto"};
  for (int i = 0; i < 3; ++i) std::snprintf(choice.texts[i], 65, "%s", names[i]);
  choice.channel[kChannel].excludedCount = 1;
  choice.channel[kChannel].excluded[0] = 1;
  auto t = Target(choice);
  EXPECT_EQ(editor.Options(t).size(), 3u);
  EXPECT_EQ(editor.InitialSelection(t), 0);
  EXPECT_EQ(editor.CommitOption(t, -1, "").outcome, EditOutcome::NoChoice);
  EXPECT_EQ(editor.CommitOption(t, -1, "x").outcome, EditOutcome::NoChoice);
  EXPECT_EQ(editor.CommitOption(t, -1, "on").refusalText, 116);
  EXPECT_EQ(editor.CommitOption(Target(choice, InputContext::Related), 1, {}).refusalText, 128);
  EXPECT_EQ(editor.CommitOption(t, -1, "au").outcome, EditOutcome::Written);
  EXPECT_EQ(cache, 2);
  // A value above the row's maximum selects the first entry.
  cache = 7;
  EXPECT_EQ(editor.InitialSelection(t), 0);
}

TEST_F(Editor, StationPicks) {
  editor.pickedStation = 20;
  auto to = editor.StationPickList(InputContext::PickMoveTo);
  ASSERT_EQ(to.size(), 16u);
  EXPECT_EQ(to.front(), " 0:St.17");
  EXPECT_EQ(to.back(), "15:St.32");
  EXPECT_EQ(editor.PickStation(InputContext::PickMoveTo, to, 3), 20);
  EXPECT_EQ(editor.pickedDestination, 20);

  ctx.store.stationExists[12] = 1;
  auto from = editor.StationPickList(InputContext::PickRemove);
  ASSERT_EQ(from.size(), 2u);  // stations 5 and 12
  EXPECT_EQ(from[1], " 1:St.12");
  EXPECT_EQ(editor.PickStation(InputContext::PickRemove, from, 1), 12);
  EXPECT_EQ(editor.PickStation(InputContext::PickMoveFrom, from, -1), 0);
  EXPECT_EQ(editor.pickedStation, 0);
}

TEST_F(Editor, OnlineWritesGoThroughTheModule) {
  GoOnline();
  ParaDef& value = Row("V", para_type::Unsigned, 36, 0, 100);
  const int reg = value.reg[kChannel];
  ctx.store.StoreValue(kStation, reg, 40);
  slave.Set(kStation, reg, 40);
  auto t = Target(value);
  // The value that is shown already: closed without any traffic.
  EXPECT_EQ(editor.CommitText(t, "40").outcome, EditOutcome::Unchanged);
  EXPECT_EQ(requests.load(), 0);

  EXPECT_EQ(editor.CommitText(t, "41").outcome, EditOutcome::Written);
  EXPECT_EQ(slave.Get(kStation, reg), 41);
  EXPECT_EQ(Stored(reg), 41);

  // A module that does not answer: nothing changes in the store, the cache
  // or the undo buffer.
  sheet.undo = {};
  slave.SetFaults({.silent = true});
  EditResult r = editor.CommitText(t, "42");
  EXPECT_EQ(r.outcome, EditOutcome::WriteFailed);
  EXPECT_EQ(Stored(reg), 41);
  EXPECT_EQ(cache, 41);
  EXPECT_TRUE(sheet.undo.entries.empty());
}

// A re-read fills the station's store from the module meanwhile: an edit of
// that station is refused as busy rather than landing under it (the value
// shown may be stale, and the re-read could write over the new one).
TEST_F(Editor, AnEditOfAStationBeingReReadIsRefused) {
  GoOnline();
  ParaDef& value = Row("V", para_type::Unsigned, 36, 0, 100);
  const int reg = value.reg[kChannel];
  ctx.catalogue.usageMaps.holdingKind[0][reg - 40000] = 55;
  slave.Set(kStation, reg, 40);
  std::atomic<bool> reading{false}, release{false};
  line->SetResponder([&](platform::FakeLine& l, const link::test::Bytes& written) {
    // The re-read's request waits here (at most a few seconds, so that an
    // edit that went through would not hang the test).
    if (written.size() > 1 && written[1] == 3) {
      reading = true;
      for (int i = 0; i < 3000 && !release; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (auto reply = slave.Answer(written)) Deliver(l, *reply);
  });
  ASSERT_TRUE(engine.StartStationReread(kStation));
  while (!reading) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const EditResult r = editor.CommitText(Target(value), "41");
  EXPECT_EQ(r.outcome, EditOutcome::Refused);
  EXPECT_EQ(r.refusalText, 119);
  ASSERT_FALSE(user.Messages().empty());
  EXPECT_EQ(user.Messages().back().text, "Busy");
  release = true;
  engine.WaitStationReread(kStation);
  EXPECT_EQ(slave.Get(kStation, reg), 40);

  EXPECT_EQ(editor.CommitText(Target(value), "41").outcome, EditOutcome::Written);
  EXPECT_EQ(slave.Get(kStation, reg), 41);
  EXPECT_EQ(Stored(reg), 41);
}

TEST_F(Editor, ActionTriggerStartsAPollOnlyOnlineAndNonZero) {
  ParaDef& command = Row("CMD", para_type::Unsigned, 21, 0, 9);  // the second trigger
  auto t = Target(command);
  EXPECT_EQ(editor.CommitText(t, "1").triggerKind, -1);  // offline
  GoOnline();
  EXPECT_EQ(editor.CommitText(t, "0").triggerKind, -1);
  EXPECT_TRUE(shown.empty());
  EditResult r = editor.CommitText(t, "3");
  EXPECT_EQ(r.triggerKind, 1);
  // Once for the change, once more after the trigger.
  EXPECT_EQ(r.dependentRuns, 2);
  ASSERT_EQ(shown.size(), 1u);
  const CommandPoll& poll = *shown[0];
  EXPECT_EQ(poll.Phase(), PollPhase::Polling);
  EXPECT_EQ(poll.Loop(), kLoop);
  EXPECT_EQ(poll.MessageLine(ctx.textTable), "Command (5-ch3)");
  const PollRecord rec = polls.Record(kStation, kChannel, 1);
  EXPECT_EQ(rec.reg, Reg(kChannel, 21));
  EXPECT_EQ(rec.station, kStation);
}

TEST_F(Editor, PollEndsWhenTheModuleResetsTheTriggerThenRereads) {
  GoOnline();
  const int trigger = Reg(kChannel, 20);
  line->SetResponder([this, trigger](platform::FakeLine& l, const link::test::Bytes& written) {
    // The module finishes its command after a few polls.
    if (++requests == 5) slave.Set(kStation, trigger, 0);
    if (auto reply = slave.Answer(written)) Deliver(l, *reply);
  });
  ASSERT_EQ(polls.CheckActionTrigger(kStation, kLoop, trigger, 1), 0);
  slave.Set(kStation, trigger, 1);
  CommandPoll& poll = *shown.at(0);
  poll.Open();
  EXPECT_EQ(RunPoll(poll), PollPhase::Closed);
  EXPECT_GE(requests.load(), 5);
  EXPECT_EQ(engine.RereadResult(kStation), 0);
  EXPECT_EQ(ctx.link.words.cancelRequest.load(), 0);
}

TEST_F(Editor, PollOfAModuleThatNeverResetsStaysUntilCancel) {
  GoOnline();
  const int trigger = Reg(kChannel, 23);
  slave.Set(kStation, trigger, 1);
  ASSERT_EQ(polls.CheckActionTrigger(kStation, kChannel, trigger, 1), 3);
  CommandPoll& poll = *shown.at(0);
  poll.Open();
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(poll.Tick(), PollPhase::Polling);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(polls.PollRunning(kLoop, 3));
  poll.Cancel();
  EXPECT_EQ(poll.Phase(), PollPhase::Closed);
  EXPECT_EQ(ctx.link.words.cancelRequest.load(), 1);
  for (int i = 0; i < 5000 && polls.PollRunning(kLoop, 3); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(polls.PollRunning(kLoop, 3));
  EXPECT_EQ(engine.RereadResult(kStation), -1);  // no re-read was started
}

TEST_F(Editor, RereadOnlyPoll) {
  GoOnline();
  auto poll = polls.StartReread(kStation, kLoop);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(poll->Phase(), PollPhase::Rereading);
  EXPECT_EQ(poll->MessageLine(ctx.textTable), "Busy");
  poll->Open();
  EXPECT_EQ(RunPoll(*poll), PollPhase::Closed);
  EXPECT_EQ(engine.RereadResult(kStation), 0);
}

TEST_F(Editor, DecimalPointOffersOnlyWhatTheInputAllows) {
  ParaDef& dp = Row("DP", para_type::Selection, 3, 0, 3);
  for (int i = 0; i < 4; ++i) std::snprintf(dp.texts[i], 65, "%d", i);
  Set(SpecialRegs::InputType, 1);  // a sensor input: one decimal in unit 0, none in unit 1
  Set(SpecialRegs::Unit, 0);
  EXPECT_EQ(editor.Options(Target(dp)).size(), 2u);
  Set(SpecialRegs::Unit, 1);
  EXPECT_EQ(editor.Options(Target(dp)).size(), 1u);
  Set(SpecialRegs::InputType, 22);  // a scaled input allows two
  EXPECT_EQ(editor.Options(Target(dp)).size(), 3u);
}

TEST_F(Editor, DependentChangesOfflineRecalculateOnlineReread) {
  // A kind-1 value of the channel, as the usage map of the main list says.
  const int sv = Reg(kChannel, 40);
  ctx.catalogue.usageMaps.holdingKind[0][sv - 40000] = 1;
  ctx.store.StoreValue(kStation, sv, 500);
  const int rangeLow = Reg(kChannel, 2);

  // A register without a role: nothing at all, not even a sheet reload.
  Set(SpecialRegs::RangeLow, 100);
  test::StoreNoticeLog notices{ctx.store};
  EXPECT_EQ(editor.ApplyDependentChanges(kStation, kLoop, Reg(kChannel, 36), 0), 0);
  EXPECT_TRUE(notices.Quiet());

  EXPECT_EQ(editor.ApplyDependentChanges(kStation, kLoop, rangeLow, 0), 3);
  EXPECT_EQ(Stored(sv), 550);
  EXPECT_EQ(ctx.store.GetWriteMark(kStation, sv), catalogue::kMarkChanged);
  // The sheet is told of the value it moved.
  EXPECT_TRUE(std::any_of(notices.values.begin(), notices.values.end(), [&](const auto& c) {
    return c.station == kStation && c.firstRegister <= sv && sv <= c.lastRegister;
  }));
  EXPECT_TRUE(shown.empty());

  // Online the module recalculates: only the re-read dialog opens.
  GoOnline();
  Set(SpecialRegs::RangeLow, 0);
  EXPECT_EQ(editor.ApplyDependentChanges(kStation, kLoop, rangeLow, 100), 3);
  EXPECT_EQ(Stored(sv), 550);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->CaptionText(), 119);
  EXPECT_EQ(shown[0]->Station(), kStation);
}

}  // namespace
}  // namespace vrx::editing
