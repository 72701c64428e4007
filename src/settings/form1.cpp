// The settings dialog: its layout, its placement, and the close, colour and memo buttons.
#include "settings/form1.h"

#include "core/zel_vazu.h"

namespace zel {

using toolkit::Bounds;

namespace {

const std::string kTipTimer = "設定した時間で壁紙がチェンジします。";
const std::string kTipRandom = "壁紙をランダムでチェンジします。";
const std::string kTipFit = "画面に壁紙を自動でフィットさせます。";

void lay(toolkit::Control& c, const std::string& caption, Bounds b, const std::string& tip) {
  c.set_caption(caption);
  c.set_bounds(b);
  c.set_tooltip(tip);
}

}  // namespace

Form1::Form1(zel_vazu& main) : main_(main) {
  window.set_caption("ルポタ設定ダイアログ\u3000" + kAuthorCredit);
  window.set_style({toolkit::Window::Border::FixedSingle, true, false, false, "zel_vazu"});
  window.set_bounds({0, 0, 7200, 1425});

  window.add(Frame1);
  window.add(Option1, &Frame1);
  window.add(Option2, &Frame1);
  window.add(Frame2);
  window.add(Option4, &Frame2);
  window.add(Option3, &Frame2);
  window.add(Frame3);
  window.add(Option5, &Frame3);
  window.add(Option6, &Frame3);
  window.add(Command3);
  window.add(Picture1);
  window.add(Command4);
  window.add(Command5);
  window.add(Command2);
  window.add(Command1);
  window.add(HScroll1);
  window.add(Label3);
  window.add(Label2);
  window.add(Label1);

  lay_out();

  // The initial choices, set before any handler is attached: they run no handling.
  Option2.set_value(true);
  Option3.set_value(true);
  Option5.set_value(true);
  HScroll1.set_value(60);

  Command1.on_click = [this] { Command1_Click(); };
  Command2.on_click = [this] { Command2_Click(); };
  Command3.on_click = [this] { Command3_Click(); };
  Command4.on_click = [this] { Command4_Click(); };
  Command5.on_click = [this] { Command5_Click(); };
  Option1.on_click = [this] { Option1_Click(); };
  Option2.on_click = [this] { Option2_Click(); };
  HScroll1.on_change = [this] { HScroll1_Change(); };
  // Closing from the title bar only hides the dialog, as "閉じる" does: the choices stay.
  window.on_query_unload = [this] {
    Command2_Click();
    return true;
  };
}

// The controls' captions, places in twips and tips.
void Form1::lay_out() {
  lay(Frame1, "Timer chenge", {2760, 0, 1575, 615}, kTipTimer);
  lay(Option1, "on", {240, 240, 495, 255}, kTipTimer);
  lay(Option2, "off", {840, 240, 615, 255}, kTipTimer);
  lay(Frame2, "Randam chenge", {4440, 0, 1575, 615}, kTipRandom);
  lay(Option4, "on", {240, 240, 495, 255}, kTipRandom);
  lay(Option3, "off", {840, 240, 615, 255}, kTipRandom);
  lay(Frame3, "Just fit", {4440, 720, 1575, 615}, kTipFit);
  lay(Option5, "on", {240, 240, 495, 255}, kTipFit);
  lay(Option6, "off", {840, 240, 615, 255}, kTipFit);
  lay(Command3, "", {6360, 0, 735, 615}, "強制的に壁紙をチェンジします。");
  Command3.set_icon("zel_vazu");
  lay(Picture1, "", {2760, 720, 855, 375}, "余白部分の色です。");
  lay(Command4, "BG color", {2760, 1080, 855, 255}, "余白部分の色を設定します。");
  lay(Command5, "メモ", {3720, 720, 615, 615}, "メモ画面を起動します。");
  lay(Command2, "閉じる", {6120, 720, 975, 255}, "このダイアログを閉じるだけです。");
  lay(Command1, "終了", {6120, 1080, 975, 255}, "常駐を終了します。");
  lay(HScroll1, "", {120, 960, 2535, 255}, "");
  HScroll1.set_range(kMinInterval, kMaxInterval, 1, 30);
  lay(Label3, "", {120, 120, 2055, 255}, "");
  Label3.set_font({"ＭＳ Ｐゴシック", 9, true, 128});
  lay(Label2, "", {240, 720, 2295, 255}, "");
  lay(Label1, "壁紙はチェンジしません", {240, 480, 2295, 255}, "");
}

PixelRect Form1::place_rect() {
  const toolkit::Scale scale(main_.sys.screen_dpi());
  const platform::Size screen = main_.sys.screen_pixels();
  const int w = window.bounds().width, h = window.bounds().height;
  // left = screen width - (W + W / 8), top = screen height - (H + H / 4), in twips: the right edge
  // W / 8 from the screen's right edge, the bottom edge H / 4 from its bottom.
  // Kept inside the work area: moved up, by no more than needed, off a taskbar that the bottom gap
  // does not clear (40 or 48 pixels at 100 %, more at higher scales).
  return corner_rect(window, scale, screen.width - scale.pixels(w, 8), screen.height - scale.pixels(h, 4),
                     main_.sys.work_area());
}

void Form1::place() { move_to(window, toolkit::Scale(main_.sys.screen_dpi()), place_rect()); }

void Form1::open_from_tray() {
  // The user's click on the tray icon lets the program take the foreground: taken before showing,
  // so that the dialog comes up active and the keys go to it.
  main_.sys.calls().SetForegroundWindow(window.handle());
  window.show();
  Command1.set_focus();
  place();
  main_.sys.calls().SetWindowPos(window.handle(), platform::HWND_TOPMOST, 0, 0, 0, 0,
                                 platform::SWP_NOSIZE | platform::SWP_NOMOVE | platform::SWP_SHOWWINDOW);
  main_.sys.calls().SetFocus(window.handle());
}

void Form1::Command1_Click() { main_.quit_requested(); }

void Form1::Command2_Click() { window.hide(); }

void Form1::Command3_Click() { main_.vazu_c(); }

void Form1::Command4_Click() {
  // The colour dialog starts from the colour it last gave; Cancel changes nothing and says nothing.
  const auto chosen = main_.sys.choose_color(CommonDialog1_Color);
  if (!chosen) return;
  CommonDialog1_Color = *chosen & 0x00FFFFFFu;
  main_.bg_col = CommonDialog1_Color;
  Picture1.set_back_color(CommonDialog1_Color);
}

void Form1::Command5_Click() { main_.memo.open(); }

}  // namespace zel
