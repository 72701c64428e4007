// The memo file, its automatic backup and the dated copies. Each holds one memo record
// (memo/memo_record.h) and is replaced whole: written beside the old one and renamed over it, so that
// a failed save leaves the previous memo as it was.
//
// A memo file that was there at the start but could not be read (another program held it) is never
// replaced unread: it is read again when the memo window opens and before each save. While it still
// cannot be read, the memo is saved to a file of its own; once it can, a memo in it that the text box
// does not hold is first kept whole in a file of its own. Each is told once, where it went.
#include <array>
#include <optional>
#include <span>
#include <utility>

#include "core/clock_text.h"
#include "core/zel_vazu.h"
#include "memo/memo_record.h"

namespace zel {

namespace {

const std::string kMemoFile = "\\zeltxt.dat";
const std::string kBackupFile = "\\zeltxt_backup.txt";

void tell(platform::Platform& sys, const std::string& text) {
  sys.message_box(text, platform::MsgButtons::Ok, platform::MsgIcon::None, kProgramName);
}

bool write_record(platform::Platform& sys, const std::string& path, const std::string& text) {
  const std::vector<std::uint8_t> record = memo_record::encode(sys, text);
  const std::array<std::span<const std::uint8_t>, 1> parts{std::span<const std::uint8_t>(record)};
  return sys.files().write_replace(path, parts);
}

}  // namespace

void zel_vazu::save_txt() { save_memo(false); }

void zel_vazu::autosave_txt() {
  if (running_ && may_save_memo()) save_memo(true);
}

bool zel_vazu::save_memo(bool quiet) {
  const std::string text = memo.Text1.text();
  if (quiet && text == saved_memo_ && !memo_unreadable_) return true;
  std::string path = data_folder() + kMemoFile;
  if (memo_unreadable_ && !may_replace_unread_memo()) {
    if (memo_elsewhere_.empty()) {
      memo_elsewhere_ = memo_copy_path("_new");
      memo_news_ += "メモのファイルが読めないため\r\nメモを次のファイルに保存しました\r\n" + memo_elsewhere_;
    } else if (quiet && text == saved_memo_) {
      return true;
    }
    path = memo_elsewhere_;
  }
  if (!write_record(sys, path, text)) {
    if (quiet) {
      sys.debug_line("the memo could not be saved to " + path + "; the next save tries again");
    } else {
      tell(sys, "メモのセーブに失敗しました\r\nバックアップファイルを確認してください");
    }
    return false;
  }
  saved_memo_ = text;
  if (!quiet && !memo_news_.empty()) tell(sys, std::exchange(memo_news_, std::string()));
  return true;
}

bool zel_vazu::may_replace_unread_memo() {
  std::vector<std::uint8_t> bytes;
  if (!sys.files().read(data_folder() + kMemoFile, bytes)) return false;
  const std::optional<std::string> text = memo_record::decode(sys, bytes);
  if (text && !text->empty() && *text != memo.Text1.text()) {
    const std::string kept = memo_copy_path("_old");
    const std::array<std::span<const std::uint8_t>, 1> parts{std::span<const std::uint8_t>(bytes)};
    if (!sys.files().write_replace(kept, parts)) return false;
    if (!memo_news_.empty()) memo_news_ += "\r\n";
    memo_news_ += "起動時に読めなかったメモを\r\n次のファイルに残しました\r\n" + kept;
  }
  memo_unreadable_ = false;
  memo_loaded_ = true;
  saved_memo_ = text.value_or(std::string());
  return true;
}

void zel_vazu::reread_memo() {
  if (!memo_unreadable_ || !memo.Text1.text().empty()) return;
  std::vector<std::uint8_t> bytes;
  if (!sys.files().read(data_folder() + kMemoFile, bytes)) return;
  memo_unreadable_ = false;
  memo_loaded_ = true;
  saved_memo_ = memo_record::decode(sys, bytes).value_or(std::string());
  memo.Text1.set_text(saved_memo_);
}

// A file of its own beside the memo file, named after the date and time to the second, never one that
// is there already.
std::string zel_vazu::memo_copy_path(const std::string& kind) const {
  const platform::DateTime t = sys.now();
  const std::string base = data_folder() + "\\zeltxt" + kind + date_yymmdd(t) + "_" + time_hh_mm_ss(t, "");
  std::string path = base + ".txt";
  for (int n = 2; sys.files().exists(path) && n < 100; ++n) path = base + "_" + std::to_string(n) + ".txt";
  return path;
}

void zel_vazu::load_txt() {
  std::vector<std::uint8_t> bytes;
  const std::string path = data_folder() + kMemoFile;
  if (!sys.files().read(path, bytes)) {
    // A memo file that is there but could not be read (another program holds it, a read error)
    // is still the user's memo: the empty text box must not be saved over it.
    memo_unreadable_ = sys.files().exists(path);
    tell(sys, "メモのロードに失敗しました\r\nバックアップファイルを確認してください");
    return;
  }
  const std::optional<std::string> text = memo_record::decode(sys, bytes);
  if (!text) tell(sys, "メモがありません");
  saved_memo_ = text.value_or(std::string());
  memo.Text1.set_text(saved_memo_);
}

void zel_vazu::copy_txt() {
  std::vector<std::uint8_t> bytes;
  if (!sys.files().read(data_folder() + kMemoFile, bytes)) {
    tell(sys, "自動バックアップに失敗しました");
    return;
  }
  const auto text = memo_record::decode(sys, bytes);
  if (!text) {
    tell(sys, "メモがこわれています\r\n自動バックアップに失敗しました");
    return;
  }
  if (!write_record(sys, data_folder() + kBackupFile, *text)) tell(sys, "自動バックアップに失敗しました");
}

void zel_vazu::copy2_txt() {
  // A failure here goes unreported.
  write_record(sys, data_folder() + "\\zeltxt" + date_yymmdd(sys.now()) + ".txt", memo.Text1.text());
}

}  // namespace zel
