/*
 * Checks the text table and the outline and definition tables of the catalogue's classification,
 * and gathers what is wrong as TableFault records. CheckTables runs CheckTextTable first, then
 * CheckKind for each kind KindsOf gives. CheckKind reads tables through catalogue.Table and asks
 * catalogue.FindDefinition about each identifier an outline names and each special parameter the
 * text table names. The set told is shared by all CheckKind calls and keyed by table path, so a
 * file reached from several kinds, or failing in several ways, yields only its first fault.
 */
#include "loader/catalogue/table_check.h"

#include <set>
#include <string_view>

#include "loader/catalogue/csv_fields.h"
#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/para_def.h"
#include "loader/catalogue/text_table.h"
#include "platform/regular_file.h"

namespace vrx::catalogue {

namespace {

// The kinds whose outline and definition tables a classification reads.
std::vector<int> KindsOf(Classification classification) {
  // Each communication classification reads one kind; ControllerSystem, and any value not listed,
  // falls through to the five controller kinds.
  switch (classification) {
    case Classification::Com: return {sheet_kind::Com};
    case Classification::ProfCom: return {sheet_kind::ProfCom};
    case Classification::EthCom: return {sheet_kind::EthCom};
    case Classification::ControllerSystem: break;
  }
  return {sheet_kind::Control, sheet_kind::Event, sheet_kind::Analog, sheet_kind::AnalogInput,
          sheet_kind::AnalogOutput};
}

// The text rows that name the special parameters a classification looks up.
std::vector<int> SpecialRowsOf(Classification classification) {
  // Communication classifications need six rows; the others need 200..229 and 240..242, 33 rows in
  // all.
  if (IsCommunication(classification)) return {204, 205, 206, 240, 241, 242};
  std::vector<int> rows;
  for (int row = 200; row <= 229; ++row) rows.push_back(row);
  for (int row = 240; row <= 242; ++row) rows.push_back(row);
  return rows;
}

// The first line that is neither a text "number,..." ended by CR LF nor a
// comment; 0 when every line is one.
int FirstLineThatIsNoText(std::string_view text) {
  // Lines count from 1. A last line without LF is taken up to the end and fails the CR LF test, so
  // a file that lacks its final line break is reported at that line.
  int line = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    ++line;
    const std::size_t lf = text.find('\n', pos);
    const std::string_view l = text.substr(pos, lf == std::string_view::npos ? lf : lf - pos);
    const bool crlf = lf != std::string_view::npos && !l.empty() && l.back() == '\r';
    std::size_t digits = 0;
    while (digits < l.size() && l[digits] >= '0' && l[digits] <= '9') ++digits;
    // A text line needs leading digits followed directly by a comma: "12,Exit\r" passes, "12\r"
    // and ",x\r" do not.
    const bool text = digits > 0 && digits < l.size() && l[digits] == ',';
    // crlf implies that l is non-empty, so front() is read only on a line that has a byte.
    if (!crlf || (!text && l.front() != '#')) return line;
    pos = lf + 1;
  }
  return 0;
}

// The file is read again only to learn why it failed: a nonzero error adds the platform's
// description, and a read that now succeeds leaves the bare message.
std::string ReadFailure(const std::string& path) {
  std::string bytes;
  const int e = platform::ReadRegularFile(path, bytes);
  return "cannot be read" + (e ? ": " + platform::FileErrorText(path, e) : std::string());
}

void CheckTextTable(Catalogue& catalogue, const TextTable& texts, std::vector<TableFault>& faults) {
  const std::string path = TextTablePath(catalogue.LanguageDir());
  auto fault = [&](int line, std::string what) {
    faults.push_back({TableFault::Table::Texts, path, line, std::move(what)});
  };
  if (!texts.Loaded()) return fault(0, ReadFailure(path));
  if (texts.TextCount() == 0) {
    // TextCount is 0 both for an empty file and for one in the wrong format; reading the bytes
    // again tells them apart, and a read that fails here also counts as empty.
    std::string bytes;
    platform::ReadRegularFile(path, bytes);
    if (bytes.empty()) return fault(0, "is empty: it holds no texts");
    // FirstLineThatIsNoText gives 0 when every line looks like text, and the fault then names the
    // whole file.
    return fault(FirstLineThatIsNoText(bytes),
                 "holds no texts: each line must be \"number,text\" and end in CR LF");
  }
  for (int row : SpecialRowsOf(catalogue.classification))
    if (texts.GetFixedText(row).empty())
      return fault(0, "has no row " + std::to_string(row) +
                          ", which names a parameter the program looks for by its identifier");
}

// A definition table that cannot give the rows the outline of kind names,
// or the special parameters the text table names.
void CheckKind(Catalogue& catalogue, const TextTable& texts, int kind, std::set<std::string>& told,
               std::vector<TableFault>& faults) {
  std::string outlinePath, definitionPath;
  catalogue.ListFilePath(kind, outlinePath);
  catalogue.DefinitionFilePath(kind, definitionPath);
  // Only the first fault under a key is kept, which keeps one fault per table file.
  auto fault = [&](const std::string& counted, const std::string& path, int line,
                   std::string what) {
    if (told.insert(counted).second)
      faults.push_back({TableFault::Table::Definitions, path, line, std::move(what)});
  };
  const auto definitions = catalogue.Table(definitionPath);
  if (!definitions) return fault(definitionPath, definitionPath, 0, ReadFailure(definitionPath));
  // An empty definition table does not end the check, so the outline is still read, but told drops
  // this table's later faults.
  if (definitions->Text().empty())
    fault(definitionPath, definitionPath, 0, "is empty: it holds no parameter rows");
  const auto outline = catalogue.Table(outlinePath);
  if (!outline) return fault(outlinePath, outlinePath, 0, ReadFailure(outlinePath));

  // line is raised before each callback, so the first line the callback sees is numbered 2.
  int line = 1;
  int firstLine = 0, missing = 0, named = 0;
  std::string firstId;
  ParaDef row;
  ForEachOutlineLine(outline->Text(), kOutlineFieldMax,
                     [&](const std::string&, const std::string&, const std::string& id) {
                       ++line;
                       if (id.empty()) return true;
                       ++named;
                       if (catalogue.FindDefinition(kind, id, row) == kTableOk) return true;
                       // Only the first missing identifier and its line are kept; the rest are
                       // only counted for the message.
                       if (missing++ == 0) {
                         firstLine = line;
                         firstId = id;
                       }
                       return true;
                     });
  if (missing == 1)
    fault(definitionPath, outlinePath, firstLine,
          firstId + " is not in " + definitionPath + "; its row stays empty");
  if (missing > 1)
    fault(definitionPath, outlinePath, firstLine,
          firstId + " and " + std::to_string(missing - 1) + " more of the " +
              std::to_string(named) + " parameters this outline names are not in " +
              definitionPath + "; their rows stay empty");

  // Special parameters are looked up only in the Control table for controller systems, and in the
  // one kind's table for communication ones.
  const bool specialKind = kind == sheet_kind::Control || IsCommunication(catalogue.classification);
  if (!specialKind) return;
  for (int textRow : SpecialRowsOf(catalogue.classification)) {
    const std::string id = texts.GetFixedText(textRow);
    // A special row that the text table lacks is skipped here, because CheckTextTable reports it.
    if (id.empty() || catalogue.FindDefinition(kind, id, row) == kTableOk) continue;
    fault(definitionPath, definitionPath, 0,
          "has no row " + id + ", which " + TextTablePath(catalogue.LanguageDir()) + " row " +
              std::to_string(textRow) + " names as a parameter the program looks for");
    return;
  }
}

}  // namespace

std::string TableFault::Text() const {
  // A line of 0 leaves out ":LINE": "a.csv: is empty" against "a.csv:7: ...".
  return path + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + what;
}

std::string TextTablePath(const std::string& languageDir) {
  return languageDir + "/NameStringTBL.csv";
}

std::vector<TableFault> CheckTables(Catalogue& catalogue, const TextTable& texts) {
  std::vector<TableFault> faults;
  CheckTextTable(catalogue, texts, faults);
  std::set<std::string> told;
  for (int kind : KindsOf(catalogue.classification))
    CheckKind(catalogue, texts, kind, told, faults);
  return faults;
}

}  // namespace vrx::catalogue
