#pragma once
// The line description: which modules hang on the simulated line. One
// station a line:
//
//   STATION,MODEL_CODE,VERSION[,REGISTER=VALUE]...
//
// "#" starts a comment, blank lines are ignored, fields may carry blanks
// around them. The model code is completed with blanks to 13 characters;
// the version is the four firmware version characters ("0100"). A value is
// decimal (-32768..65535, negatives as two's complement) or hexadecimal
// with "0x". A UTF-8 byte order mark at the start (editors on Windows
// write one) is skipped.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vrx::sim {

inline constexpr int kLineStations = 32;
// A description of 32 stations with every register given is a few hundred
// KB; anything larger is not one.
inline constexpr std::size_t kLineFileLimit = 1 << 20;
inline constexpr int kModelCodeLength = 13;
inline constexpr int kVersionLength = 4;

struct RegisterOverride {
  int reg = 0;
  std::uint16_t value = 0;
};

struct StationSpec {
  int lineNo = 0;         // where it was described, for messages
  int station = 0;        // 1..32
  std::string modelCode;  // exactly 13 characters
  std::string version;    // exactly 4 characters
  std::vector<RegisterOverride> overrides;

  char KindLetter() const { return modelCode.size() >= 4 ? modelCode[3] : '\0'; }
};

struct LineDescription {
  std::vector<StationSpec> stations;  // in the order described
};

// Parses a whole description. On failure returns false and sets error to
// "line N: what is wrong"; out is then unspecified.
bool ParseLineDescription(std::string_view text, LineDescription& out, std::string& error);

// Reads and parses a file; errors name the file. Only a regular file of at
// most kLineFileLimit bytes is read.
bool LoadLineDescription(const std::string& path, LineDescription& out, std::string& error);

// Text from a line file or a command line made safe to print on a terminal:
// control characters, DEL, C1 controls and bytes that are no UTF-8 become
// \xNN (tab, CR and LF \t, \r and \n); printable UTF-8 stays as it is.
std::string TerminalSafe(std::string_view text);

}  // namespace vrx::sim
