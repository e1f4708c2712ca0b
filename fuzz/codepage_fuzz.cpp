// Fuzz target: code-page conversion (CP932, CP936, CP1252, and a code page
// the system does not know).
//   Decoding never fails and gives valid UTF-8; an unknown code page keeps
//   ASCII and marks the rest, and cannot be encoded to.
//   CP1252 bytes that decode without a mark encode back to the same bytes;
//   in every code page, a decoded text encodes to bytes that decode to it
//   again.
//   Encoding a text (valid UTF-8 or not) loses no ASCII character: the
//   ones other than "?" come back, in order, after a decode (a character
//   the code page lacks may come back as a likeness from ASCII, as CP932
//   gives "\" for the yen sign).
//
// Input: byte 0 chooses the code page; the rest is the bytes or the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/codepage.h"
#include "fuzz/fuzz_support.h"

namespace {

const std::string_view kReplacement = "\xEF\xBF\xBD";

bool ValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    std::uint32_t cp = 0;
    if (b < 0x80) {
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      n = 1;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 2;
      cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 3;
      cp = b & 0x07;
    } else {
      return false;
    }
    if (i + n >= s.size()) return false;  // cut short
    for (std::size_t k = 1; k <= n; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = cp << 6 | (c & 0x3F);
    }
    if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += n + 1;
  }
  return true;
}

std::string AsciiBesidesQuestionMarks(std::string_view s) {
  std::string out;
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x80 && c != '?') out += c;
  return out;
}

// Whether every character of part appears in whole, in the same order.
bool InOrderWithin(std::string_view part, std::string_view whole) {
  std::size_t at = 0;
  for (char c : part) {
    at = whole.find(c, at);
    if (at == std::string_view::npos) return false;
    ++at;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static const char* const kPages[] = {"CP932", "CP936", "CP1252", "X-NO-SUCH-PAGE"};
  const std::string page = kPages[data[0] % 4];
  const bool known = data[0] % 4 != 3;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::string text = vrx::ToUtf8(bytes, page);
  VRX_FUZZ_CHECK(ValidUtf8(text));
  if (!known) {
    std::string expected;
    for (char c : bytes)
      expected +=
          static_cast<unsigned char>(c) < 0x80 ? std::string(1, c) : std::string(kReplacement);
    VRX_FUZZ_CHECK(text == expected);
    std::string out = "x";
    VRX_FUZZ_CHECK(!vrx::FromUtf8("abc", page, out) && out.empty());
    return 0;
  }

  const bool marked = text.find(kReplacement) != std::string::npos;
  std::string encoded;
  VRX_FUZZ_CHECK(vrx::FromUtf8(text, page, encoded));
  if (!marked) {
    if (page == "CP1252") VRX_FUZZ_CHECK(encoded == bytes);
    VRX_FUZZ_CHECK(vrx::ToUtf8(encoded, page) == text);
  }

  // The same bytes taken as a text to encode.
  std::string fromText;
  VRX_FUZZ_CHECK(vrx::FromUtf8(bytes, page, fromText));
  VRX_FUZZ_CHECK(InOrderWithin(AsciiBesidesQuestionMarks(bytes),
                               AsciiBesidesQuestionMarks(vrx::ToUtf8(fromText, page))));
  return 0;
}
