/*
 * Reads the numbered text table and keeps its bytes along with where each text lies. LoadTextTable
 * takes the bytes from the language folder's file when it is the first instance, and then also
 * writes the Trend copy and publishes a shared block. Otherwise it takes them from the block an
 * earlier instance published. It then reads AddContList.csv and hands both to Parse. Parse records
 * [begin, end) pairs for the general and slot rows and copies rows 200..242 into strings of at
 * most 127 bytes.
 */
#include "loader/catalogue/text_table.h"

#include "common/text_table_format.h"
#include "loader/catalogue/csv_fields.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"
#include "platform/shared_block.h"

namespace vrx::catalogue {

namespace {
constexpr const char* kTableFile = "NameStringTBL.csv";
constexpr const char* kTrendCopy = "NameStringTBL_trd.csv";
constexpr const char* kSharedName = "NameStringTBL.csv";
constexpr const char* kAddContList = "AddContList.csv";
}  // namespace

// Example: row 232 gives 30 + 2 = 32 and row 241 gives 35 + 1 = 36; rows 235..239 have no buffer.
int TextTable::FixedIndex(int row) {
  if (row >= 200 && row <= 229) return row - 200;
  if (row >= 230 && row <= 234) return 30 + (row - 230);
  if (row >= 240 && row <= 242) return 35 + (row - 240);
  return -1;
}

// Example: row 285 becomes 282 and slot 32; row 306 shares slot 55 with 305. The highest row, 334,
// gives slot 84 of the 90.
int TextTable::SlotIndex(int row) {
  // Rows 284..286 and 306 share the slots of 281..283 and 305.
  if (row >= 284 && row <= 286) row -= 3;
  if (row == 306) row = 305;
  bool has = (row >= 250 && row <= 256) || (row >= 258 && row <= 261) ||
             (row >= 263 && row <= 271) || (row >= 275 && row <= 292) ||
             (row >= 300 && row <= 314) || (row >= 320 && row <= 334);
  return has ? row - 250 : -1;
}

void TextTable::Parse(std::string bytes, std::string_view addContList) {
  // Every array is reset first, so a second Parse leaves nothing of the first; LoadTextTable
  // afterwards overwrites loaded_ with whether bytes were obtained.
  loaded_ = true;
  view_ = std::move(bytes);
  general_.fill({0, 0});
  for (auto& f : fixed_) f.clear();
  slots_.fill({0, 0});

  std::string_view view(view_);
  std::size_t pos = 0;
  // A miss leaves pos at the last hit and returns {0, 0}, which reads as an empty text.
  auto find = [&](int n) -> Ref {
    TextRowMatch m = FindTextRow(view, pos, n);
    if (!m.found) return {0, 0};
    pos = m.next;
    return {m.begin, m.end};
  };
  auto copyFixed = [&](int row) {
    Ref r = find(row);
    std::string_view t = view.substr(r.first, r.second - r.first);
    fixed_[FixedIndex(row)] = std::string(t.substr(0, kFixedTextMax));
  };

  // Rows are searched in passes, each continuing where the last one stopped.
  for (int n = 1; n <= 99; ++n) general_[n] = find(n);
  for (int n = 100; n <= 198; ++n) general_[n] = find(n);
  textCount_ = 0;
  // Only rows with non-empty text are counted; general_[0] and general_[199] are never searched
  // and stay empty.
  for (const Ref& r : general_) textCount_ += r.first != r.second;
  for (int n = 200; n <= 229; ++n) copyFixed(n);
  for (int n = 230; n <= 234; ++n) copyFixed(n);
  // The trend items 231..234 are identifiers of the control definition
  // table; what the user sees is the parameter name of that row.
  if (!addContList.empty()) {
    for (int n = 231; n <= 234; ++n) {
      std::string name;
      // A result of 0 means the identifier was found and name holds the field after it; otherwise
      // the identifier stays as read.
      if (FindFieldAfter(addContList, fixed_[FixedIndex(n)], name) == 0)
        fixed_[FixedIndex(n)] = name.substr(0, kFixedTextMax);
    }
  }
  for (int n = 240; n <= 242; ++n) copyFixed(n);
  for (int n = 250; n <= 339; ++n) {
    int s = SlotIndex(n);
    if (s >= 0) slots_[s] = find(n);
  }
}

int TextTable::LoadTextTable(const Source& source) {
  std::string bytes;
  bool have = false;
  const std::string tablePath = source.languageDir + "/" + kTableFile;
  if (source.firstInstance) {
    if (platform::ReadRegularFile(tablePath, bytes) == 0) {
      have = true;
      // Trend reads its texts from this copy; a failure here costs Trend its
      // texts, never ours.
      if (source.publish) platform::WriteFileAtomically(source.workDir + "/" + kTrendCopy, bytes);
      if (source.publish && !source.runtimeDir.empty())
        platform::SharedBlock::Publish(source.runtimeDir, kSharedName, bytes.data(), bytes.size());
    }
  } else if (!source.runtimeDir.empty()) {
    platform::SharedBlock block;
    if (block.Open(source.runtimeDir, kSharedName, platform::SharedBlock::Access::ReadOnly) == 0) {
      bytes.assign(static_cast<const char*>(block.Data()), block.Size());
      have = true;
    }
  }
  std::string addCont;
  // A missing AddContList.csv leaves addCont empty, and the trend items then stay identifiers.
  if (have) platform::ReadRegularFile(source.languageDir + "/" + kAddContList, addCont);
  Parse(have ? std::move(bytes) : std::string(), addCont);
  loaded_ = have;
  return have ? 0 : 1;
}

std::string TextTable::GetText(int n) const {
  // Rows 0 and 199 are never filled, so they are refused together with out-of-range numbers.
  if (n < 0 || n >= kGeneralCount || n == 0 || n == 199) return {};
  const Ref& r = general_[n];
  return view_.substr(r.first, r.second - r.first);
}

std::string TextTable::GetFixedText(int row) const {
  int f = FixedIndex(row);
  if (f >= 0) return fixed_[f];
  if (row > 334) return {};
  int s = SlotIndex(row);
  if (s < 0) return {};
  const Ref& r = slots_[s];
  return view_.substr(r.first, r.second - r.first);
}

}  // namespace vrx::catalogue
