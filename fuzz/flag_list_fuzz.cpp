// Runs the flag-list view on any file as QMRL.LST, and the row formatting on
// any 71-byte record: the view must page as it should, draw only what the
// entries hold in its window, never change the file, and rows keep their shape.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "common/board_fixture.h"
#include "common/virtual_console.h"
#include "core/flag_row.h"
#include "fuzz_common.h"
#include "screen/flag_commands.h"

namespace {

constexpr size_t kEntry = sizeof(FlagEntry);
constexpr int kTop = 7, kBottom = 23;  // the working window the menu leaves

// The significant characters of the length-prefixed field at offset of a raw record.
std::string_view Field(std::string_view record, size_t offset, size_t capacity) {
  size_t len = static_cast<uint8_t>(record[offset]);
  return record.substr(offset + 1, len < capacity ? len : capacity);
}

// Every byte the view may put on screen: its own texts and the entries' fields.
std::string AllowedBytes(std::string_view bytes) {
  std::string allowed = "Entries: 0123456789) \xCD";
  allowed += "              NAME            DELETE-FLAG           FILE TO SEND";
  allowed += "Press Any Key to Continue. . .";
  for (size_t at = 0; at + kEntry <= bytes.size(); at += kEntry) {
    std::string_view record = bytes.substr(at, kEntry);
    allowed.append(Field(record, 0, 30)).append(Field(record, 31, 35)).append(Field(record, 67, 3));
  }
  return allowed;
}

// Outside the window nothing changes; inside only allowed bytes in the view's colours.
void CheckScreen(const std::string& allowed) {
  for (int row = 1; row <= kScreenRows; ++row)
    for (int col = 1; col <= kScreenCols; ++col) {
      Cell cell = Screen().at(col - 1, row - 1);
      if (row < kTop || row > kBottom) {
        Check(cell == Cell{}, "the screen outside the window is untouched");
        continue;
      }
      Check(allowed.find(static_cast<char>(cell.ch)) != std::string::npos, "only written bytes on screen");
      Check(cell.attr == MakeAttr(15, 0) || cell.attr == MakeAttr(14, 0) || cell.attr == MakeAttr(11, 0),
            "only the view's colours");
    }
}

// View the list, with exactly the keys its pauses take. When the partial entry
// at the end has an odd number of bytes, every key is F1: a key without a
// character answers two pauses, the second through its pending scan code.
void CheckView(std::string_view bytes) {
  InScratchDir here;  // the list is QMRL.LST in the current directory
  WriteScratchFile("QMRL.LST", bytes);
  int64_t count = static_cast<int64_t>(bytes.size() / kEntry);
  size_t pauses = static_cast<size_t>(count / 10 + 1);
  bool two_part = bytes.size() % kEntry % 2 == 1;
  size_t keys = two_part ? (pauses + 1) / 2 : pauses;
  VirtualConsole vc;
  SetWindow(1, kTop, kScreenCols, kBottom);
  SetForeground(PcColour::LightCyan);
  for (size_t k = 0; k < keys; ++k) vc.Press(two_part ? ScanKey(59) : CharKey('x'));
  int free_fd = LowestFreeFd();
  try {
    ViewFlags();
  } catch (const ProcessExit&) {
    Check(false, "viewing a readable list never ends the program");
  } catch (const KeyboardDry&) {
    Check(false, "the view pauses once per ten entries and once at the end");
  }
  Check(vc.keys.empty() && vc.screens.size() == keys, "one key per pause");
  Check(vc.out.empty() && vc.err.empty(), "no report");
  Check(LowestFreeFd() == free_fd, "the list is closed");
  CheckScreen(AllowedBytes(bytes));
  Check(board::ReadBytes("QMRL.LST") == bytes, "viewing never changes the list");
}

// A row is the number, ") ", the name in 31 columns, the flag in 10, the file.
void CheckRow(int64_t number, std::string_view record) {
  FlagEntry entry;
  std::memcpy(&entry, record.data(), kEntry);
  std::string row = FormatFlagRow(number, entry);
  size_t prefix = std::to_string(number).size() + 2;
  std::string_view name = Field(record, 0, 30), file = Field(record, 31, 35), flag = Field(record, 67, 3);
  Check(row.size() == prefix + 31 + 10 + file.size(), "row length");
  Check(row.size() <= 20 + 2 + 31 + 10 + 35, "row length bound");
  Check(row.compare(prefix, name.size(), name) == 0, "name at its column");
  Check(row.compare(prefix + 31, flag.size(), flag) == 0, "flag at its column");
  Check(row.compare(prefix + 41, file.size(), file) == 0, "file at its column");
  Check(row.find_first_not_of(' ', prefix + name.size()) >= prefix + 31, "blanks after the name");
  Check(row.find_first_not_of(' ', prefix + 31 + flag.size()) >= prefix + 41, "blanks after the flag");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckView(bytes);
  for (size_t at = 0; at + kEntry <= size; at += kEntry) {
    CheckRow(static_cast<int64_t>(at / kEntry + 1), bytes.substr(at, kEntry));
    CheckRow(std::numeric_limits<int64_t>::min(), bytes.substr(at, kEntry));
  }
  return 0;
}
