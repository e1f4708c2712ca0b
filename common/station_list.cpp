/*
 * Splits the text at each comma and reads every item either as one station or as a low-high range,
 * each end checked by Station to be plain digits within 1..32; all stations of each accepted item
 * go into the set, and the first bad item stops the parse with a message naming it.
 */
#include "common/station_list.h"

#include <cerrno>
#include <cstdlib>

namespace vrx {

namespace {
bool Station(const std::string& text, long& out) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  errno = 0;
  out = std::strtol(text.c_str(), nullptr, 10);
  return errno == 0 && out >= 1 && out <= 32;
}
}  // namespace

bool ParseStationList(const std::string& text, std::set<int>& out, std::string& error) {
  std::size_t start = 0;
  // Using <= lets an empty text or a trailing comma produce an empty item, which Station refuses,
  // so "" and "1," both fail.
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
    // Items added before a failing item stay in out, and overlapping items merge: "3-5,4" gives
    // {3, 4, 5}.
    for (long s = a; s <= b; ++s) out.insert(static_cast<int>(s));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return true;
}

}  // namespace vrx
