#pragma once
// The hidden flags of the station tree's parameter nodes and their file,
// View_FlgArea.fil in the language folder: 10 blocks of 2000 little-endian
// 32-bit integers, block k for tree branch k, entry i for node slot i
// (1 = the parameter is hidden from the sheet).
#include <array>
#include <cstdint>
#include <string>

namespace vrx::editing {

inline constexpr int kViewBranches = 10;
inline constexpr int kViewSlots = 2000;
inline constexpr std::size_t kViewBlockBytes = kViewSlots * 4;  // 8000
inline constexpr const char* kViewFlagFile = "View_FlgArea.fil";

struct ViewFlags {
  std::array<std::array<std::int32_t, kViewSlots>, kViewBranches> hidden{};
  // Set once the flags were read from the file. Flags that were never read
  // are placeholders: writing them would replace the user's hidden
  // parameters in the file (also one carried over from the Windows program)
  // with zeros or 0xFF.
  bool loaded = false;

  // Every byte 0xFF, as the start-up presets the flags before reading; the
  // flags count as not read until ReadViewFlags.
  void Preset();
};

// Writes the ten blocks (the file is replaced whole). Flags that were not
// read are not written and the file stays as it is. Returns 0 or an errno
// value.
int WriteViewFlags(const std::string& path, const ViewFlags& flags);

// Reads block k from offset 8000 k into branch k. A block that cannot be
// read whole (file missing, short, unreadable) sets that branch to 0. The
// flags count as read afterwards.
void ReadViewFlags(const std::string& path, ViewFlags& flags);

}  // namespace vrx::editing
