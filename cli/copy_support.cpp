/*
 * Turns the numbers after FILE.dat into checked ints and words the refusals that copy-channel,
 * copy-station and move-station share. CopyNumbers runs first, before any file is opened; the two
 * Refuse helpers print through Refused and return its status.
 */
#include "cli/copy_support.h"

#include "cli/command_support.h"
#include "common/codepage.h"
#include "loader/app/loader_context.h"
#include "loader/catalogue/station_store.h"
#include "loader/catalogue/text_table.h"

namespace vrx::cli {

std::optional<std::vector<int>> CopyNumbers(const Options& o, std::size_t count, const char* usage,
                                            const std::vector<std::pair<long, long>>& ranges,
                                            const std::vector<const char*>& names, int& status) {
  // The words are the command, the file and then the numbers, so count numbers need count + 2
  // words; copy-station with 3 numbers needs 5.
  if (o.words.size() != count + 2) {
    status = UsageError(usage);
    return std::nullopt;
  }
  std::vector<int> n;
  for (std::size_t i = 0; i < count; ++i) {
    const auto v = Number(o.words[i + 2], ranges[i].first, ranges[i].second);
    if (!v) {
      // FROM typed as 40 against 1..32 gives "FROM must be 1..32, not 40"; the first bad number
      // stops the reading.
      status = UsageError(std::string(names[i]) + " must be " + std::to_string(ranges[i].first) +
                          ".." + std::to_string(ranges[i].second) + ", not " + o.words[i + 2]);
      return std::nullopt;
    }
    n.push_back(static_cast<int>(*v));
  }
  return n;
}

int RefuseOutsideControllerSystem(const core::LoaderContext& ctx) {
  if (ctx.store.classification() == catalogue::Classification::ControllerSystem) return 0;
  return Refused(
      "station copies and moves are made in the controller system only (--classification 0); "
      "nothing was written");
}

int RefuseCopy(const core::LoaderContext& ctx, utility::CopyCheck check) {
  std::string message;
  // A CheckText of 0 means the loader has no text for the check; then only the reason is given,
  // without parentheses.
  if (const int text = utility::CheckText(check))
    message =
        ToUtf8(ctx.textTable.GetText(text), CodePageOfLanguage(ctx.comSettings.language)) + " (";
  message += utility::CheckReason(check);
  if (utility::CheckText(check)) message += ")";
  return Refused(message + "; nothing was written");
}

}  // namespace vrx::cli
