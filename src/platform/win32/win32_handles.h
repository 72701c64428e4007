// Owners of what the Win32 backend holds: each handle is given back to the system by the object that
// holds it, once, when that object goes. Move-only; an empty owner holds nothing.
//
// Header-only, so that the file writer's library (zel_win32_files) uses it without the rest of the
// backend.
#pragma once

#include <windows.h>

#include <string>
#include <utility>

namespace zel::platform::win32 {

// A handle of the kind Traits describes: its type, the value that means none, and how it is closed.
template <class Traits>
class Owned {
 public:
  using Handle = typename Traits::Handle;

  Owned() = default;
  explicit Owned(Handle h) : h_(h) {}
  ~Owned() { reset(); }
  Owned(Owned&& other) noexcept : h_(other.release()) {}
  Owned& operator=(Owned&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;

  explicit operator bool() const { return h_ != Traits::none(); }
  Handle get() const { return h_; }
  // Closes what is held (if anything) and holds h instead.
  void reset(Handle h = Traits::none()) {
    if (h_ != Traits::none()) Traits::close(h_);
    h_ = h;
  }
  // Hands the handle over without closing it.
  Handle release() { return std::exchange(h_, Traits::none()); }

 private:
  Handle h_ = Traits::none();
};

namespace handle_traits {

// Handles that say "none" with a null value, and those that say it with INVALID_HANDLE_VALUE.
template <class H>
struct NullIsNone {
  using Handle = H;
  static Handle none() { return nullptr; }
};
struct InvalidIsNone {
  using Handle = HANDLE;
  static Handle none() { return INVALID_HANDLE_VALUE; }
};

// Kernel objects: a mutex.
struct Kernel : NullIsNone<HANDLE> {
  static void close(Handle h) { CloseHandle(h); }
};
struct File : InvalidIsNone {
  static void close(Handle h) { CloseHandle(h); }
};
// A folder listing of FindFirstFileExW.
struct Find : InvalidIsNone {
  static void close(Handle h) { FindClose(h); }
};
// Fonts, brushes and the other objects DeleteObject gives back. Deleting a stock object does
// nothing, so an owner may hold one.
template <class H>
struct Gdi : NullIsNone<H> {
  static void close(H h) { DeleteObject(h); }
};
// Icons the program loaded itself (not shared ones: LR_SHARED icons belong to the system).
struct Icon : NullIsNone<HICON> {
  static void close(Handle h) { DestroyIcon(h); }
};
// A DLL the program loaded itself.
struct Module : NullIsNone<HMODULE> {
  static void close(Handle h) { FreeLibrary(h); }
};

}  // namespace handle_traits

using KernelHandle = Owned<handle_traits::Kernel>;
using FileHandle = Owned<handle_traits::File>;
using FindHandle = Owned<handle_traits::Find>;
using FontHandle = Owned<handle_traits::Gdi<HFONT>>;
using BrushHandle = Owned<handle_traits::Gdi<HBRUSH>>;
using IconHandle = Owned<handle_traits::Icon>;
using ModuleHandle = Owned<handle_traits::Module>;

// The device context of a window (or of the screen, for nullptr), released when it goes.
class WindowDc {
 public:
  explicit WindowDc(HWND hwnd) : hwnd_(hwnd), dc_(GetDC(hwnd)) {}
  ~WindowDc() {
    if (dc_) ReleaseDC(hwnd_, dc_);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;

  explicit operator bool() const { return dc_ != nullptr; }
  HDC get() const { return dc_; }

 private:
  HWND hwnd_;
  HDC dc_;
};

// A window class the program registered, unregistered when it goes (after its last window).
class WindowClass {
 public:
  explicit WindowClass(const WNDCLASSEXW& wc)
      : instance_(wc.hInstance), name_(wc.lpszClassName), registered_(RegisterClassExW(&wc) != 0) {}
  ~WindowClass() {
    if (registered_) UnregisterClassW(name_.c_str(), instance_);
  }
  WindowClass(const WindowClass&) = delete;
  WindowClass& operator=(const WindowClass&) = delete;

  explicit operator bool() const { return registered_; }

 private:
  HINSTANCE instance_;
  std::wstring name_;
  bool registered_;
};

}  // namespace zel::platform::win32
