// Turns the bytes a terminal sends into PC keys: escape sequences through the
// table, Alt as Esc plus a key, UTF-8 characters into the board's code page, pastes
// marked as such, mouse reports swallowed, and the lone Esc told apart from a
// sequence by how long the next byte takes.
#include "platform/key_decoder.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/text.h"

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr std::string_view kPasteStart = "\x1b[200~", kPasteEnd = "\x1b[201~";
constexpr size_t kCsiKept = 16;       // enough of an unknown sequence to tell a paste marker
constexpr int kMouseReportBytes = 3;  // after ESC [ M: button, column, row

// The BIOS code of Alt with a printable ASCII key on the US keyboard; Shift
// makes no difference, so "!" is the key of "1".
std::optional<uint8_t> AltPrintable(uint8_t b) {
  // Scan codes of A..Z, in alphabetical order, on the PC keyboard.
  static constexpr uint8_t kLetters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                           49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  static constexpr std::string_view kDigitKeys = "1234567890", kShiftedDigits = "!@#$%^&*()";
  static constexpr std::string_view kPunct = "-_=+[{]};:'\"`~\\|,<.>/? ";
  static constexpr uint8_t kPunctScan[] = {130, 130, 131, 131, 26, 26, 27, 27, 39, 39, 40, 40,
                                           41,  41,  43,  43,  51, 51, 52, 52, 53, 53, 57};
  if (b >= 'a' && b <= 'z') return kLetters[b - 'a'];
  if (b >= 'A' && b <= 'Z') return kLetters[b - 'A'];
  for (std::string_view keys : {kDigitKeys, kShiftedDigits})
    if (size_t i = keys.find(static_cast<char>(b)); i != std::string_view::npos) return static_cast<uint8_t>(120 + i);
  if (size_t i = kPunct.find(static_cast<char>(b)); i != std::string_view::npos) return kPunctScan[i];
  return std::nullopt;
}

// The BIOS code of Alt with any key that has one: the printable keys, Enter,
// Backspace (either byte) and Tab.
std::optional<uint8_t> AltScan(uint8_t b) {
  switch (b) {
    case '\r': return 28;
    case 0x7F:
    case 0x08: return 14;
    case '\t': return 165;
    default: return AltPrintable(b);
  }
}

bool IsCsiFinal(uint8_t b) { return b >= 0x40 && b <= 0x7E; }
bool IsCsiMiddle(uint8_t b) { return b >= 0x20 && b <= 0x3F; }

}  // namespace

// ESCDELAY as ncurses reads it: whole milliseconds; anything else, or a value
// beyond ten seconds, leaves the default.
int64_t EscTimeoutFromEnv(const char* escdelay) {
  if (escdelay == nullptr || *escdelay == '\0') return KeyDecoder::kDefaultEscTimeoutMs;
  char* end = nullptr;
  long ms = std::strtol(escdelay, &end, 10);
  if (*end != '\0' || *escdelay < '0' || *escdelay > '9' || ms > 10000) return KeyDecoder::kDefaultEscTimeoutMs;
  return ms;
}

// Keep the table sorted for lookup, one entry per byte string, the first given winning.
KeyDecoder::KeyDecoder(std::vector<KeySequence> table, int64_t esc_timeout_ms, const CodePage& page)
    : table_(std::move(table)), esc_timeout_ms_(esc_timeout_ms), page_(&page) {
  // A sequence must start with Esc and have more after it: the decoder reads
  // everything else as typed keys.
  std::erase_if(table_, [](const KeySequence& s) { return s.bytes.size() < 2 || s.bytes[0] != '\x1b'; });
  std::stable_sort(table_.begin(), table_.end(),
                   [](const KeySequence& a, const KeySequence& b) { return a.bytes < b.bytes; });
  auto dup = std::unique(table_.begin(), table_.end(),
                         [](const KeySequence& a, const KeySequence& b) { return a.bytes == b.bytes; });
  table_.erase(dup, table_.end());
}

// Whether bytes is a whole sequence of the table, and whether it begins a longer one.
KeyDecoder::Match KeyDecoder::Lookup(const std::string& bytes) const {
  Match m;
  auto it = std::lower_bound(table_.begin(), table_.end(), bytes,
                             [](const KeySequence& s, const std::string& b) { return s.bytes < b; });
  if (it != table_.end() && it->bytes == bytes) m.exact = &(it++)->key;
  m.longer = it != table_.end() && it->bytes.starts_with(bytes);
  return m;
}

// Resolve what time has settled, then take the bytes one by one.
void KeyDecoder::Feed(const uint8_t* bytes, size_t size, int64_t now_ms, std::vector<PcKey>& out) {
  Tick(now_ms, out);
  for (size_t i = 0; i < size; ++i) {
    pending_since_ = now_ms;
    // A byte that ends what was pending without belonging to it is read again.
    while (!Step(bytes[i], out)) {
    }
  }
}

// Resolve what is pending once the next byte is overdue.
void KeyDecoder::Tick(int64_t now_ms, std::vector<PcKey>& out) {
  if (Deadline() < 0 || now_ms < Deadline()) return;
  if (state_ == State::kSequence) {
    Match m = Lookup(pending_);
    std::optional<uint8_t> alt = pending_.size() == 2 ? AltScan(static_cast<uint8_t>(pending_[1])) : std::nullopt;
    if (m.exact) {
      out.push_back(*m.exact);
    } else if (pending_.size() == 1) {
      out.push_back(CharKey(kEsc));
    } else if (alt) {
      out.push_back(ScanKey(*alt));  // Esc O or Esc [, say, that no sequence followed
    }
  }
  Idle();  // anything else unfinished is dropped
}

// What is pending counts from now, as if its last byte had just come.
void KeyDecoder::StillInTime(int64_t now_ms) {
  if (state_ != State::kIdle) pending_since_ = now_ms;
}

// The moment what is pending times out.
int64_t KeyDecoder::Deadline() const {
  if (state_ == State::kIdle || pasting_) return -1;
  return pending_since_ + esc_timeout_ms_;
}

// Back to idle, nothing pending, no paste under way.
void KeyDecoder::Reset() {
  Idle();
  pasting_ = false;
}

// Nothing pending; a paste under way goes on.
void KeyDecoder::Idle() {
  pending_.clear();
  state_ = State::kIdle;
  drop_char_ = false;
}

// Take one byte in the current state; false when b must be read again from idle.
bool KeyDecoder::Step(uint8_t b, std::vector<PcKey>& out) {
  switch (state_) {
    case State::kIdle:
      if (pasting_)
        PasteByte(b, out);
      else
        StartByte(b, out);
      return true;
    case State::kSequence: return SequenceByte(b, out);
    case State::kSkipCsi: return SkipCsiByte(b);
    case State::kUtf8: return Utf8Byte(b, out);
    case State::kMouse: return MouseByte();
    case State::kPasteEnd: return PasteEndByte(b);
  }
  return true;
}

// A byte with nothing pending: a key of its own, or the start of a sequence or character.
void KeyDecoder::StartByte(uint8_t b, std::vector<PcKey>& out) {
  if (b == kEsc) {
    pending_.assign(1, '\x1b');
    state_ = State::kSequence;
  } else if (b == 0x7F || b == 0x08) {
    out.push_back(CharKey(8));  // Backspace, whichever the terminal sends
  } else if (b == 0x00) {
    out.push_back(ScanKey(3));  // Ctrl-@, which the PC gave as scan code 3
  } else if (b == 0x1C) {
    out.push_back(BreakKey());  // Ctrl-\: a terminal has no Break key
  } else if (b == 0x0C) {
    out.push_back(RepaintKey());
  } else if (b < 0x80) {
    out.push_back(CharKey(b));
  } else if (Utf8SequenceLength(b) > 1) {
    StartUtf8(b, false);
  }
  // Any other byte cannot begin a UTF-8 character and is dropped.
}

// A byte inside a paste: printable text is kept, line ends and other
// control bytes are not, and Esc may begin the end marker.
void KeyDecoder::PasteByte(uint8_t b, std::vector<PcKey>& out) {
  if (b == kEsc) {
    pending_.assign(1, '\x1b');
    state_ = State::kPasteEnd;
  } else if (b >= 0x20 && b < 0x7F) {
    out.push_back(PastedKey(b));
  } else if (Utf8SequenceLength(b) > 1) {
    StartUtf8(b, false);
  }
}

// A byte after Esc inside a paste: the end marker, or an escape sequence
// inside the pasted text, which is dropped up to the byte that broke it off.
bool KeyDecoder::PasteEndByte(uint8_t b) {
  pending_.push_back(static_cast<char>(b));
  if (!kPasteEnd.starts_with(pending_)) {
    Idle();
    return false;
  }
  if (pending_.size() == kPasteEnd.size()) Reset();
  return true;
}

// A byte after Esc and maybe more: follow the table while it still can match.
bool KeyDecoder::SequenceByte(uint8_t b, std::vector<PcKey>& out) {
  pending_.push_back(static_cast<char>(b));
  Match m = Lookup(pending_);
  if (m.longer) return true;  // wait for more, or for the time to run out
  if (m.exact) {
    out.push_back(*m.exact);
    Idle();
    return true;
  }
  pending_.pop_back();
  return NotInTable(b, out);
}

// b does not continue any sequence of the table from what is pending.
bool KeyDecoder::NotInTable(uint8_t b, std::vector<PcKey>& out) {
  if (const PcKey* whole = Lookup(pending_).exact) {
    out.push_back(*whole);  // a whole sequence that a longer one began with
    Idle();
    return false;
  }
  if (pending_.size() == 1) return AfterEsc(b, out);
  bool csi = pending_[1] == '[';
  bool ss3 = pending_.size() == 2 && pending_[1] == 'O';
  if (csi && (IsCsiFinal(b) || IsCsiMiddle(b))) return UnknownCsiByte(b);
  if (ss3 && b >= 0x20 && b <= 0x7E) {
    Idle();  // an unknown SS3 key: Esc O and the byte after it
    return true;
  }
  if (pending_.size() == 2)
    if (auto alt = AltScan(static_cast<uint8_t>(pending_[1]))) out.push_back(ScanKey(*alt));
  Idle();
  return false;
}

// A control sequence the table does not know: a mouse report, a paste
// marker, or something dropped whole up to its final byte.
bool KeyDecoder::UnknownCsiByte(uint8_t b) {
  if (pending_ == "\x1b[" && b == 'M') {
    Idle();
    state_ = State::kMouse;  // its three bytes may be anything at all
    skip_ = kMouseReportBytes;
    return true;
  }
  state_ = State::kSkipCsi;
  return SkipCsiByte(b);
}

// Inside an unknown control sequence: drop bytes up to and including its final byte.
bool KeyDecoder::SkipCsiByte(uint8_t b) {
  if (IsCsiMiddle(b)) {
    if (pending_.size() < kCsiKept) pending_.push_back(static_cast<char>(b));
    return true;
  }
  if (!IsCsiFinal(b)) {
    Idle();
    return false;  // anything else breaks the sequence off and is a key of its own
  }
  pending_.push_back(static_cast<char>(b));
  CsiEnded();
  return true;
}

// An unknown sequence is complete: the paste's start marker begins a paste.
void KeyDecoder::CsiEnded() {
  const bool paste = pending_ == kPasteStart;
  Idle();
  if (paste) pasting_ = true;
}

// One byte of a mouse report, dropped.
bool KeyDecoder::MouseByte() {
  if (--skip_ == 0) Idle();
  return true;
}

// b right after a lone Esc that no sequence of the table begins with: Alt
// with that key, or dropped when the key has no code with Alt; it is never
// Esc and then the key.
bool KeyDecoder::AfterEsc(uint8_t b, std::vector<PcKey>& out) {
  if (b == kEsc) {
    out.push_back(CharKey(kEsc));  // Esc Esc: the first is a key, the second starts again
    return true;
  }
  Idle();
  if (auto alt = AltScan(b)) {
    out.push_back(ScanKey(*alt));
  } else if (b == 0x1C) {
    out.push_back(BreakKey());  // Ctrl-Break with Alt still breaks
  } else if (b == '[') {
    state_ = State::kSkipCsi;
    pending_ = "\x1b[";
  } else if (Utf8SequenceLength(b) > 1) {
    StartUtf8(b, true);  // Alt with a character the PC keyboard lacks
  }
  return true;
}

// The lead byte of a UTF-8 character; drop: it is not to give a key.
void KeyDecoder::StartUtf8(uint8_t b, bool drop) {
  pending_.assign(1, static_cast<char>(b));
  state_ = State::kUtf8;
  drop_char_ = drop;
}

// A byte after the start of a UTF-8 character.
bool KeyDecoder::Utf8Byte(uint8_t b, std::vector<PcKey>& out) {
  if (!Utf8ByteFits(pending_, b)) {
    Idle();  // the broken character is dropped; b is read on its own
    return false;
  }
  pending_.push_back(static_cast<char>(b));
  if (pending_.size() < Utf8SequenceLength(static_cast<uint8_t>(pending_[0]))) return true;
  // A glyph of the control range types that byte, as Alt and the keypad did
  // on the PC (it is an ordinary key even where the byte is Ctrl-\ or
  // Ctrl-L); a character the code page lacks is ignored. Pasted text keeps
  // no control characters, whatever their glyph.
  size_t at = 0;
  std::optional<uint8_t> ch = EncodeChar(*page_, DecodeUtf8(pending_, at).value_or(0));
  if (ch && !drop_char_ && !pasting_) out.push_back(CharKey(*ch));
  if (ch && !drop_char_ && pasting_ && *ch >= 0x20) out.push_back(PastedKey(*ch));
  Idle();
  return true;
}
