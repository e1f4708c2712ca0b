#pragma once
// Field readers for the comma-separated tables. Fields are separated by ","
// without quoting; lines end in CR LF. Every reader works on a position in a
// text and never changes the text. A text ends at its size or at its first
// NUL byte, whichever comes first.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace vrx::catalogue {

inline constexpr std::size_t kNoNext = std::string_view::npos;

// A text up to its first NUL byte (all of it when it has none): what every
// reader here reads. A walk over many fields cuts its text once and hands
// it on as this, so that the NUL is looked for once per text, not once per
// field (which made a table's reading grow with the square of its size).
class TableText {
 public:
  explicit TableText(std::string_view text) : text_(text.substr(0, text.find('\0'))) {}
  std::string_view View() const { return text_; }

 private:
  std::string_view text_;
};

// Copies the characters from pos up to the next "," or CR LF (whichever comes
// first, or the end of the text), cut to max characters, into out. When the
// field ended at a comma next is the position after it, else kNoNext.
// Returns 1 when the field is not empty, else 0 with out empty.
int ReadField(std::string_view text, std::size_t pos, std::size_t max, std::string& out,
              std::size_t& next);

// Like ReadField, but a field that ends at the line end (or at the end of
// the text) gives next = the first position of the following line and
// atEol = 1; a field ended by a comma gives atEol = 0.
int ReadFieldEol(std::string_view text, std::size_t pos, std::size_t max, std::string& out,
                 std::size_t& next, int& atEol);
// ReadFieldEol's field as a view into the text, for walks over many fields.
std::string_view FieldAt(TableText text, std::size_t pos, std::size_t max, std::size_t& next,
                         int& atEol);

// Finds the first occurrence of key anywhere in the text; the value is what
// follows the key up to the next "," or CR LF, whichever comes first. Found
// and not empty: out = value, result 1. Else out = fallback, result 0.
int FindValueAfterKey(std::string_view text, std::string_view key, std::string& out,
                      std::string_view fallback);

// Copies the line starting at offset from, with its CR LF, into out. Returns
// the offset of the next line, or -99 when no CR LF ends before offset to.
long ReadLine(std::string_view text, std::size_t from, std::size_t to, std::string& out);

// Finds "," + key + "," and returns in out the field that follows the key on
// that line (at most 128 characters). Result 0 found, -1 not found, -2 when
// the key is empty.
int FindFieldAfter(std::string_view text, std::string_view key, std::string& out);

// Walks an outline table: the first line is its header and is skipped; every
// other line gives up to three fields (group, subgroup, identifier), each cut
// to maxField characters; fields after the third are ignored, and a line that
// ends early leaves the rest empty. fn returns false to stop the walk.
// Outline fields are names and identifiers; longer ones are cut.
inline constexpr std::size_t kOutlineFieldMax = 1024;

using OutlineLineFn = std::function<bool(const std::string& group, const std::string& subgroup,
                                         const std::string& id)>;
void ForEachOutlineLine(std::string_view text, std::size_t maxField, const OutlineLineFn& fn);

}  // namespace vrx::catalogue
