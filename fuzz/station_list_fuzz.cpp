// Fuzz target: station lists as typed on the command line ("1,2,17",
// "1-4,17").
//   A list that parses gives stations 1..32, at least one, added to what
//   the set held; written back as single numbers it parses to the same
//   stations. One that does not names one of its comma-separated items.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "common/station_list.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::set<int> fresh;
  std::string error;
  const bool ok = vrx::ParseStationList(text, fresh, error);

  // Into a set that holds something already: the same answer, added.
  std::set<int> held = {7, 99};
  std::string heldError;
  VRX_FUZZ_CHECK(vrx::ParseStationList(text, held, heldError) == ok);
  VRX_FUZZ_CHECK(heldError == error);
  if (ok) {
    std::set<int> expected = fresh;
    expected.insert({7, 99});
    VRX_FUZZ_CHECK(held == expected);
  }

  if (!ok) {
    const std::string tail = "\" is not a station 1..32 or a range such as 17-20";
    VRX_FUZZ_CHECK(error.size() >= tail.size() + 1 && error[0] == '"');
    VRX_FUZZ_CHECK(error.compare(error.size() - tail.size(), tail.size(), tail) == 0);
    const std::string item = error.substr(1, error.size() - tail.size() - 1);
    VRX_FUZZ_CHECK(item.find(',') == std::string::npos);
    VRX_FUZZ_CHECK(("," + text + ",").find("," + item + ",") != std::string::npos);
    return 0;
  }
  VRX_FUZZ_CHECK(error.empty() && !fresh.empty());
  for (int s : fresh) VRX_FUZZ_CHECK(s >= 1 && s <= 32);
  std::string written;
  for (int s : fresh) written += (written.empty() ? "" : ",") + std::to_string(s);
  std::set<int> back;
  std::string backError;
  VRX_FUZZ_CHECK(vrx::ParseStationList(written, back, backError));
  VRX_FUZZ_CHECK(back == fresh);
  return 0;
}
