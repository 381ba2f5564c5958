/* Another program's window for the focus cases: a plain X window titled "Other". It prints
 * the server time of each button press on it (and sets it as the window's user time, as
 * toolkits do), and for each line "activate <window id> <time>" on standard input it asks
 * the window manager, as an application would, to activate that window (EWMH
 * _NET_ACTIVE_WINDOW, source indication 1).
 * Usage: other_window */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>

static void activate(Display* display, Window window, unsigned long time) {
  XEvent event;
  memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 1;
  event.xclient.data.l[1] = (long)time;
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
}

int main(void) {
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "cannot open display\n");
    return 1;
  }
  Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 400, 300, 0, 0,
                                      WhitePixel(display, DefaultScreen(display)));
  XStoreName(display, window, "Other");
  XWMHints hints = {.flags = InputHint, .input = True};
  XSetWMHints(display, window, &hints);
  XSelectInput(display, window, ButtonPressMask);
  XMapWindow(display, window);
  XFlush(display);
  setvbuf(stdout, NULL, _IOLBF, 0);

  Atom user_time = XInternAtom(display, "_NET_WM_USER_TIME", False);
  int x_fd = ConnectionNumber(display);
  for (;;) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != ButtonPress) continue;
      unsigned long time = event.xbutton.time;
      XChangeProperty(display, window, user_time, XA_CARDINAL, 32, PropModeReplace,
                      (unsigned char*)&time, 1);
      XFlush(display);
      printf("pressed %lu\n", time);
    }
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(0, &ready);
    FD_SET(x_fd, &ready);
    if (select(x_fd + 1, &ready, NULL, NULL, NULL) < 0) return 1;
    if (!FD_ISSET(0, &ready)) continue;
    char line[128];
    if (!fgets(line, sizeof line, stdin)) return 0;
    unsigned long target = 0, time = 0;
    if (sscanf(line, "activate %lu %lu", &target, &time) == 2) {
      activate(display, (Window)target, time);
      printf("sent\n");
    }
  }
}
