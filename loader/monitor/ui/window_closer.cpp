/*
 * Asks another program's windows to close through X11. The code opens its own display connection
 * and lists the top-level windows, preferring the window manager's client list and falling back to
 * the root's children. Each viewable, non-transient window whose title contains the name gets two
 * close requests, one through the window manager and one through the window's own protocol. Builds
 * without X11, non-xcb platforms and an empty name all give 0.
 */
#include "loader/monitor/ui/window_closer.h"

#include <QGuiApplication>
#include <vector>

#ifdef VRX_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace vrx::monitor::ui {

// A plain, case-sensitive substring test. An empty name matches nothing, so it never selects every
// window.
bool TitleNamesDocument(std::string_view title, std::string_view name) {
  return !name.empty() && title.find(name) != std::string_view::npos;
}

#ifdef VRX_HAVE_X11
namespace {

// Prefers the UTF-8 _NET_WM_NAME, reading at most 1024 32-bit units, and falls back to the legacy
// WM_NAME when that is empty or missing. Both buffers are freed with XFree.
std::string WindowTitle(Display* d, Window w) {
  const Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(d, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after,
                         &data) == Success &&
      data && format == 8)
    title.assign(reinterpret_cast<const char*>(data), count);
  if (data) XFree(data);
  if (title.empty()) {
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) title = name;
    if (name) XFree(name);
  }
  return title;
}

// The top-level windows the window manager lists, else the root's children.
std::vector<Window> TopLevelWindows(Display* d) {
  // Xlib returns format-32 data as an unsigned long array, even where long is 64 bits, so the cast
  // matches its layout. At most 4096 ids are read.
  std::vector<Window> out;
  const Window root = DefaultRootWindow(d);
  const Atom clientList = XInternAtom(d, "_NET_CLIENT_LIST", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, root, clientList, 0, 4096, False, XA_WINDOW, &type, &format, &count,
                         &after, &data) == Success &&
      data && format == 32) {
    const auto* ids = reinterpret_cast<const unsigned long*>(data);
    out.assign(ids, ids + count);
  }
  if (data) XFree(data);
  if (!out.empty()) return out;
  Window rootOut = 0, parent = 0;
  Window* children = nullptr;
  unsigned int n = 0;
  if (XQueryTree(d, root, &rootOut, &parent, &children, &n) && children)
    out.assign(children, children + n);
  if (children) XFree(children);
  return out;
}

}  // namespace
#endif

int CloseWindowsNaming(const std::string& name) {
  if (name.empty()) return 0;
#ifdef VRX_HAVE_X11
  // The viewer runs on the display this program shows on.
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return 0;
  // A connection separate from Qt's. XFlush before XCloseDisplay pushes out the queued events.
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 0;
  int asked = 0;
  const Window root = DefaultRootWindow(d);
  const Atom closeWindow = XInternAtom(d, "_NET_CLOSE_WINDOW", False);
  const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
  const Atom deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
  for (Window w : TopLevelWindows(d)) {
    XWindowAttributes attrs{};
    // Unmapped or hidden windows are skipped, and so are transient ones such as the viewer's own
    // dialogs.
    if (!XGetWindowAttributes(d, w, &attrs) || attrs.map_state != IsViewable) continue;
    Window owner = 0;
    if (XGetTransientForHint(d, w, &owner) && owner != 0) continue;
    if (!TitleNamesDocument(WindowTitle(d, w), name)) continue;
    // The window manager's close (as its title bar button), and the
    // window's own delete protocol for a desktop without one.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = closeWindow;
    e.xclient.format = 32;
    e.xclient.data.l[0] = CurrentTime;
    e.xclient.data.l[1] = 2;  // from a pager or tool, not the application
    // _NET_CLOSE_WINDOW goes to the root with the substructure masks, which is where the window
    // manager listens for it.
    XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XEvent del{};
    del.xclient.type = ClientMessage;
    del.xclient.window = w;
    del.xclient.message_type = protocols;
    del.xclient.format = 32;
    del.xclient.data.l[0] = static_cast<long>(deleteWindow);
    del.xclient.data.l[1] = CurrentTime;
    // WM_DELETE_WINDOW goes straight to the window.
    XSendEvent(d, w, False, NoEventMask, &del);
    // Counted once the requests are sent, whether or not the window actually closes.
    ++asked;
  }
  XFlush(d);
  XCloseDisplay(d);
  return asked;
#else
  return 0;
#endif
}

}  // namespace vrx::monitor::ui
