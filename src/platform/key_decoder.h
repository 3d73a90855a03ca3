// Terminal bytes to PC keys: a pure function of the bytes and the time they
// arrived, driven by a table of escape sequences (from terminfo and the usual
// variants). No terminal is needed, so it is tested and fuzzed directly.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/pc_key.h"

// One escape sequence and the key it stands for.
struct KeySequence {
  std::string bytes;
  PcKey key;
};

// The table for a terminal: the given terminfo key strings (capability name
// to value, e.g. "kf1" -> "\x1bOP") plus the common variants every terminal
// may send whatever TERM says. term is the terminal type the strings came
// from: it decides what kf13 and up mean (the Linux console differs).
// Sorted by bytes, one entry per byte string.
std::vector<KeySequence> BuildKeyTable(const std::vector<std::pair<std::string, std::string>>& terminfo_keys,
                                       const std::string& term = {});

class KeyDecoder {
 public:
  // How long (ms) a lone Esc waits for the rest of a sequence.
  static constexpr int64_t kEscTimeoutMs = 25;
  explicit KeyDecoder(std::vector<KeySequence> table);
  // Feed bytes that arrived at time now_ms; decoded keys are appended to out.
  void Feed(const uint8_t* bytes, size_t size, int64_t now_ms, std::vector<PcKey>& out);
  // Let time pass: a pending Esc or partial sequence whose time is up is
  // resolved (lone Esc, Alt key, or dropped) and appended to out.
  void Tick(int64_t now_ms, std::vector<PcKey>& out);
  // When Tick should next be called, or -1 when nothing is pending.
  int64_t Deadline() const;
  // Forget any partial input.
  void Reset();

 private:
  enum class State : uint8_t { kIdle, kSequence, kSkipCsi, kUtf8 };
  struct Match {
    const PcKey* exact = nullptr;  // the key whose bytes are exactly these
    bool longer = false;           // some longer sequence starts with these
  };
  Match Lookup(const std::string& bytes) const;
  bool Step(uint8_t b, std::vector<PcKey>& out);
  void StartByte(uint8_t b, std::vector<PcKey>& out);
  bool SequenceByte(uint8_t b, std::vector<PcKey>& out);
  bool NotInTable(uint8_t b, std::vector<PcKey>& out);
  bool AfterEsc(uint8_t b, std::vector<PcKey>& out);
  bool SkipCsiByte(uint8_t b);
  bool Utf8Byte(uint8_t b, std::vector<PcKey>& out);

  std::vector<KeySequence> table_;  // sorted by bytes, all starting with Esc
  std::string pending_;             // bytes of an unfinished sequence or UTF-8 character
  int64_t pending_since_ = 0;       // when the last pending byte arrived
  State state_ = State::kIdle;
};
