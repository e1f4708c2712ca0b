#pragma once
// The parameter list of one module kind: for every existing station and
// channel of the kind, the values the store holds for each row of the kind's
// outline, as a comma-separated table (lines ended by CR LF). Nothing is read
// from the modules. Texts are bytes in the code page of the language.
#include <string>
#include <string_view>

#include "loader/catalogue/classification.h"
#include "loader/output/list_pages.h"

namespace vrx::catalogue {
class Catalogue;
class StationStore;
struct ParaDef;
struct ValueContext;
}  // namespace vrx::catalogue

namespace vrx::output {

// Longest outline field taken over (longer fields are cut).
inline constexpr std::size_t kListFieldMax = 128;

// The kind of the list: 6, 7 or 8 in the Com, ProfCom and EthCom
// classifications (whatever was chosen), else the chosen kind 1..5. 0 when
// the chosen kind is none of 1..5 in the controller system (no list).
int ParameterListKind(catalogue::Classification classification, int chosenKind);

// The number of columns the print workbook is told about: 4 x stations + 4
// for kinds 1, 3, 4, 5; event stations + 4 for kind 2; 8 for kinds 6..8;
// 0 for any other kind. Needs the store's loop lists to be current.
int PrintColumnCount(const catalogue::StationStore& store, int kind);

struct ParameterListResult {
  std::string text;           // the whole table
  int columns = 0;            // value columns (stations x channels, or event stations)
  int rows = 0;               // outline rows written (after the three header lines)
  bool outlineFound = false;  // false: only the three header lines
  ListTable table;            // the same fields, for the printed form
};

// A register's value as the sheet shows it on the station's channel: "-"
// when the station's firmware lacks the register, else the formatted value.
std::string ShownValue(catalogue::StationStore& store, const catalogue::ValueContext& ctx,
                       int station, int channel, int reg, const catalogue::ParaDef& row);
// The unit shown beside a row's values, taken from the channel (loop) for
// the range types; empty for a selection.
std::string UnitText(const catalogue::ValueContext& ctx, int loop, const catalogue::ParaDef& row);

// Builds the list of kind 1..8 from the store. The store's loop lists must
// be current (RebuildLoopLists). csvMode selects the spreadsheet form of the
// values (hexadecimal words and bit patterns with a leading "'"). CR and LF
// in the comment become blanks so that it stays on the first line. A kind
// outside 1..8 gives an empty text.
ParameterListResult BuildParameterList(catalogue::StationStore& store,
                                       catalogue::Catalogue& catalogue, int kind,
                                       std::string_view comment, bool csvMode);

}  // namespace vrx::output
