// A full-screen program in front (a game, a video, a presentation): the timed change waits until it
// has gone. The rule is plain functions here, so that both backends decide alike and the unit tests
// check the rule the exe follows.
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace zel::platform {

// The shell's word on the user (SHQueryUserNotificationState), numbered as Windows numbers it.
enum class ShellState {
  NotPresent = 1,            // no shell, or the screen locked
  Busy = 2,                  // a program runs full screen
  D3dFullScreen = 3,         // a Direct3D program runs in exclusive full-screen mode
  Presentation = 4,          // presentation mode is on
  AcceptsNotifications = 5,  // nothing in the way
  QuietTime = 6,             // the first hour after a new user's sign-in
  App = 7,                   // a Windows Store program runs
};

constexpr bool shell_says_full_screen(ShellState s) {
  return s == ShellState::Busy || s == ShellState::D3dFullScreen || s == ShellState::Presentation;
}

// The desktop's windows and the taskbar, which cover a monitor without being a program in front.
constexpr bool shell_window_class(std::string_view window_class) {
  return window_class == "Progman" || window_class == "WorkerW" || window_class == "Shell_TrayWnd";
}

// Another program's foreground window covers the whole of its monitor, and is neither the desktop or
// the taskbar nor a window with a title bar: a maximised window covers its monitor too where the
// taskbar hides itself, and the user works in it as on the desktop.
constexpr bool fills_monitor(const PixelArea& window, std::string_view window_class, bool title_bar,
                             const PixelArea& monitor) {
  return window.left <= monitor.left && window.top <= monitor.top && window.right >= monitor.right &&
         window.bottom >= monitor.bottom && !shell_window_class(window_class) && !title_bar;
}

}  // namespace zel::platform
