// koravi-first-frame PROGRAM [ARGS...]: starts PROGRAM on the X display of $DISPLAY and
// prints how long after its exec the screen first shows a frame that is not all black (the
// window maps black; the first menu frame has the title on it). Polls the root window with
// XGetImage every half millisecond, so the figure is good to about a millisecond on an X
// server without a compositor (Xvfb). The program is ended with SIGTERM once the frame is seen.
//
// Output: `first_frame_ms=N` (exit 0), or a line on standard error and exit 1 when no frame
// came within the time limit (10 s) or the program could not start.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kLimit = std::chrono::seconds(10);

bool AnyLitPixel(Display* x, Window root, int width, int height) {
  XImage* image = XGetImage(x, root, 0, 0, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) return false;
  bool lit = false;
  for (int y = 0; y < height && !lit; y += 2) {
    for (int px = 0; px < width; px += 2) {
      if ((XGetPixel(image, px, y) & 0xFFFFFF) != 0) {
        lit = true;
        break;
      }
    }
  }
  XDestroyImage(image);
  return lit;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: koravi-first-frame PROGRAM [ARGS...]\n");
    return 2;
  }
  Display* x = XOpenDisplay(nullptr);
  if (!x) {
    std::fprintf(stderr, "koravi-first-frame: cannot open the X display\n");
    return 1;
  }
  const int screen = DefaultScreen(x);
  const Window root = RootWindow(x, screen);
  const int width = DisplayWidth(x, screen), height = DisplayHeight(x, screen);
  if (AnyLitPixel(x, root, width, height)) {
    std::fprintf(stderr, "koravi-first-frame: the screen is not black before the start\n");
    return 1;
  }
  const Clock::time_point start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  if (child < 0) return 1;
  int result = 1;
  for (;;) {
    const Clock::time_point now = Clock::now();
    if (AnyLitPixel(x, root, width, height)) {
      const double ms = std::chrono::duration<double, std::milli>(now - start).count();
      std::printf("first_frame_ms=%.1f\n", ms);
      result = 0;
      break;
    }
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      std::fprintf(stderr, "koravi-first-frame: the program ended before a frame showed\n");
      XCloseDisplay(x);
      return 1;
    }
    if (now - start > kLimit) {
      std::fprintf(stderr, "koravi-first-frame: no frame within 10 s\n");
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  XCloseDisplay(x);
  return result;
}
