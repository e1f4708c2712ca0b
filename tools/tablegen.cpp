// tablegen: turns an editable UTF-8 table into the delivered form: the
// language's code page and CR LF line ends. A character the code page lacks
// is an error, so a table never ships with "?" in place of a word.
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: tablegen CODEPAGE INPUT OUTPUT\n");
    return 2;
  }
  const std::string codePage = argv[1];
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "tablegen: cannot read %s\n", argv[2]);
    return 1;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);  // no byte order mark in the tables

  // Line ends: LF or CR LF in the source, CR LF in the output.
  std::string lines;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n') {
      lines += "\r\n";
      continue;
    }
    lines += text[i];
  }
  if (!lines.empty() && lines.size() >= 2 && lines.compare(lines.size() - 2, 2, "\r\n") != 0)
    lines += "\r\n";

  std::string out;
  if (codePage == "UTF-8") {
    out = lines;
  } else {
    iconv_t cd = iconv_open(codePage.c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
      std::fprintf(stderr, "tablegen: unknown code page %s\n", codePage.c_str());
      return 1;
    }
    char* src = lines.data();
    size_t srcLeft = lines.size();
    out.resize(lines.size() * 2 + 16);
    char* dst = out.data();
    size_t dstLeft = out.size();
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) {
      size_t at = lines.size() - srcLeft;
      size_t lineNo = 1;
      for (size_t i = 0; i < at; ++i) lineNo += lines[i] == '\n';
      std::fprintf(stderr, "%s:%zu: character not in %s\n", argv[2], lineNo, codePage.c_str());
      iconv_close(cd);
      return 1;
    }
    out.resize(out.size() - dstLeft);
    iconv_close(cd);
  }
  std::string tmp = std::string(argv[3]) + ".tmp";
  {
    std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
    o.write(out.data(), static_cast<std::streamsize>(out.size()));
    if (!o) {
      std::fprintf(stderr, "tablegen: cannot write %s\n", argv[3]);
      return 1;
    }
  }
  if (std::rename(tmp.c_str(), argv[3]) != 0) {
    std::fprintf(stderr, "tablegen: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
