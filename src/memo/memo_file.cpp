// The memo file, its automatic backup and the dated copies. Each holds one memo record
// (memo/memo_record.h) and is replaced whole: written beside the old one and renamed over it, so that
// a failed save leaves the previous memo as it was.
#include <array>
#include <span>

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

void zel_vazu::save_txt() {
  if (!write_record(sys, data_folder() + kMemoFile, memo.Text1.text())) {
    tell(sys, "メモのセーブに失敗しました\r\nバックアップファイルを確認してください");
  }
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
  if (auto text = memo_record::decode(sys, bytes)) {
    memo.Text1.set_text(*text);
  } else {
    tell(sys, "メモがありません");
    memo.Text1.set_text(std::string());
  }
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
