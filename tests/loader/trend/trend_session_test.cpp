/*
 * Tests the trend definition dialog session and the shared trend blocks. TrendDefSession reads the
 * definitions file from the language folder and converts between a TrendDefinitionSet and the
 * GroupEntries the dialog shows. It also starts and stops sampling of the shown group, tracks the
 * viewer, and writes the file on Cancel. TrendBlocks creates, clears and releases the named shared
 * buffers for each trend and copy. Several tests play another program through OtherProgramSampling
 * or a peer SharedBlock, checking that a trend sampled elsewhere is left untouched.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "loader/trend/trend_feature.h"
#include "tests/loader/trend/trend_fixture.h"

namespace vrx::trend {
namespace {

struct SessionFixture : test::TrendFixture {
  explicit SessionFixture(const std::string& instance = "VRX loader") : TrendFixture(instance) {
    ctx.languageFolder = "language2";
    std::filesystem::create_directories(ctx.LanguageDir());
    // Station 17 exists in the store but lies outside the stations 1..16 the dialog offers.
    ctx.store.stationExists[1] = ctx.store.stationExists[3] = ctx.store.stationExists[17] = 1;
    // A two-row table, PV and MV, so the pens' rows can be loaded on open.
    vrx::test::WriteFileBytes(ctx.LanguageDir() + "/AddContList.csv",
                              "1,PV,Process value,31001,32001,33001,34001,0,-19999,32000,1,degC\r\n"
                              "1,MV,Manipulated value,31003,32003,33003,34003,0,-50,1050,1,%\r\n");
  }
};

GroupEntries Entries(int cycleIndex, const std::string& item1) {
  GroupEntries e;
  e.cycleIndex = cycleIndex;
  // Every pen defaults to station 1, channel 1 with the not-used item; pen 1 is station 3, channel
  // 2 with the given item and scales -10.5 to 250.
  for (auto& p : e.pens) p = PenEntry{"1", "1", "(not used)", "0", "100"};
  e.pens[0] = PenEntry{"3", "2", item1, "-10.5", "250"};
  return e;
}

TEST(TrendDefSession, CaptionNamesTheTrend) {
  EXPECT_EQ(TrendDefSession::TrendOfCaption("Trend Definition 2"), 2);
  // A caption without a trailing number names trend 0.
  EXPECT_EQ(TrendDefSession::TrendOfCaption("Trend Definition"), 0);
  EXPECT_EQ(TrendDefSession::TrendOfCaption(""), 0);
  SessionFixture f;
  TrendDefSession s(*f.feature, 3);
  EXPECT_EQ(s.Caption(), "Trend Definition 3");
  EXPECT_EQ(TrendDefSession::TrendOfCaption(s.Caption()), 3);
}

TEST(TrendDefSession, ViewerGetsCopyDigitAndTrend) {
  struct Case {
    const char* instance;
    int trend;
    const char* copy;
  } cases[] = {{"VRX loader", 2, "/0"}, {"VRX loader1", 2, "/1"}, {"VRX loader3", 1, "/3"}};
  for (const Case& c : cases) {
    SessionFixture f(c.instance);
    TrendDefSession s(*f.feature, c.trend);
    const ViewerLaunch l = s.Launch();
    EXPECT_EQ(l.program, "/opt/vrx/bin/vrx-trend");
    EXPECT_EQ(l.workDir, f.ctx.paths.workDir);  // where the name table copy is
    EXPECT_FALSE(l.workDir.empty());
    // The viewer gets the copy digit, "/0" when the instance has none, and the trend number.
    EXPECT_EQ(l.args, (std::vector<std::string>{c.copy, "/" + std::to_string(c.trend)}));
  }
}

TEST(TrendDefSession, MissingFileShowsEmptyGroupsAndCancelCreatesIt) {
  SessionFixture f;
  TrendDefSession s(*f.feature, 1);
  s.Open();
  EXPECT_EQ(s.Stations(), (std::vector<int>{1, 3})) << "existing stations 1..16 only";
  // The not-used text and the four items, texts 230 to 234 of the fixture's table.
  EXPECT_EQ(s.Items().size(), 5u);
  EXPECT_EQ(s.Items()[0], "(not used)");
  GroupEntries shown = s.Shown();
  // Cycle index 0 stands for 1 second.
  EXPECT_EQ(shown.cycleIndex, 0) << "a cycle of 0 shows as 1";
  EXPECT_EQ(shown.pens[0].station, "1");
  EXPECT_EQ(shown.pens[0].item, "");

  // Group 1 edited, then group 2 shown; "60" is the last cycle entry.
  s.ChangeGroup(1, Entries(59, "PV"));
  // ChangeGroup stores the shown entries into the group being left and selects index 1.
  EXPECT_EQ(s.SelectedGroup(), 1);
  // Cycle index 59 is stored as 60 seconds in group 1.
  EXPECT_EQ(s.Current().groups[0].cycleSeconds, 60);
  EXPECT_EQ(s.Current().groups[0].penUnused[0], 0);
  EXPECT_EQ(s.Current().groups[0].penUnused[1], 1) << "the not-used item makes the pen unused";
  // Cancel stores its entries, cycle index 4 (5 seconds) with item MV, into the selected group 2
  // and then writes the file.
  ASSERT_EQ(s.Cancel(Entries(4, "MV")), 0);

  // A session of another trend reads the same definitions file.
  TrendDefSession again(*f.feature, 2);
  again.Open();
  const TrendDefinitionSet& set = again.Current();
  EXPECT_EQ(set.groups[0].cycleSeconds, 60);
  // Station "3" and channel "2" are stored 0-based.
  EXPECT_EQ(set.groups[0].station[0], 2);
  EXPECT_EQ(set.groups[0].channel[0], 1);
  EXPECT_DOUBLE_EQ(set.groups[0].scaleMin[0], -10.5);
  EXPECT_EQ(set.groups[1].cycleSeconds, 5);
  EXPECT_EQ(set.groups[1].itemName[0], "MV");
  EXPECT_EQ(set.groups[1].penUnused[1], 1) << "unused pens stay unused after a reload";
  EXPECT_EQ(set.PenDef(1, 0).reg[1], 32003) << "the pen's row is loaded";
  EXPECT_EQ(again.Shown().pens[0].min, "-10.5");
  const std::string text = vrx::test::ReadFileBytes(f.ctx.LanguageDir() + "/DataTrendDefine.csv");
  // The maximum 250 is written as "250.0" by the PV row, and an unused pen is written with the
  // not-used item.
  EXPECT_EQ(text.rfind("Group1,60,,,,\r\n1,3,2,PV,-10.5,250.0\r\n2,1,1,(not used),0,100\r\n", 0),
            0u)
      << text;
}

// A FIFO in the definitions' place is not waited on: the dialog opens with
// empty groups, as for a missing file.
TEST(TrendDefSession, AFifoInTheDefinitionsPlaceReadsAsMissing) {
  SessionFixture f;
  const std::string path = f.ctx.LanguageDir() + "/DataTrendDefine.csv";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  const vrx::test::HangDeadline deadline(20);
  TrendDefSession s(*f.feature, 1);
  s.Open();
  EXPECT_EQ(s.Shown().pens[0].item, "");
  EXPECT_EQ(s.Current().groups[0].cycleSeconds, 0);
}

TEST(TrendDefSession, StartSamplesTheShownGroupAndClosingStopsIt) {
  SessionFixture f;
  f.slave.AddStation(3);
  f.slave.Set(3, 32001, 215);
  TrendDefSession s(*f.feature, 2);
  s.Open();
  TrendBuffer& b = *f.feature->Blocks().TrendBufferOf(2);
  // The flag claims a viewer, yet none runs; Start's check must clear it.
  b.viewerOpen = 1;  // no viewer window: the check clears it
  ASSERT_EQ(s.Start(Entries(0, "PV")), 0);
  EXPECT_TRUE(s.ViewerClosed());
  while (f.Sampler().Ticks(2) < 2) std::this_thread::yield();
  // Register 32001 is PV's on channel 2; station 3's raw 215 becomes 21.5.
  EXPECT_DOUBLE_EQ(b.pens[0].samples[1], 21.5);
  EXPECT_EQ(b.pens[1].defined, 0);
  // Closing the dialog stops trend 2 and clears its dialog window entry.
  s.Closed();
  while (f.Sampler().Running(2)) std::this_thread::yield();
  EXPECT_EQ(f.feature->Blocks().Status()->dialogWindow[2], 0u);

  s.ViewerStarted();
  EXPECT_EQ(b.viewerOpen, 1);
  EXPECT_FALSE(s.ViewerClosed());
  b.viewerOpen = 0;  // the viewer closed its window
  EXPECT_TRUE(s.ViewerClosed());
  // The log is named for copy 1 and trend 2.
  EXPECT_EQ(s.LogPath(), f.tmp / "DATA/DataTrend1_2.csv");
}

TEST(TrendDefSession, StartLeavesATrendAnotherProgramSamples) {
  SessionFixture f;
  const std::string log = f.tmp / "DATA/DataTrend1_2.csv";
  vrx::test::WriteFileBytes(log, "the other program's log\r\n");
  TrendBuffer& b = *f.feature->Blocks().TrendBufferOf(2);
  std::strcpy(b.groupName, "Other");
  b.headerReady = 1;
  b.lastIndex = 5;
  SamplingEnd how = SamplingEnd::Stopped;
  f.Sampler().onEnded = [&](int, SamplingEnd h) { how = h; };
  TrendDefSession s(*f.feature, 2);
  s.Open();
  {
    // Another program samples trend 2 until this block ends.
    test::OtherProgramSampling other(f.ctx.paths.runtimeDir, "", 2);
    ASSERT_EQ(s.Start(Entries(0, "PV")), 0);
    while (f.Sampler().Running(2)) std::this_thread::yield();
  }
  EXPECT_EQ(how, SamplingEnd::SampledElsewhere);
  // The refused start leaves the buffer and the other program's log as they were.
  EXPECT_STREQ(b.groupName, "Other");
  EXPECT_EQ(b.headerReady, 1);
  EXPECT_EQ(b.lastIndex, 5);
  EXPECT_EQ(vrx::test::ReadFileBytes(log), "the other program's log\r\n");
}

// A pen line naming a station or channel no module can have: the pen is
// not sampled, and unless the user moves it the file gets it back as read.
TEST(TrendDefSession, APenOnAStationThatCannotExistStaysAsRead) {
  struct Case {
    const char* line;     // pen 3 of group 1
    const char* station;  // chosen in the dialog; null: left as shown
    int unused;
    const char* written;  // the start of pen 3's line in the file
  } cases[] = {
      {"3,17,1,MV,0,100", nullptr, 1, "3,17,1,MV,0,100\r\n"},
      {"3,0,2,MV,-5,105", nullptr, 1, "3,0,2,MV,-5,105\r\n"},
      {"3,3,5,MV,0.25,100", nullptr, 1, "3,3,5,MV,0.25,100\r\n"},
      {"3,40,2,MV,0", nullptr, 1, "3,40,2,MV,0\r\n"},
      {"3,x,1,MV,0,100", nullptr, 1, "3,x,1,MV,0,100\r\n"},
      {"3,17,1,MV,0,100", "3", 0, "3,3,1,MV,"},          // moved to a station that exists
      {"3,3,5,MV,0,100", "1", 1, "3,1,5,MV,0,100\r\n"},  // its channel still cannot exist
  };
  for (const Case& c : cases) {
    SessionFixture f;
    std::string file = "Group1,1,G,,,\r\n1,1,1,PV,0,100\r\n2,1,1,(not used),0,100\r\n";
    file += std::string(c.line) + "\r\n";
    for (int pen = 4; pen <= 8; ++pen) file += std::to_string(pen) + ",1,1,(not used),0,100\r\n";
    vrx::test::WriteFileBytes(f.ctx.LanguageDir() + "/DataTrendDefine.csv", file);
    TrendDefSession s(*f.feature, 1);
    s.Open();
    GroupEntries shown = s.Shown();
    if (c.station) shown.pens[2].station = c.station;
    ASSERT_EQ(s.Start(shown), 0) << c.line;
    while (f.Sampler().Ticks(1) < 1) std::this_thread::yield();
    // The sampler's set marks the pen unused, and its shared buffer pen is left undefined.
    EXPECT_EQ(f.Sampler().Set(1).groups[0].penUnused[2], c.unused) << c.line;
    EXPECT_EQ(f.feature->Blocks().TrendBufferOf(1)->pens[2].defined, 1 - c.unused) << c.line;
    s.Stop();
    while (f.Sampler().Running(1)) std::this_thread::yield();
    // Cancel writes the file; a pen left as shown keeps its line exactly as read.
    ASSERT_EQ(s.Cancel(shown), 0) << c.line;
    const std::string text = vrx::test::ReadFileBytes(f.ctx.LanguageDir() + "/DataTrendDefine.csv");
    // The match starts right after pen 2's line, so the text must be pen 3's whole line.
    EXPECT_NE(text.find("\r\n2,1,1,(not used),0,100\r\n" + std::string(c.written)),
              std::string::npos)
        << c.line << "\n"
        << text.substr(0, 200);
  }
}

TEST(TrendBlocks, ALoaderStartingLeavesTheTrendsOtherProgramsSample) {
  struct Case {
    const char* starting;  // the loader copy that starts
    const char* digit;     // of the program that samples
    int trend;
    // Which buffers keep lastIndex 77: the default buffer, trends 1 to 3, then the scratch buffer.
    std::array<bool, 5> kept;  // default, trend 1..3, scratch
  } cases[] = {
      {"VRX loader", "", 2, {false, false, true, false, false}},
      {"VRX loader", "", 1, {true, true, false, false, false}},
      // Only the first copy's trend 1 shows in the default buffer.
      {"VRX loader", "1", 1, {false, false, false, false, false}},
      {"VRX loader", "1", 2, {false, false, false, false, false}},
      // A further copy never writes the default buffer, not even to clear it.
      {"VRX loader1", "", 2, {true, false, false, false, false}},
      {"VRX loader1", "1", 1, {true, true, false, false, false}},
  };
  for (const Case& c : cases) {
    SessionFixture f(c.starting);
    TrendBlocks& blocks = f.feature->Blocks();
    const std::array<TrendBuffer*, 5> buffers = {blocks.DefaultBuffer(), blocks.TrendBufferOf(1),
                                                 blocks.TrendBufferOf(2), blocks.TrendBufferOf(3),
                                                 blocks.Scratch()};
    // Marks every buffer so a clear by the starting copy shows.
    for (TrendBuffer* b : buffers) b->lastIndex = 77;
    test::OtherProgramSampling other(f.ctx.paths.runtimeDir, c.digit, c.trend);
    TrendFeature starting(
        core::TrendSurroundingsOf(f.ctx));  // a second loader copy of the same digit starts
    ASSERT_EQ(starting.CreateBlocks(), 0);
    // A cleared default or trend buffer holds -1, a cleared scratch buffer 0; for example, when
    // the first copy starts while its trend 2 is sampled elsewhere, only that buffer keeps 77.
    for (std::size_t i = 0; i < buffers.size(); ++i)
      EXPECT_EQ(buffers[i]->lastIndex, c.kept[i] ? 77
                                       : i < 4   ? -1
                                                 : 0)
          << c.starting << " starts; copy '" << c.digit << "' samples trend " << c.trend
          << "; buffer " << i;
  }
}

// The viewer flag of the default buffer is the first copy's as well.
TEST(TrendBlocks, OnlyTheFirstCopySetsTheDefaultBuffersViewerFlag) {
  struct Case {
    const char* instance;
    bool writes;
  } cases[] = {{"VRX loader", true}, {"VRX loader1", false}, {"VRX loader3", false}};
  for (const Case& c : cases) {
    SessionFixture f(c.instance);
    TrendBlocks& blocks = f.feature->Blocks();
    TrendBuffer& d = *blocks.DefaultBuffer();
    d.viewerOpen = 0;
    blocks.SetViewerOpen(1, 1);  // the dialog started trend 1's viewer
    // Only the copy without a digit writes the default buffer's viewer flag.
    EXPECT_EQ(d.viewerOpen, c.writes ? 1 : 0) << c.instance;
    d.viewerOpen = 1;  // the first copy's viewer without arguments shows
    blocks.TrendBufferOf(1)->viewerOpen = 0;
    TrendDefSession s(*f.feature, 1);
    // Trend 1's flag being 0 reports the viewer closed and, in the first copy only, clears the
    // default buffer's flag.
    EXPECT_TRUE(s.ViewerClosed()) << c.instance;  // the dialog's one-second check
    EXPECT_EQ(d.viewerOpen, c.writes ? 0 : 1) << c.instance;
  }
}

TEST(TrendBlocks, ReleaseClearsOnlyTheViewerFlagsItSet) {
  SessionFixture f;
  TrendBlocks& blocks = f.feature->Blocks();
  platform::SharedBlock peers[4];
  // The default buffer, then trends 1 to 3, as named for the copy without a digit.
  const char* names[4] = {"LDTrendBuffer", "VRXLD_LDTrBuf1", "VRXLD_LDTrBuf2", "VRXLD_LDTrBuf3"};
  for (int i = 0; i < 4; ++i)
    ASSERT_EQ(
        peers[i].Open(f.ctx.paths.runtimeDir, names[i], platform::SharedBlock::Access::ReadWrite),
        0);
  auto flag = [&](int i) -> std::int32_t& {
    return static_cast<TrendBuffer*>(peers[i].Data())->viewerOpen;
  };
  blocks.SetViewerOpen(2, 1);  // this program started trend 2's viewer
  blocks.SetViewerOpen(3, 0);  // and found none for trend 3,
  flag(3) = 1;                 // which another program then started
  flag(1) = flag(0) = 1;       // as it did for trend 1
  // Sampling is stopped before the blocks are released.
  f.feature->StopAllSampling();
  blocks.Release();
  // Only trend 2's flag, which this program set to 1, is cleared; flags set by another program
  // stay.
  EXPECT_EQ(flag(2), 0);
  EXPECT_EQ(flag(3), 1);
  EXPECT_EQ(flag(1), 1);
  EXPECT_EQ(flag(0), 1);
}

TEST(TrendBlocks, NamesClearAndRelease) {
  SessionFixture f("VRX loader2");
  TrendBlocks& blocks = f.feature->Blocks();
  // Copy 2's buffers carry "VRXLD2_"; the default buffer and the status block have names shared by
  // every copy.
  for (const char* name : {"LDTrendBuffer", "VRXLD2_LDTrBuf1", "VRXLD2_LDTrBuf2", "VRXLD2_LDTrBuf3",
                           "VRXLD2_LDTrBuftmp", "LDTrendSts"})
    EXPECT_TRUE(std::filesystem::exists(f.ctx.paths.runtimeDir + "/" + name)) << name;
  EXPECT_EQ(std::filesystem::file_size(f.ctx.paths.runtimeDir + "/LDTrendSts"), 268u);
  EXPECT_EQ(std::filesystem::file_size(f.ctx.paths.runtimeDir + "/VRXLD2_LDTrBuf3"), 94352u);
  // A trend buffer is made with lastIndex -1.
  EXPECT_EQ(blocks.TrendBufferOf(3)->lastIndex, -1);
  EXPECT_EQ(blocks.DefaultBuffer()->lastIndex, 0) << "the first copy's: left as it was made";
  EXPECT_EQ(blocks.Scratch()->lastIndex, 0) << "the scratch buffer is only zeroed";
  // Trend 0 maps to trend 1's buffer.
  EXPECT_EQ(blocks.TrendBufferOf(0), blocks.TrendBufferOf(1));
  blocks.SetViewerOpen(2, 1);
  // Another opener sees the release clear the flags.
  platform::SharedBlock peer;
  ASSERT_EQ(
      peer.Open(f.ctx.paths.runtimeDir, "VRXLD2_LDTrBuf2", platform::SharedBlock::Access::ReadOnly),
      0);
  f.feature->StopAllSampling();
  blocks.Release();
  EXPECT_EQ(static_cast<const TrendBuffer*>(peer.Data())->viewerOpen, 0);
  // Release drops the trend buffers while the status block stays mapped.
  EXPECT_EQ(blocks.TrendBufferOf(2), nullptr);
  EXPECT_NE(blocks.Status(), nullptr) << "the status block stays";
}

}  // namespace
}  // namespace vrx::trend
