// The tray icon: the record, adding and removing, and the shell's notifications.
#include <algorithm>
#include <cstring>

#include "core/zel_vazu.h"
#include "text/cp932.h"

namespace zel {

std::int32_t zel_vazu::SysTrayIcon(toolkit::PictureHolder& GetPic, const std::string& GetTip, std::int32_t GetMode) {
  platform::NotifyIconDataA rec;
  rec.cbSize = sizeof(platform::NotifyIconDataA);
  rec.hWnd = PIC.handle();
  rec.uID = 1;
  rec.uFlags = platform::NIF_MESSAGE | platform::NIF_ICON | platform::NIF_TIP;
  rec.uCallbackMessage = platform::WM_MOUSEMOVE;
  rec.hIcon = GetPic.picture_handle();
  // The tip in code page 932 (the record's code page on every system), a NUL, then spaces up to 64
  // characters. A tip the code page cannot spell keeps what it can (an unrepresentable character
  // would otherwise lose the whole tip).
  std::string tip = sys.to_cp932(GetTip).value_or(std::string());
  if (tip.empty() && !GetTip.empty()) {
    for (char c : GetTip)
      if (static_cast<unsigned char>(c) < 0x80) tip += c;
  }
  if (tip.size() > 63) {
    // Cut on a character boundary of the code page (a lead byte must not lose its trail byte).
    std::size_t k = 0, keep = 0;
    while (k < tip.size() && k < 63) {
      const std::size_t len = text::cp932::char_length(tip, k);
      if (k + len > 63) break;
      k += len;
      keep = k;
    }
    tip.resize(keep);
  }
  std::memset(rec.szTip, ' ', sizeof rec.szTip);
  std::memcpy(rec.szTip, tip.data(), tip.size());
  rec.szTip[tip.size()] = '\0';
  tray_record = rec;
  return sys.calls().Shell_NotifyIconA(static_cast<std::uint32_t>(GetMode), tray_record);
}

void zel_vazu::put_tray_icon() {
  // The same record, with the icon as the holder shows it now: after a change of the display's scale
  // the small icon has another size.
  tray_record.hIcon = PIC.picture_handle();
  auto& calls = sys.calls();
  // The shell refuses to add an icon it holds already (its broadcast came after a change of scale,
  // or an add that timed out went through after all): then the icon is brought up to date.
  const bool shown = calls.Shell_NotifyIconA(platform::NIM_ADD, tray_record) != 0 ||
                     calls.Shell_NotifyIconA(platform::NIM_MODIFY, tray_record) != 0;
  Timer2.set_enabled(!shown);
}

void zel_vazu::shell_restarted() {
  if (!running_) return;
  put_tray_icon();
}

void zel_vazu::Timer2_Timer() {
  if (!running_) return;
  put_tray_icon();
}

void zel_vazu::PIC_MouseMove(int, int, int x, int) {
  // The icon is still there while the program ends (behind a box of the quit): it opens nothing.
  if (!running_) return;
  // x is the notification's mouse message, taken from the callback's lParam.
  switch (x) {
    case 0x204:  // right button pressed
      form1.open_from_tray();
      break;
    case 0x203:  // left button double-clicked
      memo.open_from_tray();
      break;
    default:  // moves, other presses, releases and the right double-click do nothing
      break;
  }
}

}  // namespace zel
