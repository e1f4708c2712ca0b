/*
 * Both functions read the link's shared transfer words through atomic loads, and take their texts
 * and message port from the link's surroundings. TransferStatusText builds the status line, while
 * BusyCheck stops an operation while a transfer or comparison runs.
 */
#include "loader/link/transfer_status.h"

#include "loader/catalogue/text_ids.h"
#include "loader/catalogue/text_table.h"
#include "platform/user_port.h"

namespace vrx::link {

std::string TransferStatusText(const Link& link) {
  std::string text = link.onlineFlag == 1 ? "Online:" : "Offline:";
  const TransferState state = link.words.transferState.load();
  if (state == TransferState::Checking) text += " Connect Station";
  if (state == TransferState::Uploading) text += " UpLoad ";
  if (state == TransferState::Downloading) text += " DownLoad ";
  const auto& error = link.words.transferError;
  // While a phase runs, runningError decides; when idle, lastError decides, so a finished
  // transfer's error stays shown until it is cleared.
  const bool failed =
      state != TransferState::Idle ? error.runningError.load() != 0 : error.lastError.load() != 0;
  if (failed) text += " " + link.Surroundings().texts.GetText(text_id::kTransferError);
  return text;
}

int BusyCheck(const Link& link) {
  if (!link.words.transferBusy.load() && !link.words.comparisonBusy.load()) return 0;
  if (platform::UserPort* port = link.Surroundings().port)
    port->Message(" " + link.Surroundings().texts.GetText(text_id::kBusy) + "          ",
                  platform::Buttons::Ok, platform::Icon::Warning);
  return 1;
}

}  // namespace vrx::link
