/*
 * Reads and writes the trend definition text, and links each pen to its catalogue row.
 * ReadTrendDefinitions finds each "Group<n>" line and reads the eight lines after it as pens. A
 * pen on a station or channel that cannot exist keeps its raw line in keptLine, and
 * FormatTrendDefinitions writes that line back unchanged. LoadPenDefinitions matches each item
 * text to a row and sets penDefs and penFlags. PenRealText reads both of these to choose the
 * decimals, so formatting should follow loading the rows.
 */
#include "loader/trend/trend_definition.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>

#include "common/parse_int.h"
#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/value_format.h"

namespace vrx::trend {

namespace {

// Splits on LF and drops one trailing CR from each line. A final LF adds no empty line because the
// loop ends at the text's end: "a\r\nb\n" gives "a" and "b". An empty text gives no lines.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    pos = end + 1;
  }
  return lines;
}

// Always returns at least one field, so callers may index [0]: "a,,b" gives "a", "" and "b", and
// "" gives one empty field.
std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t comma = line.find(',', pos);
    if (comma == std::string_view::npos) {
      fields.push_back(line.substr(pos));
      return fields;
    }
    fields.push_back(line.substr(pos, comma - pos));
    pos = comma + 1;
  }
}

std::string Cut(std::string_view s, std::size_t limit) {
  return std::string(s.substr(0, limit));
}

// A decimal integer as atoi reads it (0 without digits).
int LeadingInt(std::string_view s) {
  return LeadingIntOrZero<int>(s);
}

// An empty line (past the end of the text) gives station 0 and channel 0, which are clamped to
// index 0. It is neither complete nor in range, so the pen is unused, and no line is kept because
// the line is empty.
void ReadPenLine(std::string_view line, std::string_view unusedText, TrendGroup& g, int pen) {
  const auto f = SplitFields(line);
  auto field = [&](std::size_t i) { return i < f.size() ? f[i] : std::string_view(); };
  // Exactly six fields are not required: extra fields are allowed, but each of the first six must
  // be non-empty.
  bool complete = f.size() >= 6;
  for (std::size_t i = 0; i < 6 && complete; ++i) complete = !field(i).empty();
  const int station = LeadingInt(field(1));
  const int channel = LeadingInt(field(2));
  // Stored zero-based after clamping, e.g. station 17 becomes index 15; the range check below uses
  // the unclamped numbers.
  g.station[pen] = std::clamp(station, 1, 16) - 1;
  g.channel[pen] = std::clamp(channel, 1, 4) - 1;
  g.itemName[pen] = Cut(field(3), kNameLimit);
  g.scaleMin[pen] = ParseReal(field(4));
  g.scaleMax[pen] = ParseReal(field(5));
  // A pen on a station or channel that cannot exist is not sampled rather
  // than moved to another one, and keeps its line for the file (unless the
  // group is short of pen lines and this is the next group's line).
  const bool inRange = PenPlaceExists(station, channel);
  const bool groupLine = field(0).substr(0, 5) == "Group";
  g.keptLine[pen] = inRange || groupLine ? std::string() : std::string(line);
  // Unused (1) unless complete, in range and naming an item. For "3,17,2,Temp,0,100" the station
  // is out of range, so the pen is unused and the whole line is kept.
  g.penUnused[pen] = complete && inRange && !ItemMeansUnused(g.itemName[pen], unusedText) ? 0 : 1;
}

// The shortest text that reads back as x, for a value whose row is unknown.
std::string ShortestReal(double x) {
  // Fixed notation, as the reader takes no exponent.
  char buf[400];
  // Without a precision, fixed to_chars gives the fewest digits that read back as x; on an error
  // the text is "0".
  const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
  return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0");
}

}  // namespace

std::string KeptPenField(const TrendGroup& group, int pen, int field) {
  // An out-of-range pen or field, or a pen with no kept line, gives an empty string.
  if (pen < 0 || pen >= kPens || field < 0) return {};
  const auto f = SplitFields(group.keptLine[static_cast<std::size_t>(pen)]);
  return static_cast<std::size_t>(field) < f.size()
             ? std::string(f[static_cast<std::size_t>(field)])
             : std::string();
}

bool ItemMeansUnused(std::string_view item, std::string_view unusedText) {
  if (item.empty()) return true;
  // An empty unusedText matches nothing, so then only an empty item counts as unused; otherwise
  // any substring match counts, e.g. text "X" matches item "aXb".
  return !unusedText.empty() && item.find(unusedText) != std::string_view::npos;
}

double ParseReal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  text.remove_prefix(i);
  // from_chars accepts a leading '-' but not '+', so one '+' is skipped here. " +12.5abc" gives
  // 12.5, "1e3" gives 1 because fixed format stops at 'e', and "abc" gives 0.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  double x = 0;
  const auto r =
      std::from_chars(text.data(), text.data() + text.size(), x, std::chars_format::fixed);
  if (r.ec != std::errc()) return 0;
  return x;
}

void ReadTrendDefinitions(std::string_view text, std::string_view unusedText,
                          TrendDefinitionSet& set) {
  const auto lines = SplitLines(text);
  std::size_t from = 0;
  // Each search starts after the previous group found. If Group3 stands before Group2 in the file,
  // Group2 is read and the search for Group3 begins after it, so Group3 keeps its old values.
  for (int n = 1; n <= kGroups; ++n) {
    const std::string tag = "Group" + std::to_string(n);
    std::size_t at = from;
    while (at < lines.size() && SplitFields(lines[at])[0] != tag) ++at;
    if (at >= lines.size()) continue;  // the group keeps what it had
    const auto f = SplitFields(lines[at]);
    TrendGroup& g = set.groups[static_cast<std::size_t>(n - 1)];
    // Only the first four characters count, and a negative value becomes 0, e.g. "12345" gives
    // 1234.
    g.cycleSeconds = f.size() > 1 ? std::max(0, LeadingInt(f[1].substr(0, kCycleLimit))) : 0;
    g.groupName = f.size() > 2 ? Cut(f[2], kNameLimit) : std::string();
    for (int pen = 0; pen < kPens; ++pen) {
      const std::size_t li = at + 1 + static_cast<std::size_t>(pen);
      ReadPenLine(li < lines.size() ? lines[li] : std::string_view(), unusedText, g, pen);
    }
    from = at + 1;
  }
}

int PenDecimals(const catalogue::ValueContext& values, int loop, const catalogue::ParaDef& row) {
  namespace t = catalogue::para_type;
  switch (row.dataType) {
    case t::Decimal: return std::clamp(row.decimals, 0, catalogue::kDecimalsLimit);
    case t::RangeDecimal:
    case t::SpanDecimal:
    case t::AlarmSetting:
    case t::ChannelDecimal: return catalogue::DecimalsOf(values, loop, row.decimals);
    default: return 0;
  }
}

std::string FormatTrendDefinitions(const TrendDefinitionSet& set,
                                   const catalogue::ValueContext& values) {
  std::string out;
  char line[256];
  for (int n = 0; n < kGroups; ++n) {
    const TrendGroup& g = set.groups[static_cast<std::size_t>(n)];
    // The trailing ",,," pads the group line to six fields, like a pen line.
    out += "Group" + std::to_string(n + 1) + "," + std::to_string(g.cycleSeconds) + "," +
           g.groupName + ",,,\r\n";
    for (int pen = 0; pen < kPens; ++pen) {
      if (const std::string& kept = g.keptLine[static_cast<std::size_t>(pen)]; !kept.empty()) {
        out += kept + "\r\n";
        continue;
      }
      auto real = [&](double x) { return PenRealText(set, n, pen, x, values); };
      // Station and channel are held zero-based and written one-based.
      std::snprintf(line, sizeof line, "%d,%d,%d,", pen + 1, g.station[pen] + 1,
                    g.channel[pen] + 1);
      out += line;
      out += g.itemName[pen] + "," + real(g.scaleMin[pen]) + "," + real(g.scaleMax[pen]) + "\r\n";
    }
  }
  return out;
}

std::string PenRealText(const TrendDefinitionSet& set, int group, int pen, double x,
                        const catalogue::ValueContext& values) {
  // The row counts as known only with a non-empty id and a zero flag.
  const catalogue::ParaDef& row = set.PenDef(group, pen);
  const TrendGroup& g = set.groups[static_cast<std::size_t>(group)];
  // Without the pen's row its decimals are unknown: the value is kept as it
  // is rather than cut to a guess.
  const bool known =
      row.id[0] != '\0' && set.penFlags[static_cast<std::size_t>(group * kPens + pen)] == 0;
  if (!known) return ShortestReal(x);
  // The loop number is station index * 4 + channel index, e.g. station index 2 and channel index 1
  // give loop 9.
  return catalogue::FormatReal(x, PenDecimals(values, g.station[pen] * 4 + g.channel[pen], row));
}

int LoadPenDefinitions(catalogue::Catalogue& catalogue, std::string_view addContList,
                       TrendDefinitionSet& set) {
  if (addContList.empty()) return 0;
  // Every row once; the pens then take theirs by whole name (the item texts
  // are the rows' names) or, failing that, by identifier, so a name that
  // stands anywhere in its line, or inside a longer word, finds its own row.
  std::vector<catalogue::ParaDef> rows;
  catalogue::ParaDef row;
  // Every row visited is copied into rows before any pen is matched.
  catalogue.ForEachDefinitionRow(addContList, row, [&](catalogue::ParaDef& r) {
    rows.push_back(r);
    return true;
  });
  // emplace keeps the first row for a repeated id or name.
  std::map<std::string, std::size_t, std::less<>> byId, byName;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    byId.emplace(std::string(rows[i].Id()), i);
    if (!rows[i].Name().empty()) byName.emplace(std::string(rows[i].Name()), i);
  }
  int flagged = 0;
  for (int g = 0; g < kGroups; ++g) {
    for (int pen = 0; pen < kPens; ++pen) {
      const std::string& item = set.groups[static_cast<std::size_t>(g)].itemName[pen];
      auto& flag = set.penFlags[static_cast<std::size_t>(g * kPens + pen)];
      // Set to 1 first and cleared only on a match, so a flagged pen keeps its earlier penDefs
      // row.
      flag = 1;
      if (item.empty()) {
        ++flagged;
        continue;
      }
      std::size_t found = rows.size();
      // The name is tried before the id: an item that is one row's name and another row's id takes
      // the row with that name.
      if (auto in = byName.find(item); in != byName.end())
        found = in->second;
      else if (auto it = byId.find(item); it != byId.end())
        found = it->second;
      if (found == rows.size()) {
        ++flagged;
        continue;
      }
      set.PenDef(g, pen) = rows[found];
      flag = 0;
    }
  }
  return flagged;
}

}  // namespace vrx::trend
