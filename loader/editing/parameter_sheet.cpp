/*
 * Keeps the sheet's cached view of the station store. The constructor's Reset sizes the value and
 * state caches to kSheetRowsMax rows, and the refresh methods fill them from the store's ReadValue
 * results. Columns map to loops through the store's loop lists, picked by sheet kind, favorite
 * sub-kind and classification; loops map to station and channel as loop / 4 + 1 and loop % 4.
 * RestoreImage also sets the favorite sub-kind held in the catalogue, so a restore changes which
 * loop list is used.
 */
#include "loader/editing/parameter_sheet.h"

#include <algorithm>

namespace vrx::editing {

using catalogue::Classification;
using catalogue::kChannels;
using catalogue::kLoops;
using catalogue::kStations;
using catalogue::LoopLists;

ParameterSheet::ParameterSheet(catalogue::StationStore& store, catalogue::Catalogue& catalogue)
    : store_(store), catalogue_(catalogue) {
  // Reset must run before any refresh, since RefreshSheetCache indexes sheetValues and
  // sheetCellState by row without growing them.
  Reset();
}

void ParameterSheet::Reset() {
  groupName.clear();
  sheetRows.clear();
  relatedRows.clear();
  sheetValues.assign(kSheetRowsMax, {});
  sheetCellState.assign(kSheetRowsMax, {});
  relatedValues.fill(0);
  relatedState.fill(0);
  undo = {};
}

SheetImage ParameterSheet::SaveImage() const {
  SheetImage image;
  image.sheetKind = sheetKind;
  image.firstVisibleColumn = firstVisibleColumn;
  image.favoriteSubKind = FavoriteSubKind();
  image.sheetRows = sheetRows;
  image.relatedRows = relatedRows;
  image.sheetValues = sheetValues;
  image.sheetCellState = sheetCellState;
  image.relatedValues = relatedValues;
  image.relatedState = relatedState;
  return image;
}

void ParameterSheet::RestoreImage(const SheetImage& image) {
  sheetKind = image.sheetKind;
  firstVisibleColumn = image.firstVisibleColumn;
  SetFavoriteSubKind(image.favoriteSubKind);
  sheetRows = image.sheetRows;
  relatedRows = image.relatedRows;
  sheetValues = image.sheetValues;
  sheetCellState = image.sheetCellState;
  relatedValues = image.relatedValues;
  relatedState = image.relatedState;
}

namespace {
// The loop list of a sheet kind (and favorite sub-kind), or -1 when the
// column number is the loop itself.
int ListOf(int kind, Classification classification, int favoriteSubKind) {
  if (kind == 0) {
    if (classification != Classification::ControllerSystem) return -1;
    // Controller-system favorites use the list of their sub-kind, so sub-kind 1 is looked up as
    // kind 2.
    kind = favoriteSubKind + 1;
  }
  return catalogue::LoopListOfKind(kind);
}
}  // namespace

int ParameterSheet::LoopOfColumn(int column) const {
  if (column < 0) return -1;
  const int list = ListOf(sheetKind, store_.classification(), FavoriteSubKind());
  // With no list, the column number is the loop, from 0 to kLoops - 1.
  if (list < 0) return column < kLoops ? column : -1;
  const LoopLists& lists = store_.loopLists;
  // The event list has one column per entry and shows only the entry's first loop; the other lists
  // have four columns per entry.
  if (list == LoopLists::kEvent) {
    if (column >= lists.count[list]) return -1;
    return lists.entries[list][column][0];
  }
  // Column 9, for example, is entry 2, slot 1.
  const int entry = column / 4;
  if (entry >= lists.count[list]) return -1;
  return lists.entries[list][entry][column % 4];
}

int ParameterSheet::ColumnCount(int kind) const {
  const int list = ListOf(kind, store_.classification(), FavoriteSubKind());
  // Without a list, kind 0 and kinds 6 and up show four columns, and every other kind shows none.
  if (list < 0) return kind >= 6 || kind == 0 ? 4 : 0;
  const LoopLists& lists = store_.loopLists;
  return list == LoopLists::kEvent ? lists.count[list] : lists.count[list] * 4;
}

int ParameterSheet::ColumnsLeft(int kind) const {
  const int left = ColumnCount(kind) - firstVisibleColumn;
  // A first visible column at or past the end gives -1 rather than 0.
  return left > 0 ? left : -1;
}

std::uint16_t ParameterCellState(catalogue::StationStore& store, const catalogue::ParaDef& row,
                                 int loop, std::uint16_t& value) {
  if (loop < 0 || loop >= kLoops) return kCellAbsent;
  const int station = loop / 4 + 1, channel = loop % 4;
  if (row.reg[channel] == 0 || !store.stationExists[station]) return kCellAbsent;
  std::uint16_t ignored = 0;
  // A register that the station lacks earlier in the row makes this cell unsupported too, matching
  // RefreshSheetCache. For example, loop 9 is station 3, channel 1, so channel 0 is checked first.
  for (int c = 0; c < channel; ++c)
    if (row.reg[c] != 0 && store.ReadValue(station, row.reg[c], ignored) == 1)
      return kCellUnsupported;
  return store.ReadValue(station, row.reg[channel], value) == 1 ? kCellUnsupported : kCellValid;
}

void ParameterSheet::RefreshSheetCache() {
  // Rows past kSheetRowsMax are never cached, since the caches hold only that many rows.
  const int rows = std::min<int>(static_cast<int>(sheetRows.size()), kSheetRowsMax);
  for (int r = 0; r < rows; ++r) {
    const catalogue::ParaDef& def = sheetRows[r];
    for (int station = 1; station <= kStations; ++station) {
      bool earlierUnsupported = false;
      for (int c = 0; c < kChannels; ++c) {
        const int loop = 4 * (station - 1) + c;
        std::uint16_t& state = sheetCellState[r][loop];
        const int reg = def.reg[c];
        if (reg == 0 || !store_.stationExists[station]) {
          state = kCellAbsent;
          continue;
        }
        // Once a channel's register reads as unsupported, the later channels of the same station
        // in this row are unsupported without being read.
        if (earlierUnsupported) {
          state = kCellUnsupported;
          continue;
        }
        std::uint16_t value = 0;
        if (store_.ReadValue(station, reg, value) == 1) {
          state = kCellUnsupported;
          earlierUnsupported = true;
        } else {
          // Only valid cells overwrite the cached value; absent and unsupported cells keep
          // whatever value was there.
          sheetValues[r][loop] = value;
          state = kCellValid;
        }
      }
    }
  }
}

void ParameterSheet::RefreshRelatedCache(int loop) {
  if (loop < 0 || loop >= kLoops) return;
  const int station = loop / 4 + 1, channel = loop % 4;
  const int rows = std::min<int>(static_cast<int>(relatedRows.size()), kSheetRowsMax);
  for (int r = 0; r < rows; ++r) {
    const int reg = relatedRows[r].reg[channel];
    if (reg == 0 || !store_.stationExists[station]) {
      relatedState[r] = kCellAbsent;
      continue;
    }
    std::uint16_t value = 0;
    if (store_.ReadValue(station, reg, value) == 1) {
      relatedState[r] = kCellUnsupported;
    } else {
      relatedValues[r] = value;
      relatedState[r] = kCellValid;
    }
  }
}

void ParameterSheet::ClearSheetCellState() {
  // Every state becomes 0, which is kCellValid, and the values are left as they are.
  for (auto& row : sheetCellState) row.fill(0);
}

std::string ParameterSheet::FormatSheetCell(const catalogue::ValueContext& ctx, int loop,
                                            int rowIndex) const {
  // Both vectors are checked: the rows have the length loaded, while the values cache is sized by
  // Reset or copied in by RestoreImage.
  if (loop < 0 || loop >= kLoops || rowIndex < 0 ||
      rowIndex >= static_cast<int>(sheetRows.size()) ||
      rowIndex >= static_cast<int>(sheetValues.size()))
    return {};
  return catalogue::FormatValue(ctx, loop, sheetValues[rowIndex][loop], sheetRows[rowIndex]);
}

bool ParameterSheet::ReadOnlyCell(const catalogue::ValueContext& ctx, bool useRelated, int loop,
                                  int rowIndex) const {
  const auto& rows = useRelated ? relatedRows : sheetRows;
  // An index outside the rows counts as read-only, so no edit reaches a missing row.
  if (rowIndex < 0 || rowIndex >= static_cast<int>(rows.size())) return true;
  return catalogue::ReadOnlyRow(ctx, loop, rows[rowIndex]);
}

bool ParameterSheet::IsReadOnly(const catalogue::ValueContext& ctx, bool useRelated, int loop,
                                int rowIndex, const catalogue::TextTable& texts,
                                platform::UserPort* port) const {
  // The user is told only when the cell is read-only.
  if (!ReadOnlyCell(ctx, useRelated, loop, rowIndex)) return false;
  catalogue::TellReadOnly(texts, port);
  return true;
}

}  // namespace vrx::editing
