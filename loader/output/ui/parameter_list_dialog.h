#pragma once
// The parameter list dialog (resource 147): the module kind, a comment,
// "CSV Disp" (the list in its spreadsheet form, opened with the desktop's
// program for CSV files; the dialog stays) and "Print" (the list printed
// through Qt's print support with a preview, landscape; the printer dialog
// offers a PDF file as well; the dialog closes). The print job file of
// a spreadsheet workbook that printed the list elsewhere is not written:
// here the program prints the list itself, and nothing reads such a file.
#include <QDialog>
#include <functional>
#include <string>

#include "loader/output/print/list_painter.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPrinter;
class QPushButton;

namespace vrx::catalogue {
class Catalogue;
class StationStore;
class TextTable;
}  // namespace vrx::catalogue
namespace vrx::platform {
class UserPort;
}
namespace vrx::shell::ui {
class QtUserPort;
}

namespace vrx::output::ui {

// What the list is made of and where its file goes.
struct ParameterListSurroundings {
  catalogue::StationStore& store;
  catalogue::Catalogue& catalogue;  // the tables and the classification
  const catalogue::TextTable& texts;
  platform::UserPort* port;  // the message when the file fails; may be null
  std::string workDir;       // where the list file is written
};

class ParameterListDialog : public QDialog {
 public:
  // printer: the program's printer of File > Print Setup (may be null: the
  // default printer); it outlives the dialog.
  ParameterListDialog(const ParameterListSurroundings& env, const shell::ui::QtUserPort& port,
                      QPrinter* printer, QWidget* parent = nullptr);
  ~ParameterListDialog() override;

  QComboBox* KindList() const { return kinds_; }       // 1007
  QLineEdit* Comment() const { return comment_; }      // 1005
  QPushButton* PrintButton() const { return print_; }  // 1
  QPushButton* CsvButton() const { return csv_; }      // 1058
  QPushButton* CancelButton() const { return cancel_; }

  // The kind the list is of: 6..8 in the Com classifications, else the
  // position of the kind list's text among the names, 0 for none.
  int Kind() const;

  // How the file is opened and the pages shown; the tests put their own
  // in. openFile: false when no program opened it. preview: runs the
  // preview for the printer (landscape already), painting with paint.
  std::function<bool(const std::string& path)> openFile;
  std::function<void(QPrinter& printer, const std::function<void(QPrinter&)>& paint)> preview;

  // What the last Print painted (pages 0 before).
  const print::PaintedList& LastPrint() const { return printed_; }

 private:
  void OnCsvDisp();
  void OnPrint();
  std::string CommentBytes() const;

  ParameterListSurroundings env_;
  const shell::ui::QtUserPort& port_;
  QPrinter* printer_;
  QPrinter* ownPrinter_ = nullptr;
  QStringList names_;
  QComboBox* kinds_ = nullptr;
  QLineEdit* comment_ = nullptr;
  QPushButton* print_ = nullptr;
  QPushButton* csv_ = nullptr;
  QPushButton* cancel_ = nullptr;
  print::PaintedList printed_;
};

// Menu "ParametersList".
void RunParameterList(const ParameterListSurroundings& env, const shell::ui::QtUserPort& port,
                      QPrinter* printer, QWidget* parent = nullptr);

}  // namespace vrx::output::ui
