// vrx-loader's command line without starting the program.
#include "loader/shell/ui/command_line.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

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

// The help names every option the loader knows and no other.
TEST(LoaderCommandLine, HelpAndOptionsAgree) {
  const std::string usage = UsageText();
  std::set<std::string> declared;
  for (const platform::OptionDefinition& o : LoaderOptionReader().Options())
    for (const std::string& n : o.names)
      if (n.size() > 1) declared.insert("--" + n);
  std::set<std::string> documented;
  const std::regex option("--[a-z][a-z-]*");
  for (auto it = std::sregex_iterator(usage.begin(), usage.end(), option);
       it != std::sregex_iterator(); ++it)
    documented.insert(it->str());
  EXPECT_EQ(documented, declared);
}

}  // namespace
}  // namespace vrx::shell::ui
