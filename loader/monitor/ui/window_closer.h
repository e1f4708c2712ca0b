#pragma once
// Closing the viewer that "Manual" opened: a close request to every visible
// top-level window of the desktop whose title contains the document's name.
// The desktop's viewer is another program, so its windows are found through
// the window system; where that is not possible (no X11 display, e.g. a
// Wayland session without XWayland) nothing is closed.
#include <string>
#include <string_view>

namespace vrx::monitor::ui {

// Whether a window title names the document (its file name, case as typed).
bool TitleNamesDocument(std::string_view title, std::string_view name);

// Sends the close requests; returns how many windows were asked.
int CloseWindowsNaming(const std::string& name);

}  // namespace vrx::monitor::ui
