// Small helper for the end-to-end script:
//   e2e_helper defaults FILE     writes the option.dat of a fresh installation to FILE
//   e2e_helper close WINDOW_ID   asks the window to close the way a window manager does
//                                (a WM_DELETE_WINDOW client message), as a player's click on
//                                the close box would; there is no window manager under Xvfb.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "settings/settings.h"

namespace {

int WriteDefaults(const char* path) {
  koravi::Settings s;
  koravi::SetDefaultSettings(&s);
  return koravi::SaveSettings(s, path) ? 0 : 1;
}

int CloseWindow(const char* idText) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "e2e_helper: cannot open the display\n");
    return 1;
  }
  Window window = static_cast<Window>(std::strtoul(idText, nullptr, 0));
  XEvent event;
  std::memset(&event, 0, sizeof(event));
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  Status ok = XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
  XCloseDisplay(display);
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "defaults") == 0) return WriteDefaults(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "close") == 0) return CloseWindow(argv[2]);
  std::fprintf(stderr, "usage: e2e_helper defaults FILE | close WINDOW_ID\n");
  return 2;
}
