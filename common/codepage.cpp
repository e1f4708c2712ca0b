#include "common/codepage.h"

#include <iconv.h>

#include <cerrno>

namespace vrx {

std::string CodePageOfLanguage(int language) {
  switch (language) {
    case 0: return "CP932";
    case 2: return "CP936";
    default: return "CP1252";
  }
}

namespace {

class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

// Runs the conversion, replacing each input sequence the converter rejects
// by `replacement` and skipping one input byte (or one UTF-8 character).
std::string Convert(Iconv& cv, std::string_view in, std::string_view replacement,
                    bool inputIsUtf8) {
  std::string out;
  out.reserve(in.size() * 2 + 8);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char buf[1024];
  while (srcLeft > 0) {
    char* dst = buf;
    size_t dstLeft = sizeof buf;
    size_t r = iconv(cv.get(), &src, &srcLeft, &dst, &dstLeft);
    out.append(buf, static_cast<size_t>(dst - buf));
    if (r != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL (a truncated sequence at the end): skip and mark.
    size_t skip = 1;
    if (inputIsUtf8) {
      unsigned char c = static_cast<unsigned char>(*src);
      skip = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      if (skip > srcLeft) skip = srcLeft;
    }
    src += skip;
    srcLeft -= skip;
    out.append(replacement);
    iconv(cv.get(), nullptr, nullptr, nullptr, nullptr);
  }
  // Flush a converter with shift state.
  char* dst = buf;
  size_t dstLeft = sizeof buf;
  iconv(cv.get(), nullptr, nullptr, &dst, &dstLeft);
  out.append(buf, static_cast<size_t>(dst - buf));
  return out;
}

}  // namespace

std::string ToUtf8(std::string_view bytes, const std::string& codePage) {
  Iconv cv("UTF-8", codePage.c_str());
  if (!cv.ok()) {
    // Unknown code page: keep ASCII, mark the rest.
    std::string out;
    for (char c : bytes) {
      if (static_cast<unsigned char>(c) < 0x80)
        out += c;
      else
        out += "\xEF\xBF\xBD";
    }
    return out;
  }
  return Convert(cv, bytes, "\xEF\xBF\xBD", false);
}

bool FromUtf8(std::string_view utf8, const std::string& codePage, std::string& out) {
  Iconv cv(codePage.c_str(), "UTF-8");
  if (!cv.ok()) {
    out.clear();
    return false;
  }
  out = Convert(cv, utf8, "?", true);
  return true;
}

std::string FromUtf8(std::string_view utf8, const std::string& codePage) {
  std::string out;
  FromUtf8(utf8, codePage, out);
  return out;
}

}  // namespace vrx
