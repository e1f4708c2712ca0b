/*
 * Builds and runs the modeless definition dialog of one trend: a cycle list and a group list on
 * top, a grid of eight pen rows (station, channel, item, min, max) and a button row. Data moves as
 * GroupEntries: Entries() reads the controls into one, and ShowGroup() writes the session's shown
 * group back into them. A group switch, Start and Cancel each pass the controls' current entries
 * to the session, which does the file and sampling work. A one-second timer polls the session to
 * enable Trend Disp again once the viewer has closed.
 */
#include "loader/trend/ui/trend_definition_dialog.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimerEvent>
#include <QUrl>
#include <QVBoxLayout>

#include "common/codepage.h"
#include "loader/catalogue/text_ids.h"
#include "loader/catalogue/text_table.h"
#include "loader/ui/qt_user_port.h"
#include "platform/named_lock.h"
#include "platform/user_port.h"

namespace vrx::trend::ui {

namespace t = text_id;

bool LaunchViewer(const ViewerLaunch& launch) {
  const QString program = QString::fromStdString(launch.program);
  // A program path that is missing or not executable returns false before any start is tried;
  // startDetached runs it in workDir, not tied to this process.
  if (!QFileInfo(program).isExecutable()) return false;
  QStringList args;
  for (const std::string& a : launch.args) args << QString::fromStdString(a);
  return QProcess::startDetached(program, args, QString::fromStdString(launch.workDir));
}

bool OpenWithDesktop(const std::string& path) {
  const QFileInfo file(QString::fromStdString(path));
  // A missing file returns false before the desktop is asked, so OnCsvDisp shows its failure text.
  if (!file.exists()) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}

TrendDefinitionDialog::TrendDefinitionDialog(TrendFeature& feature, shell::ui::QtUserPort& port,
                                             int trend, QWidget* parent)
    : QDialog(parent), feature_(feature), port_(port), session_(feature, trend) {
  // The name carries the trend number: trend 2 gives "CTrendDefDlg2".
  setObjectName(QStringLiteral("CTrendDefDlg%1").arg(trend));
  // The dialog frees itself when closed; the destructor then kills the timer and tells the session
  // it closed.
  setAttribute(Qt::WA_DeleteOnClose);
  // These are the default hooks; a test may replace them after construction.
  launchViewer = LaunchViewer;
  openDocument = OpenWithDesktop;
  setWindowTitle(port_.Decode(session_.Caption()));

  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(Text(t::kTrendCycle), this));
  cycle_ = new QComboBox(this);
  cycle_->setObjectName("1037");
  // The list index is the cycle in seconds minus one: index 4 shows "5". GroupEntries keeps the
  // index.
  for (int s = 1; s <= 60; ++s) cycle_->addItem(QString::number(s));
  top->addWidget(cycle_);
  top->addWidget(new QLabel(Text(t::kTrendSeconds), this));
  top->addSpacing(16);
  top->addWidget(new QLabel(Text(t::kTrendGroupName), this));
  group_ = new QComboBox(this);
  group_->setObjectName("1040");
  group_->setMinimumContentsLength(24);
  group_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  top->addWidget(group_, 1);
  layout->addLayout(top);

  auto* grid = new QGridLayout;
  const int headings[] = {t::kTrendPenNo, t::kTrendStationNo, t::kTrendChannelNo,
                          t::kTrendItem,  t::kTrendMin,       t::kTrendMax};
  for (int c = 0; c < 6; ++c) grid->addWidget(new QLabel(Text(headings[c]), this), 0, c);
  // Ids per pen; pen 0's ids do not follow the run of the others, hence the tables.
  static const int kStationIds[kPens] = {1014, 1016, 1017, 1018, 1019, 1020, 1021, 1022};
  static const int kMinIds[kPens] = {1013, 1023, 1024, 1025, 1026, 1027, 1028, 1029};
  static const int kMaxIds[kPens] = {1015, 1030, 1031, 1032, 1033, 1034, 1035, 1036};
  items_ = session_.Items();
  for (int k = 0; k < kPens; ++k) {
    const int row = k + 1;
    grid->addWidget(new QLabel(QString::number(k + 1), this), row, 0, Qt::AlignCenter);
    station_[k] = new QComboBox(this);
    station_[k]->setObjectName(QString::number(kStationIds[k]));
    channel_[k] = new QComboBox(this);
    // Channel ids run 1042..1049 and item ids 1055..1062 (1055 + k).
    channel_[k]->setObjectName(QString::number(1042 + k));
    // Only channels 1..4 are listed; another channel from the file is added by ShowGroup.
    for (int ch = 1; ch <= 4; ++ch) channel_[k]->addItem(QString::number(ch));
    item_[k] = new QComboBox(this);
    item_[k]->setObjectName(QString::number(1055 + k));
    // The list shows decoded text, while items_ keeps the table's bytes, so Entries maps an index
    // back to the exact bytes.
    for (const std::string& item : items_) item_[k]->addItem(port_.Decode(item));
    item_[k]->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    min_[k] = new QLineEdit(this);
    min_[k]->setObjectName(QString::number(kMinIds[k]));
    max_[k] = new QLineEdit(this);
    max_[k]->setObjectName(QString::number(kMaxIds[k]));
    for (QLineEdit* e : {min_[k], max_[k]}) e->setMaximumWidth(90);
    grid->addWidget(station_[k], row, 1);
    grid->addWidget(channel_[k], row, 2);
    grid->addWidget(item_[k], row, 3);
    grid->addWidget(min_[k], row, 4);
    grid->addWidget(max_[k], row, 5);
  }
  grid->setColumnStretch(3, 1);
  layout->addLayout(grid);

  auto* buttons = new QHBoxLayout;
  start_ = new QPushButton(Text(t::kTrendStart), this);
  start_->setObjectName("1");
  stop_ = new QPushButton(Text(t::kTrendStop), this);
  stop_->setObjectName("1041");
  view_ = new QPushButton(Text(t::kTrendDisp), this);
  view_->setObjectName("1038");
  csv_ = new QPushButton(Text(t::kTrendCsvDisp), this);
  csv_->setObjectName("1039");
  cancel_ = new QPushButton(Text(t::kCancel), this);
  cancel_->setObjectName("2");
  // No button becomes the default on focus, so Enter in a min or max field presses nothing.
  for (QPushButton* b : {start_, stop_, view_, csv_, cancel_}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  layout->addLayout(buttons);
  connect(start_, &QPushButton::clicked, this, [this] { OnStart(); });
  connect(stop_, &QPushButton::clicked, this, [this] { OnStop(); });
  connect(view_, &QPushButton::clicked, this, [this] { OnTrendDisp(); });
  connect(csv_, &QPushButton::clicked, this, [this] { OnCsvDisp(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { OnCancel(); });

  // The dialog's start: the file, the lists, group 0.
  session_.Open();
  showing_ = true;
  for (const std::string& name : session_.GroupNames()) group_->addItem(port_.Decode(name));
  showing_ = false;
  // The change handler is connected only after the list is filled, so adding the names fires no
  // group change.
  connect(group_, &QComboBox::currentIndexChanged, this, [this](int i) { OnGroupChanged(i); });
  for (int k = 0; k < kPens; ++k)
    for (int s : session_.Stations()) station_[k]->addItem(QString::number(s));
  // Runs after every list is filled, so select() finds listed stations and adds only unknown ones.
  ShowGroup();
  session_.RecordDialog(true);
  // Trend Disp starts greyed while CheckViewer reports true; the timer enables it again.
  if (session_.CheckViewer()) view_->setEnabled(false);
  // A trend that samples still (its dialog was closed and opened again)
  // keeps its controls greyed.
  SetSampling(feature_.Sampler().Running(trend));
  // The id is kept so the destructor and OnCancel can kill the timer and timerEvent can tell it
  // apart.
  timer_ = startTimer(1000);
}

TrendDefinitionDialog::~TrendDefinitionDialog() {
  // OnCancel zeroes timer_, so a timer killed there is not killed twice.
  if (timer_) killTimer(timer_);
  session_.Closed();
}

QString TrendDefinitionDialog::Text(int n) const {
  return shell::ui::UiText(feature_.Surroundings().texts, port_, n);
}

void TrendDefinitionDialog::Tell(int n) const {
  if (platform::UserPort* user = feature_.Surroundings().port)
    user->Message(feature_.Surroundings().texts.GetText(n), platform::Buttons::Ok,
                  platform::Icon::None);
}

std::string TrendDefinitionDialog::Bytes(const QString& text) const {
  // Turns the control's UTF-8 into bytes of the port's code page, the form the session and file
  // use.
  return FromUtf8(text.toStdString(), port_.CodePage());
}

void TrendDefinitionDialog::ShowGroup() {
  const GroupEntries e = session_.Shown();
  // With showing_ set, OnGroupChanged ignores this setCurrentIndex; otherwise it would call
  // ChangeGroup and re-enter ShowGroup.
  showing_ = true;
  cycle_->setCurrentIndex(e.cycleIndex);
  group_->setCurrentIndex(session_.SelectedGroup());
  showing_ = false;
  // A station that is not defined now, or a station or channel that cannot
  // exist, is still shown as the file has it.
  auto select = [this](QComboBox* list, const std::string& text) {
    const QString shown = port_.Decode(text);
    int i = list->findText(shown);
    if (i < 0) {
      list->addItem(shown);
      i = list->count() - 1;
    }
    list->setCurrentIndex(i);
  };
  for (int k = 0; k < kPens; ++k) {
    const PenEntry& p = e.pens[static_cast<std::size_t>(k)];
    select(station_[k], p.station);
    select(channel_[k], p.channel);
    const auto it = std::find(items_.begin(), items_.end(), p.item);
    // An item the table lacks shows no selection (-1); Entries then reads it back as an empty
    // string.
    item_[k]->setCurrentIndex(it == items_.end() ? -1 : static_cast<int>(it - items_.begin()));
    min_[k]->setText(port_.Decode(p.min));
    max_[k]->setText(port_.Decode(p.max));
  }
}

GroupEntries TrendDefinitionDialog::Entries() const {
  GroupEntries e;
  e.cycleIndex = cycle_->currentIndex();
  for (int k = 0; k < kPens; ++k) {
    PenEntry& p = e.pens[static_cast<std::size_t>(k)];
    p.station = Bytes(station_[k]->currentText());
    p.channel = Bytes(channel_[k]->currentText());
    const int i = item_[k]->currentIndex();
    // Index -1 or one past the table gives an empty item.
    p.item = i >= 0 && i < static_cast<int>(items_.size()) ? items_[static_cast<std::size_t>(i)]
                                                           : std::string();
    p.min = Bytes(min_[k]->text());
    p.max = Bytes(max_[k]->text());
  }
  return e;
}

void TrendDefinitionDialog::SetSampling(bool sampling) {
  // Stop and Trend Disp are left as they are, so a sampling trend can still be stopped or viewed.
  for (QWidget* w : std::initializer_list<QWidget*>{start_, group_, csv_, cancel_})
    w->setEnabled(!sampling);
}

void TrendDefinitionDialog::OnSamplingEnded() {
  start_->setEnabled(true);
  group_->setEnabled(true);
  csv_->setEnabled(true);
  cancel_->setEnabled(true);
}

void TrendDefinitionDialog::OnGroupChanged(int index) {
  // Index -1 comes when the list has no selection; nothing is saved then.
  if (showing_ || index < 0) return;
  // The entries of the group being left go with the switch, then the new group is shown.
  session_.ChangeGroup(index, Entries());
  ShowGroup();
}

void TrendDefinitionDialog::OnStart() {
  // The controls are greyed before the start, so a second Start cannot arrive meanwhile.
  SetSampling(true);
  const int rc = session_.Start(Entries());
  // Trend Disp is enabled only when the trend's buffer exists and its viewerOpen is 0.
  view_->setEnabled(feature_.Blocks().TrendBufferOf(session_.Trend()) &&
                    feature_.Blocks().TrendBufferOf(session_.Trend())->viewerOpen == 0);
  if (rc < 0) SetSampling(false);  // no trend blocks: nothing can sample
}

void TrendDefinitionDialog::OnStop() {
  // The controls come back at once, although the thread ends only after its current tick.
  SetSampling(false);
  session_.Stop();
}

void TrendDefinitionDialog::OnTrendDisp() {
  bool started = false;
  {
    // The viewer starts under MUTEX_TREND, which a sampling thread holds for a whole tick, so the
    // start does not overlap a tick.
    platform::NamedLockGuard lock(feature_.Surroundings().mutexTrend);
    // A missing hook counts as a failed start.
    started = launchViewer && launchViewer(session_.Launch());
  }
  if (!started) {
    Tell(t::kFileFailed);
    return;
  }
  // Only a successful start is recorded; Trend Disp stays greyed until the timer sees the viewer
  // closed.
  session_.ViewerStarted();
  view_->setEnabled(false);
}

void TrendDefinitionDialog::OnCsvDisp() {
  // A missing hook or a failed open shows the same failure text.
  if (!openDocument || !openDocument(session_.LogPath())) Tell(t::kFileFailed);
}

void TrendDefinitionDialog::OnCancel() {
  // A failed save is reported, but the dialog closes all the same.
  if (session_.Cancel(Entries()) != 0) Tell(t::kFileFailed);
  if (timer_) killTimer(timer_);
  timer_ = 0;
  // Ends the dialog, which deletes itself (WA_DeleteOnClose).
  QDialog::reject();
}

void TrendDefinitionDialog::reject() {
  // Esc and the title bar's close are Cancel, also while the trend samples
  // and the Cancel button is greyed: the dialog can always be closed, and
  // closing it ends the trend's sampling after the current tick.
  OnCancel();
}

void TrendDefinitionDialog::timerEvent(QTimerEvent* event) {
  // Other timers of the dialog go to the base class.
  if (event->timerId() != timer_) {
    QDialog::timerEvent(event);
    return;
  }
  if (session_.ViewerClosed()) view_->setEnabled(true);
}

}  // namespace vrx::trend::ui
