#pragma once
// The change of one parameter value by the engineer: what the input dialogs
// show (the range line, the value as text, the options of a selection) and
// what happens on OK (parse, check, write through to the module when online,
// the undo entry, the write mark, the command poll and the adjustment of the
// parameters that depend on the changed one). The dialogs, the related
// parameter screen and vrxctl all edit through this class; it opens no
// window (messages go to the user port).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "loader/catalogue/para_def.h"
#include "loader/catalogue/value_format.h"
#include "loader/editing/parameter_sheet.h"

namespace vrx::catalogue {
class Catalogue;
class TextTable;
}  // namespace vrx::catalogue
namespace vrx::link {
class Link;
}
namespace vrx::platform {
class UserPort;
}

namespace vrx::editing {

class CommandPolls;

// Which target the input dialogs serve.
enum class InputContext : int {
  Sheet = 0,          // the current cell of the parameter sheet
  Related = 1,        // the selected row of the related-parameter screen
  Parameter = 2,      // a parameter named by loop and definition, in no window
  PickMoveFrom = 10,  // the station to move from (any defined station)
  PickMoveTo = 11,    // the station to move to (the first station's group)
  PickRemove = 12,    // the station to remove (any defined station)
};

// What to edit: the sheet's current cell, the related screen's row, or a
// parameter named by its loop and definition (ParameterTarget).
struct EditTarget {
  InputContext context = InputContext::Sheet;
  int column = 0;  // sheet column (before mapping to a loop), for the undo entry
  int row = 0;     // 0-based sheet row (Sheet) or related row (Related)
  int loop = -1;   // the loop of the column
  const catalogue::ParaDef* definition = nullptr;
  std::uint16_t* cachedValue = nullptr;  // the sheet's or the related screen's cache

  int Station() const { return loop / 4 + 1; }
  int Channel() const { return loop % 4; }
  int Register() const { return definition->reg[Channel()]; }
  bool Valid() const {
    return definition != nullptr && cachedValue != nullptr && loop >= 0 && loop < catalogue::kLoops;
  }
};

// The sheet's cell at column and 0-based row, or the related screen's row
// with the loop of the sheet's column. Invalid (Valid() false) when the
// column has no loop or the row is outside the rows.
EditTarget SheetTarget(ParameterSheet& sheet, int column, int row);
EditTarget RelatedTarget(ParameterSheet& sheet, int column, int row);
// A parameter of a loop, edited as a sheet cell is (the same checks and the
// dependent adjustment) but apart from any window: value holds the value it
// edits (read from the store by the caller) and is updated by a commit. It
// makes no undo entry (it names no cell to put a value back into).
EditTarget ParameterTarget(const catalogue::ParaDef& definition, int loop, std::uint16_t& value);

enum class EditOutcome {
  Written,      // accepted and written (IDOK)
  Unchanged,    // online and the module holds the value already (IDOK, nothing sent)
  Refused,      // bad text, outside the range, excluded or read-only: told, stays open
  WriteFailed,  // the write failed (link, firmware): stays open, nothing changed
  NoChoice,     // a selection that matches no entry: stays open silently
};

struct EditResult {
  EditOutcome outcome = EditOutcome::Refused;
  int refusalText = 0;         // the text shown for Refused (115, 116 or 128)
  std::int64_t value = 0;      // the value as parsed or chosen
  std::uint16_t oldValue = 0;  // the cached value before the change
  bool changed = false;        // the value differed from the cached one
  int triggerKind = -1;        // the command kind when a command poll was started
  int dependentRuns = 0;       // how often the dependent adjustment ran
  bool Accepted() const {
    return outcome == EditOutcome::Written || outcome == EditOutcome::Unchanged;
  }
};

// What the editor works on; everything outlives it.
struct EditSurroundings {
  catalogue::StationStore& store;
  catalogue::Catalogue& catalogue;
  const catalogue::TextTable& texts;
  link::Link& link;
  CommandPolls& polls;
  UndoBuffer& undo;
  platform::UserPort* const& port;  // where refusals are told; may be null
};

class ValueEditor {
 public:
  explicit ValueEditor(const EditSurroundings& env) : env_(env) {}

  // --- The value dialog -----------------------------------------------------
  // The range line: the limits with the unit. For an alarm setpoint of a
  // percent type the limits are in percent.
  std::string RangeText(const EditTarget& target);
  // The current value as the sheet shows it.
  std::string ValueText(const EditTarget& target) const;
  // OK with the typed text.
  EditResult CommitText(const EditTarget& target, std::string_view text);

  // --- The selection dialog -------------------------------------------------
  // The options the list offers (index = option value). For the decimal
  // point only as many as the channel's input type and unit allow.
  std::vector<std::string> Options(const EditTarget& target) const;
  // The entry selected at the start, -1 for none.
  int InitialSelection(const EditTarget& target) const;
  // OK with the list's selection (-1 for none; the typed text is then looked
  // up as a case-insensitive prefix of the entries).
  EditResult CommitOption(const EditTarget& target, int selection, std::string_view typed);
  // The entry a typed text selects (first entry it is a prefix of, case
  // insensitive), -1 when it is empty or matches none. codePage is that of
  // the texts: the second byte of a double-byte character is no letter.
  static int FindEntry(const std::vector<std::string>& entries, std::string_view typed,
                       std::string_view codePage);

  // --- The station pick -----------------------------------------------------
  // The list of a pick context: "%2d:St.%2d" per station (running number
  // from 0): the defined stations, or for PickMoveTo the sixteen stations of
  // pickedStation's group.
  std::vector<std::string> StationPickList(InputContext context) const;
  // OK in a station pick: the station the entry names (its last two
  // characters), 0 when no entry is selected. Sets pickedStation or
  // pickedDestination.
  int PickStation(InputContext context, const std::vector<std::string>& entries, int selection);

  // --- The change itself -----------------------------------------------------
  // How Apply follows a checked value through.
  struct ApplyRules {
    // Online, a value the module holds already (the cached one) is not
    // written again (Unchanged).
    bool skipWhenHeld = true;
    // The dependent adjustment after a change of the value.
    bool dependentOnChange = true;
    // The dependent adjustment after every successful write.
    bool dependentAlways = false;
    // A change replaces the undo buffer by this one cell.
    bool recordUndo = true;
  };
  // Writes a value that passed the checks to the target's register (through
  // to the module when online), then: the cache, the write mark, the undo
  // entry, the command poll and the dependent adjustment as the rules say.
  // The typed input, the selection and the sheet's paste, insert and undo
  // all change values through this.
  EditResult Apply(const EditTarget& target, std::int64_t value, const ApplyRules& rules);

  // --- Undo -----------------------------------------------------------------
  // Why an undo stopped before its last entry.
  enum class UndoHalt {
    None,         // every entry went back
    NotShown,     // an entry's register is not where the window shows it
    Refused,      // the value was refused (refusalText)
    WriteFailed,  // the write failed
  };
  struct UndoOutcome {
    UndoHalt halt = UndoHalt::None;
    int refusalText = 0;
  };
  using UndoLocate = std::function<std::optional<EditTarget>(const UndoEntry& entry)>;
  // The undo of the last change, the same from every window. Each entry of
  // the undo buffer names the loop (station and channel) and register its
  // value was taken from; locate finds where that register stands in what
  // the calling window shows (nullopt: not there, which stops the undo). The
  // old values go back in order through Apply, written even when the module
  // holds them, with no undo entry of their own; the buffer stays as it is.
  // changed is called for each entry whose value changed.
  UndoOutcome Undo(const UndoLocate& locate,
                   const std::function<void(const UndoEntry& entry)>& changed);

  // --- Follow-up ------------------------------------------------------------
  // After a successful change of register on the loop (old: its value
  // before; the new one is stored): nothing for a register without a
  // special role; online a re-read of the station through the poll dialog;
  // offline the recalculation of the dependents on the store. Then the
  // sheet is reloaded. Returns the register's class (0: nothing done).
  int ApplyDependentChanges(int station, int loop, int reg, std::uint16_t oldValue);
  // Whether the station's module recalculates its dependents by itself (a
  // control module), so that offline the store does it for it.
  bool RecalculatesDependents(int station) const;

  // Kept between openings like the globals of the dialogs.
  int pickedStation = 0;
  int pickedDestination = 0;

  catalogue::ValueContext Values() const;

 private:
  EditResult Refuse(int text, std::int64_t value);

  EditSurroundings env_;
};

}  // namespace vrx::editing
