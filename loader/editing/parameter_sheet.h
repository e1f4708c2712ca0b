#pragma once
// What the parameter sheet shows, apart from any widget: the sheet kind and
// first visible column, the rows of the sheet and of the related-parameter
// screen, and the caches of their values and cell states, read from the
// station store. The windows paint from these caches only.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/para_def.h"
#include "loader/catalogue/station_store.h"
#include "loader/catalogue/value_format.h"

namespace vrx::editing {

inline constexpr int kSheetRowsMax = 200;

// Cell states of the caches.
inline constexpr std::uint16_t kCellValid = 0;
inline constexpr std::uint16_t kCellUnsupported = 1;  // painted "-"
inline constexpr std::uint16_t kCellAbsent = 2;       // painted blank

// What the sheet's cell of a parameter on a loop holds, as RefreshSheetCache
// finds it: kCellAbsent (no register on the channel, or no station),
// kCellUnsupported (the station lacks it, or an earlier channel's register
// of the row), or kCellValid with value set.
std::uint16_t ParameterCellState(catalogue::StationStore& store, const catalogue::ParaDef& row,
                                 int loop, std::uint16_t& value);

// The sheet's undo buffer: a region of cells and the values they held
// before the last change, in the order they were changed. Each entry also
// names the loop and register it was taken from: the rows on screen change
// with the group, and an undo must not put a value into another parameter
// that happens to stand at the same place (-1 and 0 when not known).
struct UndoEntry {
  int column = 0;
  int row = 0;
  int dataType = 0;
  std::uint16_t value = 0;
  int loop = -1;
  int reg = 0;
};
struct UndoBuffer {
  int startColumn = 0, startRow = 0, endColumn = 0, endRow = 0;
  std::vector<UndoEntry> entries;
  // A single cell's change replaces whatever the buffer held.
  void SetSingle(int column, int row, int dataType, std::uint16_t oldValue, int loop = -1,
                 int reg = 0) {
    startColumn = endColumn = column;
    startRow = endRow = row;
    entries.assign(1, UndoEntry{column, row, dataType, oldValue, loop, reg});
  }
};

// A copy of the rows and caches, taken by the comparisons with the store's
// image and put back with it.
struct SheetImage {
  int sheetKind = 1;
  int firstVisibleColumn = 0;
  int favoriteSubKind = 0;
  std::vector<catalogue::ParaDef> sheetRows;
  std::vector<catalogue::ParaDef> relatedRows;
  std::vector<std::array<std::uint16_t, catalogue::kLoops>> sheetValues;
  std::vector<std::array<std::uint16_t, catalogue::kLoops>> sheetCellState;
  std::array<std::uint16_t, kSheetRowsMax> relatedValues{};
  std::array<std::uint16_t, kSheetRowsMax> relatedState{};
};

class ParameterSheet {
 public:
  // The store and the catalogue outlive the sheet.
  ParameterSheet(catalogue::StationStore& store, catalogue::Catalogue& catalogue);

  int sheetKind = 1;
  int firstVisibleColumn = 0;

  // The favorites' sub-kind (0 control, 1 event, 2..4 analog). The catalogue
  // keeps it, since it also picks the favorites' definition file.
  int FavoriteSubKind() const { return catalogue_.favoriteSubKind; }
  void SetFavoriteSubKind(int subKind) { catalogue_.favoriteSubKind = subKind; }

  // The name of the group on screen (the tree's node text after its number).
  std::string groupName;
  std::vector<catalogue::ParaDef> sheetRows;    // at most 200
  std::vector<catalogue::ParaDef> relatedRows;  // at most 200
  // 200 rows x 128 loops.
  std::vector<std::array<std::uint16_t, catalogue::kLoops>> sheetValues;
  std::vector<std::array<std::uint16_t, catalogue::kLoops>> sheetCellState;
  std::array<std::uint16_t, kSheetRowsMax> relatedValues{};
  std::array<std::uint16_t, kSheetRowsMax> relatedState{};
  UndoBuffer undo;

  // The loop of a column of the current sheet kind, -1 past the last.
  int LoopOfColumn(int column) const;
  int ColumnCount(int kind) const;
  // Columns from the first visible one to the end, or -1 when none.
  int ColumnsLeft(int kind) const;

  // 0 when the station's module belongs on a sheet of kind, else -1.
  int StationApplies(int station, int kind) const {
    return store_.StationApplies(station, kind, FavoriteSubKind());
  }

  void RefreshSheetCache();
  void RefreshRelatedCache(int loop);
  void ClearSheetCellState();
  // Empties rows and caches, as at start-up.
  void Reset();

  SheetImage SaveImage() const;
  void RestoreImage(const SheetImage& image);

  // The text of a cached sheet cell; empty for a row or loop outside the sheet.
  std::string FormatSheetCell(const catalogue::ValueContext& ctx, int loop, int rowIndex) const;
  // Whether a cell of the sheet (or of the related screen) is read-only;
  // IsReadOnly also tells the user so.
  bool ReadOnlyCell(const catalogue::ValueContext& ctx, bool useRelated, int loop,
                    int rowIndex) const;
  bool IsReadOnly(const catalogue::ValueContext& ctx, bool useRelated, int loop, int rowIndex,
                  const catalogue::TextTable& texts, platform::UserPort* port) const;

  // The store the caches are read from (and whose notices say when).
  catalogue::StationStore& Store() const { return store_; }

 private:
  catalogue::StationStore& store_;
  catalogue::Catalogue& catalogue_;
};

}  // namespace vrx::editing
