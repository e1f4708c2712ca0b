/*
 * Answers the program's messages on a console. The text is converted from the current code page to
 * UTF-8 and flattened to one line on stderr; a question is answered by the --yes/--no policy, else
 * by a terminal prompt, else negatively. The mutex guards the code page and keeps each message
 * together with its prompt.
 */
#include "cli/console_user_port.h"

#include <unistd.h>

#include <iostream>

#include "common/codepage.h"

namespace vrx::cli {

void ConsoleUserPort::SetCodePage(const std::string& codePage) {
  std::lock_guard lock(mutex_);
  codePage_ = codePage;
}

std::string ConsoleUserPort::CodePage() const {
  std::lock_guard lock(mutex_);
  return codePage_;
}

platform::Answer ConsoleUserPort::Message(const std::string& text, platform::Buttons buttons,
                                          platform::Icon, const std::string&) {
  // CodePage() takes the mutex itself, so the text is converted before the lock below is taken.
  std::string line = ToUtf8(text, CodePage());
  // Message boxes pad with blanks and break lines; one tidy line reads better here.
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  while (!line.empty() && line.front() == ' ') line.erase(0, 1);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  std::lock_guard lock(mutex_);
  std::cerr << "vrxctl: " << line << "\n";
  if (buttons == platform::Buttons::Ok) return platform::Answer::Ok;
  // For OK/Cancel, Yes maps to Ok and No maps to Cancel; Ask falls through to the prompt.
  if (buttons == platform::Buttons::OkCancel) {
    if (policy_ == Policy::Yes) return platform::Answer::Ok;
    if (policy_ == Policy::No) return platform::Answer::Cancel;
  } else if (policy_ != Policy::Ask) {
    return policy_ == Policy::Yes ? platform::Answer::Yes : platform::Answer::No;
  }
  if (!isatty(STDIN_FILENO)) {
    std::cerr << "vrxctl: (no terminal to ask: answered No)\n";
    return buttons == platform::Buttons::OkCancel ? platform::Answer::Cancel : platform::Answer::No;
  }
  const bool ok = buttons == platform::Buttons::OkCancel;
  std::cerr << (ok ? "OK? [o/c] " : "Yes or no? [y/n] ") << std::flush;
  std::string answer;
  std::getline(std::cin, answer);
  // Only the first letter counts, y or o in either case; an empty line or end of input is taken as
  // no.
  const bool yes = !answer.empty() &&
                   (answer[0] == 'y' || answer[0] == 'Y' || answer[0] == 'o' || answer[0] == 'O');
  if (ok) return yes ? platform::Answer::Ok : platform::Answer::Cancel;
  return yes ? platform::Answer::Yes : platform::Answer::No;
}

}  // namespace vrx::cli
