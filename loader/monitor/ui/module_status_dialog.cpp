/*
 * Builds the module status dialog from one finished poll. The constructor loads the ten status
 * pictures and creates a number, a picture and a label for every one of the 34 bar positions in a
 * grid. Fill then puts the polled slots into those positions in Bars() order, empties the rest,
 * and shows the second row only when there are 18 or more bars. RunModuleStatus gathers the
 * defined stations from the store, runs PollModules and then shows the dialog modally, so nothing
 * is polled again while it is open.
 */
#include "loader/monitor/ui/module_status_dialog.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"
#include "loader/catalogue/text_ids.h"
#include "loader/link/link.h"
#include "loader/monitor/ui/picture_loader.h"
#include "loader/ui/qt_user_port.h"

namespace vrx::monitor::ui {

namespace {
// Resource control numbers, for tests and the reader.
int PictureControl(int k) {
  // Positions 0..3 map to 1008..1011, and positions 4..16 skip 1012, so k = 4 gives 1013. The
  // second row, 17..33, starts again at 1026.
  if (k < 4) return 1008 + k;            // 1008..1011
  if (k < kBarsPerRow) return 1009 + k;  // 1013..1025
  return 1026 + (k - kBarsPerRow);       // 1026..1042
}
int LabelControl(int k) {
  return 1057 + k;
}  // 1057..1090
int NumberControl(int k) {
  return 1248 + k;
}  // 1248..1281
}  // namespace

ModuleStatusDialog::ModuleStatusDialog(const catalogue::TextTable& texts,
                                       const shell::ui::QtUserPort& port,
                                       const ModuleStatus& status, const std::string& languageDir,
                                       QWidget* parent)
    : QDialog(parent), status_(status) {
  setObjectName("CLdbmpDlg");
  setModal(true);
  setWindowTitle(shell::ui::UiText(texts, port, text_id::kModuleStatusCaption));
  // Each picture is read as a bitmap from the language folder. A file that cannot be read leaves a
  // null image, which Fill shows as an empty picture.
  for (int i = 0; i < kPictureCount; ++i)
    pictures_[static_cast<std::size_t>(i)] = LoadPicture(
        port.Decode(languageDir + "/" + StatusPictureFiles()[static_cast<std::size_t>(i)]),
        PictureKind::Bitmap);
  // Every position starts with no picture index; Fill sets one only for positions that get a bar.
  shown_.fill(kNoBar);

  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(2);
  for (int k = 0; k < kSlots; ++k) {
    const BarPosition at = PositionOfBar(k);
    // Each row of bars takes four grid rows: number, picture and label at top..top+2. Grid row 3,
    // between the two rows of bars, holds the separator.
    const int top = at.row * 4;
    Bar& bar = bars_[static_cast<std::size_t>(k)];
    bar.number = new QLabel(this);
    bar.number->setObjectName(QString("ctl%1").arg(NumberControl(k)));
    bar.number->setAlignment(Qt::AlignCenter);
    bar.picture = new QLabel(this);
    bar.picture->setObjectName(QString("ctl%1").arg(PictureControl(k)));
    bar.picture->setFixedSize(kPictureWidth, kPictureHeight);
    bar.picture->setScaledContents(true);  // stretched to the control
    bar.label = new QLabel(this);
    bar.label->setObjectName(QString("ctl%1").arg(LabelControl(k)));
    bar.label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    bar.label->setMinimumWidth(kPictureWidth);
    QFont mono = bar.label->font();
    mono.setStyleHint(QFont::Monospace);
    mono.setFamily(QStringLiteral("Monospace"));
    // The label font is set to a monospace family at 85 percent of its point size.
    mono.setPointSizeF(mono.pointSizeF() * 0.85);
    bar.label->setFont(mono);
    grid->addWidget(bar.number, top, at.column);
    grid->addWidget(bar.picture, top + 1, at.column, Qt::AlignHCenter);
    grid->addWidget(bar.label, top + 2, at.column);
  }
  separator_ = new QFrame(this);
  separator_->setObjectName("ctl1118");
  separator_->setFrameShape(QFrame::HLine);
  // The separator is created hidden, and nothing here shows it.
  separator_->setVisible(false);
  grid->addWidget(separator_, 3, 0, 1, kBarsPerRow);
  layout->addLayout(grid);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  // OK exists in the resource but stays hidden: the screen only shows.
  cancel_ = new QPushButton(shell::ui::UiText(texts, port, text_id::kCancel), this);
  cancel_->setObjectName("cancel");
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);
  // Fill needs the controls created above, so it runs last.
  Fill(port);
}

void ModuleStatusDialog::Fill(const shell::ui::QtUserPort& port) {
  const std::vector<int> bars = status_.Bars();
  for (int k = 0; k < kSlots; ++k) {
    Bar& bar = bars_[static_cast<std::size_t>(k)];
    // Positions beyond the polled bars are cleared, and their shown_ entry keeps kNoBar from the
    // constructor.
    if (k >= static_cast<int>(bars.size())) {
      bar.number->clear();
      bar.picture->clear();
      bar.label->clear();
      continue;
    }
    const ModuleSlot& slot =
        status_.modules[static_cast<std::size_t>(bars[static_cast<std::size_t>(k)])];
    // The slot's picture index selects one of the loaded images and is recorded for
    // PictureIndexAt.
    shown_[static_cast<std::size_t>(k)] = slot.picture;
    bar.number->setText(QString::number(slot.address));
    const QImage& image = pictures_[static_cast<std::size_t>(slot.picture)];
    if (image.isNull())
      bar.picture->clear();
    else
      bar.picture->setPixmap(QPixmap::fromImage(image));
    // The label is built as bytes and decoded by the port, as the picture paths are.
    bar.label->setText(port.Decode(StatusLabel(slot)));
  }
  // Fewer than 18 bars: the dialog ends at the separator.
  secondRow_ = status_.Rows() == 2;
  for (int k = kBarsPerRow; k < kSlots; ++k) {
    Bar& bar = bars_[static_cast<std::size_t>(k)];
    bar.number->setVisible(secondRow_);
    bar.picture->setVisible(secondRow_);
    bar.label->setVisible(secondRow_);
  }
  // Resizes the dialog to the rows now visible.
  adjustSize();
}

void RunModuleStatus(link::Link& link, catalogue::StationStore& store,
                     const catalogue::Catalogue& catalogue, shell::ui::QtUserPort& port,
                     QWidget* parent) {
  std::array<bool, 33> stations{};
  // Index 0 stays false. A station from 1 to kStations is asked only when the store marks it as
  // existing.
  for (int s = 1; s <= catalogue::kStations; ++s) stations[s] = store.stationExists[s] != 0;
  const ModuleStatus status = PollModules(link, store, catalogue, stations);
  ModuleStatusDialog dlg(link.Surroundings().texts, port, status, catalogue.LanguageDir(), parent);
  dlg.exec();
}

}  // namespace vrx::monitor::ui
