/*
 * Builds the About box and the exit question, taking each title and text from the shared text
 * table through UiText for the current language. StripMnemonics turns a menu caption into a plain
 * window title. The exit dialog stores which button ended it in answer_, which the caller reads
 * with Answer() after exec() returns.
 */
#include "loader/app/dialogs.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "common/version.h"
#include "loader/app/loader_context.h"
#include "loader/catalogue/text_ids.h"
#include "loader/ui/qt_user_port.h"

namespace vrx::shell::ui {

// Example: "&File(F)..." loses its marker to give "File(F)...", then its "..." to give "File(F)",
// then the "(F)" tail to give "File"; the dots go first so the tail pattern can match at the end.
QString StripMnemonics(const QString& caption) {
  QString out;
  for (int i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      // "&&" stands for a literal ampersand: one '&' is kept and the second is skipped so it is
      // not read as a marker; a lone trailing '&' is dropped.
      if (i + 1 < caption.size() && caption[i + 1] == '&') out += '&', ++i;
      continue;
    }
    out += caption[i];
  }
  // A menu item's "..." says a dialog follows; a title does not need it.
  if (out.endsWith("...")) out.chop(3);
  // Japanese captions carry their mnemonic as "(X)" at the end.
  static const QRegularExpression kTail(QStringLiteral("\\([A-Za-z]\\)$"));
  out.remove(kTail);
  return out.trimmed();
}

AboutDialog::AboutDialog(const LoaderContext& ctx, const QtUserPort& port, QWidget* parent)
    : QDialog(parent) {
  setObjectName("CAboutDlg");
  setWindowTitle(StripMnemonics(UiText(ctx.textTable, port, text_id::kMenuAbout)));
  auto* layout = new QVBoxLayout(this);
  auto* version = new QLabel(QString::fromUtf8(kLoaderVersionLine), this);
  version->setObjectName("versionLine");
  layout->addWidget(version);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
}

ExitDialog::ExitDialog(const LoaderContext& ctx, const QtUserPort& port, QWidget* parent)
    : QDialog(parent) {
  setObjectName("CSyuuryouDlg");
  setWindowTitle(UiText(ctx.textTable, port, text_id::kExitCaption));
  auto* layout = new QVBoxLayout(this);
  auto* message = new QLabel(UiText(ctx.textTable, port, text_id::kExitQuestion), this);
  message->setObjectName("message");
  message->setWordWrap(true);
  layout->addWidget(message);
  auto* row = new QHBoxLayout;
  yes_ = new QPushButton(UiText(ctx.textTable, port, text_id::kYes), this);
  no_ = new QPushButton(UiText(ctx.textTable, port, text_id::kNo), this);
  cancel_ = new QPushButton(UiText(ctx.textTable, port, text_id::kCancel), this);
  yes_->setObjectName("yes");
  no_->setObjectName("no");
  cancel_->setObjectName("cancel");
  // Enter answers Yes.
  yes_->setDefault(true);
  row->addStretch();
  row->addWidget(yes_);
  row->addWidget(no_);
  row->addWidget(cancel_);
  layout->addLayout(row);
  connect(yes_, &QPushButton::clicked, this, [this] {
    answer_ = ExitAnswer::Yes;
    accept();
  });
  connect(no_, &QPushButton::clicked, this, [this] {
    answer_ = ExitAnswer::No;
    accept();
  });
  // Cancel, Escape and the title bar's close all keep the program open.
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  // Yes and No end through accept(), which does not emit rejected, so the answer they set stays;
  // answer_ also starts as Cancel.
  connect(this, &QDialog::rejected, this, [this] { answer_ = ExitAnswer::Cancel; });
}

}  // namespace vrx::shell::ui
