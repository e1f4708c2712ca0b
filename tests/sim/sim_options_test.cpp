/*
 * Tests the simulator's command-line reader ParseSimOptions, its usage text SimUsage and the
 * option table behind SimOptionReader. One test passes every switch, mixing the "--name value" and
 * "--name=value" forms, and checks that each value lands in the right SimOptions field, including
 * the nested handler and faults groups. Table-driven tests feed bad or oddly spelled arguments and
 * check both the boolean result and the error text. The help tests check that the usage text names
 * each option, and that the documented and declared long options are the same set.
 */
#include "sim/sim_options.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "tests/support/option_names.h"

namespace vrx::sim {
namespace {

// The one argument that is not a switch, "line.txt", becomes lineFile, and --exception given twice
// adds two entries instead of replacing the first.
TEST(SimOptions, ReadsEverySwitch) {
  SimOptions o;
  std::string error;
  ASSERT_TRUE(ParseSimOptions({"--gateway",
                               "--classification",
                               "2",
                               "--trigger-ms=700",
                               "--silent",
                               "3,5-7",
                               "--drop-rate",
                               "0.25",
                               "--crc-error-rate=0.5",
                               "--garbage",
                               "3",
                               "--delay-ms",
                               "40",
                               "--exception",
                               "41001:4",
                               "--exception=30201:2",
                               "--disconnect-after",
                               "9",
                               "--seed",
                               "77",
                               "--baud",
                               "38400",
                               "--parity",
                               "even",
                               "--stop-bits",
                               "2",
                               "--turnaround-ms",
                               "5",
                               "--link",
                               "/tmp/x",
                               "--language",
                               "1",
                               "--tables",
                               "/t",
                               "--verbose",
                               "--download-hold-ms",
                               "0",
                               "line.txt"},
                              o, error))
      << error;
  EXPECT_TRUE(o.gateway);
  EXPECT_EQ(o.handler.classification, 2);
  EXPECT_EQ(o.handler.triggerMs, 700u);
  // Ranges are inclusive and join the single stations: "3,5-7" gives {3, 5, 6, 7}.
  EXPECT_EQ(o.handler.silentStations, (std::set<int>{3, 5, 6, 7}));
  EXPECT_DOUBLE_EQ(o.faults.dropRate, 0.25);
  EXPECT_DOUBLE_EQ(o.faults.crcErrorRate, 0.5);
  EXPECT_EQ(o.faults.garbageBytes, 3);
  EXPECT_EQ(o.delayMs, 40u);
  // injectedExceptions maps a register to an exception code, and at() throws on a missing key,
  // which fails the test.
  EXPECT_EQ(o.handler.injectedExceptions.at(41001), 4);
  EXPECT_EQ(o.handler.injectedExceptions.at(30201), 2);
  EXPECT_EQ(o.disconnectAfter, 9);
  EXPECT_EQ(o.faults.seed, 77u);
  EXPECT_EQ(o.baud, 38400);
  EXPECT_EQ(o.parity, "even");
  EXPECT_EQ(o.stopBits, 2);
  EXPECT_EQ(o.turnaroundMs, 5u);
  EXPECT_EQ(o.linkPath, "/tmp/x");
  EXPECT_EQ(o.language, 1);
  EXPECT_EQ(o.tablesDir, "/t");
  EXPECT_TRUE(o.verbose);
  EXPECT_EQ(o.handler.downloadHoldMs, 0u);
  EXPECT_EQ(o.lineFile, "line.txt");
}

// Each message only has to occur somewhere in the error, so a row can pin the option and its value
// alone or the full explanation after the colon.
TEST(SimOptions, BadValuesNameTheOption) {
  struct Row {
    std::vector<std::string> args;
    const char* message;
  } rows[] = {
      {{"--silent", "0"}, "--silent 0"},
      {{"--silent", "5-3"}, "--silent 5-3"},
      {{"--silent", "1,,2"}, "--silent 1,,2"},
      {{"--drop-rate", "1.5"}, "--drop-rate 1.5: expected a probability"},
      {{"--drop-rate", "x"}, "--drop-rate x"},
      {{"--exception", "41001"}, "--exception 41001: expected REGISTER:CODE"},
      {{"--exception", "40000:2"}, "--exception 40000:2"},
      {{"--exception", "41001:0"}, "--exception 41001:0"},
      {{"--classification", "4"}, "--classification 4"},
      {{"--baud", "12345"}, "--baud 12345: expected a standard rate"},
      {{"--parity", "mark"}, "--parity mark"},
      {{"--language", "0"}, "--language 0"},
      {{"--disconnect-after", "0"}, "--disconnect-after 0"},
      {{"--seed", "-1"}, "--seed -1"},
      {{"--garbage"}, "--garbage needs a value"},
      {{"--bogus"}, "unknown option --bogus"},
      {{"a.txt", "b.txt"}, "only one line description"},
  };
  for (const Row& r : rows) {
    // A fresh SimOptions and error for each row, so one row's partial parse cannot affect the
    // next.
    SimOptions o;
    std::string error;
    EXPECT_FALSE(ParseSimOptions(r.args, o, error)) << r.message;
    EXPECT_NE(error.find(r.message), std::string::npos) << "error was: " << error;
  }
}

TEST(SimOptions, HelpNamesEveryOption) {
  // The search is for substrings, so it proves each name appears but not that it stands alone;
  // HelpAndOptionsAgree compares the exact sets.
  const std::string usage = SimUsage();
  for (const char* name : {"--tables",
                           "--language",
                           "--classification",
                           "--gateway",
                           "--trigger-ms",
                           "--download-hold-ms",
                           "--silent",
                           "--drop-rate",
                           "--crc-error-rate",
                           "--garbage",
                           "--delay-ms",
                           "--exception",
                           "--disconnect-after",
                           "--seed",
                           "--baud",
                           "--parity",
                           "--stop-bits",
                           "--turnaround-ms",
                           "--link",
                           "--verbose",
                           "--help"})
    EXPECT_NE(usage.find(name), std::string::npos) << name;
}

// Scripts start the simulator with these spellings; the first wrong argument
// is the one named, and --help does not stop the reading.
TEST(SimOptions, SpellingsAndTheFirstWrongArgument) {
  // Unlike BadValuesNameTheOption, the whole error must match exactly, so wording, the "(see
  // --help)" hint and an empty value shown as "--garbage :" are all fixed here.
  const struct {
    std::vector<std::string> args;
    const char* error;  // empty: accepted
  } rows[] = {
      {{"--garbage", "x", "--bogus"}, "--garbage x: expected 0..255 bytes"},
      {{"--bogus", "--garbage", "x"}, "unknown option --bogus (see --help)"},
      {{"--help", "--bogus=3"}, "unknown option --bogus (see --help)"},
      {{"-hv"}, "unknown option -hv (see --help)"},
      {{"-v=1"}, "unknown option -v=1 (see --help)"},
      {{"--h"}, "unknown option --h (see --help)"},
      {{"--", "line.txt"}, "unknown option -- (see --help)"},
      {{"--garbage="}, "--garbage : expected 0..255 bytes"},
      {{"--link="}, "--link : expected a path"},
      {{"--language", "--gateway"}, "--language --gateway: expected a language folder 1..5"},
      {{"--silent", "-3"}, "--silent -3: \"-3\" is not a station 1..32 or a range such as 17-20"},
      {{"-h", "-v", "--verbose=no", "--gateway=1", "--help=x", "--tables="}, ""},
  };
  for (const auto& r : rows) {
    SimOptions o;
    std::string error;
    std::string typed;
    // Each argument is quoted on its own, so a failure shows where one ends, for example an empty
    // "--garbage=" against "--garbage" "=".
    for (const std::string& a : r.args) typed += "'" + a + "' ";
    // The parse must succeed exactly when the row expects no error, so a wrong acceptance and a
    // wrong refusal both fail.
    EXPECT_EQ(ParseSimOptions(r.args, o, error), std::string(r.error).empty()) << typed;
    EXPECT_EQ(error, r.error) << typed;
  }
  SimOptions o;
  std::string error;
  // A lone "-" is accepted both as the value of --link and as the line file, and "--tables=" gives
  // an empty tablesDir instead of an error.
  ASSERT_TRUE(ParseSimOptions({"--gateway=1", "-v", "--link", "-", "-", "--tables="}, o, error))
      << error;
  EXPECT_TRUE(o.gateway && o.verbose);
  EXPECT_EQ(o.linkPath, "-");
  EXPECT_EQ(o.lineFile, "-");
  EXPECT_EQ(o.tablesDir, "");
}

// The help names every option the simulator knows and no other.
TEST(SimOptions, HelpAndOptionsAgree) {
  // The set of long options found in the usage text must equal the set the reader declares, so
  // adding an option without documenting it fails here.
  EXPECT_EQ(test::DocumentedLongOptions(SimUsage()),
            test::DeclaredLongOptions(SimOptionReader().Options()));
}

}  // namespace
}  // namespace vrx::sim
