#include "platform/command_line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vrx::platform {
namespace {

// One item as a line: an option with its value ("port [x]", "port=[x]" when
// typed with '=', "port (none)" when the line ended), or an argument in
// brackets, with the flag it names when typed "--FLAG=...".
std::string Show(const CommandLineItem& item, const CommandLineReader& reader) {
  if (item.option.empty())
    return "[" + item.text + "]" +
           (item.flagWithValue.empty() ? "" : "{" + item.flagWithValue + "}");
  bool takesValue = false;
  for (const OptionDefinition& o : reader.Options())
    takesValue |= o.names.front() == item.option && o.takesValue;
  if (!takesValue) return item.option;
  if (!item.hasValue) return item.option + " (none)";
  return item.option + (item.inlineValue ? "=[" : " [") + item.value + "]";
}

TEST(CommandLineReader, ArgumentsComeBackInTheirOrder) {
  const CommandLineReader reader({{{"help", "h"}, false},
                                  {{"verbose", "v"}, false},
                                  {{"gateway"}, false},
                                  {{"port"}, true},
                                  {{"comment"}, true}});
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> items;
  } cases[] = {
      {{}, {}},
      {{"--port", "/dev/x", "read", "-5", "--gateway", "1"},
       {"port [/dev/x]", "[read]", "[-5]", "gateway", "[1]"}},
      // Options, unknown ones and words keep their places.
      {{"--bogus", "--help", "x", "-h"}, {"[--bogus]", "help", "[x]", "help"}},
      // Only exactly "-h" is the one-letter option.
      {{"-hv", "--h", "-v=1", "-port", "-v"}, {"[-hv]", "[--h]", "[-v=1]", "[-port]", "verbose"}},
      // "=" with nothing after it, an empty argument, a line that ends.
      {{"--port=", "--port", "", "--comment"}, {"port=[]", "port []", "comment (none)"}},
      // The next argument is the value, whatever it looks like.
      {{"--comment", "--port", "--port", "--", "--comment", "-"},
       {"comment [--port]", "port [--]", "comment [-]"}},
      {{"--comment", "--port=a=b", "--port=a=b"}, {"comment [--port=a=b]", "port=[a=b]"}},
      {{"--comment", "--gateway=1", "--comment", "--arg:0"},
       {"comment [--gateway=1]", "comment [--arg:0]"}},
      // Not options: "--" ends nothing, "-" is a word; a flag given a value
      // says which flag.
      {{"--", "-", "--bogus=3", "--gateway=yes", "--verbose", "--arg:1"},
       {"[--]", "[-]", "[--bogus=3]", "[--gateway=yes]{gateway}", "verbose", "[--arg:1]"}},
      // Each occurrence keeps its own value.
      {{"--port", "a", "--port=b", "--port", "c"}, {"port [a]", "port=[b]", "port [c]"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> shown;
    for (const CommandLineItem& item : reader.Read(c.args)) shown.push_back(Show(item, reader));
    std::string typed;
    for (const std::string& a : c.args) typed += "'" + a + "' ";
    EXPECT_EQ(shown, c.items) << typed;
  }
}

// Names and texts in the language's code page, or bytes that are no text at
// all, come back exactly.
TEST(CommandLineReader, ArgumentsStayTheBytesTyped) {
  const CommandLineReader reader({{{"comment"}, true}});
  const std::string sjis = "\x83\x65\x83\x58\x83\x67\xff";
  const auto items = reader.Read({"--comment", sjis, "--comment=" + sjis, sjis});
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].value, sjis);
  EXPECT_EQ(items[1].value, sjis);
  EXPECT_TRUE(items[1].inlineValue);
  EXPECT_EQ(items[2].text, sjis);
}

}  // namespace
}  // namespace vrx::platform
