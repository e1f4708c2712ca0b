// vrxctl move-station FILE.dat FROM TO: a station's record, with its model
// code, values and marks, moved to another station of the same half.
#include "cli/command_support.h"
#include "cli/commands.h"
#include "cli/copy_support.h"
#include "loader/app/loader_context.h"
#include "loader/transfer/parameter_file_edit.h"
#include "platform/file_edit_lock.h"

namespace vrx::cli {

int RunMoveStation(const CommandCall& call) {
  core::LoaderContext& ctx = call.ctx;
  const Options& o = call.options;
  int status = 0;
  const auto n = CopyNumbers(o, 2, "move-station needs FILE.dat FROM TO", {{1, 32}, {1, 32}},
                             {"FROM", "TO"}, status);
  if (!n) return status;
  if (RefuseOutsideControllerSystem(ctx) != 0) return 1;
  const int from = (*n)[0], to = (*n)[1];
  // The loader's move stops here without a word; a script is told.
  if (from == to)
    return Refused("FROM and TO are both station " + std::to_string(from) +
                   ": nothing to move; nothing was written");
  platform::FileEditLock lock;
  transfer::ParameterFileEdit edit;
  if (LoadForEdit(ctx, o, o.words[1], lock, edit) != 0) return 1;
  const utility::CopyCheck check = utility::CheckMove(ctx.store, from, to);
  if (check != utility::CopyCheck::Ok) return RefuseCopy(ctx, check);
  utility::MoveRecord(edit.Record(from), edit.Record(to));
  return WriteEdit(o, o.words[1], edit);
}

}  // namespace vrx::cli
