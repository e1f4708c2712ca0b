#pragma once
// The programs' command lines, read with QCommandLineParser but handed back
// argument by argument in the order they were typed: the programs report the
// first wrong argument, vrxctl stops at --help where it stands, and a word
// may begin with '-' (a negative VALUE, "-" for a file). Arguments stay the
// bytes that were typed, whatever the locale.
#include <cstddef>
#include <string>
#include <vector>

namespace vrx::platform {

// An option of a program. A one-letter name is typed "-x", a longer one
// "--name" or, taking a value, "--name=VALUE"; the first name is the one
// the program asks for.
struct OptionDefinition {
  std::vector<std::string> names;
  bool takesValue = false;
};

struct CommandLineItem {
  // The first name of the option typed here; empty for any other argument:
  // a word, "-", "--", "-5", an unknown option, "-hv", a flag given "=VALUE".
  std::string option;
  // An option as typed without its value ("--port", "-h"); any other
  // argument whole ("--bogus=3").
  std::string text;
  std::string value;         // of an option that takes one
  bool hasValue = false;     // false: the command line ended before it
  bool inlineValue = false;  // typed as "--name=VALUE"
  // An argument "--FLAG=..." naming an option that takes no value: that
  // option's first name (each program decides what such an argument means).
  std::string flagWithValue;
};

class CommandLineReader {
 public:
  explicit CommandLineReader(std::vector<OptionDefinition> options);

  // The arguments after the program's name, in order. An option that takes
  // a value takes the next argument whatever it looks like.
  std::vector<CommandLineItem> Read(const std::vector<std::string>& args) const;

  const std::vector<OptionDefinition>& Options() const { return options_; }

 private:
  // The option an argument names as typed ("-h", "--port", "--port=x"), or
  // npos; nameEnd is where its name ends (at '=' or the end).
  std::size_t Named(const std::string& arg, std::size_t& nameEnd) const;

  std::vector<OptionDefinition> options_;
};

}  // namespace vrx::platform
