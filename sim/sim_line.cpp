/*
 * Builds the simulated line from the delivered tables and answers questions about it afterwards.
 * Build reads the text table, loads the controller system's tables, and keeps their special
 * registers and usage lists. It loads the special registers of each communication table the line
 * uses, then applies the factory defaults kind by kind through a StationStore. Last, it turns each
 * described module into a SimStation: present registers filtered by firmware version, identity,
 * status, scan mask and overrides. Find, SetScanMask, IsActionTrigger and RecalculateDependents
 * work only on the state Build left in controlRegs_, the control usage lists, stations_ and scan_.
 */
#include "sim/sim_line.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "loader/catalogue/para_def.h"
#include "loader/catalogue/station_store.h"
#include "loader/catalogue/text_table.h"
#include "loader/editing/dependent_changes.h"
#include "platform/regular_file.h"

namespace vrx::sim {

namespace cat = vrx::catalogue;

// Marks reg .. reg + count - 1 as present, skipping anything outside the image,
// kFirstImageRegister itself and 40000. For example, Add(49999, 2) marks only 49999, and Add(0)
// for a role the tables leave out marks nothing.
void SimStation::Add(int reg, int count) {
  for (int r = reg; r < reg + count; ++r)
    if (r > kFirstImageRegister && r <= kLastImageRegister && r != 40000)
      present[r - kFirstImageRegister] = 1;
}

// Decides by the fourth character of the model code. A communication module also needs a fifth
// character, which is compared with the Com, ProfCom and EthCom letters in that order, so the
// first match wins. A missing fifth character or letter never matches.
int TableKindOf(const std::string& modelCode, char comLetter, char profComLetter,
                char ethComLetter) {
  if (modelCode.size() < 4) return -1;
  switch (modelCode[3]) {
    case 'A':
    case 'B': return cat::sheet_kind::Control;
    case 'E': return cat::sheet_kind::Event;
    case 'V': return cat::sheet_kind::Analog;
    case 'N': return cat::sheet_kind::AnalogInput;
    case 'T': return cat::sheet_kind::AnalogOutput;
    case 'C': {
      const char p5 = modelCode.size() >= 5 ? modelCode[4] : '\0';
      if (p5 != '\0' && p5 == comLetter) return cat::sheet_kind::Com;
      if (p5 != '\0' && p5 == profComLetter) return cat::sheet_kind::ProfCom;
      if (p5 != '\0' && p5 == ethComLetter) return cat::sheet_kind::EthCom;
      return -1;
    }
    default: return -1;
  }
}

namespace {

bool IsComKind(int kind) {
  return kind == cat::sheet_kind::Com || kind == cat::sheet_kind::ProfCom ||
         kind == cat::sheet_kind::EthCom;
}

// Only NameStringTBL.csv is required; the result of reading AddContList.csv is not checked, and
// parsing goes ahead with whatever it holds.
bool ReadTexts(const std::string& languageDir, cat::TextTable& texts, std::string& error) {
  std::string table, addCont;
  if (platform::ReadRegularFile(languageDir + "/NameStringTBL.csv", table) != 0) {
    error = languageDir + "/NameStringTBL.csv: cannot be read (is this a folder of the tables?)";
    return false;
  }
  platform::ReadRegularFile(languageDir + "/AddContList.csv", addCont);
  texts.Parse(table, addCont);
  return true;
}

char FirstCharOf(const std::string& text) {
  return text.empty() ? '\0' : text[0];
}

// Something a module plausibly reports: run state, the states of the loops
// it has, no alarm, no error, and clear bit words.
void FillStatus(SimStation& s, int first) {
  // The loop count comes from the kind letter: A, V, N and T have 4, B has 2, and others have
  // none. A 'B' module therefore reports "RAA--NN" in the first seven registers, and the rest of
  // the block is zeroed. The eighth array element is never written.
  int loops = 0;
  switch (s.KindLetter()) {
    case 'A':
    case 'V':
    case 'N':
    case 'T': loops = 4; break;
    case 'B': loops = 2; break;
    default: break;
  }
  const char chars[8] = {'R',
                         loops > 0 ? 'A' : '-',
                         loops > 1 ? 'A' : '-',
                         loops > 2 ? 'A' : '-',
                         loops > 3 ? 'A' : '-',
                         'N',
                         'N',
                         '\0'};
  for (int i = 0; i < 7; ++i) s.Set(first + i, static_cast<unsigned char>(chars[i]));
  for (int i = 7; i < kStatusRegisterCount; ++i) s.Set(first + i, 0);
}

}  // namespace

// Results are cached per (kind, twoLoops). The entry is created before the table is looked up, so
// a kind whose table cannot be found stays cached as an empty map. References into the std::map
// stay valid while other kinds are added.
const SimLine::KindMap& SimLine::MapOf(int tableKind, bool twoLoops) {
  auto key = std::make_pair(tableKind, twoLoops);
  if (auto it = kindMaps_.find(key); it != kindMaps_.end()) return it->second;
  KindMap& map = kindMaps_[key];
  std::string path;
  if (catalogue_->DefinitionFilePath(tableKind, path) != cat::kTableOk) return map;
  auto table = catalogue_->Table(path);
  if (!table) return map;
  auto row = std::make_unique<cat::ParaDef>();
  catalogue_->ForEachDefinitionRow(table->Text(), *row, [&](cat::ParaDef& r) {
    for (int ch = 0; ch < cat::kChannels; ++ch) {
      const int reg = r.reg[ch];
      if (reg <= kFirstImageRegister || reg > kLastImageRegister || reg == 40000) continue;
      // A two-loop module lacks the loop rows of channels 3 and 4.
      if (twoLoops && r.channelCount > 0 && ch >= r.channelCount) continue;
      const std::size_t i = static_cast<std::size_t>(reg - kFirstImageRegister);
      // Up to four version characters are copied into a zeroed five-character array, so the later
      // string_view comparisons always find a terminator.
      std::array<char, 5> version{};
      const std::string_view rowVersion(r.version, strnlen(r.version, 4));
      std::copy(rowVersion.begin(), rowVersion.end(), version.begin());
      // Of two rows on one register the lower minimum wins.
      if (!map.present[i] ||
          std::string_view(version.data()) < std::string_view(map.minVersion[i].data()))
        map.minVersion[i] = version;
      map.present[i] = 1;
    }
    return true;
  });
  return map;
}

// All state is cleared first, so nothing from an earlier Build survives a new one.
bool SimLine::Build(const LineDescription& description, const std::string& languageDir,
                    std::string& error) {
  error.clear();
  stations_.clear();
  kindMaps_.clear();
  cat::TextTable texts;
  if (!ReadTexts(languageDir, texts, error)) return false;

  catalogue_ = std::make_unique<cat::Catalogue>();
  catalogue_->SetLanguageDir(languageDir);
  if (catalogue_->LoadForClassification(cat::Classification::ControllerSystem, texts) ==
      cat::kTableCannotOpen) {
    error = languageDir + ": the definition tables cannot be read";
    return false;
  }
  controlRegs_ = catalogue_->specialRegs;
  // The loading built the usage list of the control table (list 0).
  *controlKind_ = catalogue_->usageMaps.holdingKind[0];
  *controlChannel_ = catalogue_->usageMaps.holdingChannel[0];
  // Every module's identity is written at the model code register, so tables without one cannot
  // build a line.
  if (controlRegs_.Reg(cat::SpecialRegs::ModelCodeRegister, 0) == 0) {
    error = languageDir + ": the tables name no model code register";
    return false;
  }
  const char comLetter = FirstCharOf(texts.GetFixedText(301));
  const char profComLetter = FirstCharOf(texts.GetFixedText(302));
  const char ethComLetter = FirstCharOf(texts.GetFixedText(303));

  // The special registers of each communication table used on the line.
  std::map<int, cat::SpecialRegs> comRegs;
  for (const StationSpec& spec : description.stations) {
    const int kind = TableKindOf(spec.modelCode, comLetter, profComLetter, ethComLetter);
    if (IsComKind(kind) && !comRegs.count(kind)) {
      catalogue_->LoadSpecialParameters(texts, kind);
      comRegs[kind] = catalogue_->specialRegs;
    }
  }
  catalogue_->specialRegs = controlRegs_;

  // Factory defaults come from the loader's own rules: a store that holds
  // exactly the stations of one pass at a time.
  auto store = std::make_unique<cat::StationStore>(*catalogue_);
  for (const StationSpec& spec : description.stations) {
    cat::StationRecord& rec = store->Record(spec.station);
    rec.SetModelCode(spec.modelCode);
    for (int i = 0; i < kVersionLength; ++i)
      rec.versionCode[i] = static_cast<unsigned char>(spec.version[i]);
    rec.versionValid = 1;
  }
  // Marks only the stations this pass takes, so the store holds one pass's stations at a time. A
  // pass that takes none does not touch the tables. Only kTableCannotOpen is treated as an error.
  auto applyPass = [&](int defaultsKind, auto&& takes) -> bool {
    store->stationExists.fill(0);
    bool any = false;
    for (const StationSpec& spec : description.stations) {
      if (!takes(spec)) continue;
      store->stationExists[spec.station] = 1;
      any = true;
    }
    if (!any) return true;
    if (cat::ApplyFactoryDefaults(*store, *catalogue_, defaultsKind) == cat::kTableCannotOpen) {
      error = languageDir + ": the tables of the factory defaults cannot be read";
      return false;
    }
    return true;
  };
  auto letterIn = [](const StationSpec& s, std::string_view letters) {
    return letters.find(s.KindLetter()) != std::string_view::npos;
  };
  // Analog modules take the control table's defaults, as the loader does.
  if (!applyPass(cat::sheet_kind::Control,
                 [&](const StationSpec& s) { return letterIn(s, "ABVNT"); }))
    return false;
  if (!applyPass(cat::sheet_kind::Event,
                 [&](const StationSpec& s) { return s.KindLetter() == 'E'; }))
    return false;
  // One pass per communication kind found on the line; k is copied so the predicate compares
  // against a plain int.
  for (const auto& [kind, regs] : comRegs) {
    const int k = kind;
    if (!applyPass(k, [&](const StationSpec& s) {
          return TableKindOf(s.modelCode, comLetter, profComLetter, ethComLetter) == k;
        }))
      return false;
  }

  auto analogRow = std::make_unique<cat::ParaDef>();
  std::uint32_t mask = 0;
  // Bit station - 1 stands for each described station. Stations 1 and 3, for example, give 0b101 =
  // 5.
  for (const StationSpec& spec : description.stations) mask |= 1u << (spec.station - 1);
  for (const StationSpec& spec : description.stations) {
    SimStation s;
    s.station = spec.station;
    s.modelCode = spec.modelCode;
    s.version = spec.version;
    s.tableKind = TableKindOf(spec.modelCode, comLetter, profComLetter, ethComLetter);
    const cat::StationRecord& rec = store->Record(spec.station);
    // The image starts from the store's register image after all the default passes.
    std::copy(std::begin(rec.registerImage), std::end(rec.registerImage), s.value.begin());

    if (s.tableKind >= 0) {
      // 'B' modules are the two-loop variant, which lacks the channel 3 and 4 loop rows.
      const KindMap& map = MapOf(s.tableKind, s.KindLetter() == 'B');
      for (std::size_t i = 0; i < map.present.size(); ++i) {
        if (!map.present[i]) continue;
        const std::string_view minimum(map.minVersion[i].data());
        // Firmware older than a parameter's minimum version lacks it.
        if (!minimum.empty() && std::string_view(s.version) < minimum) continue;
        s.present[i] = 1;
      }
    }
    // The analog table's own rows (outputs, signal) are its defaults too.
    if (s.tableKind == cat::sheet_kind::Analog || s.tableKind == cat::sheet_kind::AnalogInput ||
        s.tableKind == cat::sheet_kind::AnalogOutput) {
      std::string path;
      catalogue_->DefinitionFilePath(s.tableKind, path);
      if (auto table = catalogue_->Table(path)) {
        // Rows of the analog table overwrite the store's values, but only on registers this module
        // has and only where FactoryDefault yields a value.
        catalogue_->ForEachDefinitionRow(table->Text(), *analogRow, [&](cat::ParaDef& r) {
          for (int ch = 0; ch < cat::kChannels; ++ch) {
            const int reg = r.reg[ch];
            std::uint16_t v = 0;
            if (s.Has(reg) && cat::FactoryDefault(r, s.modelCode, reg, v)) s.Set(reg, v);
          }
          return true;
        });
      }
    }

    // What every module has, wherever its table puts it (or leaves it out).
    const cat::SpecialRegs& regs = IsComKind(s.tableKind) ? comRegs[s.tableKind] : controlRegs_;
    auto regOf = [&](int role) {
      const int r = regs.Reg(role, 0);
      return r != 0 ? r : controlRegs_.Reg(role, 0);
    };
    const int modelReg = regOf(cat::SpecialRegs::ModelCodeRegister);
    s.Add(modelReg, kModelCodeRegisterCount);
    // Set does no bounds check, so model code characters past the image end are skipped.
    for (int i = 0; i < kModelCodeRegisterCount; ++i)
      if (modelReg + i <= kLastImageRegister)
        s.Set(modelReg + i, static_cast<unsigned char>(s.modelCode[i]));
    const int versionReg =
        s.tableKind == cat::sheet_kind::EthCom ? kEthComVersionRegister : kVersionRegister;
    s.Add(versionReg, kVersionRegisterCount);
    for (int i = 0; i < kVersionRegisterCount; ++i)
      s.Set(versionReg + i, static_cast<unsigned char>(s.version[i]));
    // The status block is filled only when all of its registers fit inside the image.
    if (const int statusReg = regOf(cat::SpecialRegs::StatusRegister);
        statusReg != 0 && statusReg + kStatusRegisterCount - 1 <= kLastImageRegister) {
      s.Add(statusReg, kStatusRegisterCount);
      FillStatus(s, statusReg);
    }
    if (const int stationReg = regOf(cat::SpecialRegs::Kept204); stationReg != 0) {
      s.Add(stationReg);
      // Add skips 40000 and out-of-image registers, so Has is checked before the station number is
      // written.
      if (s.Has(stationReg)) s.Set(stationReg, static_cast<std::uint16_t>(s.station));
    }
    s.Add(regOf(cat::SpecialRegs::ScanRegister));
    if (const int maskReg = regOf(cat::SpecialRegs::ScanMaskRegister); maskReg != 0) {
      s.Add(maskReg, kScanMaskRegisterCount);
      // The mask is written only if both of its words became present.
      if (s.Has(maskReg + 1)) {
        s.Set(maskReg, static_cast<std::uint16_t>(mask & 0xFFFF));
        s.Set(maskReg + 1, static_cast<std::uint16_t>(mask >> 16));
      }
    }
    s.Add(regOf(cat::SpecialRegs::ScanExtraRegister));
    // Only non-communication modules get the download mode switch.
    if (!IsComKind(s.tableKind)) s.Add(kDownloadModeRegister);

    // Overrides come last, so they win over defaults and identity. A register the module lacks
    // fails the whole Build and names the description line.
    for (const RegisterOverride& o : spec.overrides) {
      if (!s.Has(o.reg)) {
        error = "line " + std::to_string(spec.lineNo) + ": station " +
                std::to_string(spec.station) + " (" + spec.modelCode + ") has no register " +
                std::to_string(o.reg);
        return false;
      }
      s.Set(o.reg, o.value);
    }
    stations_.push_back(std::move(s));
  }
  // The sorted order makes Stations() follow station numbers.
  std::sort(stations_.begin(), stations_.end(),
            [](const SimStation& a, const SimStation& b) { return a.station < b.station; });

  // The scan responder has blank identity and tableKind -1, so IsActionTrigger and
  // RecalculateDependents always return false for it. It holds only the control table's scan
  // registers.
  scan_ = SimStation{};
  scan_.modelCode = std::string(kModelCodeLength, ' ');
  scan_.version = "0000";
  scan_.Add(controlRegs_.Reg(cat::SpecialRegs::ScanRegister, 0));
  scan_.Add(controlRegs_.Reg(cat::SpecialRegs::ScanMaskRegister, 0), kScanMaskRegisterCount);
  scan_.Add(controlRegs_.Reg(cat::SpecialRegs::ScanExtraRegister, 0));
  SetScanMask(mask);
  return true;
}

// Does nothing unless both mask words exist on the responder. A mask of 0x00010005 writes 0x0005
// to the first word and 0x0001 to the second.
void SimLine::SetScanMask(std::uint32_t mask) {
  const int first = controlRegs_.Reg(cat::SpecialRegs::ScanMaskRegister, 0);
  if (!scan_.Has(first) || !scan_.Has(first + 1)) return;
  scan_.Set(first, static_cast<std::uint16_t>(mask & 0xFFFF));
  scan_.Set(first + 1, static_cast<std::uint16_t>(mask >> 16));
}

// Linear search; the pointer lasts only until stations_ is rebuilt or grows.
SimStation* SimLine::Find(int station) {
  for (SimStation& s : stations_)
    if (s.station == station) return &s;
  return nullptr;
}

namespace {

// A module's image as the recalculation sees it: registers the module lacks
// read 0 and take nothing, nor do the registers just written; a module
// keeps no write marks.
class ModuleRegisters final : public editing::ChannelRegisters {
 public:
  // keptEnd_ is exclusive: keptFirst 40100 with count 2 keeps 40100 and 40101.
  ModuleRegisters(SimStation& s, int keptFirst, int keptCount)
      : s_(s), keptFirst_(keptFirst), keptEnd_(keptFirst + keptCount) {}
  std::uint16_t Read(int reg) override { return s_.Has(reg) ? s_.Get(reg) : 0; }
  // Writes to absent registers and to the kept range are dropped. StoreMarked behaves the same, so
  // no write marks are kept.
  void StoreWithMark(int reg, std::uint16_t v) override {
    if (s_.Has(reg) && (reg < keptFirst_ || reg >= keptEnd_)) s_.Set(reg, v);
  }
  void StoreMarked(int reg, std::uint16_t v) override { StoreWithMark(reg, v); }

 private:
  SimStation& s_;
  int keptFirst_;
  int keptEnd_;
};

}  // namespace

// Only control modules recalculate. The first channel on which reg has a dependent class decides
// the result, and Recalculate's return value is passed on.
bool SimLine::RecalculateDependents(SimStation& s, int reg, std::uint16_t before, int keptFirst,
                                    int keptCount) const {
  if (s.tableKind != cat::sheet_kind::Control) return false;
  for (int ch = 0; ch < cat::kChannels; ++ch) {
    const int cls = editing::RegisterClass(controlRegs_, reg, ch);
    if (cls == editing::dependent_class::None) continue;
    ModuleRegisters regs(s, keptFirst, keptCount);
    return editing::Recalculate(regs, controlRegs_, *controlKind_, *controlChannel_, ch, cls,
                                before);
  }
  return false;
}

bool SimLine::IsActionTrigger(const SimStation& s, int reg) const {
  if (reg == 0 || s.tableKind != cat::sheet_kind::Control) return false;
  for (int n = 1; n <= 4; ++n)
    for (int ch = 0; ch < cat::kChannels; ++ch)
      if (controlRegs_.ActionTrigger(n, ch) == reg) return true;
  return false;
}

}  // namespace vrx::sim
