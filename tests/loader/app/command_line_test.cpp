// vrx-loader's command line without starting the program.
#include "loader/app/command_line.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/option_names.h"

namespace vrx::shell::ui {
namespace {

TEST(LoaderCommandLine, SpellingsAndTheFirstWrongArgument) {
  const struct {
    std::vector<std::string> args;
    const char* error;  // empty: accepted
  } cases[] = {
      {{"--nonsense"}, "unknown option --nonsense"},
      {{"--version=1"}, "unknown option --version=1"},
      {{"-"}, "unknown option -"},
      {{"--"}, "unknown option --"},
      {{"-hv"}, "unknown option -hv"},
      {{"--platform", "xcb"}, "unknown option --platform"},
      {{"--workdir"}, "--workdir needs a value"},
      {{"--port", ""}, "--port needs a value"},
      // The first mistake is the one named, also after an empty value.
      {{"--port", "", "--bogus"}, "--port needs a value"},
      {{"--bogus", "--workdir"}, "unknown option --bogus"},
      {{"--help", "--bogus"}, "unknown option --bogus"},
      // QApplication's own options and words are left alone.
      {{"-platform", "offscreen", "-style=fusion", "-stylesheet", "x.qss", "word", "-h"}, ""},
  };
  for (const auto& c : cases) {
    std::string typed;
    for (const std::string& a : c.args) typed += "'" + a + "' ";
    EXPECT_EQ(ParseCommandLine(c.args).error, c.error) << typed;
  }
  // "--workdir=" asks for the default folder.
  CommandLine cl =
      ParseCommandLine({"--workdir=/w", "--workdir=", "--port", "-x", "-h", "--version"});
  EXPECT_EQ(cl.error, "");
  EXPECT_EQ(cl.workdir, "");
  EXPECT_EQ(cl.port, "-x");
  EXPECT_TRUE(cl.help && cl.version);
}

// The start-up options: what each combination answers, and what is refused.
TEST(LoaderCommandLine, StartupWithoutDialogs) {
  const struct {
    std::vector<std::string> args;
    const char* error;
  } wrong[] = {
      {{"--classification", "4"}, "--classification takes 0..3"},
      {{"--classification=x"}, "--classification takes 0..3"},
      {{"--start", "upload"}, "--start takes initial, online or file"},
      {{"--start"}, "--start needs a value"},
      {{"a.dat", "b.dat"}, "one parameter file at most: b.dat"},
      {{"--start", "online", "a.dat"},
       "a parameter file goes with --start file, not --start online"},
      {{"--stations", "1=VRXASKK00GC"}, "--stations goes with --start initial or --start online"},
      {{"--start", "file", "--stations", "1"}, "--stations goes with"},
      {{"--start", "initial", "--classification", "1", "--stations", "1=VRXCSKD37G"},
       "--stations is for the controller system"},
      {{"--start", "initial", "--stations", "1,2"}, "--stations: \"1\" is not STATION=MODEL_CODE"},
      {{"--start", "initial", "--stations", "17=VRXASKK00GC"},
       "--stations: station 17: the model code VRXASKK00GC has kind letter A"},
      {{"--start", "initial", "--stations", "1=VRXASKK00GC0000"}, "longer than 13 characters"},
      {{"--start", "online", "--stations", "1=VRXASKK00GC"}, "--stations: "},
      {{"--start", "online", "--stations", "0-3"}, "--stations: "},
  };
  for (const auto& c : wrong) {
    std::string typed;
    for (const std::string& a : c.args) typed += "'" + a + "' ";
    const std::string error = ParseCommandLine(c.args).error;
    EXPECT_NE(error.find(c.error), std::string::npos) << typed << ": " << error;
  }

  // Nothing given: both dialogs.
  setup::StartupPreset p = StartupPresetOf(ParseCommandLine({}), "/w");
  EXPECT_FALSE(p.classification || p.mode);

  // A file alone: the file start-up with it, the classification from its
  // extension; a Qt option's value is no file.
  CommandLine cl = ParseCommandLine({"-platform", "xcb", "plant.da3"});
  ASSERT_EQ(cl.error, "");
  p = StartupPresetOf(cl, "/home/u");
  ASSERT_TRUE(p.mode);
  EXPECT_EQ(p.mode->mode, setup::StartupMode::ParameterFile);
  EXPECT_EQ(p.mode->file, "/home/u/plant.da3");
  EXPECT_EQ(p.classification, 2);
  // --classification wins over the extension; an unknown extension asks.
  p = StartupPresetOf(ParseCommandLine({"--classification", "0", "/x/plant.da3"}), "/w");
  EXPECT_EQ(p.classification, 0);
  EXPECT_EQ(p.mode->file, "/x/plant.da3");
  p = StartupPresetOf(ParseCommandLine({"--start=file", "plant.bak"}), "/w");
  EXPECT_FALSE(p.classification);
  // --start file alone: the file dialog, no mode dialog.
  p = StartupPresetOf(ParseCommandLine({"--start", "file"}), "/w");
  ASSERT_TRUE(p.mode);
  EXPECT_EQ(p.mode->file, "");

  // The initial start-up with model codes is the controller system's.
  cl = ParseCommandLine({"--start", "initial", "--stations", "1=VRXASKK00GC,17=VRXEMPT00G"});
  ASSERT_EQ(cl.error, "");
  p = StartupPresetOf(cl, "/w");
  EXPECT_EQ(p.classification, 0);
  ASSERT_TRUE(p.mode && p.mode->stations);
  EXPECT_EQ(p.mode->mode, setup::StartupMode::InitialValues);
  EXPECT_EQ((*p.mode->stations)[1], "VRXASKK00GC  ");
  EXPECT_EQ((*p.mode->stations)[17], "VRXEMPT00G   ");
  EXPECT_EQ((*p.mode->stations)[2], "");
  // Without them the classification and the station definition ask.
  p = StartupPresetOf(ParseCommandLine({"--start", "initial"}), "/w");
  EXPECT_FALSE(p.classification);
  EXPECT_FALSE(p.mode->stations);

  // The online start: all stations assumed, or the connected ones given.
  p = StartupPresetOf(ParseCommandLine({"--classification", "2", "--start", "online"}), "/w");
  EXPECT_EQ(p.classification, 2);
  EXPECT_EQ(p.mode->mode, setup::StartupMode::ModuleData);
  EXPECT_FALSE(p.mode->connectionSpecification);
  p = StartupPresetOf(ParseCommandLine({"--start", "online", "--stations", "1-2,17"}), "/w");
  EXPECT_EQ(p.classification, 0);
  EXPECT_TRUE(p.mode->connectionSpecification);
  setup::StationFlags connected{};
  connected[0] = connected[1] = connected[16] = 1;
  EXPECT_EQ(p.mode->connected, connected);
}

// The help names every option the loader knows and no other.
TEST(LoaderCommandLine, HelpAndOptionsAgree) {
  EXPECT_EQ(test::DocumentedLongOptions(UsageText()),
            test::DeclaredLongOptions(LoaderOptionReader().Options()));
}

}  // namespace
}  // namespace vrx::shell::ui
