/*
 * Reads the line description that says which modules sit on the simulated line, and makes any text
 * printable before it reaches a terminal. ParseLineDescription walks the text one line at a time,
 * drops comments and blanks, splits the line at commas and checks each field with the small
 * helpers here, stopping at the first error with a message that names the line.
 * LoadLineDescription opens the path without blocking, accepts only a regular file within
 * kLineFileLimit, reads it whole and hands it to the parser, putting the escaped file name before
 * any error. Quoted and TerminalSafe escape user text before it goes into an error message.
 */
#include "sim/line_description.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

#include "common/parse_int.h"

namespace vrx::sim {

namespace {

// Blanks and tabs go at both ends; a CR goes only at the end, so lines of a file with CRLF endings
// lose their CR.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// Each comma yields a field, so "a,,b" gives three fields with an empty middle one and "a," gives
// an empty last one; a line without a comma gives one field, so the result is never empty.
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
  // The qualified name is needed: unqualified, the lookup would find this file's own four-argument
  // ParseInt, which hides the library template.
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
  // Only the low 16 bits are kept, so negatives are stored as two's complement: -1 becomes 0xFFFF,
  // -32768 becomes 0x8000, and 65535 stays 0xFFFF.
  out = static_cast<std::uint16_t>(*v & 0xFFFF);
  return true;
}

// Accepts only ASCII 0x20..0x7E, and refuses the blank as well when blanksAllowed is false; an
// empty string passes.
bool Printable(std::string_view s, bool blanksAllowed) {
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u > 0x7E || u < 0x20 || (!blanksAllowed && u == 0x20)) return false;
  }
  return true;
}

// ParseInt's range 30001..49999 still lets 40000 through, so this check is what rejects it.
bool AddressableRegister(long reg) {
  return (reg >= 30001 && reg <= 39999) || (reg >= 40001 && reg <= 49999);
}

std::string Quoted(std::string_view s) {
  return "\"" + TerminalSafe(s) + "\"";
}

// The length of the UTF-8 sequence at the start of s that stands for a
// printable character (not a C1 control), or 0.
std::size_t PrintableUtf8(std::string_view s) {
  // s must not be empty, because b(0) is read before any size check; TerminalSafe calls this only
  // while text has bytes left.
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  std::size_t n = 0;
  char32_t cp = 0;
  // The lead byte sets the length: C2..DF gives 2 bytes, E0..EF gives 3 and F0..F4 gives 4; C0, C1
  // and F5..FF start nothing here.
  if (b(0) >= 0xC2 && b(0) <= 0xDF) {
    n = 2;
    cp = b(0) & 0x1F;
  } else if (b(0) >= 0xE0 && b(0) <= 0xEF) {
    n = 3;
    cp = b(0) & 0x0F;
  } else if (b(0) >= 0xF0 && b(0) <= 0xF4) {
    n = 4;
    cp = b(0) & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is not accepted.
  if (s.size() < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    // Each continuation byte must have the form 10xxxxxx and adds its low six bits to the code
    // point.
    if ((b(i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i) & 0x3F);
  }
  const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  // This rejects overlong forms (E0 80 80 decodes to 0, below 0x800), anything past U+10FFFF (F4
  // 90 80 80 gives 0x110000) and the surrogate halves.
  if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  // U+0080..U+009F are C1 controls and give 0, so C2 85 comes out of TerminalSafe as \xC2\x85:
  // first the lead byte, then the continuation byte, which is no lead byte of its own.
  return cp >= 0xA0 ? n : 0;
}

}  // namespace

std::string TerminalSafe(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const auto c = static_cast<unsigned char>(text.front());
    std::size_t n = 1;
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c >= 0x80 && (n = PrintableUtf8(text)) > 0) {
      out.append(text.substr(0, n));
    } else {
      // A failed PrintableUtf8 has left n at 0; without this reset, removing zero bytes would loop
      // forever.
      n = 1;
      char hex[5];
      // Five bytes hold the four characters of \xNN and the terminator.
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
    text.remove_prefix(n);
  }
  return out;
}

bool ParseLineDescription(std::string_view text, LineDescription& out, std::string& error) {
  // Both outputs are cleared first, so nothing from an earlier call survives in them.
  out.stations.clear();
  error.clear();
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  // Indexed by station 1..32, each entry holds the line that described that station, or 0; index 0
  // goes unused.
  std::array<int, kLineStations + 1> describedAt{};
  int lineNo = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t lf = text.find('\n', pos);
    std::string_view line =
        text.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos);
    // A last line without a newline is still read, because pos jumps to the end of the text.
    pos = lf == std::string_view::npos ? text.size() : lf + 1;
    ++lineNo;
    // A '#' cuts the line wherever it stands, even inside a value.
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
    // Blanks inside the model code are allowed; the check counts the characters as written, before
    // they are padded.
    if (model.size() < 4 || model.size() > kModelCodeLength || !Printable(model, true))
      return fail("model code " + Quoted(model) +
                  " must be 4 to 13 printable ASCII characters (the 4th is the module kind)");
    spec.modelCode = std::string(model);
    // Short codes are padded with blanks to the full 13 characters, so "AB1E" becomes "AB1E"
    // followed by nine blanks.
    spec.modelCode.resize(kModelCodeLength, ' ');
    const char kind = spec.KindLetter();
    // Position decides what a module can be: events sit at 17..32, the
    // control, analog and communication modules at 1..16.
    if (kind == 'E' && station <= 16)
      return fail("an event module (kind E) sits at stations 17..32, not " +
                  std::to_string(station));
    // A kind letter outside E, A, B, V, N, T and C is accepted at any station.
    if ((kind == 'A' || kind == 'B' || kind == 'V' || kind == 'N' || kind == 'T' || kind == 'C') &&
        station > 16)
      return fail(std::string("a module of kind ") + kind + " sits at stations 1..16, not " +
                  std::to_string(station));

    // The version must be exactly four printable characters with no blank among them.
    if (f[2].size() != kVersionLength || !Printable(f[2], false))
      return fail("version " + Quoted(f[2]) + " must be 4 characters such as 0100");
    spec.version = std::string(f[2]);

    for (std::size_t i = 3; i < f.size(); ++i) {
      const std::string_view field = f[i];
      if (field.empty()) continue;  // a trailing comma
      const std::size_t eq = field.find('=');
      if (eq == std::string_view::npos)
        return fail("expected REGISTER=VALUE, not " + Quoted(field));
      // Blanks around '=' are trimmed, so "40010 = 0x10" reads as register 40010 with the value
      // 0x10.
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
      // Each new override is compared with the ones already kept for this station, so the same
      // register twice is an error and not a silent overwrite.
      for (const RegisterOverride& seen : spec.overrides)
        if (seen.reg == o.reg) return fail("register " + std::to_string(reg) + " is given twice");
      spec.overrides.push_back(o);
    }
    // The station counts as described only after its whole line is valid.
    describedAt[spec.station] = lineNo;
    out.stations.push_back(std::move(spec));
  }
  // A file with nothing but comments and blank lines is an error.
  if (out.stations.empty()) {
    error = "no station is described";
    return false;
  }
  return true;
}

bool LoadLineDescription(const std::string& path, LineDescription& out, std::string& error) {
  // The escaped name is used in every message, because the path may hold control bytes.
  const std::string name = TerminalSafe(path);
  // Not blocking on a pipe nobody writes, not reading a device forever.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    error = name + ": cannot be read";
    return false;
  }
  // Each failure after a successful open closes the descriptor here; the success path closes it
  // itself, further down.
  const auto fail = [&](const std::string& what) {
    ::close(fd);
    error = name + ": " + what;
    return false;
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail("cannot be read");
  // Directories, FIFOs and devices are refused before any read.
  if (!S_ISREG(st.st_mode)) return fail("is not a regular file");
  const std::string tooLarge =
      "is larger than 1 MiB; a line description is a few hundred KB at most";
  if (static_cast<std::uint64_t>(st.st_size) > kLineFileLimit) return fail(tooLarge);
  // Read at most one byte beyond the limit: the size can change under us.
  std::string text(kLineFileLimit + 1, '\0');
  std::size_t got = 0;
  // Reading stops at end of file or when the buffer is full; a file that grew past the limit after
  // fstat fills the extra byte and is refused below.
  while (got < text.size()) {
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    // A read cut short by a signal is retried instead of being treated as an error.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail("cannot be read");
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > kLineFileLimit) return fail(tooLarge);
  ::close(fd);
  text.resize(got);
  if (!ParseLineDescription(text, out, error)) {
    error = name + ": " + error;
    return false;
  }
  return true;
}

}  // namespace vrx::sim
