/*
 * Builds the parameter list of one kind as CSV text and, in the same pass, as a ListTable for
 * printing, so the file and the printed form hold the same cells. ColumnsOf chooses the (station,
 * channel) columns, either from the store's loop list for the kind or, for kinds 6..8, from the
 * existing stations. BuildParameterList writes three header lines and then walks the kind's
 * outline. For each outline row it looks up the definition, formats each column's register through
 * ShownValue and adds the unit from UnitText.
 */
#include "loader/output/parameter_list.h"

#include <memory>
#include <vector>

#include "loader/catalogue/csv_fields.h"
#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/para_def.h"
#include "loader/catalogue/station_store.h"
#include "loader/catalogue/value_format.h"

namespace vrx::output {

using catalogue::Catalogue;
using catalogue::LoopLists;
using catalogue::ParaDef;
using catalogue::StationStore;

namespace {

constexpr const char* kLineEnd = "\r\n";

struct Column {
  int station;  // 1..32
  int channel;  // 0..3
  // Station 1..32 and channel 0..3 give a loop index; for example, station 3, channel 1 gives 4 *
  // 2 + 1 = 9.
  int Loop() const { return 4 * (station - 1) + channel; }
};

std::vector<Column> ColumnsOf(const StationStore& store, int kind) {
  std::vector<Column> columns;
  const int list = catalogue::LoopListOfKind(kind);
  if (list >= 0) {
    const int count = store.loopLists.count[list];
    for (int e = 0; e < count && e < catalogue::kStations; ++e) {
      // The entry's first loop divided by 4 gives the station; loop 9 gives 9 / 4 + 1 = 3.
      const int station = store.loopLists.entries[list][e][0] / 4 + 1;
      if (kind == 2) {
        columns.push_back({station, 0});
      } else {
        for (int c = 0; c < catalogue::kChannels; ++c) columns.push_back({station, c});
      }
    }
  } else if (kind >= 6 && kind <= 8) {
    for (int s = 1; s <= catalogue::kStations; ++s) {
      // Kinds 6..8 take every existing station for which StationApplies returns 0 for the kind,
      // with all four channels.
      if (!store.stationExists[s] || store.StationApplies(s, kind) != 0) continue;
      for (int c = 0; c < catalogue::kChannels; ++c) columns.push_back({s, c});
    }
  }
  return columns;
}

// Only CR and LF are replaced, one blank each, so the length stays the same.
std::string OneLine(std::string_view text) {
  std::string s(text);
  for (char& ch : s)
    if (ch == '\r' || ch == '\n') ch = ' ';
  return s;
}

// These three types take their unit from the channel's special option instead of the definition's
// text 0.
bool RangeType(const ParaDef& row) {
  return row.dataType == catalogue::para_type::RangeDecimal ||
         row.dataType == catalogue::para_type::SpanDecimal ||
         row.dataType == catalogue::para_type::AlarmSetting;
}

}  // namespace

std::string ShownValue(StationStore& store, const catalogue::ValueContext& ctx, int station,
                       int channel, int reg, const ParaDef& row) {
  std::uint16_t raw = 0;
  // A ReadValue result of 1 shows "-". Any other result formats raw, which is still 0 if the call
  // left it alone.
  if (store.ReadValue(station, reg, raw) == 1) return "-";
  // This is the same loop index as Column::Loop.
  return catalogue::FormatValue(ctx, 4 * (station - 1) + channel, raw, row);
}

std::string UnitText(const catalogue::ValueContext& ctx, int loop, const ParaDef& row) {
  // The loop is used only for the range types, so the other types may be passed -1.
  if (row.dataType == catalogue::para_type::Selection) return {};
  if (RangeType(row)) return catalogue::SpecialOptionText(ctx, loop);
  return std::string(row.Text(0));
}

int ParameterListKind(catalogue::Classification classification, int chosenKind) {
  // A communication classification maps to its number plus 5, whatever kind was chosen.
  if (catalogue::IsCommunication(classification)) return catalogue::ToInt(classification) + 5;
  return chosenKind >= 1 && chosenKind <= 5 ? chosenKind : 0;
}

int PrintColumnCount(const StationStore& store, int kind) {
  const int list = catalogue::LoopListOfKind(kind);
  // The 4 extra columns are the three name columns and the unit. For example, kind 1 with 3
  // stations gives 4 * 3 + 4 = 16.
  if (kind == 2) return store.loopLists.count[list] + 4;
  if (list >= 0) return 4 * store.loopLists.count[list] + 4;
  if (kind >= 6 && kind <= 8) return 8;
  return 0;
}

ParameterListResult BuildParameterList(StationStore& store, Catalogue& catalogue, int kind,
                                       std::string_view comment, bool csvMode) {
  ParameterListResult out;
  // The early return leaves columns and rows at 0, outlineFound false and the text empty.
  if (kind < 1 || kind > 8) return out;
  const std::vector<Column> columns = ColumnsOf(store, kind);
  out.columns = static_cast<int>(columns.size());

  std::string& t = out.text;
  out.table.comment = OneLine(comment);
  t += OneLine(comment);
  t += ",";
  t += kLineEnd;
  t += ",";
  t += kLineEnd;
  t += "[1],[2],[3],";
  for (const Column& col : columns) {
    std::string header;
    // Kinds 6..8 get an empty header, which still takes its cell and comma.
    if (kind == 2)
      header = std::to_string(col.station);
    else if (kind < 6)
      header = std::to_string(col.station) + " - (" + std::to_string(col.channel + 1) + ")";
    t += header + ",";
    out.table.headers.push_back(header);
    out.table.columnStation.push_back(col.station);
  }
  t += "unit,";
  t += kLineEnd;

  std::string outlinePath;
  // Without an outline path or table, the result keeps only the three header lines and rows stays
  // 0.
  if (catalogue.ListFilePath(kind, outlinePath) != catalogue::kTableOk) return out;
  auto outline = catalogue.Table(outlinePath);
  if (!outline) return out;
  out.outlineFound = true;

  const catalogue::ValueContext ctx{store, catalogue.specialRegs, csvMode};
  const std::string_view text = outline->Text();
  // One definition buffer is reused for every outline line; FindDefinition overwrites it when a
  // row is found.
  auto row = std::make_unique<ParaDef>();
  catalogue::ForEachOutlineLine(
      text, kListFieldMax,
      [&](const std::string& group, const std::string& subgroup, const std::string& id) {
        const std::string f[3] = {group, subgroup, id};
        // Blank outline lines write nothing and are not counted in rows.
        if (f[0].empty() && f[1].empty() && f[2].empty()) return true;  // a blank line
        const bool found =
            !f[2].empty() && catalogue.FindDefinition(kind, f[2], *row) == catalogue::kTableOk;
        std::string line = f[0] + "," + f[1] + ",";
        ListRow& fields = out.table.rows.emplace_back();
        fields.group = f[0];
        fields.subgroup = f[1];
        fields.values.resize(columns.size());
        if (!found) {
          // An unknown row keeps the column count: an empty name, one comma per column and an
          // empty unit. Its table values stay the empty strings from resize.
          line += ",";
          line.append(columns.size(), ',');
          line += ",";
        } else {
          fields.name = row->Name();
          line += std::string(row->Name()) + ",";
          std::size_t index = 0;
          int firstShown = -1;
          for (const Column& col : columns) {
            const int reg = row->reg[col.channel];
            // Register 0 means the row has no register on this channel. Such cells, and cells of
            // absent stations, stay empty in both forms.
            if (reg == 0 || !store.stationExists[col.station]) {
              line += ",";
              ++index;
              continue;
            }
            std::string cell = ShownValue(store, ctx, col.station, col.channel, reg, *row);
            // A value on a channel that does not carry the row becomes a single blank, while "-"
            // is kept. firstShown takes the loop of the first carried value.
            if (cell != "-" && !catalogue::ChannelCarries(ctx, col.Loop(), kind, 0, *row)) {
              cell = " ";
            } else if (cell != "-" && firstShown < 0) {
              firstShown = col.Loop();
            }
            line += cell + ",";
            fields.values[index++] = cell;
          }
          // The range types take their unit from the first channel shown.
          if (firstShown >= 0 || !RangeType(*row)) fields.unit = UnitText(ctx, firstShown, *row);
          line += fields.unit + ",";
        }
        t += line;
        t += kLineEnd;
        // Only written outline lines are counted, not the three header lines.
        ++out.rows;
        return true;
      });
  return out;
}

}  // namespace vrx::output
