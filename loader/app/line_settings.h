#pragma once
// The line settings dialog's work in the program: its lists from the
// context, and what its OK does (line settings, command mode, online flag,
// the language switch, storing the settings).
#include <functional>

#include "loader/link/com_set_model.h"

namespace vrx::core {

struct LoaderContext;

// The dialog's lists and initial selections from the context.
link::ComSetModel MakeComSetModel(const LoaderContext& ctx);

// OK: takes the chosen positions into the settings; on a change of language
// the favorites (writeFavorites; may be empty) and the view flag file are
// written into the old language folder first, but only before the first
// change of this run; then the language folder changes for every later file
// access. Stores the settings and sets the online flag (never stored).
// A port that is open stays open with its old settings.
link::ComSetResult ApplyComSettings(LoaderContext& ctx, const link::ComSetChoices& chosen,
                                    const std::function<void()>& writeFavorites);

}  // namespace vrx::core
