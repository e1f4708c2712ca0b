#include "platform/settings_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "common/parse_int.h"
#include "platform/atomic_file.h"

namespace vrx::platform {
namespace {

// ---- text helpers --------------------------------------------------------

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void AppendUtf8(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Code points of a UTF-8 string; a byte that is no valid UTF-8 stands for
// itself (Latin-1), so every key can be written.
std::vector<unsigned> CodePoints(const std::string& s) {
  std::vector<unsigned> out;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    unsigned cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    bool ok = len > 0 && i + static_cast<std::size_t>(len) <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      ok = (c & 0xC0) == 0x80;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok) {
      out.push_back(b);
      ++i;
    } else {
      out.push_back(cp);
      i += static_cast<std::size_t>(len);
    }
  }
  return out;
}

const char kHex[] = "0123456789ABCDEF";

// QSettings' key escaping: letters, digits, "_-." stay, "/" becomes "\",
// everything else %XX or %UXXXX (UTF-16 units).
std::string EscapeKey(const std::string& key) {
  std::string out;
  for (unsigned cp : CodePoints(key)) {
    if (cp == '/') {
      out += '\\';
    } else if ((cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9') ||
               cp == '_' || cp == '-' || cp == '.') {
      out += static_cast<char>(cp);
    } else if (cp <= 0xFF) {
      out += '%';
      out += kHex[cp >> 4];
      out += kHex[cp & 0xF];
    } else {
      auto unit = [&](unsigned u) {
        out += "%U";
        for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(u >> shift) & 0xF];
      };
      if (cp < 0x10000) {
        unit(cp);
      } else {
        unit(0xD800 + ((cp - 0x10000) >> 10));
        unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
      }
    }
  }
  return out;
}

std::string UnescapeKey(const std::string& raw) {
  std::string out;
  unsigned highSurrogate = 0;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    unsigned cp = 0;
    bool escaped = false;
    if (c == '\\') {
      out += '/';
      continue;
    }
    if (c == '%' && i + 5 < raw.size() && raw[i + 1] == 'U') {
      int v = 0;
      bool ok = true;
      for (std::size_t k = 2; k < 6 && ok; ++k) {
        const int h = HexValue(raw[i + k]);
        ok = h >= 0;
        v = v * 16 + h;
      }
      if (ok) {
        cp = static_cast<unsigned>(v);
        escaped = true;
        i += 5;
      }
    } else if (c == '%' && i + 2 < raw.size() && HexValue(raw[i + 1]) >= 0 &&
               HexValue(raw[i + 2]) >= 0) {
      cp = static_cast<unsigned>(HexValue(raw[i + 1]) * 16 + HexValue(raw[i + 2]));
      escaped = true;
      i += 2;
    }
    if (!escaped) {
      out += c;
      continue;
    }
    if (cp >= 0xD800 && cp < 0xDC00) {
      highSurrogate = cp;
      continue;
    }
    if (cp >= 0xDC00 && cp < 0xE000 && highSurrogate)
      cp = 0x10000 + ((highSurrogate - 0xD800) << 10) + (cp - 0xDC00);
    highSurrogate = 0;
    AppendUtf8(out, cp);
  }
  return out;
}

// "\x1f" as QSettings writes it: lower case, no leading zero. The reader
// takes every hex digit that follows, hence escapeNextIfHex below.
void AppendHexEscape(std::string& out, unsigned char u) {
  static const char lower[] = "0123456789abcdef";
  out += "\\x";
  if (u >= 0x10) out += lower[u >> 4];
  out += lower[u & 0xF];
}

// QSettings' value escaping for a text. Bytes from 0x80 up go out as they
// are (QSettings reads its files as UTF-8).
std::string EscapeValue(const std::string& value) {
  std::string out;
  if (!value.empty() && value[0] == '@') out += '@';  // "@" starts a typed value
  bool needsQuotes = false;
  bool escapeNextIfHex = false;
  for (char c : value) {
    const auto u = static_cast<unsigned char>(c);
    if (c == ';' || c == ',' || c == '=') needsQuotes = true;
    if (escapeNextIfHex && HexValue(c) >= 0) {
      AppendHexEscape(out, u);
      continue;
    }
    escapeNextIfHex = false;
    switch (c) {
      case '\0':
        out += "\\0";
        escapeNextIfHex = true;
        break;
      case '\a': out += "\\a"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\v': out += "\\v"; break;
      case '"':
      case '\\':
        out += '\\';
        out += c;
        break;
      default:
        if (u <= 0x1F || u == 0x7F) {
          AppendHexEscape(out, u);
          escapeNextIfHex = true;
        } else {
          out += c;
        }
    }
  }
  if (needsQuotes || (!out.empty() && (out.front() == ' ' || out.back() == ' ')))
    out = '"' + out + '"';
  return out;
}

// Reads a raw value as QSettings does: quotes group, backslash escapes,
// blanks outside quotes at the ends are dropped. nullopt for "@Invalid()".
std::optional<std::string> UnescapeValue(const std::string& raw) {
  std::string out;
  bool inQuotes = false;
  std::size_t keepUpTo = 0;  // blanks after this (outside quotes) are trailing
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '"') {
      inQuotes = !inQuotes;
      keepUpTo = out.size();
      continue;
    }
    if (c == '\\' && i + 1 < raw.size()) {
      const char e = raw[++i];
      switch (e) {
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'v': out += '\v'; break;
        case 'x': {
          unsigned v = 0;
          bool any = false;
          while (i + 1 < raw.size() && HexValue(raw[i + 1]) >= 0 && v <= 0x10FFF) {
            v = v * 16 + static_cast<unsigned>(HexValue(raw[++i]));
            any = true;
          }
          if (any) AppendUtf8(out, v);
          break;
        }
        default:
          if (e >= '0' && e <= '7') {
            unsigned v = static_cast<unsigned>(e - '0');
            while (i + 1 < raw.size() && raw[i + 1] >= '0' && raw[i + 1] <= '7' && v <= 0x1FFF)
              v = v * 8 + static_cast<unsigned>(raw[++i] - '0');
            AppendUtf8(out, v);
          } else {
            out += e;  // \" \' \? \\ \; \, and unknown ones stand for themselves
          }
      }
      keepUpTo = out.size();
      continue;
    }
    out += c;
    if (inQuotes || !IsBlank(c)) keepUpTo = out.size();
  }
  out.resize(keepUpTo);

  if (out.rfind("@@", 0) == 0) return out.substr(1);
  if (out == "@Invalid()") return std::nullopt;
  const std::string bytes = "@ByteArray(";
  if (out.rfind(bytes, 0) == 0 && out.back() == ')')
    return out.substr(bytes.size(), out.size() - bytes.size() - 1);
  return out;
}

// A whole number between blanks, with an optional sign.
std::optional<int> ParseInt(const std::string& text) {
  const std::string trimmed = Trim(text);
  std::string_view t = trimmed;
  if (t.size() > 1 && t[0] == '+' && t[1] >= '0' && t[1] <= '9') t.remove_prefix(1);
  return vrx::ParseInt<int>(t);
}

// Section names: "[General]" (any case) is the top level; a real group
// called General is written "[%General]".
std::string SectionName(const std::string& raw) {
  auto lower = [](std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
  };
  const std::string l = lower(raw);
  if (l == "general") return {};
  if (l == "%general") return raw.substr(1);
  return UnescapeKey(raw);
}

std::string SectionHeader(const std::string& name) {
  if (name.empty()) return "[General]";
  if (name == "General") return "[%General]";
  return "[" + EscapeKey(name) + "]";
}

// ---- files ---------------------------------------------------------------

int ReadWholeFile(const std::string& path, std::string& out) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  char buf[16384];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      close(fd);
      return e;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  close(fd);
  return 0;
}

int MakeDirs(const std::string& dir) {
  if (dir.empty()) return 0;
  struct stat st {};
  if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  const auto slash = dir.find_last_of('/');
  if (slash != std::string::npos && slash > 0)
    if (int e = MakeDirs(dir.substr(0, slash))) return e;
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  return 0;
}

std::string ConfigHome() {
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && x[0] == '/') return x;
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    if (const passwd* pw = getpwuid(getuid())) home = pw->pw_dir;
  }
  return std::string(home ? home : "") + "/.config";
}

}  // namespace

SettingsStore::SettingsStore(std::string organisation, std::string application)
    : path_(ConfigHome() + "/" + organisation + "/" + application + ".conf") {
  Reload();
}

SettingsStore SettingsStore::AtPath(std::string filePath) {
  SettingsStore s;
  s.path_ = std::move(filePath);
  s.Reload();
  return s;
}

void SettingsStore::Reload() {
  sections_.clear();
  sections_.push_back({});  // lines before the first header: the top level
  std::string bytes;
  loadError_ = ReadWholeFile(path_, bytes);
  if (loadError_ == ENOENT) loadError_ = 0;  // no file yet is not a fault
  if (loadError_ != 0) return;
  std::size_t pos = bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;

  while (pos < bytes.size()) {
    // Lines end in LF, CR LF or a lone CR.
    const std::size_t end = bytes.find_first_of("\r\n", pos);
    std::string text = bytes.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? bytes.size() : end + 1;
    if (end != std::string::npos && bytes[end] == '\r' && pos < bytes.size() && bytes[pos] == '\n')
      ++pos;

    const std::string t = Trim(text);
    Line line;
    line.text = text;
    if (!t.empty() && t[0] == '[') {
      const auto close = t.find(']');
      if (close != std::string::npos) {
        sections_.push_back({SectionName(t.substr(1, close - 1)), text, {}});
        continue;
      }
    }
    const auto eq = t.find('=');
    if (!t.empty() && t[0] != ';' && t[0] != '#' && eq != std::string::npos && eq > 0) {
      line.isEntry = true;
      line.key = UnescapeKey(Trim(t.substr(0, eq)));
      line.value = Trim(t.substr(eq + 1));
    }
    sections_.back().lines.push_back(std::move(line));
  }
}

const SettingsStore::Line* SettingsStore::Find(const std::string& section,
                                               const std::string& key) const {
  // A later line overrides an earlier one, as when QSettings reads the file.
  const Line* found = nullptr;
  for (const Section& s : sections_) {
    if (s.name != section) continue;
    for (const Line& l : s.lines)
      if (l.isEntry && l.key == key) found = &l;
  }
  return found;
}

std::optional<std::string> SettingsStore::GetString(const std::string& section,
                                                    const std::string& key) const {
  const Line* l = Find(section, key);
  if (!l) return std::nullopt;
  return UnescapeValue(l->value);
}

int SettingsStore::GetInt(const std::string& section, const std::string& key, int fallback) const {
  const auto text = GetString(section, key);
  if (!text) return fallback;
  return ParseInt(*text).value_or(fallback);
}

void SettingsStore::Put(const std::string& section, const std::string& key, std::string rawValue) {
  auto matches = [&](const Line& l) { return l.isEntry && l.key == key; };
  std::size_t count = 0;
  for (const Section& s : sections_)
    if (s.name == section)
      count += static_cast<std::size_t>(std::count_if(s.lines.begin(), s.lines.end(), matches));
  if (count > 0) {
    // Keep the last line of the key (the one in force) and drop older ones.
    for (Section& s : sections_) {
      if (s.name != section) continue;
      for (auto it = s.lines.begin(); it != s.lines.end();) {
        if (!matches(*it)) {
          ++it;
        } else if (count > 1) {
          it = s.lines.erase(it);
          --count;
        } else {
          it->value = std::move(rawValue);
          it->text.clear();
          return;
        }
      }
    }
  }

  Line line;
  line.isEntry = true;
  line.key = key;
  line.value = std::move(rawValue);
  Section* home = nullptr;
  for (Section& s : sections_)
    if (s.name == section && (!s.header.empty() || &s == &sections_.front())) home = &s;
  if (!home) {
    // A new section goes at the end, after a blank line like QSettings'.
    Section& last = sections_.back();
    const bool fileEmpty = sections_.size() == 1 && last.lines.empty();
    if (!fileEmpty &&
        (last.lines.empty() || !Trim(last.lines.back().text).empty() || last.lines.back().isEntry))
      last.lines.push_back({});
    sections_.push_back({section, SectionHeader(section), {}});
    home = &sections_.back();
  }
  // After the section's last entry, before the blank lines that part it from
  // the next section.
  auto it = home->lines.end();
  while (it != home->lines.begin() && !(it - 1)->isEntry && Trim((it - 1)->text).empty()) --it;
  home->lines.insert(it, std::move(line));
}

int SettingsStore::SetInt(const std::string& section, const std::string& key, int value) {
  return SetInts(section, {{key, value}});
}

int SettingsStore::SetString(const std::string& section, const std::string& key,
                             const std::string& value) {
  Reload();  // keep what other processes wrote meanwhile
  if (loadError_ != 0) return loadError_;
  Put(section, key, EscapeValue(value));
  return Save();
}

int SettingsStore::SetInts(const std::string& section, const std::map<std::string, int>& values) {
  Reload();
  if (loadError_ != 0) return loadError_;
  for (const auto& [key, value] : values) Put(section, key, std::to_string(value));
  return Save();
}

int SettingsStore::Save() {
  std::string out;
  for (const Section& s : sections_) {
    if (!s.header.empty()) out += s.header + "\n";
    for (const Line& l : s.lines) {
      if (l.isEntry && l.text.empty())
        out += EscapeKey(l.key) + "=" + l.value + "\n";
      else
        out += l.text + "\n";
    }
  }

  // Replace the file a symlink points to, not the symlink.
  std::string target = path_;
  struct stat st {};
  if (lstat(path_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = realpath(path_.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }
  const auto slash = target.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  if (int e = MakeDirs(slash == 0 ? "/" : dir)) return e;

  mode_t mode = 0600;
  if (stat(target.c_str(), &st) == 0) mode = st.st_mode & 07777;

  std::string tmp = dir + "/." + base + ".XXXXXX";
  std::vector<char> buf(tmp.begin(), tmp.end());
  buf.push_back('\0');
  int fd = mkostemp(buf.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  tmp = buf.data();
  int e = fchmod(fd, mode) != 0 ? errno : 0;
  if (e == 0) e = WriteAll(fd, out);
  if (e == 0 && fsync(fd) != 0) e = errno;
  if (close(fd) != 0 && e == 0) e = errno;
  if (e == 0 && rename(tmp.c_str(), target.c_str()) != 0) e = errno;
  if (e != 0) {
    unlink(tmp.c_str());
    return e;
  }
  // Make the rename itself durable.
  if (int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  return 0;
}

}  // namespace vrx::platform
