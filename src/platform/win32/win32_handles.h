// Owners of what the Win32 backend holds: each handle is given back to the system by the object that
// holds it, once, when that object goes. Move-only; an empty owner holds nothing. The scoped pairs
// below (a device context, a selected object, the open clipboard, locked memory, a paint) undo on
// leaving the scope what they did on entering it.
//
// Part of the file writer's library (zel_win32_files), so that the end-to-end driver and the crash
// trials use the same owners as the backend.
#pragma once

#include <string>
#include <utility>

#include "platform/win32/win32_types.h"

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
// INVALID_HANDLE_VALUE.
struct InvalidIsNone {
  using Handle = HANDLE;
  static Handle none() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)); }
};

// Kernel objects: a mutex, a process, a thread, an event, a file mapping.
struct Kernel : NullIsNone<HANDLE> {
  static void close(Handle h);
};
struct File : InvalidIsNone {
  static void close(Handle h);
};
// A folder listing of FindFirstFileExW.
struct Find : InvalidIsNone {
  static void close(Handle h);
};
// Fonts, brushes, bitmaps and the other objects DeleteObject gives back. Deleting a stock object
// does nothing, so an owner may hold one.
void delete_gdi_object(HGDIOBJ h);
template <class H>
struct Gdi : NullIsNone<H> {
  static void close(H h) { delete_gdi_object(h); }
};
// A device context the program made itself (CreateCompatibleDC, CreateDC).
struct Dc : NullIsNone<HDC> {
  static void close(Handle h);
};
// Icons the program loaded itself (not shared ones: LR_SHARED icons belong to the system).
struct Icon : NullIsNone<HICON> {
  static void close(Handle h);
};
// A DLL the program loaded itself.
struct Module : NullIsNone<HMODULE> {
  static void close(Handle h);
};
// A registry key opened with RegOpenKeyEx or RegCreateKeyEx.
struct Key : NullIsNone<HKEY> {
  static void close(Handle h);
};
// Memory of GlobalAlloc, until the clipboard takes it.
struct Global : NullIsNone<HGLOBAL> {
  static void close(Handle h);
};

}  // namespace handle_traits

using KernelHandle = Owned<handle_traits::Kernel>;
using FileHandle = Owned<handle_traits::File>;
using FindHandle = Owned<handle_traits::Find>;
using FontHandle = Owned<handle_traits::Gdi<HFONT>>;
using BrushHandle = Owned<handle_traits::Gdi<HBRUSH>>;
using BitmapHandle = Owned<handle_traits::Gdi<HBITMAP>>;
using DcHandle = Owned<handle_traits::Dc>;
using IconHandle = Owned<handle_traits::Icon>;
using ModuleHandle = Owned<handle_traits::Module>;
using KeyHandle = Owned<handle_traits::Key>;
using GlobalMemory = Owned<handle_traits::Global>;

// The device context of a window (or of the screen, for nullptr), released when it goes.
class WindowDc {
 public:
  explicit WindowDc(HWND hwnd);
  ~WindowDc();
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;

  explicit operator bool() const { return dc_ != nullptr; }
  HDC get() const { return dc_; }

 private:
  HWND hwnd_;
  HDC dc_;
};

// An object selected into a device context; the one it replaced is selected again when it goes.
class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object);
  ~SelectedObject();
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;

  // False when the object could not be selected.
  explicit operator bool() const { return old_ != nullptr; }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// The window's paint, from BeginPaint to EndPaint.
class PaintDc {
 public:
  explicit PaintDc(HWND hwnd);
  ~PaintDc();
  PaintDc(const PaintDc&) = delete;
  PaintDc& operator=(const PaintDc&) = delete;

  HDC get() const { return dc_; }

 private:
  PAINTSTRUCT& paint();
  HWND hwnd_;
  HDC dc_;
  // Room for the PAINTSTRUCT, whose layout this header does not know (checked where it does).
  alignas(8) unsigned char paint_[72];
};

// The clipboard, open for a window while the object lives. Another program may hold it for a
// moment: opening is tried `attempts` times, 10 ms apart.
class OpenedClipboard {
 public:
  OpenedClipboard(HWND owner, int attempts);
  ~OpenedClipboard();
  OpenedClipboard(const OpenedClipboard&) = delete;
  OpenedClipboard& operator=(const OpenedClipboard&) = delete;

  explicit operator bool() const { return open_; }

 private:
  bool open_ = false;
};

// Global memory locked (GlobalLock) while the object lives; get() is its address, nullptr when it
// could not be locked.
class LockedMemory {
 public:
  explicit LockedMemory(HGLOBAL mem);
  ~LockedMemory();
  LockedMemory(const LockedMemory&) = delete;
  LockedMemory& operator=(const LockedMemory&) = delete;

  explicit operator bool() const { return data_ != nullptr; }
  void* get() const { return data_; }

 private:
  HGLOBAL mem_;
  void* data_;
};

// A window class the program registered, unregistered when it goes (after its last window).
class WindowClass {
 public:
  explicit WindowClass(const WNDCLASSEXW& wc);
  ~WindowClass();
  WindowClass(const WindowClass&) = delete;
  WindowClass& operator=(const WindowClass&) = delete;

  explicit operator bool() const { return registered_; }

 private:
  HINSTANCE instance_;
  std::wstring name_;
  bool registered_;
};

}  // namespace zel::platform::win32
