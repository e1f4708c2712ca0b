#include "loader/link/ui/line_settings_dialog.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QVBoxLayout>
#include <algorithm>

#include "common/codepage.h"
#include "loader/catalogue/text_ids.h"
#include "loader/ui/dialog_buttons.h"
#include "loader/ui/qt_user_port.h"

namespace vrx::link::ui {

namespace {

using shell::ui::UiText;

// Characters of a COM port entry the closed list shows at most.
constexpr int kPortTextWidth = 64;

QString PathText(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

// A list whose closed box shortens an entry that does not fit in the
// middle, so that the number at its start and the notes at its end stay
// readable; the popup shows entries whole.
class ElidingList : public QComboBox {
 public:
  using QComboBox::QComboBox;

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    opt.currentText = fontMetrics().elidedText(opt.currentText, Qt::ElideMiddle, field.width() - 4);
    painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
  }
};

QComboBox* List(QWidget* parent, int id, const QStringList& items, int initial, bool enabled,
                bool eliding = false) {
  auto* list = eliding ? new ElidingList(parent) : new QComboBox(parent);
  list->setObjectName(QString("ctl%1").arg(id));
  list->addItems(items);
  // A stored value that no entry stands for selects nothing.
  list->setCurrentIndex(initial);
  list->setEnabled(enabled);
  return list;
}

QGroupBox* Group(QWidget* parent, int id, const QString& title) {
  auto* group = new QGroupBox(title, parent);
  group->setObjectName(QString("ctl%1").arg(id));
  return group;
}

QLabel* Label(QWidget* parent, int id, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString("ctl%1").arg(id));
  return label;
}

}  // namespace

QString LineSettingsDialog::PortText(const ComPortEntry& entry, const catalogue::TextTable& texts,
                                     const shell::ui::QtUserPort& port) {
  QString text = QStringLiteral("com%1").arg(entry.comNo);
  if (entry.device.path.empty()) return text;
  text += QStringLiteral(" \u2014 ") + PathText(entry.device.path);
  QStringList notes;
  // A named device that leads to a listed port shows that port's name too
  // (a by-id path says little about which ttyUSB it is today).
  if (entry.device.listed) {
    if (entry.device.port.path != entry.device.path) notes << PathText(entry.device.port.path);
    if (!entry.device.port.description.empty())
      notes << QString::fromUtf8(entry.device.port.description);
  }
  if (!entry.target.empty()) notes << PathText(entry.target);
  if (entry.sourceText) notes << UiText(texts, port, entry.sourceText);
  if (entry.missing) notes << UiText(texts, port, text_id::kPortNotFound);
  if (!notes.isEmpty()) text += QStringLiteral(" (") + notes.join(QStringLiteral("; ")) + ")";
  return text;
}

LineSettingsDialog::LineSettingsDialog(const catalogue::TextTable& texts,
                                       const shell::ui::QtUserPort& port, ComSetModel model,
                                       ApplyFn apply, QWidget* parent)
    : QDialog(parent), model_(std::move(model)), apply_(std::move(apply)) {
  setObjectName("CComSetDlg");
  setModal(true);
  setWindowTitle(UiText(texts, port, text_id::kComSetCaption));
  const auto text = [&](int n) { return UiText(texts, port, n); };
  const auto textsOf = [&](const std::vector<int>& ids) {
    QStringList out;
    for (int n : ids) out << text(n);
    return out;
  };
  const auto strings = [](const std::vector<std::string>& items) {
    QStringList out;
    for (const auto& s : items) out << QString::fromStdString(s);
    return out;
  };
  const ComSetChoices& at = model_.initial;

  auto* layout = new QVBoxLayout(this);

  // The line: COM port (with its device), baud rate, parity, data and stop bits.
  auto* line = Group(this, 1065, text(text_id::kComSetLineGroup));
  auto* grid = new QGridLayout(line);
  QStringList ports;
  for (const ComPortEntry& e : model_.ports) ports << PortText(e, texts, port);
  com_ = List(line, 1007, ports, at.comPosition, true, true);
  for (int i = 0; i < com_->count(); ++i) {
    const ComPortEntry& e = model_.ports[i];
    QString tip = com_->itemText(i);
    if (!e.device.port.byId.empty() && e.device.port.byId != e.device.path)
      tip += "\n" + PathText(e.device.port.byId);
    com_->setItemData(i, tip, Qt::ToolTipRole);
  }
  // A long device name (a by-id path) would make the dialog wider than the
  // screen: the closed list keeps a reasonable width, the popup shows the
  // whole text of every entry.
  int longest = 0;
  for (const QString& p : ports) longest = std::max(longest, static_cast<int>(p.size()));
  com_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  com_->setMinimumContentsLength(std::min(longest, kPortTextWidth));
  com_->view()->setMinimumWidth(com_->view()->sizeHintForColumn(0) + 24);
  const auto showWhole = [this] {
    com_->setToolTip(com_->currentData(Qt::ToolTipRole).toString());
  };
  showWhole();
  connect(com_, &QComboBox::currentIndexChanged, this, showWhole);
  baud_ = List(line, 1008, strings(model_.baudRates), at.baudIndex, true);
  parity_ = List(line, 1009, textsOf(model_.parityTexts), at.parityIndex, true);
  dataBits_ = List(line, 1010, strings(model_.dataBits), at.dataBitsIndex, true);
  stopBits_ = List(line, 1011, strings(model_.stopBits), at.stopBitsIndex, true);
  const int labelIds[] = {1068, 1069, 1070, 1071, 1072};
  const int labelTexts[] = {text_id::kComPortLabel, text_id::kBaudRateLabel, text_id::kParityLabel,
                            text_id::kDataBitsLabel, text_id::kStopBitsLabel};
  QComboBox* const lineLists[] = {com_, baud_, parity_, dataBits_, stopBits_};
  for (int r = 0; r < 5; ++r) {
    QLabel* label = Label(line, labelIds[r], text(labelTexts[r]));
    label->setBuddy(lineLists[r]);
    grid->addWidget(label, r, 0);
    grid->addWidget(lineLists[r], r, 1, Qt::AlignLeft);
  }
  grid->setColumnStretch(1, 1);
  layout->addWidget(line);

  // Command mode, online/offline and language side by side.
  auto* row = new QHBoxLayout;
  auto* commandGroup = Group(this, 1066, text(text_id::kComSetCommandGroup));
  command_ = List(commandGroup, 1054, textsOf(model_.commandModeTexts), at.commandMode,
                  model_.commandModeEnabled);
  (new QVBoxLayout(commandGroup))->addWidget(command_);
  auto* onlineGroup = Group(this, 1067, text(text_id::kComSetOnlineGroup));
  online_ =
      List(onlineGroup, 1053, textsOf(model_.onlineTexts), at.onlineFlag, model_.onlineEnabled);
  (new QVBoxLayout(onlineGroup))->addWidget(online_);
  auto* languageGroup = Group(this, 1073, text(text_id::kComSetLanguageGroup));
  QStringList languages;
  // Each name is in its own language's code page.
  for (const LanguageEntry& l : model_.languages)
    languages << QString::fromStdString(ToUtf8(l.name, l.codePage));
  language_ = List(languageGroup, 1055, languages, at.language, true);
  (new QVBoxLayout(languageGroup))->addWidget(language_);
  row->addWidget(commandGroup);
  row->addWidget(onlineGroup);
  row->addWidget(languageGroup);
  layout->addLayout(row);

  const auto okCancel = shell::ui::AddOkCancelRow(*this, *layout, texts, port);
  ok_ = okCancel.ok;
  cancel_ = okCancel.cancel;
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(ok_, &QPushButton::clicked, this, [this] { OnOk(); });
  com_->setFocus();
}

ComSetChoices LineSettingsDialog::Choices() const {
  ComSetChoices c;
  c.comPosition = com_->currentIndex();
  c.baudIndex = baud_->currentIndex();
  c.parityIndex = parity_->currentIndex();
  c.dataBitsIndex = dataBits_->currentIndex();
  c.stopBitsIndex = stopBits_->currentIndex();
  c.onlineFlag = online_->currentIndex();
  c.commandMode = command_->currentIndex();
  c.language = language_->currentIndex();
  return c;
}

void LineSettingsDialog::OnOk() {
  // Refused while a transfer runs (the busy message was shown): the
  // dialog stays open for Cancel or another try.
  if (apply_ && !apply_(Choices()).applied) return;
  accept();
}

}  // namespace vrx::link::ui
