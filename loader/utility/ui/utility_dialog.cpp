/*
 * Builds the utility dialog from three tabs over one shared set of lists. Each tab change refills
 * the lists and group texts from SetUpUtilityTab. OK reads the four lists' current numbers and
 * hands them to RunUtilityCopy, keeping the outcome. It does not close the dialog, so several
 * copies can follow one another. RunStationNoChange drives RunMoveStation with two station-pick
 * dialogs that share the session's editor.
 */
#include "loader/utility/ui/utility_dialog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include "loader/catalogue/text_ids.h"
#include "loader/editing/editing_session.h"
#include "loader/editing/ui/value_input.h"
#include "loader/ui/qt_user_port.h"

namespace vrx::utility::ui {

using shell::ui::UiText;

namespace {

QComboBox* List(QWidget* parent, int id) {
  auto* list = new QComboBox(parent);
  // Object names follow the resource ids, e.g. id 1055 gives "ctl1055", so findChild can reach
  // each list.
  list->setObjectName(QString("ctl%1").arg(id));
  list->setMinimumContentsLength(3);
  list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  return list;
}

void Fill(QComboBox* list, const std::vector<std::string>& entries) {
  list->clear();
  for (const std::string& e : entries) list->addItem(QString::fromStdString(e));
  // An empty list gets index -1, so its currentText is empty and Number reads 0.
  list->setCurrentIndex(entries.empty() ? -1 : 0);
}

// The list's text as a decimal number (0 when it holds none).
int Number(const QComboBox* list) {
  // toInt yields 0 for empty or non-numeric text, which the checks then refuse as no such station
  // or channel.
  return list->currentText().toInt();
}

}  // namespace

UtilityDialog::UtilityDialog(const UtilitySurroundings& env, const shell::ui::QtUserPort& port,
                             QWidget* parent)
    : QDialog(parent), env_(env), port_(port) {
  setObjectName("CUtyTab");
  setModal(true);
  setWindowTitle(UiText(env.texts, port, text_id::kUtilityCaption));
  auto* layout = new QVBoxLayout(this);

  tabs_ = new QTabBar(this);
  tabs_->setObjectName("ctl1187");
  tabs_->setExpanding(false);
  // Tabs are added in the order of UtilityTab's values 0..2, which SetUpTab and CurrentTab rely on
  // when casting the index.
  for (int t :
       {text_id::kChannelCopyTab, text_id::kStationCopyControlTab, text_id::kStationCopyEventTab})
    tabs_->addTab(UiText(env.texts, port, t));
  layout->addWidget(tabs_);

  auto* panel = new QFrame(this);
  panel->setFrameShape(QFrame::StyledPanel);
  auto* row = new QHBoxLayout(panel);
  fromGroup_ = new QGroupBox(panel);
  fromGroup_->setObjectName("ctl1112");
  auto* from = new QHBoxLayout(fromGroup_);
  station_ = List(fromGroup_, 1055);
  join_ = new QLabel(QStringLiteral("-"), fromGroup_);
  join_->setObjectName("ctl1189");
  channel_ = List(fromGroup_, 1052);
  from->addWidget(station_);
  from->addWidget(join_);
  from->addWidget(channel_);
  row->addWidget(fromGroup_);

  toGroup_ = new QGroupBox(panel);
  toGroup_->setObjectName("ctl1113");
  auto* to = new QHBoxLayout(toGroup_);
  first_ = List(toGroup_, 1053);
  arrow_ = new QLabel(toGroup_);
  arrow_->setObjectName("ctl1114");
  last_ = List(toGroup_, 1054);
  to->addWidget(first_);
  to->addWidget(arrow_);
  to->addWidget(last_);
  row->addWidget(toGroup_);
  layout->addWidget(panel);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  ok_ = new QPushButton(UiText(env.texts, port, text_id::kOk), this);
  ok_->setObjectName("ctl1188");
  ok_->setDefault(true);
  cancel_ = new QPushButton(UiText(env.texts, port, text_id::kCancel), this);
  cancel_->setObjectName("cancel");
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);

  connect(ok_, &QPushButton::clicked, this, [this] { OnOk(); });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  // Connected after the tabs exist, so adding them does not trigger SetUpTab; the explicit call
  // below fills the first tab.
  connect(tabs_, &QTabBar::currentChanged, this, [this](int tab) { SetUpTab(tab); });
  SetUpTab(0);
}

UtilityTab UtilityDialog::CurrentTab() const {
  // currentIndex is -1 only without tabs; it is clamped to the channel-copy tab.
  return static_cast<UtilityTab>(std::max(0, tabs_->currentIndex()));
}

void UtilityDialog::SetUpTab(int tab) {
  const UtilityTabSetup setup = SetUpUtilityTab(env_.store, static_cast<UtilityTab>(tab));
  fromGroup_->setTitle(UiText(env_.texts, port_, setup.fromText));
  toGroup_->setTitle(UiText(env_.texts, port_, setup.toText));
  arrow_->setText(UiText(env_.texts, port_, setup.arrowText));
  Fill(station_, setup.fromStations);
  Fill(channel_, setup.fromChannels);
  Fill(first_, setup.firstTargets);
  Fill(last_, setup.lastTargets);
  // The channel list and its joining label show only on the channel-copy tab.
  channel_->setVisible(setup.channelShown);
  join_->setVisible(setup.channelShown);
}

void UtilityDialog::OnOk() {
  UtilitySelection selection;
  selection.station = Number(station_);
  selection.fromChannel = Number(channel_);
  selection.first = Number(first_);
  selection.last = Number(last_);
  // No accept() here, so the dialog stays open after each OK.
  outcome_ = RunUtilityCopy(env_, CurrentTab(), selection);
}

void RunUtility(editing::EditingSession& session, const shell::ui::QtUserPort& port,
                QWidget* parent) {
  const editing::SessionSurroundings& env = session.Surroundings();
  // The session's port asks the copy questions; port only decodes the dialog's texts.
  UtilityDialog dlg({env.store, env.texts, env.port}, port, parent);
  dlg.exec();
}

int RunStationNoChange(editing::EditingSession& session, const shell::ui::QtUserPort& port,
                       QWidget* parent) {
  editing::ValueEditor& editor = session.Editor();
  const editing::SessionSurroundings& surroundings = session.Surroundings();
  const MoveSurroundings env{surroundings.store, surroundings.texts, surroundings.port};
  return RunMoveStation(
      env,
      [&] {
        // Returns 0 on cancel, which RunMoveStation treats as nothing moved.
        return editing::ui::RunStationPick(env.texts, port, editor,
                                           editing::InputContext::PickMoveFrom, parent);
      },
      [&](int source) {
        // The destinations are the sixteen stations of the source's half.
        editor.pickedStation = source;
        return editing::ui::RunStationPick(env.texts, port, editor,
                                           editing::InputContext::PickMoveTo, parent);
      });
}

}  // namespace vrx::utility::ui
