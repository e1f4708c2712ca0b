/*
 * Maps sheet kinds to outline and definition CSV files under the language folder, parses
 * definition rows into ParaDef records, and builds the catalogue's lookup state from them. Lookups
 * by identifier or name find the matching text in the cached TableFile, step back to the start of
 * that line and parse the whole row with ParseDefinitionRow. That parse reads the fixed columns,
 * the excluded-value files and any selection continuation lines. Each parse also records the row's
 * minimum version in versionTable. LoadForClassification stores the classification that every file
 * choice here reads, then fills specialRegs and usageMaps from the chosen files.
 */
#include "loader/catalogue/definition_tables.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/parse_int.h"
#include "loader/catalogue/csv_fields.h"
#include "loader/catalogue/station_store.h"
#include "loader/catalogue/text_table.h"

namespace vrx::catalogue {

namespace {

// Outline file of a sheet kind; unknown kinds give null, which ListFilePath turns into
// kTableNotFound.
const char* OutlineName(int kind) {
  switch (kind) {
    case sheet_kind::Favorites: return "Favorite.csv";
    case sheet_kind::Control: return "FunctionList.csv";
    case sheet_kind::Event: return "EventList.csv";
    case sheet_kind::Analog: return "AnalogList.csv";
    case sheet_kind::AnalogInput: return "Analog_AiList.csv";
    case sheet_kind::AnalogOutput: return "Analog_AoList.csv";
    case sheet_kind::Com: return "ComList.csv";
    case sheet_kind::ProfCom: return "ProfComList.csv";
    case sheet_kind::EthCom: return "EthComList.csv";
    case sheet_kind::FavoritesCom: return "Favorite_Com.csv";
    case sheet_kind::FavoritesProfCom: return "Favorite_ProfCom.csv";
    case sheet_kind::FavoritesEthCom: return "Favorite_EthCom.csv";
    default: return nullptr;
  }
}

// For Favorites the communication classifications choose their own file; only the controller
// system looks at favoriteSubKind, e.g. sub-kind 1 gives AddEventList.csv, 3 gives
// AddAnalogList.csv, and 0 or any other value gives AddContList.csv.
const char* DefinitionName(int kind, Classification classification, int favoriteSubKind) {
  switch (kind) {
    case sheet_kind::Favorites:
      switch (classification) {
        case Classification::Com: return "AddComList.csv";
        case Classification::ProfCom: return "AddProfComList.csv";
        case Classification::EthCom: return "AddEthComList.csv";
        case Classification::ControllerSystem: break;
      }
      if (favoriteSubKind == 1) return "AddEventList.csv";
      if (favoriteSubKind >= 2 && favoriteSubKind <= 4) return "AddAnalogList.csv";
      return "AddContList.csv";
    case sheet_kind::Control: return "AddContList.csv";
    case sheet_kind::Event: return "AddEventList.csv";
    case sheet_kind::Analog:
    case sheet_kind::AnalogInput:
    case sheet_kind::AnalogOutput: return "AddAnalogList.csv";
    case sheet_kind::Com:
    case sheet_kind::FavoritesCom: return "AddComList.csv";
    case sheet_kind::ProfCom:
    case sheet_kind::FavoritesProfCom: return "AddProfComList.csv";
    case sheet_kind::EthCom:
    case sheet_kind::FavoritesEthCom: return "AddEthComList.csv";
    default: return nullptr;
  }
}

// Copies at most capacity - 1 characters and always terminates, so capacity 5 and "1.234" give
// "1.23"; an empty source gives an empty string.
void CopyCut(char* dst, std::size_t capacity, std::string_view src) {
  std::size_t n = std::min(src.size(), capacity - 1);
  if (n > 0) std::memcpy(dst, src.data(), n);
  dst[n] = '\0';
}

// atoi: leading blanks, a sign and digits; anything else ends the number.
// Beyond int it stops at int's limit.
std::int32_t AtoI(std::string_view s) {
  return LeadingIntOrZero<std::int32_t>(s);
}

// strtod needs a terminated string, so at most 64 characters are copied first; text that holds no
// number gives 0.
double AtoF(std::string_view s) {
  std::string tmp(s.substr(0, 64));
  return std::strtod(tmp.c_str(), nullptr);
}

// strtoul in base 16 into a 32-bit word: an optional "0x", a '-' negates.
std::uint32_t HexU(std::string_view s) {
  return LeadingIntOrZero<std::uint32_t>(s, 16);
}

// A register number of a row: outside a 16-bit word it names no register.
std::uint16_t RegisterOf(std::string_view s) {
  // E.g. "40001" gives 40001, while "-5" or "70000" give 0, the same as an empty column.
  const std::int32_t v = AtoI(s);
  return v >= 0 && v <= 0xFFFF ? static_cast<std::uint16_t>(v) : 0;
}

// Position after the CR LF that ends the line holding pos, or the text's end.
std::size_t NextLine(std::string_view text, std::size_t pos) {
  // Only CR LF ends a line here; a lone LF stays inside the line.
  std::size_t crlf = text.find("\r\n", pos);
  return crlf == std::string_view::npos ? text.size() : crlf + 2;
}

// A number of an excluded-value file line; false for a line that holds none.
bool ParseExcluded(std::string_view line, bool hex, std::int32_t& value) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
    line.remove_suffix(1);
  // Blanks and a trailing CR were stripped first so CR LF lines read; e.g. "  FF\r" in hex gives
  // 255, and a line without leading digits gives false.
  if (hex) {
    const auto v = ReadLeadingInt<std::uint32_t>(line, 16);
    if (!v) return false;
    // Hex words above int's range keep their bits as a negative int.
    value = static_cast<std::int32_t>(*v);
  } else {
    const auto v = ReadLeadingInt<std::int32_t>(line);
    if (!v) return false;
    value = *v;
  }
  return true;
}

}  // namespace

void UsageMaps::Clear() {
  for (auto& m : inputUsed) m.fill(0);
  for (auto& m : holdingKind) m.fill(0);
  for (auto& m : holdingChannel) m.fill(0);
  twoLoop.fill(0);
}

// Registers outside 30000..49999 are ignored; the version is cut to 4 characters.
void VersionTable::Set(int reg, std::string_view version) {
  if (reg < kFirst || reg >= kFirst + kCount) return;
  CopyCut(entry[reg - kFirst].data(), 5, version);
}

int Catalogue::ListFilePath(int kind, std::string& out) const {
  out.clear();
  // A chosen favorite file is used as given, not placed under the language folder.
  if (kind == sheet_kind::Favorites && !favoriteFile.empty()) {
    out = favoriteFile;
    return kTableOk;
  }
  const char* name = OutlineName(kind);
  if (!name) return kTableNotFound;
  out = languageDir_ + "/" + name;
  return kTableOk;
}

int Catalogue::DefinitionFilePath(int kind, std::string& out) const {
  out.clear();
  const char* name = DefinitionName(kind, classification, favoriteSubKind);
  if (!name) return kTableNotFound;
  out = languageDir_ + "/" + name;
  return kTableOk;
}

void Catalogue::ForEachDefinitionRow(std::string_view text, ParaDef& row,
                                     const std::function<bool(ParaDef&)>& fn) {
  // No row has an identifier after the NUL: the walk ends there.
  const TableText cut(text);
  std::size_t pos = 0;
  while (pos < cut.View().size()) {
    std::size_t next = pos;
    ParseDefinitionRow(cut, pos, row, &next);
    // A parse that did not advance would loop forever, so the walk then skips to the next CR LF.
    pos = next > pos ? next : NextLine(cut.View(), pos);
    // Lines without an identifier are still parsed, and so still register versions, but are not
    // passed to fn.
    if (row.id[0] != '\0' && !fn(row)) return;
  }
}

int Catalogue::ParseDefinitionRow(std::string_view text, std::size_t lineStart, ParaDef& out,
                                  std::size_t* next) {
  return ParseDefinitionRow(TableText(text), lineStart, out, next);
}

int Catalogue::ParseDefinitionRow(TableText cut, std::size_t lineStart, ParaDef& out,
                                  std::size_t* next) {
  // Clearing first means every column the line lacks keeps its cleared value.
  out.Clear();
  const std::string_view text = cut.View();
  std::size_t pos = lineStart;
  bool atEnd = pos >= text.size();

  // Reads the next column (a view into the text); once the line has ended,
  // every further column is absent (empty).
  auto column = [&](std::size_t max) -> std::string_view {
    if (atEnd) return {};
    std::size_t nextPos = 0;
    int eol = 0;
    const std::string_view field = FieldAt(cut, pos, max, nextPos, eol);
    pos = nextPos;
    if (eol) atEnd = true;
    return field;
  };
  constexpr std::size_t kNumberMax = 64;

  // Column order: group number, identifier, name, one register per channel, data type, minimum,
  // maximum, decimals, first text, the rules, note, picture, one excluded-value file per channel,
  // low/high pairs for channels 1 onwards, channel count and version.
  out.groupNo = static_cast<std::int32_t>(AtoI(column(kNumberMax)));
  CopyCut(out.id, sizeof out.id, column(sizeof out.id - 1));
  CopyCut(out.name, sizeof out.name, column(sizeof out.name - 1));
  for (int ch = 0; ch < kChannels; ++ch) out.reg[ch] = RegisterOf(column(kNumberMax));
  // True only when channel 0 alone has a register, e.g. registers 40010, 0, 0, 0.
  out.singleRegister = out.reg[0] != 0 && out.reg[1] == 0 && out.reg[2] == 0 && out.reg[3] == 0;
  out.dataType = static_cast<std::int32_t>(AtoI(column(kNumberMax)));
  // The data type is read before min and max and decides whether they, the rule values and the
  // channel limits parse as hex words or as decimals.
  const bool hex = out.dataType == para_type::Hex;
  std::string_view minText = column(kNumberMax);
  if (hex)
    out.minHex = HexU(minText);
  else
    out.min = AtoF(minText);
  std::string_view maxText = column(kNumberMax);
  if (hex)
    out.maxHex = HexU(maxText);
  else
    out.max = AtoF(maxText);
  out.decimals = static_cast<std::int32_t>(AtoI(column(kNumberMax)));
  CopyCut(out.texts[0], sizeof out.texts[0], column(sizeof out.texts[0] - 1));
  for (int r = 0; r < kRules; ++r) {
    // A rule is "condition:value", e.g. "A>3:10" gives condition "A>3" and value 10; without a
    // colon the whole field is the value and the condition is empty.
    std::string_view rule = column(std::string::npos);
    std::size_t colon = rule.find(':');
    std::string_view cond =
        colon == std::string_view::npos ? std::string_view() : rule.substr(0, colon);
    std::string_view value = colon == std::string_view::npos ? rule : rule.substr(colon + 1);
    // Bit r records a condition longer than 25 characters before CopyCut shortens it.
    if (cond.size() > 25) out.ruleCondOverlong |= static_cast<std::uint16_t>(1u << r);
    CopyCut(out.ruleCond[r], sizeof out.ruleCond[r], cond);
    if (hex)
      out.ruleValueHex[r] = HexU(value);
    else
      out.ruleValue[r] = AtoF(value);
  }
  CopyCut(out.note, sizeof out.note, column(sizeof out.note - 1));
  CopyCut(out.picture, sizeof out.picture, column(sizeof out.picture - 1));
  // All file names are taken first because they are adjacent columns; loading each then fills that
  // channel's excluded list, using the hex choice made above.
  std::string excludeFiles[kChannels];
  for (auto& f : excludeFiles) f = std::string(column(255));
  for (int ch = 0; ch < kChannels; ++ch)
    if (!excludeFiles[ch].empty()) LoadExcludedValues(excludeFiles[ch], ch, out);
  // Channel 0 has no low/high columns; the pairs start at channel 1.
  for (int ch = 1; ch < kChannels; ++ch) {
    std::string_view low = column(kNumberMax);
    out.channel[ch].low =
        hex ? static_cast<std::int32_t>(HexU(low)) : static_cast<std::int32_t>(AtoI(low));
    std::string_view high = column(kNumberMax);
    out.channel[ch].high =
        hex ? static_cast<std::int32_t>(HexU(high)) : static_cast<std::int32_t>(AtoI(high));
  }
  out.channelCount = static_cast<std::int32_t>(AtoI(column(kNumberMax)));
  CopyCut(out.version, 5, column(4));
  for (int ch = 0; ch < kChannels; ++ch)
    if (out.reg[ch] >= 30000 && out.reg[ch] <= 49999) versionTable.Set(out.reg[ch], out.version);

  // The rest of the row's line is not read.
  if (!atEnd) pos = NextLine(text, pos);

  if (out.dataType == para_type::Selection) {
    // One continuation line per further option; its last non-empty field is
    // the option text.
    double span = out.max - out.min;
    // The option count is the span max - min, capped at kOptionSlots - 1: min 0 and max 3 read
    // three lines into texts[1..3], texts[0] coming from the row itself; a span of 0 or less reads
    // none.
    int options = span <= 0                  ? 0
                  : span >= kOptionSlots - 1 ? kOptionSlots - 1
                                             : static_cast<int>(span);
    // Stops early at the end of the text; fractional spans truncate, e.g. 2.5 reads two lines.
    for (int k = 1; k <= options && pos < text.size(); ++k) {
      std::size_t lineEnd = NextLine(text, pos);
      std::string_view line = text.substr(pos, lineEnd - pos);
      if (line.size() >= 2 && line.substr(line.size() - 2) == "\r\n") line.remove_suffix(2);
      std::string_view last;
      std::size_t start = 0;
      for (;;) {
        std::size_t comma = line.find(',', start);
        std::string_view f = line.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        // Empty fields are skipped, so "x,Low,," gives "Low".
        if (!f.empty()) last = f;
        if (comma == std::string_view::npos) break;
        start = comma + 1;
      }
      CopyCut(out.texts[k], sizeof out.texts[k], last);
      pos = lineEnd;
    }
  }
  // next lands after the continuation lines, so ForEachDefinitionRow never reads them as rows of
  // their own.
  if (next) *next = pos;
  return 1;
}

int Catalogue::FindDefinition(int kind, std::string_view id, ParaDef& out) {
  std::string path;
  // Failures clear out and set errorMark so callers see an empty, marked row.
  if (DefinitionFilePath(kind, path) != kTableOk) {
    out.Clear();
    out.errorMark = 1;
    return kTableNotFound;
  }
  // The cache gives null when the file cannot be read.
  auto file = cache_.Get(path);
  if (!file) {
    out.Clear();
    out.errorMark = 1;
    return kTableCannotOpen;
  }
  return FindDefinitionIn(*file, id, out);
}

int Catalogue::FindDefinitionIn(const TableFile& file, std::string_view id, ParaDef& out) {
  // An empty identifier names no parameter (",," would match any empty field).
  std::size_t at = id.empty() ? std::string_view::npos : file.FindKeyField(id);
  if (at == std::string_view::npos) {
    out.Clear();
    out.errorMark = 1;
    return kTableNotFound;
  }
  // The match lies somewhere in the row; the last LF before it marks the line start, or 0 on the
  // first line.
  std::size_t lf = file.Text().rfind('\n', at);
  std::size_t lineStart = lf == std::string_view::npos ? 0 : lf + 1;
  ParseDefinitionRow(file.Cut(), lineStart, out);
  // The match must be the row's own identifier; a match in another column
  // (a note or a name equal to the identifier) gives a row of something else.
  if (out.Id() != id.substr(0, sizeof out.id - 1)) {
    out.errorMark = 1;
    return kTableBadRow;
  }
  return kTableOk;
}

int Catalogue::FindDefinitionByName(int kind, std::string_view name, ParaDef& out) {
  std::string path;
  // out is cleared and marked first, so every early return leaves it marked.
  out.Clear();
  out.errorMark = 1;
  if (DefinitionFilePath(kind, path) != kTableOk) return kTableNotFound;
  auto file = cache_.Get(path);
  if (!file) return kTableCannotOpen;
  const std::string_view want = name.substr(0, sizeof out.name - 1);
  if (want.empty()) return kTableNotFound;
  std::size_t at = file->FindKeyField(name);
  if (at == std::string_view::npos) return kTableNotFound;
  std::string_view text = file->Text();
  std::size_t lf = text.rfind('\n', at);
  ParseDefinitionRow(file->Cut(), lf == std::string_view::npos ? 0 : lf + 1, out);
  // An identifier is also required, matching ForEachDefinitionRow, which passes only rows that
  // have one.
  if (out.Name() == want && out.id[0] != '\0') {
    out.errorMark = 0;
    return kTableOk;
  }
  // The first match lies in another column (a note, or an identifier equal
  // to the name): the row is the first one that has the name as its name.
  bool found = false;
  // The scan reparses the file from the start into out; when it stops on a match, out already
  // holds that row.
  ForEachDefinitionRow(text, out, [&](ParaDef& row) {
    found = row.Name() == want;
    return !found;
  });
  if (found) {
    out.errorMark = 0;
    return kTableOk;
  }
  // With no match, out holds the last parsed row, so it is cleared again.
  out.Clear();
  out.errorMark = 1;
  return kTableNotFound;
}

void Catalogue::LoadExcludedValues(std::string_view file, int ch, ParaDef& row) {
  if (ch < 0 || ch >= kChannels) return;
  ParaChannel& c = row.channel[ch];
  // Reset first, so a rejected or missing file leaves the channel with no excluded values.
  c.excludedCount = 0;
  std::string name(file);
  // Backslashes become slashes before the checks, so "..\x" is rejected as well.
  std::replace(name.begin(), name.end(), '\\', '/');
  // Excluded-value files live in the table folder: no absolute paths, no
  // way out of it.
  if (name.empty() || name.front() == '/' || name == ".." || name.rfind("../", 0) == 0 ||
      name.find("/../") != std::string::npos)
    return;
  auto table = cache_.Get(languageDir_ + "/" + name);
  if (!table) return;
  std::string_view text = table->Text();
  const bool hex = row.dataType == para_type::Hex;
  std::size_t pos = 0;
  // At most kExcludedMax values are kept; further lines are ignored, as are lines without a
  // number.
  while (pos < text.size() && c.excludedCount < kExcludedMax) {
    std::size_t lf = text.find('\n', pos);
    std::string_view line =
        text.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos);
    std::int32_t v = 0;
    if (ParseExcluded(line, hex, v)) c.excluded[c.excludedCount++] = v;
    if (lf == std::string_view::npos) break;
    pos = lf + 1;
  }
}

int Catalogue::LookUpSpecial(const TableFile* file, int missingResult, int row,
                             const TextTable& texts) {
  ParaDef def;
  // The fixed text of this row is the identifier to look up.
  const std::string id = texts.GetFixedText(row);
  // Without a file every row gets missingResult and zero registers.
  const int r = file ? FindDefinitionIn(*file, id, def) : missingResult;
  auto& regs = specialRegs.byRow[row - SpecialRegs::kFirstRow];
  for (int ch = 0; ch < kChannels; ++ch) regs[ch] = r == kTableOk ? def.reg[ch] : 0;
  if (row == SpecialRegs::Unit) {
    for (int v = 0; v < 4; ++v)
      CopyCut(specialRegs.unitTexts[v].data(), 9, r == kTableOk ? def.Text(v) : std::string_view());
  }
  // The identifier is kept even when the lookup failed.
  if (row == SpecialRegs::LimitedValue) CopyCut(specialRegs.limitedValueId.data(), 128, id);
  return r;
}

int Catalogue::LoadSpecialParameters(const TextTable& texts) {
  specialRegs = SpecialRegs{};
  // The PILC names stay empty when the definition file cannot be opened.
  for (auto& n : pilcDefaultNames) n.fill(0);
  // The definition file once for every lookup, not once per lookup.
  std::string path;
  const bool named = DefinitionFilePath(sheet_kind::Control, path) == kTableOk;
  const auto file = named ? cache_.Get(path) : nullptr;
  const int missing = named ? kTableCannotOpen : kTableNotFound;
  if (file) {
    for (int n = 1; n <= kPilcNames; ++n) {
      std::string value;
      // The value after each "PILCn=" key, cut to 13 characters.
      FindValueAfterKey(file->Text(), "PILC" + std::to_string(n) + "=", value, "");
      CopyCut(pilcDefaultNames[n - 1].data(), 14, value);
    }
  }
  int r = kTableOk;
  // Only the last lookup's result, that of row 242, is returned.
  for (int row = 200; row <= 229; ++row) r = LookUpSpecial(file.get(), missing, row, texts);
  for (int row = 240; row <= 242; ++row) r = LookUpSpecial(file.get(), missing, row, texts);
  return r;
}

int Catalogue::LoadSpecialParameters(const TextTable& texts, int kind) {
  // The PILC names are left as they were.
  specialRegs = SpecialRegs{};
  std::string path;
  const bool named = DefinitionFilePath(kind, path) == kTableOk;
  const auto file = named ? cache_.Get(path) : nullptr;
  const int missing = named ? kTableCannotOpen : kTableNotFound;
  int r = kTableOk;
  // Only these six rows are looked up; all other rows stay zero from the reset.
  for (int row : {204, 205, 206, 240, 241, 242}) r = LookUpSpecial(file.get(), missing, row, texts);
  return r;
}

int KindIndexOf(Classification classification, std::uint16_t kindLetter) {
  // Communication classifications and letters outside ASCII use list 0.
  if (IsCommunication(classification) || kindLetter > 0x7F) return 0;
  // One list for both control kinds (A, B and any other letter), then one
  // each for event, analog, analog input and analog output modules.
  const int kind = ModuleKindOfLetter(static_cast<char>(kindLetter));
  // E.g. V, module kind 3, gives list 2; kinds outside event..analog output fall to list 0.
  return kind >= kKindEvent && kind <= kKindAnalogOutput ? kind - 1 : 0;
}

int UsageListKind(int list, Classification classification) {
  // List 0 follows the classification; lists 1..4 are fixed; any other list gives -1, which
  // BuildUsageMap reports as kTableNotFound.
  switch (list) {
    case 0:
      switch (classification) {
        case Classification::Com: return sheet_kind::Com;
        case Classification::ProfCom: return sheet_kind::ProfCom;
        case Classification::EthCom: return sheet_kind::EthCom;
        case Classification::ControllerSystem: break;
      }
      return sheet_kind::Control;
    case 1: return sheet_kind::Event;
    case 2: return sheet_kind::Analog;
    case 3: return sheet_kind::AnalogInput;
    case 4: return sheet_kind::AnalogOutput;
    default: return -1;
  }
}

int Catalogue::BuildUsageMap(int list, const std::atomic<int>* cancel) {
  const int kind = UsageListKind(list, classification);
  if (kind < 0) return kTableNotFound;
  std::string outlinePath, definitionPath;
  ListFilePath(kind, outlinePath);
  DefinitionFilePath(kind, definitionPath);
  auto outline = cache_.Get(outlinePath);
  auto definitions = cache_.Get(definitionPath);
  // Either file missing stops with kTableCannotOpen; the maps of other lists stay as they are.
  if (!outline || !definitions) return kTableCannotOpen;
  auto def = std::make_unique_for_overwrite<ParaDef>();  // each lookup clears it
  ForEachOutlineLine(
      outline->Text(), kOutlineFieldMax,
      [&](const std::string&, const std::string&, const std::string& id) {
        // Returning false ends the outline walk; the build still returns kTableOk with the maps
        // filled so far.
        if (cancel && cancel->load()) return false;
        if (id.empty()) return true;
        // Identifiers missing from the definition file are skipped.
        if (FindDefinitionIn(*definitions, id, *def) != kTableOk) return true;
        // Event rows mark only channel 0's register.
        const int channels = list == 1 ? 1 : kChannels;
        for (int ch = 0; ch < channels; ++ch) {
          const int r = def->reg[ch];
          if (list == 0 && r >= 30000 && r <= 49999) {
            // A register of several rows is had when any of them has it.
            auto& twoLoop = usageMaps.twoLoop[static_cast<std::size_t>(r - 30000)];
            // Channels 0 and 1 always count; channels 2 and 3 only when channelCount reaches them,
            // e.g. 30050 on channel 2 of a row with channel count 2 is marked Lacks unless a row
            // already marked it Has.
            if (ch < 2 || def->channelCount > ch)
              twoLoop = UsageMaps::kTwoLoopHas;
            else if (twoLoop == 0)
              twoLoop = UsageMaps::kTwoLoopLacks;
          }
          // Input registers 30000..39999 mark inputUsed; for holding registers 40000..49999 a
          // later row using the same register overwrites kind and channel.
          if (r >= 30000 && r <= 39999) usageMaps.inputUsed[list][r - 30000] = 1;
          if (r >= 40000 && r <= 49999) {
            const bool ranged = def->dataType == para_type::RangeDecimal ||
                                def->dataType == para_type::SpanDecimal ||
                                def->dataType == para_type::AlarmSetting;
            // Range, span and alarm-setting types keep their data type number; every other holding
            // register gets kPlainHolding.
            usageMaps.holdingKind[list][r - 40000] =
                ranged ? static_cast<std::uint8_t>(def->dataType) : UsageMaps::kPlainHolding;
            // The event list leaves holdingChannel at 0.
            if (list != 1)
              usageMaps.holdingChannel[list][r - 40000] = static_cast<std::uint8_t>(ch + 1);
          }
        }
        return true;
      });
  return kTableOk;
}

int Catalogue::LoadRelatedRows(int kind, int groupNo, RelatedRowSet& out) {
  out.rows.clear();
  std::string outlinePath, definitionPath;
  if (ListFilePath(kind, outlinePath) != kTableOk ||
      DefinitionFilePath(kind, definitionPath) != kTableOk)
    return kTableNotFound;
  auto outline = cache_.Get(outlinePath);
  auto definitions = cache_.Get(definitionPath);
  if (!outline || !definitions) return kTableCannotOpen;
  int result = kTableOk;
  ParaDef row;
  // Every definition row is parsed in file order, so each one also registers its version.
  ForEachDefinitionRow(definitions->Text(), row, [&](ParaDef& r) {
    if (r.groupNo != groupNo) return true;
    // The outline must hold the identifier as a line's last field, e.g. ",P01\r\n".
    const std::string key = "," + std::string(r.Id()) + "\r\n";
    if (outline->Text().find(key) == std::string_view::npos) {
      // An unlisted row is not kept but turns the result into kTableBadRow; the walk goes on.
      r.errorMark = 1;
      result = kTableBadRow;
      return true;
    }
    out.rows.push_back(r);
    // Stops once kMaxRows rows are kept.
    return static_cast<int>(out.rows.size()) < kMaxRows;
  });
  return result;
}

int Catalogue::LoadForClassification(Classification cls, const TextTable& texts,
                                     const std::atomic<int>* cancel) {
  // Set first: the file choices and list 0's kind read it.
  classification = cls;
  // Cleared so maps of a previous classification do not remain.
  usageMaps.Clear();
  int result = kTableOk;
  // Communication classifications build only list 0 and look up only the six rows of their kind.
  if (IsCommunication(cls)) {
    const int kind = UsageListKind(0, cls);
    if (int r = LoadSpecialParameters(texts, kind); r != kTableOk) result = r;
    if (int r = BuildUsageMap(0, cancel); r != kTableOk) result = r;
    return result;
  }
  if (int r = LoadSpecialParameters(texts); r != kTableOk) result = r;
  for (int list = 0; list < UsageMaps::kLists; ++list)
    if (int r = BuildUsageMap(list, cancel); r != kTableOk) result = r;
  return result;
}

}  // namespace vrx::catalogue
