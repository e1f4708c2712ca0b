#pragma once
// The link's part of the status line.
#include <string>

#include "loader/link/link.h"

namespace vrx::link {

// "Online:"/"Offline:", the transfer phase, and text #121 while an error
// stands.
std::string TransferStatusText(const Link& link);

// 1 while an upload, a download or a comparison with the modules runs (after
// telling the user so through the link's port), else 0.
int BusyCheck(const Link& link);

}  // namespace vrx::link
