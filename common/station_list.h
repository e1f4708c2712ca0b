#pragma once
// Station lists as engineers type them: "1,2,17" or "1-4,17".
#include <set>
#include <string>

namespace vrx {

// Parses a list of stations 1..32 and ranges into out (added to what it
// holds). False with a message naming the bad item.
bool ParseStationList(const std::string& text, std::set<int>& out, std::string& error);

}  // namespace vrx
