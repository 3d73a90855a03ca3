// Turns arbitrary terminal bytes into keys through the key decoder and types
// them into the line editor, alone and through the console's ReadLine: lines
// stay within 126 characters, a result within its capacity, what is echoed on
// screen is always the line as the editor holds it, a pasted character only
// ever types itself, and the Break key ends the program with status 255.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/virtual_console.h"
#include "console/line_editor.h"
#include "fuzz_common.h"
#include "platform/key_decoder.h"

namespace {

constexpr int kTop = 7, kBottom = 23;  // the working window the menu leaves

const std::vector<KeySequence>& Table() {
  static const std::vector<KeySequence> table = BuildKeyTable(
      {{"kf1", "\x1bOP"}, {"kf2", "\x1bOQ"}, {"kcub1", "\x1bOD"}, {"khome", "\x1bOH"}, {"kdch1", "\x1b[3~"}}, "xterm");
  return table;
}

// The keys the bytes decode to when each arrives gap_ms after the one before,
// without the repaint key, which the terminal keeps to itself.
std::vector<PcKey> Decode(const uint8_t* bytes, size_t size, int64_t gap_ms) {
  KeyDecoder decoder(Table());
  std::vector<PcKey> keys;
  int64_t now = 0;
  for (size_t i = 0; i < size; ++i, now += gap_ms) decoder.Feed(bytes + i, 1, now, keys);
  decoder.Tick(now + KeyDecoder::kDefaultEscTimeoutMs, keys);
  Check(keys.size() <= size, "no byte gives two keys");
  std::erase_if(keys, [](const PcKey& k) { return k.kind == KeyKind::kRepaint; });
  return keys;
}

// The keys up to the first Break key, after which the program is over.
std::vector<PcKey> BeforeBreak(const std::vector<PcKey>& keys) {
  auto at = std::find_if(keys.begin(), keys.end(), [](const PcKey& k) { return k.kind == KeyKind::kBreak; });
  return std::vector<PcKey>(keys.begin(), at);
}

// Type the keys into the editor model alone; the lines that Enter completed.
std::vector<std::string> EditorLines(const std::vector<PcKey>& keys) {
  LineEditor editor;
  StartLine(editor);
  std::vector<std::string> lines;
  for (const PcKey& key : keys) {
    if (key.ch == 0) continue;  // ReadLine ignores keys without a character
    std::string before = LineText(editor);
    LineEdit edit = EditLine(editor, key.ch);
    if (key.kind == KeyKind::kPasted) Check(edit.erase == 0 && !edit.done, "a paste only types");
    Check(edit.erase >= 0 && static_cast<size_t>(edit.erase) <= before.size(), "erase what was typed");
    Check(LineText(editor) == before.substr(0, before.size() - static_cast<size_t>(edit.erase)) + edit.echo,
          "the echo is the change to the line");
    Check(editor.length <= editor.known && editor.known <= LineEditor::kMaxTyped, "at most 126 characters");
    for (char c : edit.echo) Check(static_cast<uint8_t>(c) >= 32, "no control character is echoed");
    if (!edit.done) continue;
    lines.push_back(LineText(editor));
    StartLine(editor);
  }
  return lines;
}

// The virtual console without its copy of the screen at every key wait,
// which would cost more than everything else here put together.
class QuickConsole : public VirtualConsole {
 public:
  std::optional<PcKey> WaitKey() override {
    if (keys.empty()) throw KeyboardDry();
    PcKey key = keys.front();
    keys.pop_front();
    return key;
  }
};

// The first two rows of the window: a line of up to 126 characters fits in them.
std::string EchoRows() { return VirtualConsole::Row(kTop) + VirtualConsole::Row(kTop + 1); }

// The same keys through the console's ReadLine, one cleared window per line;
// breaks: a Break key is among them.
void CheckReadLine(const std::vector<PcKey>& keys, bool breaks, size_t capacity,
                   const std::vector<std::string>& lines) {
  QuickConsole vc;
  SetWindow(1, kTop, kScreenCols, kBottom);
  for (const PcKey& key : keys) vc.Press(key);
  for (size_t n = 0;; ++n) {
    ClearWindow();
    std::string line;
    try {
      line = ReadLine(static_cast<int>(capacity));
    } catch (const KeyboardDry&) {
      Check(!breaks && n == lines.size(), "ReadLine ends at every Enter and only there");
      return;
    } catch (const ProcessExit& e) {
      Check(breaks && n == lines.size() && e.status == 255, "the Break key ends the program, there and only there");
      return;
    }
    Check(n < lines.size(), "ReadLine ends at every Enter and only there");
    Check(line.size() <= capacity, "the result fits the capacity");
    Check(line == lines[n].substr(0, capacity), "the result is the line cut to the capacity");
    std::string shown = lines[n] + std::string(2 * kScreenCols - lines[n].size(), ' ');
    Check(EchoRows() == shown, "the echo on screen is the whole line");
  }
}

}  // namespace

// The first byte gives the capacity (0 to 129), the second the time between
// bytes (0 to 63 ms, so a lone Esc is sometimes a key and sometimes not), the
// rest is what the terminal sent.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t capacity = data[0] % 130u;
  std::vector<PcKey> keys = Decode(data + 2, size - 2, data[1] % 64);
  std::vector<std::string> lines = EditorLines(BeforeBreak(keys));
  CheckReadLine(keys, BeforeBreak(keys).size() < keys.size(), capacity, lines);
  return 0;
}
