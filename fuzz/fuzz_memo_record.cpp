// The memo record reader: any bytes as a memo file. The field it reads keeps to the plain format
// (a quoted field holds no quote, an unquoted one no comma or line end), and any text it returns is
// written and read back unchanged, and taken whole by the program's loading and backup.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "memo/memo_record.h"
#include "platform/memory/memory_platform.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

zel::platform::memory::MemoryPlatform& sys() {
  static zel::platform::memory::MemoryPlatform p("/nonexistent");
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto field = zel::memo_record::read_field(bytes);
  if (field) {
    for (char c : field->ansi) {
      if (field->quoted) {
        check(c != '"');
      } else {
        check(c != ',' && c != '\r' && c != '\n');
      }
    }
    for (char c : field->rest_of_line) check(c != '\r' && c != '\n');
  }

  const auto text = zel::memo_record::decode(sys(), bytes);
  check(text.has_value() == field.has_value());
  if (!text) return 0;
  const auto record = zel::memo_record::encode(sys(), *text);
  // The record is one line closed by CR LF, opened by a quote.
  check(record.size() >= 4 && record.front() == '"' && record[record.size() - 2] == '\r' && record.back() == '\n');
  const auto back = zel::memo_record::decode(sys(), record);
  check(back.has_value() && *back == *text);
  // Encoding is stable: the same text gives the same bytes.
  check(zel::memo_record::encode(sys(), *back) == record);
  return 0;
}
