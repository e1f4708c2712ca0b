/*
 * A modal dialog that picks a module kind from the tree's five branch captions and takes a
 * comment. The CSV button writes the list with spreadsheet values and opens the file with the
 * desktop's handler. The Print button writes the list with display values, decodes its table and
 * shows a print preview that paints through PaintParameterList. openFile and preview are function
 * members set in the constructor and can be replaced. Kind maps the combo's choice through
 * ParameterListKind, so a communication classification gets kind 6..8 and the combo is disabled
 * for it.
 */
#include "loader/output/ui/parameter_list_dialog.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "common/codepage.h"
#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"
#include "loader/catalogue/text_ids.h"
#include "loader/catalogue/text_table.h"
#include "loader/editing/station_tree.h"
#include "loader/output/parameter_list_output.h"
#include "loader/ui/qt_user_port.h"
#include "platform/user_port.h"

namespace vrx::output::ui {

using shell::ui::UiText;

namespace {
constexpr int kKinds = 5;
}

ParameterListDialog::ParameterListDialog(const ParameterListSurroundings& env,
                                         const shell::ui::QtUserPort& port, QPrinter* printer,
                                         QWidget* parent)
    : QDialog(parent), env_(env), port_(port), printer_(printer) {
  setObjectName("CParaListDlg");
  setModal(true);
  setWindowTitle(UiText(env.texts, port, text_id::kParameterListCaption));
  auto* layout = new QVBoxLayout(this);

  auto* kindGroup = new QGroupBox(UiText(env.texts, port, text_id::kParameterListKind), this);
  kindGroup->setObjectName("ctl1115");
  auto* kindRow = new QHBoxLayout(kindGroup);
  kinds_ = new QComboBox(kindGroup);
  kinds_->setObjectName("moduleKindList");
  // The names of the tree's five top-level entries.
  for (int kind = 1; kind <= kKinds; ++kind)
    names_ << port.Decode(editing::BranchCaptionOf(env.catalogue, kind));
  kinds_->addItems(names_);
  kinds_->setCurrentIndex(0);
  kinds_->setEnabled(!catalogue::IsCommunication(env.catalogue.classification));
  kindRow->addWidget(kinds_);
  layout->addWidget(kindGroup);

  auto* commentGroup = new QGroupBox(UiText(env.texts, port, text_id::kParameterListComment), this);
  commentGroup->setObjectName("ctl1116");
  auto* commentRow = new QHBoxLayout(commentGroup);
  comment_ = new QLineEdit(QStringLiteral("user comment"), commentGroup);
  comment_->setObjectName("ctl1005");
  // The field is at least as wide as 40 'x' characters in its font.
  comment_->setMinimumWidth(comment_->fontMetrics().horizontalAdvance(QString(40, 'x')));
  commentRow->addWidget(comment_);
  layout->addWidget(commentGroup);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  print_ = new QPushButton(UiText(env.texts, port, text_id::kParameterListPrint), this);
  print_->setObjectName("ok");
  print_->setDefault(true);
  csv_ = new QPushButton(UiText(env.texts, port, text_id::kParameterListCsv), this);
  csv_->setObjectName("ctl1058");
  cancel_ = new QPushButton(UiText(env.texts, port, text_id::kCancel), this);
  cancel_->setObjectName("cancel");
  buttons->addWidget(print_);
  buttons->addWidget(csv_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);
  connect(print_, &QPushButton::clicked, this, [this] { OnPrint(); });
  connect(csv_, &QPushButton::clicked, this, [this] { OnCsvDisp(); });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

  openFile = [](const std::string& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
  };
  preview = [this](QPrinter& target, const std::function<void(QPrinter&)>& paint) {
    QPrintPreviewDialog dlg(&target, this);
    dlg.setWindowTitle(windowTitle());
    // The preview may ask for painting several times, and each request repaints into the printer
    // it passes.
    connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [&paint](QPrinter* p) { paint(*p); });
    dlg.resize(1000, 700);
    dlg.exec();
  };
}

ParameterListDialog::~ParameterListDialog() {
  // Only a printer the dialog made is deleted; a printer passed in stays the caller's.
  delete ownPrinter_;
}

int ParameterListDialog::Kind() const {
  // The combo's text is looked up in names_, and the first match gives kind 1 for the first item.
  // A text not found gives 0, which ParameterListKind turns into 0 outside the communication
  // classifications. Equal captions all map to the first of them.
  const int chosen = static_cast<int>(names_.indexOf(kinds_->currentText())) + 1;
  return ParameterListKind(env_.catalogue.classification, chosen);
}

std::string ParameterListDialog::CommentBytes() const {
  // The comment is edited as UTF-8 and stored in the code page of the port.
  return FromUtf8(comment_->text().toStdString(), port_.CodePage());
}

void ParameterListDialog::OnCsvDisp() {
  const int kind = Kind();
  // Kind 0 means no list, so the button does nothing and the dialog stays open.
  if (kind == 0) return;
  ParameterListResult list;
  const std::string& work = env_.workDir;
  // A failed write and a failed open give the same warning, and the dialog stays open either way.
  if (WriteParameterListFile(env_.store, env_.catalogue, work, kind, CommentBytes(), true, list) !=
          0 ||
      !openFile(ListFilePath(work))) {
    if (env_.port)
      env_.port->Message(env_.texts.GetText(text_id::kFileFailed), platform::Buttons::Ok,
                         platform::Icon::Warning);
  }
}

void ParameterListDialog::OnPrint() {
  const int kind = Kind();
  if (kind == 0) return;
  ParameterListResult list;
  const std::string& work = env_.workDir;
  // A printer is made on the first print and kept for later prints.
  if (!printer_) printer_ = ownPrinter_ = new QPrinter(QPrinter::HighResolution);
  // Printing also replaces the CSV file, this time with display values. On failure the dialog
  // warns and closes.
  if (WriteParameterListFile(env_.store, env_.catalogue, work, kind, CommentBytes(), false, list) !=
      0) {
    if (env_.port)
      env_.port->Message(env_.texts.GetText(text_id::kFileFailed), platform::Buttons::Ok,
                         platform::Icon::Warning);
    accept();
    return;
  }
  // Kinds 6..8 are no tree branch, so they get no title beside the comment.
  const std::string title =
      kind <= kKinds ? editing::BranchCaptionOf(env_.catalogue, kind) : std::string();
  const print::PrintableList printable = print::DecodeList(list.table, port_.CodePage(), title);
  printer_->setPageOrientation(QPageLayout::Landscape);
  printer_->setDocName(windowTitle());
  // printable is captured by reference; this is sound because preview runs its dialog modally
  // before returning. printed_ holds the result of the last paint.
  preview(*printer_, [&](QPrinter& p) { printed_ = print::PaintParameterList(p, printable); });
  accept();
}

void RunParameterList(const ParameterListSurroundings& env, const shell::ui::QtUserPort& port,
                      QPrinter* printer, QWidget* parent) {
  ParameterListDialog dlg(env, port, printer, parent);
  dlg.exec();
}

}  // namespace vrx::output::ui
