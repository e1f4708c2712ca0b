/*
 * Reads comma-separated table fields by position without copying or changing the text. Every
 * reader first cuts its text at the first NUL through TableText; FindFieldEnd finds the end of a
 * field at a comma or CR LF. FieldAt is the core for walks over many fields, and
 * ForEachOutlineLine uses it to read a table line by line, passing the first three fields of each
 * line after the header to a callback.
 */
#include "loader/catalogue/csv_fields.h"

namespace vrx::catalogue {

namespace {

std::string_view Terminated(std::string_view text) {
  return TableText(text).View();
}

// End of the field that starts at pos: the first "," or CR LF, or the end.
struct FieldEnd {
  std::size_t end;  // one past the last character of the field
  bool comma;       // ended at a comma
  bool crlf;        // ended at a CR LF
};

// Checks character by character, so whichever of comma or CR LF comes first ends the field; a lone
// CR is an ordinary character.
FieldEnd FindFieldEnd(std::string_view text, std::size_t pos) {
  for (std::size_t i = pos; i < text.size(); ++i) {
    if (text[i] == ',') return {i, true, false};
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') return {i, false, true};
  }
  return {text.size(), false, false};
}

}  // namespace

int ReadField(std::string_view text, std::size_t pos, std::size_t max, std::string& out,
              std::size_t& next) {
  text = Terminated(text);
  out.clear();
  next = kNoNext;
  // A position at or past the end gives an empty field and next = kNoNext.
  if (pos >= text.size()) return 0;
  FieldEnd fe = FindFieldEnd(text, pos);
  std::size_t len = fe.end - pos;
  // The copy is cut to max, but next is still computed from the full field, so a long field is
  // skipped as a whole.
  out.assign(text.substr(pos, len < max ? len : max));
  if (fe.comma) next = fe.end + 1;
  return out.empty() ? 0 : 1;
}

int ReadFieldEol(std::string_view text, std::size_t pos, std::size_t max, std::string& out,
                 std::size_t& next, int& atEol) {
  out.assign(FieldAt(TableText(text), pos, max, next, atEol));
  return out.empty() ? 0 : 1;
}

// Takes an already cut text, so a walk over many fields looks for the NUL once rather than once
// per field.
std::string_view FieldAt(TableText cut, std::size_t pos, std::size_t max, std::size_t& next,
                         int& atEol) {
  const std::string_view text = cut.View();
  // At or past the end: an empty field that counts as a line end, with next at the end so a walk
  // stops.
  if (pos >= text.size()) {
    next = text.size();
    atEol = 1;
    return {};
  }
  FieldEnd fe = FindFieldEnd(text, pos);
  std::size_t len = fe.end - pos;
  if (fe.comma) {
    next = fe.end + 1;
    atEol = 0;
  } else {
    // A CR LF end steps past both characters; a field that ran to the end of the text leaves next
    // at the end.
    next = fe.crlf ? fe.end + 2 : fe.end;
    atEol = 1;
  }
  return text.substr(pos, len < max ? len : max);
}

// An empty key is treated as not found. The first occurrence is the only one tried: if it is
// followed directly by a comma or CR LF, the result is the fallback even when a later occurrence
// has a value.
int FindValueAfterKey(std::string_view text, std::string_view key, std::string& out,
                      std::string_view fallback) {
  text = Terminated(text);
  std::size_t k = key.empty() ? std::string_view::npos : text.find(key);
  if (k != std::string_view::npos) {
    std::size_t pos = k + key.size();
    FieldEnd fe = FindFieldEnd(text, pos);
    if (fe.end > pos) {
      out.assign(text.substr(pos, fe.end - pos));
      return 1;
    }
  }
  out.assign(fallback);
  return 0;
}

// For example, with text "ab\r\ncd\r\n", from 0 and to 8, out becomes "ab\r\n" and the result is
// 4. A CR LF ending past to gives -99.
long ReadLine(std::string_view text, std::size_t from, std::size_t to, std::string& out) {
  text = Terminated(text);
  out.clear();
  if (to > text.size()) to = text.size();
  if (from >= to) return -99;
  std::size_t crlf = text.find("\r\n", from);
  if (crlf == std::string_view::npos || crlf + 2 > to) return -99;
  out.assign(text.substr(from, crlf + 2 - from));
  return static_cast<long>(crlf + 2);
}

// The key must sit between two commas, so a key in a line's first field is never found; the value
// after it is cut to 128 characters.
int FindFieldAfter(std::string_view text, std::string_view key, std::string& out) {
  text = Terminated(text);
  out.clear();
  if (key.empty()) return -2;
  std::string pattern;
  pattern.reserve(key.size() + 2);
  pattern += ',';
  pattern += key;
  pattern += ',';
  std::size_t k = text.find(pattern);
  if (k == std::string_view::npos) return -1;
  std::size_t pos = k + pattern.size();
  FieldEnd fe = FindFieldEnd(text, pos);
  std::size_t len = fe.end - pos;
  out.assign(text.substr(pos, len < 128 ? len : 128));
  return 0;
}

namespace {
// The fields of the line at pos (the first three kept); pos moves to the
// next line.
void ReadOutlineLine(TableText text, std::size_t maxField, std::size_t& pos, std::string (&f)[3]) {
  for (auto& s : f) s.clear();
  std::size_t next = 0;
  int eol = 0;
  for (int i = 0; pos < text.View().size(); ++i) {
    const std::string_view field = FieldAt(text, pos, maxField, next, eol);
    if (i < 3) f[i] = field;
    // Guards the walk: if a field does not move pos forward, pos is set to the end and the walk
    // stops instead of looping.
    if (next <= pos) {
      pos = text.View().size();
      break;
    }
    pos = next;
    if (eol) break;
  }
}
}  // namespace

// The header line is read and dropped. Text ending in CR LF ends the loop at its size, so no empty
// line is passed to fn.
void ForEachOutlineLine(std::string_view text, std::size_t maxField, const OutlineLineFn& fn) {
  const TableText cut(text);
  std::size_t pos = 0;
  std::string f[3];
  ReadOutlineLine(cut, maxField, pos, f);  // the header
  while (pos < cut.View().size()) {
    ReadOutlineLine(cut, maxField, pos, f);
    if (!fn(f[0], f[1], f[2])) return;
  }
}

}  // namespace vrx::catalogue
