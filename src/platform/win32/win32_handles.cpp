/*
 * Supplies the system calls behind the owners: Owned::reset calls a close function only for a
 * handle that is not none, and the scoped pairs acquire in the constructor and give back in the
 * destructor.
 */
#include "platform/win32/win32_handles.h"

#include <windows.h>

#include <new>

namespace zel::platform::win32 {

namespace handle_traits {

void Kernel::close(Handle h) { CloseHandle(h); }
void File::close(Handle h) { CloseHandle(h); }
// A search handle must go to FindClose; CloseHandle does not accept it.
void Find::close(Handle h) { FindClose(h); }
void delete_gdi_object(HGDIOBJ h) { DeleteObject(h); }
void Dc::close(Handle h) { DeleteDC(h); }
void Icon::close(Handle h) { DestroyIcon(h); }
void Module::close(Handle h) { FreeLibrary(h); }
void Key::close(Handle h) { RegCloseKey(h); }
void Global::close(Handle h) { GlobalFree(h); }

}  // namespace handle_traits

static_assert(sizeof(INVALID_HANDLE_VALUE) == sizeof(HANDLE));

WindowDc::WindowDc(HWND hwnd) : hwnd_(hwnd), dc_(GetDC(hwnd)) {}

WindowDc::~WindowDc() {
  if (dc_) ReleaseDC(hwnd_, dc_);
}

SelectedObject::SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {
  // Both failure values, null and HGDI_ERROR, become null, the one value the destructor and
  // operator bool test.
  if (old_ == HGDI_ERROR) old_ = nullptr;
}

SelectedObject::~SelectedObject() {
  if (old_) SelectObject(dc_, old_);
}

// With 64-bit pointers the members take 68 bytes, padded to 72 for the 8-byte HDC.
static_assert(sizeof(PAINTSTRUCT) <= 72 && alignof(PAINTSTRUCT) <= 8);

PAINTSTRUCT& PaintDc::paint() { return *reinterpret_cast<PAINTSTRUCT*>(paint_); }

PaintDc::PaintDc(HWND hwnd) : hwnd_(hwnd), dc_(BeginPaint(hwnd, new (paint_) PAINTSTRUCT)) {}

PaintDc::~PaintDc() { EndPaint(hwnd_, &paint()); }

OpenedClipboard::OpenedClipboard(HWND owner, int attempts) {
  for (int attempt = 0; attempt < attempts; ++attempt) {
    // Each failed try sleeps, the last included: 20 attempts block the calling thread for about
    // 200 ms.
    if ((open_ = OpenClipboard(owner) != FALSE)) return;
    Sleep(10);
  }
}

OpenedClipboard::~OpenedClipboard() {
  if (open_) CloseClipboard();
}

LockedMemory::LockedMemory(HGLOBAL mem) : mem_(mem), data_(GlobalLock(mem)) {}

LockedMemory::~LockedMemory() {
  if (data_) GlobalUnlock(mem_);
}

WindowClass::WindowClass(const WNDCLASSEXW& wc)
    : instance_(wc.hInstance), name_(wc.lpszClassName), registered_(RegisterClassExW(&wc) != 0) {}

WindowClass::~WindowClass() {
  if (registered_) UnregisterClassW(name_.c_str(), instance_);
}

}  // namespace zel::platform::win32
