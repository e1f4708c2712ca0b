// Fuzz target: typed values (ParseValue) and the texts the sheet shows.
//   Any text gives a defined value within the saturation bound (or the
//   bad-time and no-pattern marks).
//   What the sheet shows for a word reads back as that word, for every
//   type with a text form, whatever the decimals and the channel's decimal
//   point register hold.
//   A value read from a text that fits a word shows as a text that reads
//   back as the same value.
//
// Input: byte 0 the data type, byte 1 the row's decimals (signed), bytes
// 2-3 a raw word, bytes 4-5 the channel's decimal point register, byte 6
// the alarm type, byte 7 the loop (0..7 are defined). The rest is the text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"
#include "loader/catalogue/value_format.h"

namespace {

namespace cat = vrx::catalogue;
namespace type = vrx::catalogue::para_type;

constexpr std::int64_t kBound = 1'000'000'000'000'000'000;  // the parser's saturation

int Reg(int channel, int offset) {
  return 40000 + 1000 * (channel + 1) + offset;
}

struct World {
  cat::Catalogue catalogue;
  cat::SpecialRegs special;
  cat::StationStore store{catalogue};
  World() {
    for (int ch = 0; ch < cat::kChannels; ++ch) {
      special.byRow[cat::SpecialRegs::DecimalPoint - cat::SpecialRegs::kFirstRow][ch] = Reg(ch, 22);
      for (int n = 0; n < 5; ++n)
        special.byRow[cat::SpecialRegs::AlarmType1 + n - cat::SpecialRegs::kFirstRow][ch] =
            Reg(ch, 100 + 10 * n);
    }
    store.stationExists[1] = store.stationExists[2] = 1;
    store.Record(1).SetModelCode("VRXAS1KK0000");
    store.Record(2).SetModelCode("VRXBS1KK0000");
  }
  void Set(int loop, int offset, std::uint16_t v) {
    if (loop < 0 || loop >= 8) return;
    store.Record(loop / 4 + 1).registerImage[Reg(loop % 4, offset) - cat::kFirstInputRegister] = v;
  }
};

bool Decimal(int t) {
  return t == type::Decimal || t == type::RangeDecimal || t == type::SpanDecimal ||
         t == type::AlarmSetting || t == type::ChannelDecimal;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  static World world;
  const int dataType = data[0] % 13;
  const int decimals = static_cast<std::int8_t>(data[1]);
  const auto raw = static_cast<std::uint16_t>(data[2] << 8 | data[3]);
  const int loop = data[7] % 10;  // 8 and 9: loops of stations that are not there
  for (int l = 0; l < 8; ++l) {
    world.Set(l, 22, static_cast<std::uint16_t>(data[4] << 8 | data[5]));
    world.Set(l, 100, data[6]);
  }
  const std::string_view text(reinterpret_cast<const char*>(data + 8), size - 8);

  cat::ParaDef row;
  row.Clear();
  std::strcpy(row.id, data[6] & 1 ? "AL1SPh" : "AL1SP");
  row.dataType = dataType;
  row.decimals = decimals;
  for (int ch = 0; ch < cat::kChannels; ++ch)
    row.reg[ch] = static_cast<std::uint16_t>(Reg(ch, 101));
  const cat::ValueContext ctx{world.store, world.special, false};

  // Any text: a defined value.
  const std::int64_t v = cat::ParseValue(ctx, loop, text, decimals, dataType);
  if (dataType == type::TimeOfDay)
    VRX_FUZZ_CHECK(v == cat::kBadTime || (v >= 0 && v % 100 <= 59 && v <= kBound + 59));
  else if (dataType == type::BitPattern)
    VRX_FUZZ_CHECK(v >= 0 && v <= cat::kNoPattern);
  else if (dataType == type::Selection || dataType == type::NotEditable)
    VRX_FUZZ_CHECK(v == 0);
  else
    VRX_FUZZ_CHECK(v >= -kBound && v <= kBound);

  // The type the shown text of this row reads back with: a percent alarm
  // setpoint is shown with the row's decimals, as type 0 does.
  int parseType = dataType;
  if (dataType == type::AlarmSetting && cat::LimitsOf(ctx, loop, row).percent)
    parseType = type::Decimal;
  const bool hasText = Decimal(dataType) || dataType == type::Unsigned || dataType == type::Hex ||
                       dataType == type::TimeOfDay || dataType == type::BitPattern;

  // The shown text of a word reads back as the word.
  if (hasText) {
    std::int64_t expected = static_cast<std::int16_t>(raw);
    if (dataType == type::Unsigned || dataType == type::Hex) expected = raw;
    if (dataType == type::BitPattern) expected = raw <= 15 ? raw : 0;
    if (dataType == type::TimeOfDay) expected = raw % 100 <= 59 ? raw : cat::kBadTime;
    const std::string shown = cat::FormatValue(ctx, loop, raw, row);
    VRX_FUZZ_CHECK(cat::ParseValue(ctx, loop, shown, decimals, parseType) == expected);
    // The spreadsheet form only adds its mark.
    const cat::ValueContext csv{world.store, world.special, true};
    const std::string csvText = cat::FormatValue(csv, loop, raw, row);
    if (dataType == type::Hex || dataType == type::BitPattern)
      VRX_FUZZ_CHECK(csvText == "'" + shown);
    else
      VRX_FUZZ_CHECK(csvText == shown);
  }

  // A value typed as text that fits a word shows as a text that reads back
  // as the same value.
  if (hasText && parseType == dataType) {
    const bool fits = Decimal(dataType) ? v >= -32768 && v <= 32767 : v >= 0 && v <= 65535;
    const bool shownAsIs = dataType != type::BitPattern || v <= 15;
    if (fits && shownAsIs && v != cat::kBadTime) {
      const std::string shown = cat::FormatValue(ctx, loop, static_cast<std::uint16_t>(v), row);
      VRX_FUZZ_CHECK(cat::ParseValue(ctx, loop, shown, decimals, dataType) == v);
    }
  }
  return 0;
}
