#pragma once
// What a program's help and its option reader each name, for the tests
// that hold the two together.
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/command_line_reader.h"

namespace vrx::test {

// The long options ("--name") the reader knows.
inline std::set<std::string> DeclaredLongOptions(
    const std::vector<platform::OptionDefinition>& options) {
  std::set<std::string> names;
  for (const platform::OptionDefinition& o : options)
    for (const std::string& n : o.names)
      if (n.size() > 1) names.insert("--" + n);
  return names;
}

// The long options a help text mentions.
inline std::set<std::string> DocumentedLongOptions(const std::string& help) {
  std::set<std::string> names;
  const std::regex option("--[a-z][a-z-]*");
  for (auto it = std::sregex_iterator(help.begin(), help.end(), option);
       it != std::sregex_iterator(); ++it)
    names.insert(it->str());
  return names;
}

}  // namespace vrx::test
