/*
 * Owns the trend's shared blocks and its sampler, and carries out the definition dialog's steps
 * for one trend. TrendDefSession edits a private copy, current_, of the sampler's set for its
 * trend. It copies that back into the sampler's set only while the trend is not running, because
 * the running thread took its own copy at start. Open fills current_ from the file and the rows,
 * and Shown turns the selected group into the controls' strings. ChangeGroup, Start and Cancel all
 * call Store first to parse those strings back. Changes to viewerOpen are made while holding
 * MUTEX_TREND.
 */
#include "loader/trend/trend_feature.h"

#include <algorithm>

#include "common/codepage.h"
#include "common/parse_int.h"
#include "loader/base/com_settings.h"
#include "loader/base/paths.h"
#include "loader/catalogue/text_table.h"
#include "loader/catalogue/value_format.h"
#include "platform/atomic_file.h"
#include "platform/named_lock.h"
#include "platform/regular_file.h"
#include "platform/user_port.h"
#include "platform/window_registry.h"

namespace vrx::trend {

namespace {

inline constexpr int kCaptionText = 65;
inline constexpr const char* kViewerProgram = "vrx-trend";
// The message of a block that cannot be made is not in the text table.
inline constexpr const char* kBlocksFailedJa =
    "\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF\xE3\x83\xAD\xE3\x82\xAE\xE3\x83\xB3\xE3\x82\xB0"
    "\xE7\x94\xA8\xE3\x82\xAA\xE3\x83\xBC\xE3\x83\x97\xE3\x83\xB3\xE3\x81\xAB\xE5\xA4\xB1"
    "\xE6\x95\x97\xE3\x81\x97\xE3\x81\xBE\xE3\x81\x97\xE3\x81\x9F\xE3\x80\x82";
// The English text is used for every language other than 0.
inline constexpr const char* kBlocksFailedEn = "It failed in the opening for Datalogging.";

}  // namespace

TrendFeature::TrendFeature(const TrendSurroundings& env) : env_(env) {
  // The sampler keeps a reference to blocks_; blocks_ is declared before sampler_, so it is
  // already built here.
  sampler_ = std::make_unique<TrendSampler>(
      SamplerSurroundings{env.link, env.store, env.catalogue, env.texts, env.mutexTrend, blocks_,
                          env.clock, env.paths.DataDir(), env.paths.runtimeDir});
}

std::string TrendFeature::LanguageDir() const {
  return env_.paths.FileDir() + "/" + env_.languageFolder;
}

TrendFeature::~TrendFeature() {
  // The sampler's destructor stops and joins its threads, which write into blocks_, so the sampler
  // is destroyed first.
  sampler_.reset();
}

int TrendFeature::CreateBlocks() {
  // Without a runtime folder no blocks can be made; this returns -1 without a message.
  if (env_.paths.runtimeDir.empty()) return -1;
  if (blocks_.Create(env_.paths.runtimeDir, InstanceDigit(env_.instanceName)) != 0) {
    if (env_.port) {
      const std::string codePage = CodePageOfLanguage(env_.settings.language);
      // For language 0 the UTF-8 constant is converted into the language's code page, then the
      // blocks' own error text is appended.
      std::string text = env_.settings.language == 0 ? FromUtf8(kBlocksFailedJa, codePage)
                                                     : std::string(kBlocksFailedEn);
      env_.port->Message(text + "\n" + blocks_.Error(), platform::Buttons::Ok,
                         platform::Icon::Error);
    }
    // The blocks are cleared on failure as well as on success.
    blocks_.Clear();
    return -1;
  }
  blocks_.Clear();
  return 0;
}

void TrendFeature::StopAllSampling() {
  // The sampler's stop takes MUTEX_TREND, so it is skipped when that lock was never opened.
  if (env_.mutexTrend.IsOpen()) sampler_->StopAllSampling();
}

void TrendFeature::ReleaseBlocks() {
  blocks_.Release();
}

TrendDefSession::TrendDefSession(TrendFeature& feature, int trend)
    : feature_(feature),
      env_(feature.Surroundings()),
      trend_(trend >= 1 && trend <= 3 ? trend : 1) {}

int TrendDefSession::TrendOfCaption(std::string_view caption) {
  if (caption.empty()) return 0;
  const char last = caption.back();
  // "Trend 2" gives 2, and a caption with no final digit gives 0; a caption ending in "10" also
  // gives 0.
  return last >= '0' && last <= '9' ? last - '0' : 0;
}

std::string TrendDefSession::Caption() const {
  return env_.texts.GetText(kCaptionText) + " " + std::to_string(trend_);
}

std::string TrendDefSession::ReadLanguageFile(const char* name) const {
  std::string bytes;
  if (platform::ReadRegularFile(feature_.LanguageDir() + "/" + name, bytes) != 0) return {};
  return bytes;
}

void TrendDefSession::Open() {
  TrendDefinitionSet& set = feature_.Sampler().Set(trend_);
  // The copy starts from the sampler's set, so a group missing from the file keeps what it had.
  current_ = set;
  const std::string text = ReadLanguageFile(kTrendDefineFile);
  if (!text.empty()) ReadTrendDefinitions(text, env_.texts.GetFixedText(kUnusedItemText), current_);
  LoadPenDefinitions(env_.catalogue, ReadLanguageFile("AddContList.csv"), current_);
  current_.selectedGroup = 0;
  // A running trend keeps its set; the loaded one is held only in current_.
  if (!feature_.Sampler().Running(trend_)) set = current_;
}

std::vector<std::string> TrendDefSession::GroupNames() const {
  std::vector<std::string> names;
  for (const TrendGroup& g : current_.groups) names.push_back(g.groupName);
  return names;
}

std::vector<int> TrendDefSession::Stations() const {
  std::vector<int> list;
  for (int s = 1; s <= 16; ++s)
    if (env_.store.stationExists[static_cast<std::size_t>(s)]) list.push_back(s);
  return list;
}

std::vector<std::string> TrendDefSession::Items() const {
  std::vector<std::string> items;
  for (int i = 0; i < kItemTexts; ++i)
    items.push_back(env_.texts.GetFixedText(kUnusedItemText + i));
  return items;
}

GroupEntries TrendDefSession::Shown() const {
  const catalogue::ValueContext values{env_.store, env_.catalogue.specialRegs};
  const int g = std::clamp(current_.selectedGroup, 0, kGroups - 1);
  const TrendGroup& group = current_.groups[static_cast<std::size_t>(g)];
  GroupEntries e;
  // A cycle of 0 or less shows as 1 second and one over 60 as 60, e.g. 0 gives index 0 and 90
  // gives index 59.
  e.cycleIndex = std::clamp(std::max(group.cycleSeconds, 1), 1, 60) - 1;
  e.groupName = group.groupName;
  for (int k = 0; k < kPens; ++k) {
    PenEntry& p = e.pens[static_cast<std::size_t>(k)];
    if (!group.keptLine[static_cast<std::size_t>(k)].empty()) {
      // Shown as the file has it, so that a pen left alone stays as it is.
      p = PenEntry{KeptPenField(group, k, 1), KeptPenField(group, k, 2), KeptPenField(group, k, 3),
                   KeptPenField(group, k, 4), KeptPenField(group, k, 5)};
      continue;
    }
    p.station = std::to_string(group.station[k] + 1);
    p.channel = std::to_string(group.channel[k] + 1);
    p.item = group.itemName[k];
    p.min = PenRealText(current_, g, k, group.scaleMin[k], values);
    p.max = PenRealText(current_, g, k, group.scaleMax[k], values);
  }
  return e;
}

void TrendDefSession::Store(const GroupEntries& shown) {
  if (current_.selectedGroup < 0) current_.selectedGroup = 0;
  // A negative selection is corrected in current_ itself; one above 9 is only clamped here.
  const int g = std::min(current_.selectedGroup, kGroups - 1);
  TrendGroup& group = current_.groups[static_cast<std::size_t>(g)];
  // Index 0..59 becomes 1..60 seconds; a negative index gives 1.
  group.cycleSeconds = std::max(shown.cycleIndex + 1, 1);
  const std::string unused = env_.texts.GetFixedText(kUnusedItemText);
  for (int k = 0; k < kPens; ++k) {
    const PenEntry& p = shown.pens[static_cast<std::size_t>(k)];
    std::string& kept = group.keptLine[static_cast<std::size_t>(k)];
    // A pen still on the station and channel that cannot exist stays as read.
    if (!kept.empty() && p.station == KeptPenField(group, k, 1) &&
        p.channel == KeptPenField(group, k, 2))
      continue;
    const int station = LeadingIntOrZero<int>(p.station);
    const int channel = LeadingIntOrZero<int>(p.channel);
    // Station "0" is stored as index 0, but the unclamped 0 fails PenPlaceExists below, so the pen
    // becomes unused and keeps its typed texts.
    group.station[k] = std::clamp(station, 1, 16) - 1;
    group.channel[k] = std::clamp(channel, 1, 4) - 1;
    group.itemName[k] = p.item.substr(0, kNameLimit);
    group.penUnused[k] = ItemMeansUnused(group.itemName[k], unused) ? 1 : 0;
    group.scaleMin[k] = ParseReal(p.min);
    group.scaleMax[k] = ParseReal(p.max);
    kept.clear();
    if (!PenPlaceExists(station, channel)) {
      group.penUnused[k] = 1;
      // Rebuilt from the dialog's texts, so the file gets exactly what was typed.
      kept = std::to_string(k + 1) + "," + p.station + "," + p.channel + "," + p.item + "," +
             p.min + "," + p.max;
    }
  }
}

void TrendDefSession::ChangeGroup(int g, const GroupEntries& shown) {
  // Stored before switching, so the edits of the group being left are kept.
  Store(shown);
  current_.selectedGroup = std::clamp(g, 0, kGroups - 1);
  if (!feature_.Sampler().Running(trend_)) feature_.Sampler().Set(trend_) = current_;
}

int TrendDefSession::Start(const GroupEntries& shown) {
  // The buffer is started afresh by the sampling thread once it holds the
  // trend: a trend another program samples keeps its buffer.
  CheckViewer();
  Store(shown);
  // Loaded again after Store, since the items may have changed.
  LoadPenDefinitions(env_.catalogue, ReadLanguageFile("AddContList.csv"), current_);
  {
    // Run takes its copy of the set under the same lock.
    platform::NamedLockGuard lock(env_.mutexTrend);
    if (!feature_.Sampler().Running(trend_)) feature_.Sampler().Set(trend_) = current_;
  }
  // StartSampling returns 1 when the trend already runs, -1 without its buffers, and 0 when
  // started.
  return feature_.Sampler().StartSampling(trend_);
}

void TrendDefSession::Stop() {
  feature_.Sampler().RequestStop(trend_);
}

int TrendDefSession::Cancel(const GroupEntries& shown) {
  Store(shown);
  // The limits are written with the decimals of the items now chosen.
  LoadPenDefinitions(env_.catalogue, ReadLanguageFile("AddContList.csv"), current_);
  const catalogue::ValueContext values{env_.store, env_.catalogue.specialRegs};
  const int rc = platform::WriteFileAtomically(feature_.LanguageDir() + "/" + kTrendDefineFile,
                                               FormatTrendDefinitions(current_, values));
  // The written set becomes the sampler's only while the trend is idle.
  if (!feature_.Sampler().Running(trend_)) feature_.Sampler().Set(trend_) = current_;
  return rc;
}

void TrendDefSession::Closed() {
  RecordDialog(false);
  // This trend's sampling stops along with the dialog.
  feature_.Sampler().RequestStop(trend_);
}

bool TrendDefSession::CheckViewer() {
  const std::string& dir = env_.paths.runtimeDir;
  // A viewer can be found only when there is a runtime folder; the title comes from the blocks'
  // digit and the trend.
  const bool found = !dir.empty() && platform::window_registry::Find(
                                         dir, TrendViewerTitle(feature_.Blocks().Digit(), trend_));
  platform::NamedLockGuard lock(env_.mutexTrend);
  feature_.Blocks().SetViewerOpen(trend_, found ? 1 : 0);
  return found;
}

ViewerLaunch TrendDefSession::Launch() const {
  const std::string& digit = feature_.Blocks().Digit();
  return ViewerLaunch{
      env_.paths.binDir + "/" + kViewerProgram,
      {"/" + (digit.empty() ? std::string("0") : digit), "/" + std::to_string(trend_)},
      env_.paths.workDir};
}

void TrendDefSession::ViewerStarted() {
  platform::NamedLockGuard lock(env_.mutexTrend);
  feature_.Blocks().SetViewerOpen(trend_, 1);
}

bool TrendDefSession::ViewerClosed() {
  TrendBlocks& blocks = feature_.Blocks();
  TrendBuffer* b = blocks.TrendBufferOf(trend_);
  // Without a buffer for the trend, the viewer never counts as closed.
  if (!b) return false;
  if (trend_ == 1) blocks.FollowTrend1ViewerOpen();
  return b->viewerOpen == 0;
}

std::string TrendDefSession::LogPath() const {
  return feature_.Sampler().LogFilePath(trend_);
}

void TrendDefSession::RecordDialog(bool open) {
  TrendStatusBlock* s = feature_.Blocks().Status();
  // Without a status block, nothing is recorded.
  if (!s) return;
  // The loader's own dialogs are not windows of the system: a non-zero word
  // marks each control that exists.
  const std::uint32_t mark = open ? static_cast<std::uint32_t>(trend_) : 0;
  s->startButton[trend_] = s->groupList[trend_] = s->csvButton[trend_] = s->viewButton[trend_] =
      s->dialogWindow[trend_] = mark;
}

}  // namespace vrx::trend
