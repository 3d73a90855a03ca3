// The key decoder against what real terminals send: every terminfo entry we
// care about, the common variants, Esc timing, Alt keys, the keypad, pastes,
// mouse reports, unknown sequences, UTF-8 typing, and sequences split across
// reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/terminfo.h"

// Keys print as "ch/scan" in failure messages.
static void PrintTo(const PcKey& k, std::ostream* os) {
  *os << int(k.ch) << "/" << int(k.scan) << (k.kind == KeyKind::kTyped ? "" : "/kind" + std::to_string(int(k.kind)));
}

namespace {

using Keys = std::vector<PcKey>;

constexpr PcKey kEscKey = CharKey(27), kUp = ScanKey(72), kDown = ScanKey(80);
constexpr PcKey kLeft = ScanKey(75), kRight = ScanKey(77), kHome = ScanKey(71), kEnd = ScanKey(79);
constexpr PcKey kPgUp = ScanKey(73), kPgDn = ScanKey(81), kIns = ScanKey(82), kDel = ScanKey(83);
constexpr PcKey kF1 = ScanKey(59), kF5 = ScanKey(63), kF11 = ScanKey(133), kF12 = ScanKey(134);
constexpr PcKey kShiftF1 = ScanKey(84), kShiftF3 = ScanKey(86);

// Feed all of bytes at time now and return the keys that came out.
Keys Feed(KeyDecoder& d, const std::string& bytes, int64_t now = 0) {
  Keys out;
  d.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), now, out);
  return out;
}

// Feed bytes at time 0, then let the Esc timeout pass.
Keys FeedAndWait(KeyDecoder& d, const std::string& bytes) {
  Keys out = Feed(d, bytes);
  d.Tick(KeyDecoder::kDefaultEscTimeoutMs, out);
  return out;
}

// A decoder with only the common variants.
KeyDecoder VariantDecoder() { return KeyDecoder(BuildKeyTable({})); }

// The PC key each terminfo key capability stands for, on every terminal.
// clang-format off
const std::vector<std::pair<std::string, PcKey>> kTerminfoCaps = {
    {"kf1", kF1},          {"kf2", ScanKey(60)}, {"kf3", ScanKey(61)}, {"kf4", ScanKey(62)},
    {"kf5", kF5},          {"kf6", ScanKey(64)}, {"kf7", ScanKey(65)}, {"kf8", ScanKey(66)},
    {"kf9", ScanKey(67)},  {"kf10", ScanKey(68)},
    {"kcuu1", kUp},        {"kcud1", kDown},     {"kcub1", kLeft},     {"kcuf1", kRight},
    {"khome", kHome},      {"kend", kEnd},       {"kpp", kPgUp},       {"knp", kPgDn},
    {"kich1", kIns},       {"kdch1", kDel}};

// Bytes each terminal sends beyond its terminfo keys (normal cursor mode, F11
// and F12, its own Shift-F and Ctrl-F keys), written out so a loader fault
// cannot hide here.
struct TerminalCase {
  std::string term;
  std::vector<std::pair<std::string, PcKey>> sent;
};
// clang-format on

// clang-format off
const std::vector<TerminalCase> kTerminals = {
    {"xterm-256color",
     {{"\x1bOP", kF1}, {"\x1b[A", kUp}, {"\x1b[B", kDown}, {"\x1b[C", kRight}, {"\x1b[D", kLeft},
      {"\x1b[H", kHome}, {"\x1b[F", kEnd}, {"\x1b[1;2P", kShiftF1}, {"\x1b[1;2R", kShiftF3},
      {"\x1b[24;2~", ScanKey(136)}, {"\x1b[1;5P", ScanKey(94)}, {"\x1b[24;3~", ScanKey(140)}, {"\x1b[23~", kF11},
      {"\x1b[24~", kF12}}},
    {"tmux-256color",
     {{"\x1bOP", kF1}, {"\x1b[A", kUp}, {"\x1b[D", kLeft}, {"\x1b[1~", kHome}, {"\x1b[4~", kEnd},
      {"\x1b[1;2R", kShiftF3}, {"\x1b[15;5~", ScanKey(98)}}},
    {"screen", {{"\x1bOP", kF1}, {"\x1b[A", kUp}, {"\x1b[C", kRight}, {"\x1b[1~", kHome}, {"\x1b[4~", kEnd}}},
    {"linux",
     {{"\x1b[[A", kF1}, {"\x1b[[E", kF5}, {"\x1b[A", kUp}, {"\x1b[1~", kHome}, {"\x1b[4~", kEnd},
      {"\x1b[23~", kF11}, {"\x1b[24~", kF12}, {"\x1b[25~", kShiftF3}, {"\x1b[34~", ScanKey(93)}}},
    // rxvt sends F11 and Shift-F1 alike; its entry calls them kf11, taken as Shift-F1.
    {"rxvt-unicode",
     {{"\x1b[11~", kF1}, {"\x1b[23~", kShiftF1}, {"\x1b[24~", ScanKey(85)}, {"\x1b[25~", kShiftF3},
      {"\x1b[28~", ScanKey(88)}, {"\x1b[34~", ScanKey(93)}, {"\x1b[23$", ScanKey(135)}, {"\x1b[11^", ScanKey(94)},
      {"\x1b[14^", ScanKey(97)}, {"\x1b[18^", ScanKey(100)}, {"\x1b[24^", ScanKey(138)}, {"\x1b[a", kUp},
      {"\x1bOd", ScanKey(115)}, {"\x1b[7~", kHome}, {"\x1b[8^", ScanKey(117)}, {"\x1bOM", CharKey(13)}}},
    {"rxvt", {{"\x1b[23~", kShiftF1}, {"\x1b[29~", ScanKey(89)}, {"\x1b[21^", ScanKey(103)}, {"\x1b[24$", ScanKey(136)}}},
};
// clang-format on

TEST(KeyDecoderTerminfo, EveryKeyARealTerminalSendsDecodes) {
  for (const auto& tc : kTerminals) {
    SCOPED_TRACE(tc.term);
    TermCaps caps;
    TerminfoKeys keys;
    ASSERT_TRUE(LoadTerminfo(tc.term, -1, caps, keys));
    KeyDecoder d(BuildKeyTable(keys, tc.term));
    for (const auto& [cap, key] : kTerminfoCaps) {
      SCOPED_TRACE(cap);
      auto it = std::find_if(keys.begin(), keys.end(), [&](const auto& k) { return k.first == cap; });
      ASSERT_NE(it, keys.end());
      EXPECT_EQ(Feed(d, it->second), Keys{key});
    }
    for (const auto& [bytes, key] : tc.sent) {
      SCOPED_TRACE(bytes.substr(1));
      EXPECT_EQ(Feed(d, bytes), Keys{key});
    }
    EXPECT_EQ(d.Deadline(), -1);
  }
}

TEST(KeyDecoderTerminfo, LoadsRendererCapsAndCanSwitchTerminal) {
  TermCaps caps;
  TerminfoKeys keys;
  ASSERT_TRUE(LoadTerminfo("xterm-256color", -1, caps, keys));
  EXPECT_EQ(caps.colors, 256);
  EXPECT_TRUE(caps.bce);
  EXPECT_FALSE(caps.cup.empty() || caps.setaf.empty() || caps.sgr0.empty() || caps.cnorm.empty());
  EXPECT_EQ(caps.bel, "\a");
  EXPECT_EQ(caps.cr, "\r");

  ASSERT_TRUE(LoadTerminfo("linux", -1, caps, keys));
  EXPECT_EQ(caps.colors, 8);
  EXPECT_EQ(keys.front(), (std::pair<std::string, std::string>{"kf1", "\x1b[[A"}));

  ASSERT_TRUE(LoadTerminfo("dumb", -1, caps, keys));
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(caps.cup.empty());
  EXPECT_EQ(caps.colors, 0);

  EXPECT_FALSE(LoadTerminfo("no-such-terminal-type", -1, caps, keys));
  ASSERT_TRUE(LoadTerminfo("xterm-256color", -1, caps, keys));
  EXPECT_EQ(keys.front(), (std::pair<std::string, std::string>{"kf1", "\x1bOP"}));
}

TEST(KeyDecoderTable, CommonVariantsDecodeWhateverTheTerminal) {
  // clang-format off
  const std::vector<std::pair<std::string, PcKey>> cases = {
      {"\x1b[H", kHome},          {"\x1bOH", kHome},         {"\x1b[1~", kHome},        {"\x1b[7~", kHome},
      {"\x1b[F", kEnd},           {"\x1bOF", kEnd},          {"\x1b[4~", kEnd},         {"\x1b[8~", kEnd},
      {"\x1b[A", kUp},            {"\x1bOB", kDown},         {"\x1b[C", kRight},        {"\x1bOD", kLeft},
      {"\x1b[2~", kIns},          {"\x1b[3~", kDel},         {"\x1b[5~", kPgUp},        {"\x1b[6~", kPgDn},
      {"\x1bOP", kF1},            {"\x1bOS", ScanKey(62)},   {"\x1b[11~", kF1},         {"\x1b[14~", ScanKey(62)},
      {"\x1b[15~", kF5},          {"\x1b[17~", ScanKey(64)}, {"\x1b[21~", ScanKey(68)}, {"\x1b[23~", kF11},
      {"\x1b[24~", kF12},         {"\x1b[[A", kF1},          {"\x1b[[E", kF5},          {"\x1b[1;2P", kShiftF1},
      {"\x1b[1;3Q", ScanKey(105)}, {"\x1b[1;5S", ScanKey(97)}, {"\x1b[17;2~", ScanKey(89)}, {"\x1b[21;5~", ScanKey(103)},
      {"\x1b[18;3~", ScanKey(110)}, {"\x1b[23;2~", ScanKey(135)}, {"\x1b[23;5~", ScanKey(137)}, {"\x1b[24;3~", ScanKey(140)},
      {"\x1b[1;2A", kUp},         {"\x1b[1;5D", ScanKey(115)}, {"\x1b[1;5C", ScanKey(116)}, {"\x1b[1;5H", ScanKey(119)},
      {"\x1b[1;3B", ScanKey(160)}, {"\x1b[5;5~", ScanKey(132)}, {"\x1b[6;2~", kPgDn},     {"\x1b[3;3~", ScanKey(163)},
  };
  // clang-format on
  KeyDecoder d = VariantDecoder();
  for (const auto& [bytes, key] : cases) {
    SCOPED_TRACE(bytes.substr(1));
    EXPECT_EQ(Feed(d, bytes), Keys{key});
  }
}

TEST(KeyDecoderTable, TerminfoWinsAndKfNumbersFollowTheTerminalType) {
  // A terminfo string that a variant also claims keeps the terminfo meaning.
  KeyDecoder d(BuildKeyTable({{"kf5", "\x1b[A"}, {"kcub1", "\b"}, {"kf37", "\x1b[1;6P"}}));
  EXPECT_EQ(Feed(d, "\x1b[A"), Keys{kF5});
  EXPECT_EQ(Feed(d, "\x1bOA"), Keys{kUp});
  // A key sent as a control character would shadow Backspace: not taken.
  EXPECT_EQ(Feed(d, "\b"), Keys{CharKey(8)});
  // Ctrl-Shift-F1 has no PC key: dropped like any unknown sequence.
  EXPECT_EQ(Feed(d, "\x1b[1;6Px"), Keys{CharKey('x')});

  const TerminfoKeys high = {{"kf13", "\x1b[25~"}, {"kf20", "\x1b[34~"}, {"kf25", "\x1b[99~"}, {"kf49", "\x1b[98~"}};
  KeyDecoder console(BuildKeyTable(high, "linux-16color"));
  EXPECT_EQ(Feed(console, "\x1b[25~\x1b[34~\x1b[99~x"), (Keys{kShiftF3, ScanKey(93), CharKey('x')}));
  KeyDecoder xterm(BuildKeyTable(high, "xterm"));
  EXPECT_EQ(Feed(xterm, "\x1b[25~\x1b[34~\x1b[99~\x1b[98~"), (Keys{kShiftF1, ScanKey(91), ScanKey(94), ScanKey(104)}));
}

TEST(KeyDecoderBytes, PlainBytesGiveTheirPcKeys) {
  KeyDecoder d = VariantDecoder();
  EXPECT_EQ(Feed(d, "a Z~"), (Keys{CharKey('a'), CharKey(' '), CharKey('Z'), CharKey('~')}));
  EXPECT_EQ(Feed(d, "\r\n\t\x7f\b"), (Keys{CharKey(13), CharKey(10), CharKey(9), CharKey(8), CharKey(8)}));
  EXPECT_EQ(Feed(d, "\x01\x03\x1a\x1f"), (Keys{CharKey(1), CharKey(3), CharKey(26), CharKey(31)}));
  // Ctrl-\ is the Break key and Ctrl-L the repaint key, for the terminal layer.
  EXPECT_EQ(Feed(d, "\x1c\x0c"), (Keys{BreakKey(), RepaintKey()}));
  EXPECT_EQ(d.Deadline(), -1);
}

TEST(KeyDecoderTiming, LoneEscWaitsForTheTimeout) {
  constexpr int64_t kEscTimeoutMs = KeyDecoder::kDefaultEscTimeoutMs;
  KeyDecoder d = VariantDecoder();
  Keys out = Feed(d, "\x1b", 100);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(d.Deadline(), 100 + kEscTimeoutMs);
  d.Tick(100 + kEscTimeoutMs - 1, out);
  EXPECT_TRUE(out.empty());
  d.Tick(100 + kEscTimeoutMs, out);
  EXPECT_EQ(out, Keys{kEscKey});
  EXPECT_EQ(d.Deadline(), -1);
  // Bytes that come late, without a Tick in between, still see the Esc resolved first.
  Feed(d, "\x1b", 200);
  EXPECT_EQ(Feed(d, "[A", 200 + kEscTimeoutMs), (Keys{kEscKey, CharKey('['), CharKey('A')}));
  // Unless they had been waiting to be read all along: then they are in time.
  Feed(d, "\x1b", 400);
  d.StillInTime(900);
  EXPECT_EQ(Feed(d, "[A", 900), Keys{kUp});
  EXPECT_TRUE(Feed(d, "\x1b", 1000).empty());
  d.StillInTime(2000);
  EXPECT_EQ(d.Deadline(), 2000 + kEscTimeoutMs);
}

TEST(KeyDecoderTiming, EscFollowedQuicklyIsOneSequence) {
  KeyDecoder d = VariantDecoder();
  EXPECT_TRUE(Feed(d, "\x1b", 0).empty());
  EXPECT_TRUE(Feed(d, "[", 10).empty());
  EXPECT_EQ(Feed(d, "A", 20), Keys{kUp});
  // Esc Esc: the first is a key at once, the second may start a sequence.
  EXPECT_EQ(Feed(d, "\x1b\x1b[B", 100), (Keys{kEscKey, kDown}));
  EXPECT_EQ(FeedAndWait(d, "\x1b\x1b"), (Keys{kEscKey, kEscKey}));
}

// ESCDELAY decides how long a lone Esc waits; unset, a sequence whose bytes
// come 40 ms apart (an ssh link) still decodes.
TEST(KeyDecoderTiming, EscDelayFromTheEnvironmentAndASplitAt40Ms) {
  // clang-format off
  const std::pair<const char*, int64_t> settings[] = {
      {nullptr, 100}, {"", 100}, {"10", 10}, {"0", 0}, {"250", 250}, {"abc", 100}, {"12x", 100}, {"-5", 100}, {"20000", 100}};
  for (auto [value, ms] : settings) EXPECT_EQ(EscTimeoutFromEnv(value), ms) << (value ? value : "unset");

  const std::pair<const char*, Keys> cases[] = {
      {nullptr, {kLeft}},
      {"10", {kEscKey, CharKey('['), CharKey('D')}},
  };
  // clang-format on
  for (const auto& [value, keys] : cases) {
    SCOPED_TRACE(value ? value : "unset");
    KeyDecoder d(BuildKeyTable({}), EscTimeoutFromEnv(value));
    Keys out = Feed(d, "\x1b", 1000);
    d.Tick(1040, out);
    for (PcKey k : Feed(d, "[", 1040)) out.push_back(k);
    for (PcKey k : Feed(d, "D", 1080)) out.push_back(k);
    EXPECT_EQ(out, keys);
  }
}

TEST(KeyDecoderTiming, PartialSequenceTimingOutIsDropped) {
  // clang-format off
  const std::vector<std::pair<std::string, Keys>> cases = {
      {"\x1b[1;", {}}, {"\x1b[[", {}}, {"\x1b[12", {}}, {"\x1b[<0;1", {}},
      {"\x1bO", {ScanKey(24)}},  // Esc O with nothing after it is Alt-O
      {"\x1b[", {ScanKey(26)}},  // and Esc [ is Alt-[
  };
  // clang-format on
  KeyDecoder d = VariantDecoder();
  for (const auto& [bytes, keys] : cases) {
    SCOPED_TRACE(bytes.substr(1));
    EXPECT_EQ(FeedAndWait(d, bytes), keys);
    EXPECT_EQ(d.Deadline(), -1);
    EXPECT_EQ(Feed(d, "x"), Keys{CharKey('x')});
  }
}

TEST(KeyDecoderAlt, EscWithAKeyIsAltWithItsPcCodeAtOnce) {
  // clang-format off
  const std::vector<std::pair<std::string, uint8_t>> cases = {
      {"q", 16},   {"Q", 16},   {"p", 25},   {"a", 30},   {"L", 38},   {"z", 44},   {"m", 50},   {"N", 49},
      {"e", 18},   {"x", 45},   {"1", 120},  {"5", 124},  {"9", 128},  {"0", 129},  {"!", 120},  {")", 129},
      {"-", 130},  {"_", 130},  {"=", 131},  {"+", 131},  {"]", 27},   {"{", 26},   {";", 39},   {"'", 40},
      {"\"", 40}, {"`", 41},   {"~", 41},   {"\\", 43}, {"|", 43},   {",", 51},   {".", 52},   {">", 52},
      {"/", 53},   {"?", 53},   {" ", 57},   {"\r", 28},  {"\x7f", 14}, {"\b", 14},  {"\t", 165}};
  KeyDecoder d = VariantDecoder();
  for (const auto& [key, scan] : cases) {
    SCOPED_TRACE(testing::PrintToString(key));
    EXPECT_EQ(Feed(d, "\x1b" + key), Keys{ScanKey(scan)});
    EXPECT_EQ(d.Deadline(), -1);
  }
  // Esc O begins SS3 keys, so Alt-O is only known once nothing follows.
  EXPECT_EQ(Feed(d, "\x1bO\r"), (Keys{ScanKey(24), CharKey(13)}));
}

TEST(KeyDecoderAlt, AltWithAKeyThatHasNoCodeIsDroppedNeverEscThenTheKey) {
  const std::vector<std::pair<std::string, Keys>> cases = {
      {"\x1b\x01x", {CharKey('x')}},          // Alt-Ctrl-A
      {"\x1b\nx", {CharKey('x')}},            // Alt with Ctrl-Enter
      {"\x1b\xc3\xa9x", {CharKey('x')}},      // Alt-é
      {"\x1b\xe2\x82\xacx", {CharKey('x')}},  // Alt-€
      {"\x1b\x1c", {BreakKey()}},             // Ctrl-Break with Alt still breaks
  };
  // clang-format on
  for (const auto& [bytes, keys] : cases) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    KeyDecoder d = VariantDecoder();
    EXPECT_EQ(Feed(d, bytes), keys);
    EXPECT_EQ(d.Deadline(), -1);
  }
}

TEST(KeyDecoderKeypad, ApplicationModeGivesDigitsEnterAndOperators) {
  // clang-format off
  const std::vector<std::pair<std::string, uint8_t>> cases = {
      {"\x1bOp", '0'}, {"\x1bOq", '1'}, {"\x1bOu", '5'}, {"\x1bOy", '9'}, {"\x1bOM", 13},
      {"\x1bOj", '*'}, {"\x1bOk", '+'}, {"\x1bOm", '-'}, {"\x1bOn", '.'}, {"\x1bOo", '/'}};
  KeyDecoder d = VariantDecoder();
  for (const auto& [bytes, ch] : cases) {
    SCOPED_TRACE(bytes.substr(1));
    EXPECT_EQ(Feed(d, bytes), Keys{CharKey(ch)});
  }
}

TEST(KeyDecoderUnknown, UnknownSequenceIsDroppedWholeAndLaterKeysKept) {
  const std::vector<std::pair<std::string, Keys>> cases = {
      {"\x1b[99~x", {CharKey('x')}},
      {"\x1b[1;7Ax", {CharKey('x')}},        // a modifier the PC lacks
      {"\x1b[?1049hx", {CharKey('x')}},      // private parameters
      {"\x1b[1 qx", {CharKey('x')}},         // an intermediate byte
      {"\x1b[Lx", {CharKey('x')}},           // a letter final byte
      {"\x1b[[Zx", {CharKey('x')}},          // Linux console prefix, unknown key
      {"\x1bOZy", {CharKey('y')}},           // unknown SS3
      {"\x1b[" + std::string(5000, '1') + "~x", {CharKey('x')}},
      {"\x1b[12\x1b[A", {kUp}},              // broken off by a new sequence
      {"\x1b[1\r", {CharKey(13)}},           // broken off by a control key
      {"\x1b[M !!x", {CharKey('x')}},         // an X10 mouse report and its three bytes
      {"\x1b[M\xff\x1b\rx", {CharKey('x')}},  // whatever the three bytes are
      {"\x1b[<0;12;5Mx", {CharKey('x')}},     // SGR mouse press
      {"\x1b[<0;12;5mx", {CharKey('x')}},     // and release
      {"\x1b[201~x", {CharKey('x')}},         // a paste's end with no paste
  };
  // clang-format on
  for (const auto& [bytes, keys] : cases) {
    SCOPED_TRACE(bytes.substr(1, 20));
    KeyDecoder d = VariantDecoder();
    EXPECT_EQ(Feed(d, bytes), keys);
    EXPECT_EQ(d.Deadline(), -1);
  }
}

TEST(KeyDecoderUtf8, TypedCharactersGiveCodePage437Bytes) {
  // clang-format off
  const std::vector<std::pair<std::string, Keys>> cases = {
      {"\xc3\xa9", {CharKey(0x82)}},                  // é
      {"\xc3\xbc", {CharKey(0x81)}},                  // ü
      {"\xc2\xa3", {CharKey(0x9C)}},                  // £
      {"\xe2\x94\x80", {CharKey(0xC4)}},              // box drawing ─
      {"\xe2\x82\xac" "a", {CharKey('a')}},           // € has no byte: ignored
      {"\xf0\x9f\x98\x80" "a", {CharKey('a')}},       // nor has an emoji
      {"\x80\xbf" "a", {CharKey('a')}},               // stray continuation bytes
      {"\xc3" "a", {CharKey('a')}},                   // cut short
      {"\xc3\x1b[A", {kUp}},                          // cut short by a sequence
      {"\xc0\xaf\xe0\x80\xaf" "a", {CharKey('a')}},   // overlong
      {"\xed\xa0\x80\xf4\x90\x80\x80\xff" "a", {CharKey('a')}},  // surrogate, beyond U+10FFFF, 0xFF
      // The glyphs of the control range and the house type their bytes, as
      // ordinary keys: ∟ is not the Break key nor ♀ the repaint key.
      {"\xe2\x98\xba", {CharKey(1)}},              // ☺
      {"\xe2\x86\x90", {CharKey(27)}},             // ←
      {"\xe2\x88\x9f", {CharKey(28)}},             // ∟
      {"\xe2\x99\x80", {CharKey(12)}},             // ♀
      {"\xe2\x8c\x82", {CharKey(127)}},            // ⌂
  };
  // clang-format on
  for (const auto& [bytes, keys] : cases) {
    KeyDecoder d = VariantDecoder();
    EXPECT_EQ(Feed(d, bytes), keys) << testing::PrintToString(bytes);
    EXPECT_EQ(d.Deadline(), -1);
  }
}

// On a board in another code page the same keys give that page's bytes;
// what it lacks is ignored, the control range's glyphs still type theirs.
TEST(KeyDecoderUtf8, TypedCharactersGiveTheBoardsCodePageBytes) {
  const struct {
    int page;
    std::string bytes;
    Keys keys;
  } cases[] = {
      // clang-format off
      {866, "\xd0\x98\xd0\xb2", {CharKey(0x88), CharKey(0xA2)}},  // Ив
      {866, "\xc3\xa9" "a", {CharKey('a')}},                       // é: not in code page 866
      {866, "\xe2\x98\xba", {CharKey(1)}},                         // ☺
      {850, "\xc3\x83", {CharKey(0xC7)}},                           // Ã
      {850, "\xc2\xa7", {CharKey(0xF5)}},                           // §: the page's own, not byte 21
      {852, "\xc5\x81", {CharKey(0x9D)}},                           // Ł
      {869, "\xc3\x87" "a", {CharKey('a')}},                       // Ç shows at 0x80 but is not the page's
      // clang-format on
  };
  for (const auto& c : cases) {
    KeyDecoder d({}, KeyDecoder::kDefaultEscTimeoutMs, *CodePageNumbered(c.page));
    EXPECT_EQ(Feed(d, c.bytes), c.keys) << c.page << " " << testing::PrintToString(c.bytes);
  }
}

// Keys of pasted text, for the tables below.
Keys Pasted(std::string_view text) {
  Keys keys;
  for (char c : text) keys.push_back(PastedKey(static_cast<uint8_t>(c)));
  return keys;
}

TEST(KeyDecoderPaste, PastedTextIsMarkedAndKeepsNoLineEndsOrControls) {
  // clang-format off
  const std::vector<std::pair<std::string, Keys>> cases = {
      {"\x1b[200~study\x1b[201~", Pasted("study")},
      {"\x1b[200~Top 10\r\ntips\x1b[201~x", [] { Keys k = Pasted("Top 10tips"); k.push_back(CharKey('x')); return k; }()},
      {"\x1b[200~a\tb\x7f\x08\x1c\x0c\x03" "c\x1b[201~", Pasted("abc")},
      {"\x1b[200~\xc3\xa9\xe2\x99\xaa\x1b[201~", {PastedKey(0x82)}},  // é kept, ♪ (a line end) not
      {"\x1b[200~a\x1b[2Jb\x1b[201~", Pasted("aJb")},  // an escape inside is dropped up to where it broke off
      {"\x1b[200~\x1b[201~\x1b[A", {kUp}},  // an empty paste
  };
  // clang-format on
  for (const auto& [bytes, keys] : cases) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    KeyDecoder d = VariantDecoder();
    EXPECT_EQ(Feed(d, bytes), keys);
    EXPECT_EQ(d.Deadline(), -1);
  }
}

TEST(KeyDecoderPaste, APasteWaitsForItsEndWhateverTheTimeAndResetEndsIt) {
  KeyDecoder d = VariantDecoder();
  Keys out = Feed(d, "\x1b[200~ab\x1b[20", 0);
  d.Tick(60000, out);  // a stalled link: no timeout turns the paste into typing
  EXPECT_EQ(d.Deadline(), -1);
  for (PcKey k : Feed(d, "1~y", 60000)) out.push_back(k);
  EXPECT_EQ(out, (Keys{PastedKey('a'), PastedKey('b'), CharKey('y')}));
  Feed(d, "\x1b[200~a");
  d.Reset();
  EXPECT_EQ(Feed(d, "y"), Keys{CharKey('y')});
}

TEST(KeyDecoderSplit, SequenceSplitAtEveryPositionDecodesTheSame) {
  // clang-format off
  const std::vector<std::pair<std::string, Keys>> cases = {
      {"\x1b[1;2R", {kShiftF3}}, {"\x1b[[A", {kF1}},         {"\x1bOP", {kF1}},
      {"\x1b[24;5~", {ScanKey(138)}}, {"\x1b\x1b[B", {kEscKey, kDown}}, {"\xe2\x94\x80", {CharKey(0xC4)}},
      {"\x1b[99;9~x", {CharKey('x')}}, {"\x1bk", {ScanKey(37)}}, {"\x1b.", {ScanKey(52)}},
      {"\x1b[200~a\xc3\xa9\x1b[201~b", {PastedKey('a'), PastedKey(0x82), CharKey('b')}},
      {"\x1b[M !!x", {CharKey('x')}},  {"\x1b[<0;2;3Mx", {CharKey('x')}}, {"\x1bOq", {CharKey('1')}},
  };
  // clang-format on
  for (const auto& [bytes, keys] : cases) {
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
      SCOPED_TRACE(testing::PrintToString(bytes) + " cut at " + std::to_string(cut));
      KeyDecoder d = VariantDecoder();
      Keys out = Feed(d, bytes.substr(0, cut), 0);
      for (const PcKey& k : Feed(d, bytes.substr(cut), KeyDecoder::kDefaultEscTimeoutMs - 1)) out.push_back(k);
      EXPECT_EQ(out, keys);
    }
    SCOPED_TRACE(testing::PrintToString(bytes) + " a byte a millisecond");
    KeyDecoder d = VariantDecoder();
    Keys out;
    for (size_t i = 0; i < bytes.size(); ++i)
      d.Feed(reinterpret_cast<const uint8_t*>(&bytes[i]), 1, static_cast<int64_t>(i), out);
    EXPECT_EQ(out, keys);
  }
}

}  // namespace
