// vrxctl's command line without running it: which argument is named when
// one is wrong, and what each spelling gives.
#include "cli/vrxctl_options.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/option_names.h"

namespace vrx::cli {
namespace {

TEST(VrxctlOptions, TheFirstWrongArgumentIsNamed) {
  const struct {
    std::vector<std::string> args;
    const char* error;  // empty: accepted
    bool help;
  } cases[] = {
      // --help is obeyed where it stands: a mistake before it is reported,
      // anything after it is not read.
      {{"--bogus", "--help"}, "unknown option --bogus", false},
      {{"--help", "--bogus"}, "", true},
      {{"read", "--kind", "9", "-h", "--bogus"}, "--kind takes 1..5", false},
      {{"--kind", "9", "--bogus"}, "--kind takes 1..5", false},
      {{"--bogus", "--kind", "9"}, "unknown option --bogus", false},
      // Spellings that name no option.
      {{"--gateway=1", "read"}, "unknown option --gateway=1", false},
      {{"--help=1"}, "unknown option --help=1", false},
      {{"-port", "x", "read"}, "unknown option -port", false},
      {{"-hv"}, "unknown option -hv", false},
      {{"--h"}, "unknown option --h", false},
      {{"--", "read"}, "unknown option --", false},
      // A negative number is a word whatever its size: the command tells
      // when it is out of range.
      {{"read", "1", "-70000"}, "", false},
      {{"write", "1", "40001", "-32769"}, "", false},
      {{"write", "1", "40001", "-5x"}, "", false},
      {{"write", "1", "40001", "-x5"}, "unknown option -x5", false},
      // A value is missing: the number options name their range.
      {{"read", "--port="}, "--port needs a value", false},
      {{"read", "--stations"}, "--stations needs a value", false},
      {{"read", "--kind="}, "--kind takes 1..5", false},
      {{"read", "--language"}, "--language takes 1..5", false},
      {{"read", "--classification", ""}, "--classification takes 0..3", false},
      // The command comes after the options are read.
      {{}, "no command given", false},
      {{"--yes"}, "no command given", false},
      {{"-", "read"}, "unknown command -", false},
      {{"-5"}, "unknown command -5", false},
  };
  for (const auto& c : cases) {
    std::string typed;
    for (const std::string& a : c.args) typed += "'" + a + "' ";
    const ParsedCommandLine parsed = ParseCommandLine(c.args);
    EXPECT_EQ(parsed.error, c.error) << typed;
    EXPECT_EQ(parsed.help, c.help) << typed;
  }
}

TEST(VrxctlOptions, WhatEachSpellingGives) {
  // Options before, between and after the words; a value is the next
  // argument whatever it looks like; a negative VALUE is a word.
  ParsedCommandLine p =
      ParseCommandLine({"--port", "/dev/ttyUSB0", "write", "--baud=19200", "1", "41001", "-5",
                        "--comment", "--no", "0x10", "--parity", "-x", "--yes"});
  ASSERT_EQ(p.error, "");
  const Options& o = p.options;
  EXPECT_EQ(o.words, (std::vector<std::string>{"write", "1", "41001", "-5", "0x10"}));
  EXPECT_EQ(o.port, "/dev/ttyUSB0");
  EXPECT_EQ(o.baud, "19200");
  EXPECT_EQ(o.comment, "--no");
  EXPECT_EQ(o.parity, "-x");
  EXPECT_EQ(o.policy, ConsoleUserPort::Policy::Yes);

  // "--name VALUE" may be empty (the setting stays), "--name=" may not.
  p = ParseCommandLine({"list", "f.dat", "--comment", "", "--port", "", "--kind=2", "--language",
                        "5", "--classification=0x3", "--spreadsheet", "--gateway", "--debug",
                        "--no"});
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.options.comment, "");
  EXPECT_EQ(p.options.port, "");
  EXPECT_EQ(p.options.kind, 2);
  EXPECT_EQ(p.options.language, 4);  // the folder's index
  EXPECT_EQ(p.options.classification, 3);
  EXPECT_TRUE(p.options.spreadsheet && p.options.gateway && p.options.debug);
  EXPECT_EQ(p.options.policy, ConsoleUserPort::Policy::No);

  // The last of a repeated option counts; the list keeps its default comment.
  p = ParseCommandLine({"read", "--port=a", "--port", "b"});
  EXPECT_EQ(p.options.port, "b");
  EXPECT_EQ(p.options.comment, "user comment");
}

TEST(VrxctlOptions, NumbersAsTyped) {
  const struct {
    const char* text;
    std::optional<long> value;
  } cases[] = {
      {"17", 17},
      {"0x11", 17},
      {"0X1f", 31},
      {" 17", 17},  // strtol took blanks and
                    // '+'
      {"+17", 17},
      {"-17", -17},
      {"17 ", {}},
      {"1x", {}},
      {"0x", {}},
      {"0x-1", {}},
      {"+-1", {}},
      {"", {}},
      {"-0x10", {}},
      {"65536", {}},
      {"-32769", {}},
      {"65535", 65535},
      {"-32768", -32768},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Number(c.text, -32768, 65535), c.value) << '"' << c.text << '"';
}

TEST(VrxctlOptions, StationChannelAndAssignments) {
  const struct {
    const char* word;
    bool station;  // taken for STATION[.CHANNEL], not a file
    bool valid;    // a STATION 1..32
    int number, channel;
  } cases[] = {
      {"3", true, true, 3, 1},
      {"3.2", true, true, 3, 2},
      {"32.4", true, true, 32, 4},
      {"3.7", true, true, 3, 7},  // refused by the command
      {"3.99999999999", true, true, 3, -1},
      {"0", true, false, 0, 0},
      {"33.1", true, false, 0, 0},
      {"3.", false, false, 0, 0},
      {".2", false, false, 0, 0},
      {"3.2.1", false, false, 0, 0},
      {"plant.dat", false, false, 0, 0},
      {"-3", false, false, 0, 0},
      {"0x3", false, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(LooksLikeStation(c.word), c.station);
    StationChannel at;
    std::string error;
    EXPECT_EQ(ParseStationChannel(c.word, at, error), c.valid);
    if (c.valid) {
      EXPECT_EQ(at.station, c.number);
      EXPECT_EQ(at.channel, c.channel);
    } else {
      EXPECT_NE(error.find("STATION must be 1..32"), std::string::npos) << error;
    }
  }
  const struct {
    const char* word;
    bool ok;
    const char* id;
    const char* value;
  } assignments[] = {
      {"SV=25.0", true, "SV", "25.0"}, {"SV=", true, "SV", ""}, {"A=b=c", true, "A", "b=c"},
      {"SV=-5", true, "SV", "-5"},     {"=5", false, "", ""},   {"SV", false, "", ""},
  };
  for (const auto& a : assignments) {
    std::string id, value;
    EXPECT_EQ(SplitAssignment(a.word, id, value), a.ok) << a.word;
    if (a.ok) {
      EXPECT_EQ(id + "|" + value, std::string(a.id) + "|" + a.value) << a.word;
    }
  }
  // --poll-timeout is a number of seconds.
  EXPECT_EQ(ParseCommandLine({"set", "1", "SV=1", "--poll-timeout", "5"}).options.pollTimeout, 5);
  EXPECT_EQ(ParseCommandLine({"set", "1", "SV=1", "--poll-timeout=0"}).error,
            "--poll-timeout takes 1..86400 seconds");
  // So is --lock-wait, where 0 means not to wait at all.
  EXPECT_EQ(ParseCommandLine({"set", "f.dat", "1", "SV=1", "--lock-wait", "0"}).options.lockWait,
            0);
  EXPECT_EQ(ParseCommandLine({"set", "f.dat", "1", "SV=1", "--lock-wait=-1"}).error,
            "--lock-wait takes 0..3600 seconds");
  EXPECT_TRUE(ParseCommandLine({"write", "1", "41001", "5", "--verify"}).options.verify);
  EXPECT_FALSE(ParseCommandLine({"write", "1", "41001", "5"}).options.verify);
}

// The help names every option vrxctl knows and no other.
TEST(VrxctlOptions, HelpAndOptionsAgree) {
  EXPECT_EQ(test::DocumentedLongOptions(UsageText()),
            test::DeclaredLongOptions(OptionReader().Options()));
}

}  // namespace
}  // namespace vrx::cli
