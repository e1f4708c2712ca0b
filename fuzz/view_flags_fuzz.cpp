// Fuzz target: the view flag file (ReadViewFlags) of any size and contents.
//   Block k is taken exactly as stored (little-endian words) when the file
//   holds all of it; otherwise that branch is 0, whatever it held before.
//   Written back and read again, the flags are the same, and the file is
//   the ten blocks in order.
//
// Input: byte 0 bit 0: the file is the rest repeated to a length of
// (byte 1 % 12) * 8000 + byte 2 * 31 bytes (to reach whole blocks); bit 1:
// there is no file. Otherwise the file is the rest as it is.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/fuzz_support.h"
#include "loader/editing/view_flags.h"

using vrx::editing::kViewBlockBytes;
using vrx::editing::kViewBranches;
using vrx::editing::kViewSlots;
using vrx::editing::ViewFlags;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::string rest(reinterpret_cast<const char*>(data + 3), size - 3);
  std::string file = rest;
  if ((data[0] & 1) && !rest.empty()) {
    const std::size_t length = (data[1] % 12) * kViewBlockBytes + data[2] * 31u;
    file.clear();
    while (file.size() < length) file += rest;
    file.resize(length);
  }
  const bool missing = data[0] & 2;
  if (missing) file.clear();
  const std::string path = vrx::fuzz::FreshPath("View_FlgArea.fil");
  if (!missing) vrx::fuzz::WriteFile(path, file);

  static ViewFlags flags;
  flags.Preset();
  vrx::editing::ReadViewFlags(path, flags);
  for (int k = 0; k < kViewBranches; ++k) {
    const bool whole = file.size() >= (static_cast<std::size_t>(k) + 1) * kViewBlockBytes;
    for (int i = 0; i < kViewSlots; ++i) {
      std::uint32_t stored = 0;
      if (whole) {
        const std::size_t at = static_cast<std::size_t>(k) * kViewBlockBytes + 4u * i;
        for (int b = 3; b >= 0; --b)
          stored = stored << 8 | static_cast<unsigned char>(file[at + b]);
      }
      VRX_FUZZ_CHECK(static_cast<std::uint32_t>(flags.hidden[k][i]) == stored);
    }
  }

  const std::string copy = vrx::fuzz::FreshPath("View_FlgArea.fil");
  VRX_FUZZ_CHECK(vrx::editing::WriteViewFlags(copy, flags) == 0);
  const std::string written = vrx::fuzz::ReadFile(copy);
  VRX_FUZZ_CHECK(written.size() == kViewBranches * kViewBlockBytes);
  for (int k = 0; k < kViewBranches; ++k) {
    const bool whole = file.size() >= (static_cast<std::size_t>(k) + 1) * kViewBlockBytes;
    const std::string block =
        written.substr(static_cast<std::size_t>(k) * kViewBlockBytes, kViewBlockBytes);
    VRX_FUZZ_CHECK(
        whole ? block == file.substr(static_cast<std::size_t>(k) * kViewBlockBytes, kViewBlockBytes)
              : block == std::string(kViewBlockBytes, '\0'));
  }
  static ViewFlags again;
  again.Preset();
  vrx::editing::ReadViewFlags(copy, again);
  VRX_FUZZ_CHECK(again.hidden == flags.hidden);
  std::remove(path.c_str());
  std::remove(copy.c_str());
  return 0;
}
