/*
 * Wraps a RelatedScreen core in a modal dialog. The list widget paints rows from the core's views
 * and hands mouse, wheel and keys to it, then acts on what the core answers: edit, context menu or
 * undo. SyncScroll copies the core's first row and range into the scroll bar, and thumb moves go
 * back to the core only when they differ, so the two never chase each other. The picture or the
 * "Manual" button is chosen once, at construction, from the core's kind. Closing the dialog asks a
 * document viewer to close, and RunRelatedScreen refreshes the values after each sheet poll while
 * the screen is open.
 */
#include "loader/monitor/ui/related_parameters_dialog.h"

#include <unistd.h>

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>

#include "loader/catalogue/station_store.h"
#include "loader/catalogue/text_ids.h"
#include "loader/editing/ui/parameter_sheet_view.h"
#include "loader/editing/ui/value_input.h"
#include "loader/monitor/ui/picture_loader.h"
#include "loader/monitor/ui/window_closer.h"
#include "loader/ui/qt_user_port.h"
#include "platform/regular_file.h"

namespace vrx::monitor::ui {

namespace {
// Command ids stored in each menu action's data; RunCommand dispatches on these two values only.
constexpr int kCommandEdit = 300;
constexpr int kCommandUndo = 301;

// Pen for the value text by mark: red when changed, blue when it differs from the module, green
// when it differs from the default, black for any other mark.
QColor MarkColour(std::uint8_t mark) {
  switch (mark) {
    case catalogue::kMarkChanged: return QColor(255, 0, 0);
    case catalogue::kMarkDiffersModule: return QColor(0, 0, 255);
    case catalogue::kMarkDiffersDefault: return QColor(0, 255, 0);
    default: return QColor(0, 0, 0);
  }
}
}  // namespace

// The list area: painted from the core, mouse and keys handed to it.
class RelatedList : public QWidget {
 public:
  // The minimum height fits the top offset plus every visible row plus 2 pixels, so no visible row
  // is cut off at the bottom.
  explicit RelatedList(RelatedParametersDialog& dlg) : QWidget(&dlg), dlg_(dlg) {
    setObjectName("relatedList");
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(
        RelatedParametersDialog::kListWidth,
        RelatedLayout::kTop + RelatedLayout::kVisibleRows * RelatedLayout::kRowHeight + 2);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    QFont font = p.font();
    font.setPixelSize(12);
    p.setFont(font);
    RelatedScreen& core = dlg_.core_;
    // The columns are recomputed from the current width on each paint, so a resized dialog reflows
    // them at once.
    const RelatedLayout l = ComputeRelatedLayout(width());
    for (int v = 0; v < RelatedLayout::kVisibleRows; ++v) {
      // v is the on-screen position and row the table row. With FirstRow 20 and v 3, row 23 is
      // painted at kTop + 3 * kRowHeight. A row the core does not show leaves its line blank.
      const int row = core.FirstRow() + v;
      if (!core.RowShown(row)) continue;
      const RelatedRowView view = core.View(row);
      const int y = RelatedLayout::kTop + v * RelatedLayout::kRowHeight;
      auto cell = [&](int c) { return QRect(l.left[c], y, l.width[c], RelatedLayout::kRowHeight); };
      const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
      // Each text stays in its column: a long note is cut short, not
      // painted over the value.
      const QFontMetrics metrics(p.font());
      auto put = [&](int c, const QString& text) {
        p.drawText(cell(c), flags, metrics.elidedText(text, Qt::ElideRight, cell(c).width() - 2));
      };
      p.setPen(Qt::black);
      put(0, " " + dlg_.port_.Decode(view.id));
      put(1, " " + dlg_.port_.Decode(view.name));
      put(2, " " + dlg_.port_.Decode(view.note));
      p.setPen(MarkColour(view.mark));
      put(3, " " + dlg_.port_.Decode(view.value));
      // Selected() is compared with v, the visible position rather than the table row. The magenta
      // frame goes round the value column only, shrunk by one pixel so its right and bottom edges
      // stay inside the cell.
      if (v == core.Selected()) {
        p.setPen(QColor(255, 0, 255));
        p.drawRect(cell(3).adjusted(0, 0, -1, -1));
      }
    }
  }
  // A negative RowAt result means the click missed every row. Any button selects the row, and the
  // right button also opens the menu there.
  void mousePressEvent(QMouseEvent* e) override {
    const int row = dlg_.core_.RowAt(e->position().toPoint().y());
    if (row < 0) return;
    dlg_.core_.Select(row);
    update();
    if (e->button() == Qt::RightButton) dlg_.ShowContextMenu(row);
  }
  // Editing starts only when the core accepts the row as a selection.
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    const int row = dlg_.core_.RowAt(e->position().toPoint().y());
    if (row < 0 || !dlg_.core_.Select(row)) return;
    dlg_.EditSelected();
  }
  // Only the sign of the wheel delta counts, one line per event; a zero delta scrolls down.
  void wheelEvent(QWheelEvent* e) override {
    dlg_.core_.Scroll(e->angleDelta().y() > 0 ? RelatedScroll::LineUp : RelatedScroll::LineDown);
    dlg_.SyncScroll();
  }
  // E and Z count only with Ctrl held. Keys left unmapped go to the base handler, which ignores
  // them, so they reach the dialog (Escape closes it).
  void keyPressEvent(QKeyEvent* e) override {
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    std::optional<RelatedKey> key;
    switch (e->key()) {
      case Qt::Key_Up: key = RelatedKey::Up; break;
      case Qt::Key_Down: key = RelatedKey::Down; break;
      case Qt::Key_PageUp: key = RelatedKey::PageUp; break;
      case Qt::Key_PageDown: key = RelatedKey::PageDown; break;
      case Qt::Key_Return:
      case Qt::Key_Enter: key = RelatedKey::Enter; break;
      case Qt::Key_E:
        if (ctrl) key = RelatedKey::CtrlE;
        break;
      case Qt::Key_Z:
        if (ctrl) key = RelatedKey::CtrlZ;
        break;
      default: break;
    }
    if (!key) {
      QWidget::keyPressEvent(e);
      return;
    }
    // The core decides what a key means. SyncScroll follows every handled key because Up, Down and
    // the page keys can move the first row.
    switch (dlg_.core_.Key(*key)) {
      case RelatedAction::Edit: dlg_.EditSelected(); break;
      case RelatedAction::ContextMenu: dlg_.ShowContextMenu(dlg_.core_.SelectedRow()); break;
      case RelatedAction::Undo: dlg_.UndoLast(); break;
      case RelatedAction::Redraw:
      case RelatedAction::None: break;
    }
    dlg_.SyncScroll();
  }

 private:
  RelatedParametersDialog& dlg_;
};

// Members are initialised in declaration order, and core_ is built from env_, editor_ and sheet_,
// so it must stay declared after them.
RelatedParametersDialog::RelatedParametersDialog(editing::EditingSession& session,
                                                 shell::ui::QtUserPort& port, int sheetRow,
                                                 int sheetColumn, QWidget* parent)
    : QDialog(parent),
      env_(session.Surroundings()),
      port_(port),
      editor_(session.Editor()),
      sheet_(session.Sheet()),
      core_(
          RelatedSurroundings{sheet_, editor_, env_.store, env_.catalogue, env_.texts, env_.port}) {
  setObjectName("CDetailDlg");
  setModal(true);
  setWindowTitle(shell::ui::UiText(env_.texts, port, text_id::kRelatedParameters));
  // The core is opened before any widget is built, because SyncScroll and the picture choice both
  // read its state.
  core_.Open(sheetRow, sheetColumn);

  auto* layout = new QVBoxLayout(this);
  auto* listRow = new QHBoxLayout;
  listRow->setSpacing(0);
  list_ = new RelatedList(*this);
  scroll_ = new QScrollBar(Qt::Vertical, this);
  scroll_->setObjectName("relatedScroll");
  scroll_->setPageStep(RelatedLayout::kVisibleRows);
  scroll_->setSingleStep(1);
  listRow->addWidget(list_, 1);
  listRow->addWidget(scroll_);
  layout->addLayout(listRow);
  // SyncScroll's setValue also fires this slot; the equality test stops that echo from scrolling
  // the core a second time.
  connect(scroll_, &QScrollBar::valueChanged, this, [this](int v) {
    if (v == core_.FirstRow()) return;
    core_.Scroll(RelatedScroll::Thumb, v);
    list_->update();
  });

  pictureArea_ = new QLabel(this);
  pictureArea_->setObjectName("pictureArea");
  pictureArea_->setAlignment(Qt::AlignLeft | Qt::AlignTop);  // natural size, clipped
  pictureArea_->setFixedHeight(kPictureAreaHeight);
  pictureArea_->setMinimumWidth(kListWidth);
  layout->addWidget(pictureArea_);

  auto* buttons = new QHBoxLayout;
  manual_ = new QPushButton(shell::ui::UiText(env_.texts, port, text_id::kManualButton), this);
  manual_->setObjectName("ctl1012");
  // When the text table has no entry for the button, a fixed label is used instead of an empty
  // button.
  if (manual_->text().isEmpty()) manual_->setText(QStringLiteral("Manual"));
  connect(manual_, &QPushButton::clicked, this, [this] { OpenManual(); });
  buttons->addWidget(manual_);
  buttons->addStretch();
  cancel_ = new QPushButton(shell::ui::UiText(env_.texts, port, text_id::kCancel), this);
  cancel_->setObjectName("cancel");
  // With neither button auto-default, Return pressed in the dialog does not click Cancel or
  // Manual.
  cancel_->setAutoDefault(false);
  manual_->setAutoDefault(false);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);

  // Only bitmap and JPEG kinds are loaded. An empty path or a failed load leaves picture_ null,
  // which hides the area below.
  const PictureKind kind = core_.Kind();
  const std::string path = PicturePath(env_.catalogue.LanguageDir(), core_.Picture());
  if (kind == PictureKind::Bitmap || kind == PictureKind::Jpeg) {
    if (!path.empty()) picture_ = LoadPicture(port.Decode(path), kind);
    if (!picture_.isNull()) pictureArea_->setPixmap(QPixmap::fromImage(picture_));
  }
  // "Manual" is both shown and usable only for the document kind.
  manual_->setVisible(kind == PictureKind::Document);
  manual_->setEnabled(kind == PictureKind::Document);
  // No picture to show (no name, a document, a file that cannot be read):
  // the dialog shrinks to the list.
  pictureArea_->setVisible(!picture_.isNull());

  // Default opener, which hands the file to the desktop's viewer; OpenManual returns false if this
  // is cleared.
  openDocument = [](const QString& file) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
  };
  // Focus goes to the list so keys reach it, and adjustSize lets the dialog shrink when the
  // picture area is hidden.
  SyncScroll();
  list_->setFocus();
  adjustSize();
}

RelatedParametersDialog::~RelatedParametersDialog() = default;

QWidget* RelatedParametersDialog::List() const {
  return list_;
}

// Range, enabled state and value all come from the core; the value slot ignores the echo this
// setValue causes.
void RelatedParametersDialog::SyncScroll() {
  scroll_->setRange(0, core_.ScrollMaximum());
  scroll_->setEnabled(core_.ScrollEnabled());
  scroll_->setValue(core_.FirstRow());
  list_->update();
}

// The menu is parented to the dialog but owned by the returned pointer. Each action carries its
// command id and captures it by value for RunCommand.
std::unique_ptr<QMenu> RelatedParametersDialog::BuildContextMenu() {
  auto menu = std::make_unique<QMenu>(this);
  menu->setObjectName("relatedMenu");
  const std::pair<int, int> items[] = {{kCommandEdit, text_id::kSheetEdit},
                                       {kCommandUndo, text_id::kSheetUndo}};
  for (const auto& [command, text] : items) {
    QAction* action = menu->addAction(shell::ui::UiText(env_.texts, port_, text));
    action->setData(command);
    connect(action, &QAction::triggered, this, [this, c = command] { RunCommand(c); });
  }
  return menu;
}

// The row is selected and repainted first. The menu then opens at the left edge of the value
// column, at the top of the selected row: with Selected() 2, y is kTop + 2 * kRowHeight.
void RelatedParametersDialog::ShowContextMenu(int row) {
  if (row < 0 || !core_.Select(row)) return;
  list_->update();
  const int y = RelatedLayout::kTop + core_.Selected() * RelatedLayout::kRowHeight;
  auto menu = BuildContextMenu();
  menu->exec(list_->mapToGlobal(QPoint(ComputeRelatedLayout(list_->width()).left[3], y)));
}

void RelatedParametersDialog::RunCommand(int command) {
  if (command == kCommandEdit) EditSelected();
  if (command == kCommandUndo) UndoLast();
}

// Nothing happens unless the row is editable and yields a valid target. The value input runs
// modally, and only an accepted edit is reported to the core and repainted.
void RelatedParametersDialog::EditSelected() {
  const int row = core_.SelectedRow();
  if (!core_.Editable(row)) return;
  const editing::EditTarget target = core_.Target(row);
  if (!target.Valid()) return;
  const auto r = editing::ui::RunValueInput(env_.texts, port_, editor_, sheet_, target, this);
  if (r.outcome != editing::ui::ValueInputOutcome::Accepted) return;
  core_.AfterEdit(row, r.edit);
  list_->update();
}

// The list is repainted only when the undo changed something.
void RelatedParametersDialog::UndoLast() {
  if (core_.Undo().Changed()) list_->update();
}

void RelatedParametersDialog::RefreshValues() {
  core_.Refresh();
  list_->update();
}

// The path must open as a regular file before it is handed to the opener; the descriptor is closed
// at once, since only the check matters.
bool RelatedParametersDialog::OpenManual() {
  const std::string path = PicturePath(env_.catalogue.LanguageDir(), core_.Picture());
  if (path.empty()) return false;
  const QString file = port_.Decode(path);
  // A document that is not there is not opened, and nothing is said.
  const int fd = platform::OpenRegularFile(path);
  if (fd < 0) return false;
  ::close(fd);
  return openDocument && openDocument(file);
}

// closed_ makes the viewer close happen only on the first done call. The window search uses the
// picture's name, not the full path.
void RelatedParametersDialog::done(int result) {
  if (!closed_) {
    closed_ = true;
    // The viewer "Manual" opened goes with the screen, where the desktop
    // lets another program close it.
    if (core_.Kind() == PictureKind::Document)
      CloseWindowsNaming(port_.Decode(core_.Picture()).toStdString());
  }
  QDialog::done(result);
}

void RunRelatedScreen(shell::ui::QtUserPort& port, editing::EditingSession& session,
                      editing::ui::ParameterSheetView& view) {
  // A negative remembered row means no screen is opened. afterPoll captures the dialog by
  // reference, so it is cleared before the dialog goes out of scope. Dependents are finished only
  // when a value was written.
  const int row = session.Operations().RelatedRow();
  if (row < 0) return;
  RelatedParametersDialog dlg(session, port, row, session.Operations().RelatedColumn(), &view);
  view.afterPoll = [&dlg] { dlg.RefreshValues(); };
  dlg.exec();
  view.afterPoll = nullptr;
  if (dlg.Core().ValueWritten()) dlg.Core().FinishDependents();
}

}  // namespace vrx::monitor::ui
