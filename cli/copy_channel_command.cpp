// vrxctl copy-channel FILE.dat STATION FROM FIRST LAST: the parameters of
// one channel copied to others of the same station.
#include "cli/command_support.h"
#include "cli/commands.h"
#include "cli/copy_support.h"
#include "loader/app/loader_context.h"
#include "loader/transfer/parameter_file_edit.h"
#include "platform/file_edit_lock.h"

namespace vrx::cli {

int RunCopyChannel(const CommandCall& call) {
  core::LoaderContext& ctx = call.ctx;
  const Options& o = call.options;
  int status = 0;
  // Exactly four numbers must follow FILE.dat, each within its range: the station 1..32 and each
  // channel 1..4. Otherwise status is set and then returned.
  const auto n =
      CopyNumbers(o, 4, "copy-channel needs FILE.dat STATION FROM FIRST LAST",
                  {{1, 32}, {1, 4}, {1, 4}, {1, 4}}, {"STATION", "FROM", "FIRST", "LAST"}, status);
  if (!n) return status;
  if (RefuseOutsideControllerSystem(ctx) != 0) return 1;
  platform::FileEditLock lock;
  transfer::ParameterFileEdit edit;
  // o.words[1] is FILE.dat, and lock keeps it locked until the write below has finished.
  if (LoadForEdit(ctx, o, o.words[1], lock, edit) != 0) return 1;
  const int station = (*n)[0], from = (*n)[1], first = (*n)[2], last = (*n)[3];
  const utility::CopyCheck check = utility::CheckChannelCopy(ctx.store, station, from, first, last);
  if (check != utility::CopyCheck::Ok) return RefuseCopy(ctx, check);
  // Channel from is copied onto every channel first..last of the station's record in the edit; the
  // check above ran against the store.
  for (int t = first; t <= last; ++t) utility::CopyChannelBlock(edit.Record(station), from, t);
  return WriteEdit(o, o.words[1], edit);
}

}  // namespace vrx::cli
