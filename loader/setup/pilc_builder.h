#pragma once
// The model code ("PILC name") builder: a station's 13-character code is
// "VRX" followed by one character per position 4..13, each chosen from a
// list of option texts of the text table ("code character:description").
// The lists depend on the kind group that position 4 selects, so that only
// codes of the known structure arise. The dialog only shows this state.
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "loader/catalogue/classification.h"

namespace vrx::catalogue {
class TextTable;
}

namespace vrx::setup {

inline constexpr int kModelCodeLength = 13;
inline constexpr std::string_view kSeriesPrefix = "VRX";

// The kind groups of position 4.
enum class PilcGroup : int {
  None = -1,
  Control = 0,  // A, B
  Analog = 1,   // N, T, V
  Event = 2,    // E
  Com = 3,      // C
};

// The group of a kind letter; None for any letter the lists do not know.
PilcGroup PilcGroupOfLetter(char letter);

// The text table rows of a position's list (4..13) in a group, in list order.
std::span<const int> PilcOptionRows(PilcGroup group, int position);

// The position-4 rows offered for a new code on a station (index 0..31):
// the communication module in the communication classifications, else the
// control and analog kinds on stations 1..16 and the event kind on 17..32.
std::span<const int> NewCodeKindRows(catalogue::Classification classification, int stationIndex);

// Whether a code can be edited on a station (index 0..31): its fourth
// character is a kind letter the lists know, and not the event kind on
// stations 1..16 nor a control, analog or communication kind on 17..32.
bool CodeFitsStation(std::string_view code, int stationIndex);

class PilcBuilder {
 public:
  static constexpr int kFirstPosition = 4;
  static constexpr int kLastPosition = 13;
  static constexpr int kPositions = kLastPosition - kFirstPosition + 1;

  struct PositionList {
    std::vector<std::string> entries;  // option texts (code page bytes), possibly empty
    int selection = -1;                // -1: nothing selected
    bool enabled = true;
  };

  // stationIndex: the station (0..31) whose code is built.
  PilcBuilder(const catalogue::TextTable& texts, catalogue::Classification classification,
              int stationIndex);

  // The start with the code the dialog was given (possibly empty): its lists
  // and code when it fits the station, else a reset.
  void Start(std::string_view incoming);

  // The engineer picks an entry of a position's list. A disabled list or an
  // entry outside the list changes nothing (false). A new kind at position 4
  // refills positions 5..13.
  bool Select(int position, int entry);

  // "VRX" and the first character of each position's selected text; a
  // position without a character (empty text, empty list) gives a blank, so
  // later characters keep their places.
  void Confirm();
  // The code to hand back: the confirmed code when one is shown, else empty.
  std::string Register();
  // Empties the code and starts over with the lists of a new code.
  void Clear();

  const PositionList& List(int position) const { return lists_[position - kFirstPosition]; }
  const std::string& CodeText() const { return codeText_; }
  int StationIndex() const { return stationIndex_; }
  catalogue::Classification Classification() const { return classification_; }

 private:
  PositionList& At(int position) { return lists_[position - kFirstPosition]; }
  void Reset();
  void FillFromCode(std::string_view code);
  void KindChanged();
  void ApplyPositionFiveRule();
  std::vector<std::string> Texts(std::span<const int> rows) const;
  // The group of the selected position-4 entry.
  PilcGroup SelectedGroup() const;

  const catalogue::TextTable& texts_;
  catalogue::Classification classification_;
  int stationIndex_;
  std::array<PositionList, kPositions> lists_{};
  std::string codeText_;
};

}  // namespace vrx::setup
