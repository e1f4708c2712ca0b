// vrxctl copy-station FILE.dat FROM FIRST LAST: the parameters of one
// station copied to a range of stations.
#include "cli/command_support.h"
#include "cli/commands.h"
#include "cli/copy_support.h"
#include "loader/app/loader_context.h"
#include "loader/catalogue/station_store.h"
#include "loader/transfer/parameter_file_edit.h"
#include "platform/file_edit_lock.h"

namespace vrx::cli {

int RunCopyStation(const CommandCall& call) {
  core::LoaderContext& ctx = call.ctx;
  const Options& o = call.options;
  int status = 0;
  const auto n = CopyNumbers(o, 3, "copy-station needs FILE.dat FROM FIRST LAST",
                             {{1, 32}, {1, 32}, {1, 32}}, {"FROM", "FIRST", "LAST"}, status);
  if (!n) return status;
  if (RefuseOutsideControllerSystem(ctx) != 0) return 1;
  platform::FileEditLock lock;
  transfer::ParameterFileEdit edit;
  if (LoadForEdit(ctx, o, o.words[1], lock, edit) != 0) return 1;
  const int from = (*n)[0], first = (*n)[1], last = (*n)[2];
  const utility::CopyCheck check = utility::CheckStationCopy(ctx.store, from, first, last);
  if (check != utility::CopyCheck::Ok) return RefuseCopy(ctx, check);
  // The source's values as they were, also when it lies in the range.
  const catalogue::StationRecord source = edit.Record(from);
  for (int s = first; s <= last; ++s) utility::CopyHoldingValues(source, edit.Record(s));
  return WriteEdit(o, o.words[1], edit);
}

}  // namespace vrx::cli
