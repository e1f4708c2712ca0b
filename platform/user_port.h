#pragma once
// The user, as the core sees it. Core code never opens a window: it asks a
// UserPort. Texts are bytes in the code page of the current language (see
// SetCodePage); the implementation decodes them at the edge.
//
// The Qt implementation may be called from any thread: calls from a worker
// are carried to the GUI thread and wait for the answer. Tests use
// ScriptedUserPort, which records every call and answers from a queue.
#include <string>

namespace vrx::platform {

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, YesNoDefaultNo, RetryCancel };
enum class Icon { None, Information, Warning, Error, Question };
enum class Answer { Ok, Cancel, Yes, No, Retry };

struct FileFilter {
  std::string description;  // e.g. "Parameter file (*.dat)"
  std::string pattern;      // e.g. "*.dat"
};

class UserPort {
 public:
  virtual ~UserPort() = default;

  // The code page of all texts passed from now on ("CP932", "CP1252", ...).
  virtual void SetCodePage(const std::string& codePage) = 0;
  virtual std::string CodePage() const = 0;

  // A message box. caption may be empty (the application name is used).
  virtual Answer Message(const std::string& text, Buttons buttons, Icon icon,
                         const std::string& caption = {}) = 0;

  // File choosers. Return an empty string when the user cancels. Paths are
  // file system paths (bytes), not code-page texts.
  virtual std::string ChooseOpenFile(const std::string& title, const FileFilter& filter,
                                     const std::string& startFolder) = 0;
  virtual std::string ChooseSaveFile(const std::string& title, const FileFilter& filter,
                                     const std::string& defaultExtension,
                                     const std::string& startFolder) = 0;

  // The progress meter of the main window: position 0..100.
  virtual void MeterPosition(int percent) = 0;
  // The first pane of the status bar (link status line).
  virtual void StatusText(const std::string& text) = 0;
  // (What the tree and the sheet show follows the station store's notices.)
};

}  // namespace vrx::platform
