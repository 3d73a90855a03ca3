// Terminal bytes to PC keys: a pure function of the bytes and the time they
// arrived, driven by a table of escape sequences (from terminfo and the usual
// variants). No terminal is needed, so it is tested and fuzzed directly.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/code_page.h"
#include "platform/pc_key.h"

// One escape sequence and the key it stands for.
struct KeySequence {
  std::string bytes;
  PcKey key;
};

// The table for a terminal: the given terminfo key strings (capability name
// to value, e.g. "kf1" -> "\x1bOP") plus the common variants every terminal
// may send whatever TERM says. term is the terminal type the strings came
// from: it decides what kf11 and up mean (the Linux console and the rxvt
// family number them their own ways). Sorted by bytes, one entry per string.
std::vector<KeySequence> BuildKeyTable(const std::vector<std::pair<std::string, std::string>>& terminfo_keys,
                                       const std::string& term = {});

// How long a lone Esc waits for the rest of a sequence, from the value of
// ESCDELAY (milliseconds, null when unset); the default holds over ssh links
// that split a sequence.
int64_t EscTimeoutFromEnv(const char* escdelay);

class KeyDecoder {
 public:
  static constexpr int64_t kDefaultEscTimeoutMs = 100;
  // Typed characters become bytes of page, the board's code page.
  explicit KeyDecoder(std::vector<KeySequence> table, int64_t esc_timeout_ms = kDefaultEscTimeoutMs,
                      const CodePage& page = CodePage437());
  // Feed bytes that arrived at time now_ms; decoded keys are appended to out.
  void Feed(const uint8_t* bytes, size_t size, int64_t now_ms, std::vector<PcKey>& out);
  // Let time pass: a pending Esc or partial sequence whose time is up is
  // resolved (lone Esc, Alt key, or dropped) and appended to out.
  void Tick(int64_t now_ms, std::vector<PcKey>& out);
  // The bytes about to be fed at now_ms were already there when the caller
  // looked, maybe for long (a terminal read while the program was busy):
  // for all it knows they came in time, so what is pending waits for them.
  void StillInTime(int64_t now_ms);
  // When Tick should next be called, or -1 when nothing waits on the clock
  // (inside a paste nothing does: only its end marker ends it).
  int64_t Deadline() const;
  // Forget any partial input, a paste in progress included.
  void Reset();
  int64_t EscTimeoutMs() const { return esc_timeout_ms_; }
  const CodePage& Page() const { return *page_; }

 private:
  enum class State : uint8_t { kIdle, kSequence, kSkipCsi, kUtf8, kMouse, kPasteEnd };
  struct Match {
    const PcKey* exact = nullptr;  // the key whose bytes are exactly these
    bool longer = false;           // some longer sequence starts with these
  };
  Match Lookup(const std::string& bytes) const;
  bool Step(uint8_t b, std::vector<PcKey>& out);
  void StartByte(uint8_t b, std::vector<PcKey>& out);
  void PasteByte(uint8_t b, std::vector<PcKey>& out);
  bool PasteEndByte(uint8_t b);
  bool SequenceByte(uint8_t b, std::vector<PcKey>& out);
  bool NotInTable(uint8_t b, std::vector<PcKey>& out);
  bool UnknownCsiByte(uint8_t b);
  bool AfterEsc(uint8_t b, std::vector<PcKey>& out);
  bool SkipCsiByte(uint8_t b);
  void CsiEnded();
  bool MouseByte();
  void StartUtf8(uint8_t b, bool drop);
  bool Utf8Byte(uint8_t b, std::vector<PcKey>& out);
  void Idle();

  std::vector<KeySequence> table_;  // sorted by bytes, all starting with Esc
  int64_t esc_timeout_ms_;
  const CodePage* page_;
  std::string pending_;        // bytes of an unfinished sequence or UTF-8 character
  int64_t pending_since_ = 0;  // when the last pending byte arrived
  State state_ = State::kIdle;
  bool pasting_ = false;    // inside a bracketed paste
  bool drop_char_ = false;  // the UTF-8 character under way came with Alt
  int skip_ = 0;            // bytes of a mouse report still to come
};
