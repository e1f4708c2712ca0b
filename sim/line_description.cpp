#include "sim/line_description.h"

#include <array>
#include <fstream>
#include <sstream>

#include "common/parse_int.h"

namespace vrx::sim {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = line.find(',', start);
    fields.push_back(Trim(line.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
    if (comma == std::string_view::npos) return fields;
    start = comma + 1;
  }
}

// A whole field of decimal digits (with an optional minus) within [lo, hi].
bool ParseInt(std::string_view s, long lo, long hi, long& out) {
  const auto v = vrx::ParseInt<long>(s);
  if (!v || *v < lo || *v > hi) return false;
  out = *v;
  return true;
}

// A register value: 0x0000..0xFFFF, or decimal -32768..65535 (a hex value
// has no sign, so one range holds both).
bool ParseValue(std::string_view s, std::uint16_t& out) {
  const auto v = ParseIntOrHex<long>(s);
  if (!v || *v < -32768 || *v > 65535) return false;
  out = static_cast<std::uint16_t>(*v & 0xFFFF);
  return true;
}

bool Printable(std::string_view s, bool blanksAllowed) {
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u > 0x7E || u < 0x20 || (!blanksAllowed && u == 0x20)) return false;
  }
  return true;
}

bool AddressableRegister(long reg) {
  return (reg >= 30001 && reg <= 39999) || (reg >= 40001 && reg <= 49999);
}

std::string Quoted(std::string_view s) {
  return "\"" + std::string(s) + "\"";
}

}  // namespace

bool ParseLineDescription(std::string_view text, LineDescription& out, std::string& error) {
  out.stations.clear();
  error.clear();
  std::array<int, kLineStations + 1> describedAt{};
  int lineNo = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t lf = text.find('\n', pos);
    std::string_view line =
        text.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos);
    pos = lf == std::string_view::npos ? text.size() : lf + 1;
    ++lineNo;
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos)
      line = line.substr(0, hash);
    line = Trim(line);
    if (line.empty()) continue;

    auto fail = [&](const std::string& what) {
      error = "line " + std::to_string(lineNo) + ": " + what;
      return false;
    };
    const std::vector<std::string_view> f = SplitFields(line);
    if (f.size() < 3) return fail("expected STATION,MODEL_CODE,VERSION[,REGISTER=VALUE...]");

    StationSpec spec;
    spec.lineNo = lineNo;
    long station = 0;
    if (!ParseInt(f[0], 1, kLineStations, station))
      return fail("station " + Quoted(f[0]) + " is not a number 1..32");
    spec.station = static_cast<int>(station);
    if (describedAt[spec.station] != 0)
      return fail("station " + std::to_string(station) + " was already described on line " +
                  std::to_string(describedAt[spec.station]));

    const std::string_view model = f[1];
    if (model.size() < 4 || model.size() > kModelCodeLength || !Printable(model, true))
      return fail("model code " + Quoted(model) +
                  " must be 4 to 13 printable ASCII characters (the 4th is the module kind)");
    spec.modelCode = std::string(model);
    spec.modelCode.resize(kModelCodeLength, ' ');
    const char kind = spec.KindLetter();
    // Position decides what a module can be: events sit at 17..32, the
    // control, analog and communication modules at 1..16.
    if (kind == 'E' && station <= 16)
      return fail("an event module (kind E) sits at stations 17..32, not " +
                  std::to_string(station));
    if ((kind == 'A' || kind == 'B' || kind == 'V' || kind == 'N' || kind == 'T' || kind == 'C') &&
        station > 16)
      return fail(std::string("a module of kind ") + kind + " sits at stations 1..16, not " +
                  std::to_string(station));

    if (f[2].size() != kVersionLength || !Printable(f[2], false))
      return fail("version " + Quoted(f[2]) + " must be 4 characters such as 0100");
    spec.version = std::string(f[2]);

    for (std::size_t i = 3; i < f.size(); ++i) {
      const std::string_view field = f[i];
      if (field.empty()) continue;  // a trailing comma
      const std::size_t eq = field.find('=');
      if (eq == std::string_view::npos)
        return fail("expected REGISTER=VALUE, not " + Quoted(field));
      const std::string_view regText = Trim(field.substr(0, eq));
      const std::string_view valueText = Trim(field.substr(eq + 1));
      long reg = 0;
      if (!ParseInt(regText, 30001, 49999, reg) || !AddressableRegister(reg))
        return fail("register " + Quoted(regText) + " is not in 30001..39999 or 40001..49999");
      RegisterOverride o;
      o.reg = static_cast<int>(reg);
      if (!ParseValue(valueText, o.value))
        return fail("value " + Quoted(valueText) + " of register " + std::to_string(reg) +
                    " is not -32768..65535 or 0x0000..0xFFFF");
      for (const RegisterOverride& seen : spec.overrides)
        if (seen.reg == o.reg) return fail("register " + std::to_string(reg) + " is given twice");
      spec.overrides.push_back(o);
    }
    describedAt[spec.station] = lineNo;
    out.stations.push_back(std::move(spec));
  }
  if (out.stations.empty()) {
    error = "no station is described";
    return false;
  }
  return true;
}

bool LoadLineDescription(const std::string& path, LineDescription& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be read";
    return false;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  if (!ParseLineDescription(ss.str(), out, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

}  // namespace vrx::sim
