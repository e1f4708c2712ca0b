/*
 * Builds a station's model code through ten option lists, one per position 4..13, filled from text
 * table rows that depend on the kind group chosen at position 4. The static tables map group and
 * position to rows. Start either rebuilds the lists and selections from an incoming code
 * (FillFromCode) or begins a new code (Reset); both end with the position-5 rule and positions
 * 6..13 enabled. Select changes one list's selection and, at position 4, refills positions 5..13
 * through KindChanged. Confirm turns the selections into a code, and Register returns that code
 * only once one has been shown.
 */
#include "loader/setup/pilc_builder.h"

#include "loader/catalogue/text_table.h"

namespace vrx::setup {

namespace {

using Rows = std::span<const int>;

// Text table rows per position 4..13, one table per group.
constexpr int kControl4[] = {250, 251, 276, 277, 278}, kControl5[] = {252, 253, 271},
              kControl6[] = {254, 255, 256}, kControl7[] = {258, 259, 260, 261},
              kControl8[] = {263}, kControl9[] = {264}, kControl10[] = {265, 266},
              kControl11[] = {267, 268}, kControl12[] = {269}, kControl13[] = {270};
// The analog group's position 4 lists rows 276..278, the same rows kControl4 ends with. A new code
// on stations 1..16 can therefore pick an analog kind, while an existing analog code shows only
// these three kinds.
constexpr int kAnalog4[] = {276, 277, 278}, kAnalog5[] = {320, 321, 322, 323},
              kAnalog6[] = {324, 325}, kAnalog7[] = {326, 327}, kAnalog8[] = {328},
              kAnalog9[] = {329}, kAnalog10[] = {330, 331}, kAnalog11[] = {332},
              kAnalog12[] = {333}, kAnalog13[] = {334};
// 284..286 and 306 are the slots 281..283 and 305 share with them.
constexpr int kEvent4[] = {275}, kEvent5[] = {279, 280}, kEvent6[] = {284}, kEvent7[] = {285},
              kEvent8[] = {286}, kEvent9[] = {287}, kEvent10[] = {288, 289}, kEvent11[] = {290},
              kEvent12[] = {291}, kEvent13[] = {292};
// kCom5 is the position-5 list from which ApplyPositionFiveRule picks the entry for the
// classification.
constexpr int kCom4[] = {300}, kCom5[] = {301, 302, 303, 304}, kCom6[] = {306}, kCom7[] = {307},
              kCom8[] = {308}, kCom9[] = {309}, kCom10[] = {310, 311}, kCom11[] = {312},
              kCom12[] = {313}, kCom13[] = {314};

// Indexed by PilcGroup's value (Control 0 .. Com 3) and by position minus 4, so the row order here
// must match the enum.
constexpr Rows kGroupRows[4][PilcBuilder::kPositions] = {
    {kControl4, kControl5, kControl6, kControl7, kControl8, kControl9, kControl10, kControl11,
     kControl12, kControl13},
    {kAnalog4, kAnalog5, kAnalog6, kAnalog7, kAnalog8, kAnalog9, kAnalog10, kAnalog11, kAnalog12,
     kAnalog13},
    {kEvent4, kEvent5, kEvent6, kEvent7, kEvent8, kEvent9, kEvent10, kEvent11, kEvent12, kEvent13},
    {kCom4, kCom5, kCom6, kCom7, kCom8, kCom9, kCom10, kCom11, kCom12, kCom13},
};

// Position 7 of a new control code preselects the universal input of
// channels 3 and 4, the common four-loop build.
constexpr int kControlPosition7Default = 1;

// A blank for an empty text keeps the later characters at their places in the code.
char FirstCharacter(const std::string& text) {
  return text.empty() ? ' ' : text.front();
}

}  // namespace

// The match is case-sensitive: a lower-case letter gives None.
PilcGroup PilcGroupOfLetter(char letter) {
  switch (letter) {
    case 'A':
    case 'B': return PilcGroup::Control;
    case 'N':
    case 'T':
    case 'V': return PilcGroup::Analog;
    case 'E': return PilcGroup::Event;
    case 'C': return PilcGroup::Com;
    default: return PilcGroup::None;
  }
}

// Returns an empty span for None or for a position outside 4..13, which leaves that list empty.
std::span<const int> PilcOptionRows(PilcGroup group, int position) {
  if (group == PilcGroup::None || position < PilcBuilder::kFirstPosition ||
      position > PilcBuilder::kLastPosition)
    return {};
  return kGroupRows[static_cast<int>(group)][position - PilcBuilder::kFirstPosition];
}

std::span<const int> NewCodeKindRows(catalogue::Classification classification, int stationIndex) {
  if (catalogue::IsCommunication(classification)) return kCom4;
  // The two arrays differ in size, so each is turned into a span to give the conditional one type.
  // Indexes 0..15 are stations 1..16.
  return stationIndex < 16 ? Rows(kControl4) : Rows(kEvent4);
}

// Only the fourth character is looked at; the first three are not checked here. E.g. "VRXEMPT00G"
// fits index 20 but not index 3, while a 'C' code fits any index below 16.
bool CodeFitsStation(std::string_view code, int stationIndex) {
  if (code.size() < 4) return false;
  const char kind = code[3];
  // A letter no group knows would leave every list empty, and the code
  // could neither be shown nor rebuilt; it starts over instead.
  if (PilcGroupOfLetter(kind) == PilcGroup::None) return false;
  return stationIndex < 16 ? kind != 'E' : kind == 'E';
}

PilcBuilder::PilcBuilder(const catalogue::TextTable& texts,
                         catalogue::Classification classification, int stationIndex)
    : texts_(texts), classification_(classification), stationIndex_(stationIndex) {}

std::vector<std::string> PilcBuilder::Texts(std::span<const int> rows) const {
  std::vector<std::string> out;
  out.reserve(rows.size());
  for (int row : rows) out.push_back(texts_.GetFixedText(row));
  return out;
}

// A selection outside the list or an empty entry text gives None, which empties positions 5..13 in
// KindChanged.
PilcGroup PilcBuilder::SelectedGroup() const {
  const PositionList& kind = List(kFirstPosition);
  if (kind.selection < 0 || kind.selection >= static_cast<int>(kind.entries.size()))
    return PilcGroup::None;
  const std::string& text = kind.entries[kind.selection];
  return text.empty() ? PilcGroup::None : PilcGroupOfLetter(text.front());
}

void PilcBuilder::Start(std::string_view incoming) {
  codeText_.clear();
  // codeText_ is set only for a fitting code, so after a reset start Register returns empty until
  // Confirm runs.
  if (CodeFitsStation(incoming, stationIndex_)) {
    FillFromCode(incoming);
    codeText_ = std::string(incoming);
  } else {
    Reset();
  }
}

// Expects a code that passed CodeFitsStation, so code[3] exists. Position p's character is
// code[p-1]: for "VRXASKK00GN", position 5 looks for "S:" anywhere in each entry text, and with no
// match the selection stays 0. That 11-character code gives positions 12 and 13 no character, so
// they keep entry 0.
void PilcBuilder::FillFromCode(std::string_view code) {
  const PilcGroup group = PilcGroupOfLetter(code[3]);
  for (int p = kFirstPosition; p <= kLastPosition; ++p) {
    PositionList& list = At(p);
    list.entries = Texts(PilcOptionRows(group, p));
    list.selection = 0;
    // The last entry that names the code's character at this position; a
    // code that ends before it has no character there.
    if (static_cast<std::size_t>(p) <= code.size()) {
      const std::string key{code[p - 1], ':'};
      for (int e = 0; e < static_cast<int>(list.entries.size()); ++e)
        if (list.entries[e].find(key) != std::string::npos) list.selection = e;
    }
    if (list.entries.empty()) list.selection = -1;
  }
  ApplyPositionFiveRule();
  for (int p = kFirstPosition + 2; p <= kLastPosition; ++p) At(p).enabled = true;
}

void PilcBuilder::Reset() {
  PositionList& kind = At(kFirstPosition);
  kind.entries = Texts(NewCodeKindRows(classification_, stationIndex_));
  kind.selection = kind.entries.empty() ? -1 : 0;
  kind.enabled = true;
  for (int p = kFirstPosition + 1; p <= kLastPosition; ++p) At(p).enabled = false;
  KindChanged();
}

// Refills positions 5..13 from the selected group's rows, each starting at its first entry;
// position 4's own list is kept as it is.
void PilcBuilder::KindChanged() {
  const PilcGroup group = SelectedGroup();
  for (int p = kFirstPosition + 1; p <= kLastPosition; ++p) {
    PositionList& list = At(p);
    // Without a known kind no position has options: a list kept from
    // another kind would mix two structures in one code.
    list.entries = Texts(PilcOptionRows(group, p));
    list.selection = list.entries.empty() ? -1 : 0;
  }
  // A control kind preselects entry 1 of position 7, but only when that list has a second entry.
  if (group == PilcGroup::Control && static_cast<int>(At(7).entries.size()) > 1)
    At(7).selection = kControlPosition7Default;
  ApplyPositionFiveRule();
  for (int p = kFirstPosition + 2; p <= kLastPosition; ++p) At(p).enabled = true;
}

// Outside the communication classifications, position 5 is enabled as it was filled. In a
// communication classification the selection is forced and the list disabled, so Select cannot
// change it; an entry past the list's end leaves the old selection, still disabled.
void PilcBuilder::ApplyPositionFiveRule() {
  PositionList& five = At(5);
  five.enabled = true;
  if (!catalogue::IsCommunication(classification_)) return;
  // The classification fixes the communication module's bus type: its
  // entry of position 5 (Com, ProfCom, EthCom in list order).
  const int entry = catalogue::ToInt(classification_) - 1;
  if (entry < static_cast<int>(five.entries.size())) five.selection = entry;
  five.enabled = false;
}

bool PilcBuilder::Select(int position, int entry) {
  if (position < kFirstPosition || position > kLastPosition) return false;
  PositionList& list = At(position);
  if (!list.enabled || entry < 0 || entry >= static_cast<int>(list.entries.size())) return false;
  // Picking the current entry again returns true without a refill, so re-selecting the same kind
  // keeps the choices at positions 5..13.
  if (entry == list.selection) return true;
  list.selection = entry;
  if (position == kFirstPosition) KindChanged();
  return true;
}

void PilcBuilder::Confirm() {
  codeText_ = std::string(kSeriesPrefix);
  // lists_ runs in position order 4..13, so the code is always 3 + 10 = 13 characters.
  for (const PositionList& list : lists_) {
    const bool selected =
        list.selection >= 0 && list.selection < static_cast<int>(list.entries.size());
    codeText_ += selected ? FirstCharacter(list.entries[list.selection]) : ' ';
  }
}

std::string PilcBuilder::Register() {
  // With no code shown (after a reset start, or after Clear with no Confirm since), nothing is
  // handed back. Otherwise the code is rebuilt from the current selections, so any change since
  // the last Confirm is included.
  if (codeText_.empty()) return {};
  Confirm();
  return codeText_;
}

void PilcBuilder::Clear() {
  codeText_.clear();
  Reset();
}

}  // namespace vrx::setup
