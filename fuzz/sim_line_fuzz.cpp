// Fuzz target: the simulator's line description.
//   A description that parses holds stations 1..32 once each, in their
//   places by kind, 13-character model codes and 4-character versions of
//   printable ASCII, and overrides of addressable registers given once; it
//   reads back the same when written out in the documented form.
//   One that does not parse says which line is wrong.
//   Reading it from a file gives the same answer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "sim/line_description.h"

namespace {

using vrx::sim::LineDescription;
using vrx::sim::StationSpec;

// True when every byte lies in 0x20..0x7E; an empty string counts as printable.
bool Printable(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
  return true;
}

// Checks one parsed station against the parser's rules: a station kind lettered E sits only above
// 16 and kinds A, B, V, N, T, C only at 16 or below; each override register is checked against all
// earlier ones, so a duplicate fails wherever it appears.
void CheckStation(const StationSpec& s) {
  VRX_FUZZ_CHECK(s.station >= 1 && s.station <= vrx::sim::kLineStations);
  VRX_FUZZ_CHECK(s.modelCode.size() == static_cast<std::size_t>(vrx::sim::kModelCodeLength));
  VRX_FUZZ_CHECK(Printable(s.modelCode) && s.modelCode.find_first_of(",#") == std::string::npos);
  VRX_FUZZ_CHECK(s.modelCode[0] != ' ');
  VRX_FUZZ_CHECK(s.version.size() == static_cast<std::size_t>(vrx::sim::kVersionLength));
  VRX_FUZZ_CHECK(Printable(s.version) && s.version.find_first_of(" ,#") == std::string::npos);
  const char kind = s.KindLetter();
  if (kind == 'E') VRX_FUZZ_CHECK(s.station > 16);
  if (std::string_view("ABVNTC").find(kind) != std::string_view::npos)
    VRX_FUZZ_CHECK(s.station <= 16);
  for (std::size_t i = 0; i < s.overrides.size(); ++i) {
    const int reg = s.overrides[i].reg;
    VRX_FUZZ_CHECK((reg >= 30001 && reg <= 39999) || (reg >= 40001 && reg <= 49999));
    for (std::size_t j = 0; j < i; ++j) VRX_FUZZ_CHECK(s.overrides[j].reg != reg);
  }
}

// Writes the documented form, one station per line as "station,model,version" plus ",reg=value"
// per override; the leading '#' line must be skipped by the parser for the round trip to pass.
std::string Written(const LineDescription& d) {
  std::string text = "# written back\n";
  for (const StationSpec& s : d.stations) {
    text += std::to_string(s.station) + "," + s.modelCode + "," + s.version;
    for (const auto& o : s.overrides)
      text += "," + std::to_string(o.reg) + "=" + std::to_string(o.value);
    text += "\n";
  }
  return text;
}

bool Same(const LineDescription& a, const LineDescription& b) {
  if (a.stations.size() != b.stations.size()) return false;
  for (std::size_t i = 0; i < a.stations.size(); ++i) {
    const StationSpec& x = a.stations[i];
    const StationSpec& y = b.stations[i];
    if (x.station != y.station || x.modelCode != y.modelCode || x.version != y.version ||
        x.overrides.size() != y.overrides.size())
      return false;
    for (std::size_t k = 0; k < x.overrides.size(); ++k)
      if (x.overrides[k].reg != y.overrides[k].reg || x.overrides[k].value != y.overrides[k].value)
        return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  LineDescription d;
  std::string error;
  const bool ok = vrx::sim::ParseLineDescription(text, d, error);

  if (ok) {
    VRX_FUZZ_CHECK(error.empty() && !d.stations.empty());
    // Indexed by station number, hence the extra slot; CheckStation runs first, so the index is
    // already known to be in 1..kLineStations.
    bool seen[vrx::sim::kLineStations + 1] = {};
    int lastLine = 0;
    for (const StationSpec& s : d.stations) {
      CheckStation(s);
      VRX_FUZZ_CHECK(!seen[s.station]);
      seen[s.station] = true;
      // Strictly rising line numbers mean stations keep file order and no line yields two.
      VRX_FUZZ_CHECK(s.lineNo > lastLine);
      lastLine = s.lineNo;
    }
    LineDescription back;
    std::string backError;
    VRX_FUZZ_CHECK(vrx::sim::ParseLineDescription(Written(d), back, backError));
    VRX_FUZZ_CHECK(Same(d, back));
  } else {
    // Each '\n' ends a line, and a last line without one still counts: "a\nb" gives 2, "a\n" gives
    // 1, empty text gives 0, so every line-numbered error fails on empty input.
    std::size_t lines = 0;
    for (std::size_t i = 0; i < text.size(); ++i) lines += text[i] == '\n';
    if (!text.empty() && text.back() != '\n') ++lines;
    if (error != "no station is described") {
      VRX_FUZZ_CHECK(error.rfind("line ", 0) == 0);
      const std::size_t colon = error.find(": ");
      VRX_FUZZ_CHECK(colon != std::string::npos && colon > 5 && colon + 2 < error.size());
      const std::string number = error.substr(5, colon - 5);
      VRX_FUZZ_CHECK(number.find_first_not_of("0123456789") == std::string::npos);
      const unsigned long n = std::stoul(number);
      VRX_FUZZ_CHECK(n >= 1 && n <= lines);
    }
  }

  const std::string path = vrx::fuzz::FreshPath("line.txt");
  vrx::fuzz::WriteFile(path, text);
  LineDescription fromFile;
  std::string fileError;
  // The file loader must agree with the parser; on failure its error is the parse error prefixed
  // by the path and ": ".
  VRX_FUZZ_CHECK(vrx::sim::LoadLineDescription(path, fromFile, fileError) == ok);
  if (ok)
    VRX_FUZZ_CHECK(Same(d, fromFile));
  else
    VRX_FUZZ_CHECK(fileError == path + ": " + error);
  // Each run's file is removed so scratch files do not pile up.
  std::remove(path.c_str());
  return 0;
}
