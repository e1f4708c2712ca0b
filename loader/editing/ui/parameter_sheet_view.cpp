/*
 * Shows the session's SheetEditor in a QTableView through a SheetModel. The headers are painted as
 * the caption band and the name column, the cells as plain text, and paintEvent draws the editor's
 * current cell and rectangle selection over the grid. Mouse and key events become SheetEditor
 * calls, with keys mapped by SheetKeyOf; the SheetAction each call returns decides whether the
 * view redraws, scrolls, opens the value input or runs a command. Store notices can arrive from
 * any thread: they are folded into one queued Refresh, and if a transfer is busy the one-second
 * status timer runs that Refresh later. While a comparison runs, Busy() blocks Refresh, editing
 * and every command except Copy.
 */
#include "loader/editing/ui/parameter_sheet_view.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

#include "loader/catalogue/classification.h"
#include "loader/editing/ui/command_poll_dialog.h"
#include "loader/editing/ui/sheet_model.h"
#include "loader/editing/ui/value_input.h"
#include "loader/link/transfer_status.h"
#include "loader/transfer/transfer_engine.h"
#include "loader/ui/qt_user_port.h"

namespace vrx::editing::ui {

namespace {

// A header painted as the sheet's caption band and name column: the
// model's background, grey grid lines, the text on one line.
class SheetHeader : public QHeaderView {
 public:
  // Sections are fixed and not clickable: their widths come from Relayout, and a click on a header
  // neither selects nor resizes a row or column.
  SheetHeader(Qt::Orientation orientation, QWidget* parent) : QHeaderView(orientation, parent) {
    setSectionsClickable(false);
    setHighlightSections(false);
    setSectionResizeMode(QHeaderView::Fixed);
  }

 protected:
  // Fills the section with the model's header BackgroundRole colour and draws only its right and
  // bottom edges, so neighbouring sections share one grey line. The DisplayRole text is then
  // clipped to the section with 2 pixels of padding on each side. save and restore keep this pen
  // and clip out of the next section's painting.
  void paintSection(QPainter* painter, const QRect& rect, int section) const override {
    if (!rect.isValid() || !model()) return;
    painter->save();
    painter->fillRect(
        rect, model()->headerData(section, orientation(), Qt::BackgroundRole).value<QColor>());
    painter->setPen(SheetModel::GridColour());
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->setPen(Qt::black);
    const auto align = static_cast<Qt::Alignment>(
        model()->headerData(section, orientation(), Qt::TextAlignmentRole).toInt());
    painter->setClipRect(rect);
    painter->drawText(rect.adjusted(2, 0, -2, 0), static_cast<int>(align) | Qt::TextSingleLine,
                      model()->headerData(section, orientation(), Qt::DisplayRole).toString());
    painter->restore();
  }
};

// A cell is its text in the colour of its write mark on the white ground
// of the viewport; the current cell and the selection are the sheet's own
// outlines, so none of the style's focus, hover or selection looks apply.
// Drawn directly: the style's item painting costs several times as much
// for a screen of cells.
class SheetDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // An empty cell draws nothing, so the viewport's white Base shows through. Text is drawn in the
  // ForegroundRole colour, which SheetModel derives from the cell's write mark, inset 2 pixels on
  // the left and 3 on the right.
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty()) return;
    painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
    const auto align = static_cast<Qt::Alignment>(index.data(Qt::TextAlignmentRole).toInt());
    painter->drawText(option.rect.adjusted(2, 0, -3, 0),
                      static_cast<int>(align) | Qt::TextSingleLine, text);
  }
};

}  // namespace

// Control combinations are tried first, and a control key the sheet does not know falls through to
// the plain table. For example, Ctrl+Tab still gives Tab, while Ctrl+A gives nullopt. Shift is not
// looked at here; keyPressEvent passes it to SheetEditor::Key separately.
std::optional<SheetKey> SheetKeyOf(int key, Qt::KeyboardModifiers modifiers) {
  const bool ctrl = modifiers & Qt::ControlModifier;
  if (ctrl) {
    switch (key) {
      case Qt::Key_C: return SheetKey::CtrlC;
      case Qt::Key_V: return SheetKey::CtrlV;
      case Qt::Key_Z: return SheetKey::CtrlZ;
      case Qt::Key_I: return SheetKey::CtrlI;
      case Qt::Key_E: return SheetKey::CtrlE;
      default: break;
    }
  }
  switch (key) {
    case Qt::Key_Tab: return SheetKey::Tab;
    case Qt::Key_F5: return SheetKey::F5;
    case Qt::Key_Return:
    case Qt::Key_Enter: return SheetKey::Enter;
    case Qt::Key_Escape: return SheetKey::Escape;
    case Qt::Key_PageUp: return SheetKey::PageUp;
    case Qt::Key_PageDown: return SheetKey::PageDown;
    case Qt::Key_Home: return SheetKey::Home;
    case Qt::Key_End: return SheetKey::End;
    case Qt::Key_Left: return SheetKey::Left;
    case Qt::Key_Right: return SheetKey::Right;
    case Qt::Key_Up: return SheetKey::Up;
    case Qt::Key_Down: return SheetKey::Down;
    case Qt::Key_F1: return SheetKey::F1;
    default: return std::nullopt;
  }
}

// The references are bound once from the session, which together with the port must outlive the
// view.
ParameterSheetView::ParameterSheetView(QWidget* parent, shell::ui::QtUserPort& port,
                                       EditingSession& session)
    : QTableView(parent),
      env_(session.Surroundings()),
      port_(port),
      session_(session),
      sheet_(session.Sheet()),
      polls_(session.Polls()),
      editor_(session.Editor()),
      operations_(session.Operations()),
      comparison_(session.Comparison()) {
  setObjectName("CKalvoLDView");
  // The model is created before setModel and before the headers ask it for colours, captions and
  // alignment.
  model_ = new SheetModel(operations_, port_, this);
  setHorizontalHeader(new SheetHeader(Qt::Horizontal, this));
  setVerticalHeader(new SheetHeader(Qt::Vertical, this));
  setItemDelegate(new SheetDelegate(this));
  setModel(model_);
  // Selection and the current cell are the sheet's own; Qt's are not used.
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setTabKeyNavigation(false);
  setCornerButtonEnabled(false);
  setWordWrap(false);
  setTextElideMode(Qt::ElideNone);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  // Both bars are always shown, so the bar sizes that Relayout subtracts always match what the
  // viewport actually loses.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  horizontalScrollBar()->setObjectName("1003");
  verticalScrollBar()->setObjectName("1004");
  setGridStyle(Qt::SolidLine);
  setShowGrid(true);
  // White below the last row, under the names as under the loops.
  QPalette pal = palette();
  pal.setColor(QPalette::Base, Qt::white);
  pal.setColor(QPalette::Window, Qt::white);
  pal.setColor(QPalette::Button, Qt::white);
  // The grid's grey (the styles draw the table grid in the Mid colour).
  pal.setColor(QPalette::Mid, SheetModel::GridColour());
  setPalette(pal);
  verticalHeader()->setPalette(pal);
  // Caption height and row height come from SheetLayout, so the painted rows agree with the row
  // count that ComputeSheetLayout works from.
  horizontalHeader()->setFixedHeight(SheetLayout::kCaptionHeight);
  verticalHeader()->setMinimumSectionSize(SheetLayout::kRowHeight);
  verticalHeader()->setDefaultSectionSize(SheetLayout::kRowHeight);
  horizontalHeader()->setMinimumSectionSize(8);

  // The label covers the corner where the two headers meet and shows the group caption.
  // updateGeometries sets its position and size.
  corner_ = new QLabel(this);
  corner_->setObjectName("groupCaption");
  corner_->setAutoFillBackground(true);
  QPalette cornerPalette = corner_->palette();
  cornerPalette.setColor(QPalette::Window, SheetModel::CaptionColour());
  cornerPalette.setColor(QPalette::WindowText, Qt::black);
  corner_->setPalette(cornerPalette);
  corner_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  corner_->setStyleSheet(
      QStringLiteral("QLabel { border-right: 1px solid rgb(128, 128, 128);"
                     " border-bottom: 1px solid rgb(128, 128, 128); }"));

  // Polls a module comparison every SheetComparison::kPollMs. CompareWithModules starts it, and
  // PollComparison stops it once the comparison has left the Uploading state.
  compareTimer_ = new QTimer(this);
  compareTimer_->setInterval(SheetComparison::kPollMs);
  connect(compareTimer_, &QTimer::timeout, this, [this] { PollComparison(); });

  ShowPollsInDialogs(polls_, env_.texts, port_, this, [this](CommandPollDialog&) {
    // What the re-read changed the store tells; an open related screen
    // reads its values again.
    if (afterPoll) afterPoll();
  });
  // The first layout and reset happen before the store subscription, so a store notice can only
  // schedule a refresh of a sheet that is already built.
  OnInitialUpdate();
  storeListener_ = env_.store.Notices().Subscribe(
      [this](const std::vector<catalogue::StoreChange>&) { ScheduleRefresh(); });
}

void ParameterSheetView::ScheduleRefresh() {
  // exchange returns the flag's previous value. While a refresh is already queued, further notices
  // are dropped, so a burst of three notices queues a single lambda. The flag is atomic because
  // notices can come from another thread.
  if (refreshPending_.exchange(true)) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // The flag is cleared before the transfer check, so a notice that arrives after this point
        // queues a new refresh.
        refreshPending_ = false;
        if (env_.link.words.transferBusy.load()) {
          // While a transfer writes the store, the refresh is handed to timerEvent, which runs it
          // once transferBusy is false.
          refreshAfterTransfer_ = true;
          return;
        }
        Refresh();
      },
      Qt::QueuedConnection);
}

ParameterSheetView::~ParameterSheetView() {
  // Unsubscribing comes first, so no store notice can schedule work on a view that is being
  // destroyed.
  env_.store.Notices().Unsubscribe(storeListener_);
  if (statusTimer_) killTimer(statusTimer_);
  polls_.show = nullptr;
  // Open communication dialogs stop their polls as they go, which the
  // command polls must still be there for.
  qDeleteAll(findChildren<CommandPollDialog*>(Qt::FindDirectChildrenOnly));
}

// --- Operations of the other windows ------------------------------------------

void ParameterSheetView::OnInitialUpdate() {
  // The status timer is started only once, and a later OnInitialUpdate for a new group reuses it.
  if (!statusTimer_) statusTimer_ = startTimer(kStatusTimerMs);
  Relayout();
  ResetView();
}

void ParameterSheetView::ResetView() {
  // The editor's view state is reset before the model reloads, so the counts and texts the model
  // reads belong to the new view. The bars then return to the first row and column.
  operations_.ResetView();
  model_->Reload();
  corner_->setText(model_->GroupCaption());
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
  viewport()->update();
}

void ParameterSheetView::Redraw() {
  viewport()->update();
  horizontalHeader()->viewport()->update();
  verticalHeader()->viewport()->update();
}

void ParameterSheetView::Refresh() {
  // While a comparison holds the image, nothing is re-read; the comparison's own end calls Refresh
  // again.
  if (Busy()) return;
  sheet_.RefreshSheetCache();
  model_->Reload();
  corner_->setText(model_->GroupCaption());
  // Relayout follows Reload because the column count the layout uses may have changed.
  Relayout();
  Redraw();
}

// --- Layout and painting ---------------------------------------------------------

void ParameterSheetView::Relayout() {
  // The layout gets the viewport area left after both frame edges and the always-on bars. For
  // example, a width of 800, a frame of 1 and a bar of 17 give 800 - 2 - 17 = 781.
  const int barWidth = verticalScrollBar()->sizeHint().width();
  const int barHeight = horizontalScrollBar()->sizeHint().height();
  layout_ = ComputeSheetLayout(width() - 2 * frameWidth() - barWidth,
                               height() - 2 * frameWidth() - barHeight, operations_.ColumnCount());
  // The name column is kept at least 1 pixel wide even when the layout gives 0.
  verticalHeader()->setFixedWidth(std::max(1, layout_.nameWidth));
  horizontalHeader()->setDefaultSectionSize(layout_.columnWidth);
  // Each existing column is set explicitly to the layout's width, alongside the header's default
  // size.
  for (int c = 0; c < model_->columnCount(); ++c) setColumnWidth(c, layout_.columnWidth);
}

void ParameterSheetView::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  Relayout();
}

// The base call recomputes ranges and steps, so the page steps and enabled states set after it are
// the ones that stay. With per-item scrolling, a step of 10 is ten rows or columns.
void ParameterSheetView::updateGeometries() {
  QTableView::updateGeometries();
  // Scroll bar pages are ten rows or columns.
  verticalScrollBar()->setPageStep(10);
  horizontalScrollBar()->setPageStep(10);
  // A bar with nothing to scroll is shown greyed.
  verticalScrollBar()->setEnabled(verticalScrollBar()->maximum() > 0);
  horizontalScrollBar()->setEnabled(horizontalScrollBar()->maximum() > 0);
  if (corner_) {
    // The corner label is sized to the name column's width and the caption band's height, then
    // raised above both headers, which would otherwise paint over it.
    corner_->setGeometry(frameWidth(), frameWidth(), verticalHeader()->width(),
                         horizontalHeader()->height());
    corner_->raise();
  }
}

void ParameterSheetView::paintEvent(QPaintEvent* event) {
  // The base class paints the cells and the grid first, and the sheet's own outlines are drawn on
  // top in the viewport.
  QTableView::paintEvent(event);
  const int rows = model_->rowCount(), columns = model_->columnCount();
  if (rows == 0 || columns == 0) return;
  QPainter p(viewport());
  const SheetSelection& s = operations_.Selection();
  auto rectOf = [&](SheetCell from, SheetCell to) {
    return visualRect(model_->index(from.row, from.column))
        .united(visualRect(model_->index(to.row, to.column)));
  };
  if (s.mode == editing::SelectionMode::Rectangle) {
    // The selection rectangle is the union of the visual rects of its top-left and bottom-right
    // cells, filled with a translucent blue and outlined 1 pixel inside.
    const QRect r = rectOf({s.Left(), s.Top()}, {s.Right(), s.Bottom()});
    p.fillRect(r, QColor(0, 96, 192, 40));
    p.setPen(QPen(QColor(0, 64, 160), 1));
    p.drawRect(r.adjusted(0, 0, -1, -1));
  }
  const SheetCell c = operations_.Current();
  // The current cell can lie outside the model after a reload shrank it, and then it is not
  // outlined.
  if (c.row < rows && c.column < columns) {
    p.setPen(QPen(Qt::black, 2));
    p.drawRect(rectOf(c, c).adjusted(1, 1, -1, -1));
  }
}

void ParameterSheetView::timerEvent(QTimerEvent* event) {
  // Only the status timer is handled here; other timer IDs, such as those the base view starts, go
  // to QTableView.
  if (event->timerId() != statusTimer_) {
    QTableView::timerEvent(event);
    return;
  }
  port_.StatusText(operations_.StatusLine());
  // Runs the refresh that ScheduleRefresh put off because a transfer was busy.
  if (refreshAfterTransfer_ && !env_.link.words.transferBusy.load()) {
    refreshAfterTransfer_ = false;
    Refresh();
  }
}

// --- Mouse and keys -----------------------------------------------------------------

std::optional<SheetCell> ParameterSheetView::CellAt(const QPoint& viewportPos) const {
  const QModelIndex index = indexAt(viewportPos);
  if (!index.isValid()) return std::nullopt;
  return SheetModel::CellOf(index);
}

// Returning false for every trigger keeps Qt's inline editors from ever opening.
bool ParameterSheetView::edit(const QModelIndex&, EditTrigger, QEvent*) {
  // Values are changed through the input dialogs only.
  return false;
}

void ParameterSheetView::mousePressEvent(QMouseEvent* event) {
  // Focus is taken first, so the sheet gets the keys even when the click lands outside any cell.
  setFocus(Qt::MouseFocusReason);
  const auto cell = CellAt(event->position().toPoint());
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  if (!cell) return;
  if (event->button() == Qt::LeftButton) {
    // Press reports whether a drag selection starts; moves and the release act on the selection
    // only while dragging_ is set.
    dragging_ = operations_.Press(*cell, shift);
    Redraw();
  } else if (event->button() == Qt::RightButton && operations_.OpenContextAt(*cell, shift)) {
    Redraw();
    ShowContextMenu(*cell);
  }
}

void ParameterSheetView::mouseMoveEvent(QMouseEvent* event) {
  // Drags continue only while the left button is still held, and the view repaints only when
  // DragTo reports a change.
  if (!dragging_ || !(event->buttons() & Qt::LeftButton)) return;
  if (const auto cell = CellAt(event->position().toPoint()); cell && operations_.DragTo(*cell))
    Redraw();
}

void ParameterSheetView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !dragging_) return;
  dragging_ = false;
  // A release outside every cell ends the drag without calling Release.
  if (const auto cell = CellAt(event->position().toPoint())) operations_.Release(*cell);
  Redraw();
}

void ParameterSheetView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const auto cell = CellAt(event->position().toPoint());
  // A double click ends any drag. BeginEdit decides whether the cell can be edited, and RunEdit
  // then edits the current cell.
  dragging_ = false;
  if (!cell || !operations_.BeginEdit(*cell)) return;
  Redraw();
  RunEdit();
}

bool ParameterSheetView::event(QEvent* event) {
  // Tab is the sheet's key, not a move to the next widget.
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab) {
    keyPressEvent(static_cast<QKeyEvent*>(event));
    return true;
  }
  return QTableView::event(event);
}

void ParameterSheetView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Shift) {
    // A held Shift auto-repeats, so the anchor is taken only on the first press.
    if (!event->isAutoRepeat()) operations_.TakeShiftAnchor();
    event->accept();
    return;
  }
  const auto key = SheetKeyOf(event->key(), event->modifiers());
  if (!key) {
    // Not the sheet's: the frame's turn.
    event->ignore();
    return;
  }
  event->accept();
  const SheetAction action = operations_.Key(*key, event->modifiers() & Qt::ShiftModifier);
  switch (action) {
    case SheetAction::None:
    case SheetAction::Cancel: break;
    case SheetAction::Redraw:
      // The current cell is scrolled into view before the repaint, so keyboard moves are never
      // left off screen.
      EnsureCurrentVisible();
      Redraw();
      break;
    case SheetAction::PageUp:
    case SheetAction::PageDown:
      // One row, as the scroll bar's arrows.
      verticalScrollBar()->setValue(verticalScrollBar()->value() +
                                    (action == SheetAction::PageUp ? -1 : 1));
      break;
    case SheetAction::Edit:
      Redraw();
      RunEdit();
      break;
    case SheetAction::Copy: RunCommand(sheet_command::Copy); break;
    case SheetAction::Paste: RunCommand(sheet_command::Paste); break;
    case SheetAction::Insert: RunCommand(sheet_command::Insert); break;
    case SheetAction::Undo: RunCommand(sheet_command::Undo); break;
    case SheetAction::ContextMenu:
      EnsureCurrentVisible();
      Redraw();
      ShowContextMenu(operations_.Current());
      break;
  }
}

// Skips a current cell outside the model, where model_->index would return an invalid index.
void ParameterSheetView::EnsureCurrentVisible() {
  const SheetCell c = operations_.Current();
  if (c.row < model_->rowCount() && c.column < model_->columnCount())
    scrollTo(model_->index(c.row, c.column));
}

// --- Commands -------------------------------------------------------------------

std::unique_ptr<QMenu> ParameterSheetView::BuildContextMenu(SheetCell clicked) {
  // Each call builds a fresh menu from the editor's items for the clicked cell and the window's
  // features. The command number is stored in the action and in its lambda, and disabled items are
  // still shown.
  auto menu = std::make_unique<QMenu>(this);
  menu->setObjectName("sheetMenu");
  SheetFeatures features;
  features.relatedScreen = relatedScreen;
  features.moveStation = moveStation;
  features.busy = Busy();
  for (const SheetMenuItem& item : operations_.ContextMenu(clicked, features)) {
    QAction* action = menu->addAction(port_.Decode(item.caption));
    action->setData(item.command);
    action->setEnabled(item.enabled);
    const int command = item.command;
    connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
    if (item.separatorAfter) menu->addSeparator();
  }
  return menu;
}

void ParameterSheetView::ShowContextMenu(SheetCell cell) {
  // The cell is remembered, so the menu's Edit command opens this cell even if the current cell
  // differs.
  contextCell_ = cell;
  const QRect r = visualRect(model_->index(cell.row, cell.column));
  auto menu = BuildContextMenu(cell);
  // exec blocks until the menu closes; the unique_ptr then deletes the menu when this method
  // returns.
  menu->exec(viewport()->mapToGlobal(r.center()));
}

void ParameterSheetView::RunEdit() {
  if (Busy()) return;
  const SheetCell c = operations_.Current();
  // The edit target is built from the current cell's column and row, and a cell without a valid
  // target does nothing.
  const EditTarget target = SheetTarget(sheet_, c.column, c.row);
  if (!target.Valid()) return;
  const ValueInputResult r = RunValueInput(env_.texts, port_, editor_, sheet_, target, this);
  // Only an accepted input reloads the model; a cancelled or refused input leaves the sheet as it
  // was.
  if (r.outcome == ValueInputOutcome::Accepted) {
    model_->Reload();
    Redraw();
  }
}

void ParameterSheetView::AfterChange(const SheetChange& change) {
  // The store tells the tree what changed; the sheet shows its own change
  // at once.
  if (change.refreshAll || change.Changed())
    Refresh();
  else
    Redraw();
}

void ParameterSheetView::RunCommand(int command) {
  // Nothing changes the image while a comparison holds it.
  if (Busy() && command != sheet_command::Copy) return;
  switch (command) {
    case sheet_command::Edit:
      if (operations_.BeginEdit(contextCell_)) RunEdit();
      break;
    case sheet_command::Copy: operations_.Copy(); break;
    case sheet_command::Paste: AfterChange(operations_.Paste()); break;
    case sheet_command::Insert: AfterChange(operations_.Insert()); break;
    case sheet_command::Undo: AfterChange(operations_.Undo()); break;
    case sheet_command::CompareModules: CompareWithModules(); break;
    case sheet_command::CompareDefaults: CompareWithDefaults(); break;
    // The station commands are refused while the link reports a busy transfer, and an unset
    // callback does nothing. Related has no busy check.
    case sheet_command::AddStations:
      // An upload fills the stations meanwhile: it would mix the two.
      if (link::BusyCheck(env_.link)) break;
      if (openAddStations) openAddStations();
      break;
    case sheet_command::RemoveStation:
      if (link::BusyCheck(env_.link)) break;
      if (openRemoveStation) openRemoveStation();
      break;
    case sheet_command::MoveStation:
      if (link::BusyCheck(env_.link)) break;
      if (openStationMove) openStationMove();
      break;
    case sheet_command::Related:
      if (openRelated) openRelated();
      break;
    default: break;
  }
}

void ParameterSheetView::CompareWithModules() {
  // Needs at least one model code to compare against. On a communication catalogue, or without
  // chooseStations, the offered stations are used as they are; a cancelled choice ends here.
  if (Busy() || !comparison_.AnyModelCode()) return;
  // A running upload or download is not cut short by a comparison.
  if (link::BusyCheck(env_.link)) return;
  std::array<int, 32> stations = comparison_.StationsToOffer();
  if (!catalogue::IsCommunication(env_.catalogue.classification) && chooseStations &&
      !chooseStations(stations))
    return;
  // If the start fails, the poll timer is never started.
  if (!comparison_.StartModules(stations)) return;
  compareTimer_->start();
}

void ParameterSheetView::PollComparison() {
  const ComparisonResult r = comparison_.Poll();
  // Each poll returns early while the comparison uploads; any other state stops the timer and
  // refreshes the sheet.
  if (r.state == ComparisonState::Uploading) return;
  compareTimer_->stop();
  Refresh();
}

void ParameterSheetView::CompareWithDefaults() {
  // The default comparison runs at once, with no timer, and the sheet is refreshed right after it.
  if (Busy() || link::BusyCheck(env_.link)) return;
  comparison_.CompareDefaults();
  Refresh();
}

}  // namespace vrx::editing::ui
