#pragma once
// The small dialogs of the shell: the About box and the exit question.
#include <QDialog>

#include "loader/app/frame_lifecycle.h"

class QPushButton;

namespace vrx::core {
struct LoaderContext;
}

namespace vrx::shell {
using core::LoaderContext;
}

namespace vrx::shell::ui {

class QtUserPort;

// Removes the "&" mnemonic markers of a menu caption for use as a title.
QString StripMnemonics(const QString& caption);

// Dialog 100.
class AboutDialog : public QDialog {
 public:
  AboutDialog(const LoaderContext& ctx, const QtUserPort& port, QWidget* parent);
};

// Dialog 148: "end the program?" with Yes, No and Cancel.
class ExitDialog : public QDialog {
 public:
  ExitDialog(const LoaderContext& ctx, const QtUserPort& port, QWidget* parent);
  ExitAnswer Answer() const { return answer_; }
  QPushButton* YesButton() const { return yes_; }
  QPushButton* NoButton() const { return no_; }
  QPushButton* CancelButton() const { return cancel_; }

 private:
  ExitAnswer answer_ = ExitAnswer::Cancel;
  QPushButton* yes_;
  QPushButton* no_;
  QPushButton* cancel_;
};

}  // namespace vrx::shell::ui
