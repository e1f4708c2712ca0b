#pragma once
// Shared by the fuzz targets: a check that ends the run with what failed
// (libFuzzer keeps the input that did it), and a private scratch folder for
// the targets that must go through files.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vrx::fuzz {

[[noreturn]] void Fail(const char* what, const char* file, int line);

// A folder of this process, made on first use and removed at exit; on a RAM
// file system when there is one, since targets write files for every input.
const std::string& ScratchDir();
// A file name in the scratch folder that no earlier input used: caches keyed
// by path (QSettings', the tables') then never hand out an earlier input's
// contents.
std::string FreshPath(std::string_view stem);
void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);

// Cuts the input into at most maxParts pieces at each "\n@@\n"; the last
// piece keeps the rest.
std::vector<std::string_view> SplitParts(std::string_view data, std::size_t maxParts);

}  // namespace vrx::fuzz

// On a target's own checks: no coverage points (clang), so that the checks
// neither slow a run down nor count as something new the fuzzer found.
#if defined(__clang__)
#define VRX_FUZZ_NO_COVERAGE __attribute__((no_sanitize("coverage")))
#else
#define VRX_FUZZ_NO_COVERAGE
#endif

#define VRX_FUZZ_CHECK(cond) \
  ((cond) ? static_cast<void>(0) : ::vrx::fuzz::Fail(#cond, __FILE__, __LINE__))
