#include "common/station_list.h"

#include "common/parse_int.h"

namespace vrx {

namespace {
// A station is 1..32: no sign gets through, so a "-" only ever splits a range.
bool Station(const std::string& text, long& out) {
  const auto v = ParseInt<long>(text);
  if (!v || *v < 1 || *v > 32) return false;
  out = *v;
  return true;
}
}  // namespace

bool ParseStationList(const std::string& text, std::set<int>& out, std::string& error) {
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    const std::string item =
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const std::size_t dash = item.find('-');
    long a = 0, b = 0;
    const bool ok = dash == std::string::npos ? Station(item, a) && (b = a, true)
                                              : Station(item.substr(0, dash), a) &&
                                                    Station(item.substr(dash + 1), b) && a <= b;
    if (!ok) {
      error = "\"" + item + "\" is not a station 1..32 or a range such as 17-20";
      return false;
    }
    for (long s = a; s <= b; ++s) out.insert(static_cast<int>(s));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return true;
}

}  // namespace vrx
