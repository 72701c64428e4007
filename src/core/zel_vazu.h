// The hidden main window: the program-wide variables, the timer, the picture list and holders, the
// tray record, and the public methods the other windows call.
//
// Its methods are defined where their concern lives: the wallpaper change in wallpaper/, the
// settings file and the schedule in settings/, the memo files in memo/, the tray in core/tray.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "memo/cal.h"
#include "platform/platform.h"
#include "settings/form1.h"
#include "wallpaper/desk.h"
#include "wallpaper/style_file.h"

namespace zel {

// Texts the program shows or hands over.
inline const std::string kProgramName = "zel_vazu";
inline const std::string kAuthorCredit = "by Tomo Kasuga";
// The program's name, an ideographic space, the author credit.
inline const std::string kTrayTip = "ルポタ\u3000" + kAuthorCredit;

class zel_vazu {
 public:
  explicit zel_vazu(platform::Platform& p);

  platform::Platform& sys;
  zel_vazu(const zel_vazu&) = delete;
  zel_vazu& operator=(const zel_vazu&) = delete;

  // Runs the startup sequence (the main window's load event). Once the program has begun to end (a
  // quit or the session's end, arriving while one of the sequence's boxes is open) no further step
  // runs.
  void start();
  // Runs the shutdown sequence (the main window's unload event) and ends the program. A memo the
  // start never got to load is not saved: the empty text box would replace the file.
  void unload();
  bool running() const { return running_; }

  // Public variables: short names, each explained beside it (the settings file holds most).
  std::int32_t count_t = 0;                   // minutes counted since the last timed change
  std::int32_t count_t2 = 60;                 // the interval of the timed change in minutes
  std::string count_m;                        // the clock's "hh:mm" when the last minute was counted
  std::int32_t i = 0;                         // the position of the current picture in the list
  std::int32_t bg_r = 0, bg_g = 0, bg_b = 0;  // the margin colour's red, green and blue
  std::optional<std::uint32_t> bg_col;        // the margin colour, 0x00BBGGRR; none chosen: black

  // Controls.
  toolkit::Window window{"zel_vazu"};           // the hidden main window
  toolkit::Timer Timer1{"Timer1"};              // the schedule's tick, every second while timed
  toolkit::Timer Timer2{"Timer2"};              // tries the tray icon again while the shell refuses it
  toolkit::PictureHolder PIC{"PIC"};            // the tray icon; the tray's notifications come to it
  toolkit::PictureHolder Picture1{"Picture1"};  // the canvas the wallpaper is made on, held during a change
  toolkit::PictureHolder Picture2{"Picture2"};  // the picture being drawn, only during a change
  toolkit::FileList File1{"File1"};             // the pictures of the program folder, by name
  toolkit::Timer Timer3{"Timer3"};              // a display change waiting to be composed for

  // The other two windows, hidden until opened.
  Form1 form1;
  cal memo;

  // Public methods.
  // The wallpaper change: the next picture (or a random one) composed on the canvas and set.
  void vazu_c();
  // Hands the tray the record for PIC's icon with the tip; GetMode is NIM_ADD or NIM_DELETE. The
  // shell's answer: nonzero when it took the record.
  std::int32_t SysTrayIcon(toolkit::PictureHolder& GetPic, const std::string& GetTip, std::int32_t GetMode);
  void save_txt();   // the memo to its file; a failure is told in a box
  void load_txt();   // the memo from its file
  void copy_txt();   // the memo file's automatic backup, at every start
  void copy2_txt();  // today's dated copy of the memo
  // The memo saved in the background (typing stopped, the memo window lost the focus): only when the
  // text differs from what its file holds; a failure shows no box, goes to the debug output, and the
  // next save tries again.
  void autosave_txt();
  // The memo window opens: a memo file the start found but could not read is read again, and what it
  // holds goes into the still empty text box.
  void reread_memo();
  // Whether the text box may be saved over the memo file: it holds the file's text (or there was no
  // file), or the user wrote something into it. An empty box over a memo that was never loaded, or
  // could not be read, would wipe the memo.
  bool may_save_memo() const { return memo_loaded_ || !memo.Text1.text().empty(); }

  // Settings file.
  void save_dat();
  void load_dat();

  // The schedule's one-second tick: the clock, the minute count, the timed change.
  void Timer1_Timer();

  // The tray's notifications, reported as mouse moves over PIC (x = the message number).
  void PIC_MouseMove(int button, int shift, int x, int y);
  // The shell's taskbar was created again: the icon is added again with the same record and the
  // icon the holder shows now (a new shell asks for the small icon at its scale); if the shell still
  // holds it (the broadcast follows a change of scale too), it gets the icon of the new size.
  void shell_restarted();
  // Timer2's tick: the icon the shell refused at the start or after its restart, tried again.
  void Timer2_Timer();

  // Paths.
  std::string program_folder() const { return folder_; }
  std::string data_folder() const { return folder_ + "\\zel"; }

  // The tray record, from the call that adds the icon to the call that removes it.
  platform::NotifyIconDataA tray_record;

  // The desk changed (WM_DISPLAYCHANGE): the current picture is composed again for it at Timer3's
  // next tick, once for a burst of changes.
  void display_changed();
  void Timer3_Timer();

  // The dialog's "終了": asks, then unloads.
  void quit_requested();

  // The timed change switched off, or its count started again on a new interval: a change that fell
  // due while a box was open or a full-screen program was in front is dropped with the count.
  void drop_due_change() { change_due_ = false; }

 private:
  // The wallpaper change and its steps (wallpaper/vazu_c.cpp).
  void change_wallpaper();
  std::int32_t read_picture_list();
  void choose_next_position(std::int32_t count);
  bool load_chosen_picture();
  bool compose_canvas();
  bool compose_desk(const std::vector<platform::Monitor>& monitors, const desk::Layout& desk);
  // The rule the system lays a wallpaper of several monitors out by.
  desk::Rule desk_rule() { return sys.wallpaper_spans() ? desk::Rule::Span : desk::Rule::Tile; }
  bool store_bitmap(const std::string& bitmap_path);
  // The record to the shell, added or, when the shell holds the icon already, brought up to date;
  // while neither works, Timer2 tries again.
  void put_tray_icon();
  void set_wallpaper(const std::string& bitmap_path);
  // The user's own WallpaperStyle and TileWallpaper: kept in the style file before the program first
  // sets those of several monitors; given back (the registry, then the file emptied) when the desk
  // is one monitor again. The start takes up what an earlier run kept (one that ended, crashed or
  // was signed out of on several monitors) and gives it back at once on one monitor.
  void keep_user_style();
  void give_back_user_style();
  void take_up_user_style();
  std::string style_file_path() const { return data_folder() + "\\zel_style.dat"; }
  // The current picture composed again for the desk as it is now; no move in the order, no
  // settings file.
  void recompose();

  std::string folder_;
  // Texts of the timer's tick, reused so that a tick takes no new memory.
  std::string tick_head_, tick_text_;
  // A timed change fell due while a message box or the colour dialog was open, or a full-screen
  // program was in front; it runs at the first tick after the box has closed (the program has gone),
  // never inside the handler that waits for the box.
  bool change_due_ = false;
  bool running_ = false;
  // The memo text box holds the memo file's text: the start got past loading it.
  bool memo_loaded_ = false;
  // The memo file was there at the start but could not be read. Until it can be, nothing replaces
  // it: what the user writes meanwhile is saved to a file of its own (memo_elsewhere_).
  bool memo_unreadable_ = false;
  // The memo's text as its file (or the file of its own) holds it since the load or the last save:
  // what a background save compares with.
  std::string saved_memo_;
  // The file of its own the memo is saved to while its file cannot be read (chosen at the first such
  // save), and a message where it went, told once at a save that may show boxes.
  std::string memo_elsewhere_;
  std::string memo_news_;
  bool save_memo(bool quiet);
  // The memo file could not be read at the start: whether it can be replaced now (it is read again;
  // a memo in it is first kept whole in a file of its own).
  bool may_replace_unread_memo();
  std::string memo_copy_path(const std::string& kind) const;
  // The picture now on the desktop, and the desk it was composed for.
  std::string current_picture_;
  std::vector<platform::Monitor> composed_for_;
  // The bitmap is laid out for several monitors, by this rule.
  bool several_ = false;
  desk::Rule rule_ = desk::Rule::Tile;
  // The user's own values while the style file keeps them (or, where it could not be written, while
  // the program runs); the style file was there but could not be read.
  std::optional<wallpaper::UserStyle> user_style_;
  bool style_file_unread_ = false;
};

}  // namespace zel
