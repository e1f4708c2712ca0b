#pragma once
// The link's part of the status line.
#include <string>

#include "loader/link/link.h"

namespace vrx::link {

// "Online:"/"Offline:", the transfer phase, and text #121 while an error
// stands.
std::string TransferStatusText(const Link& link);

}  // namespace vrx::link
