// The key decoder against what real terminals send: every terminfo entry we
// care about, the common variants, Esc timing, Alt keys, unknown sequences,
// UTF-8 typing, and sequences split across reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/terminfo.h"

// Keys print as "ch/scan" in failure messages.
static void PrintTo(const PcKey& k, std::ostream* os) { *os << int(k.ch) << "/" << int(k.scan); }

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
  d.Tick(KeyDecoder::kEscTimeoutMs, out);
  return out;
}

// A decoder with only the common variants.
KeyDecoder VariantDecoder() { return KeyDecoder(BuildKeyTable({})); }

// The PC key each terminfo key capability stands for, on every terminal.
const std::vector<std::pair<std::string, PcKey>> kTerminfoCaps = {
    {"kf1", kF1},          {"kf2", ScanKey(60)}, {"kf3", ScanKey(61)}, {"kf4", ScanKey(62)},
    {"kf5", kF5},          {"kf6", ScanKey(64)}, {"kf7", ScanKey(65)}, {"kf8", ScanKey(66)},
    {"kf9", ScanKey(67)},  {"kf10", ScanKey(68)}, {"kf11", kF11},      {"kf12", kF12},
    {"kcuu1", kUp},        {"kcud1", kDown},     {"kcub1", kLeft},     {"kcuf1", kRight},
    {"khome", kHome},      {"kend", kEnd},       {"kpp", kPgUp},       {"knp", kPgDn},
    {"kich1", kIns},       {"kdch1", kDel}};

// Bytes each terminal sends beyond its terminfo keys (normal cursor mode, and
// its own Shift-F keys), written out so a loader fault cannot hide here.
struct TerminalCase {
  std::string term;
  std::vector<std::pair<std::string, PcKey>> sent;
};

const std::vector<TerminalCase> kTerminals = {
    {"xterm-256color",
     {{"\x1bOP", kF1}, {"\x1b[A", kUp}, {"\x1b[B", kDown}, {"\x1b[C", kRight}, {"\x1b[D", kLeft},
      {"\x1b[H", kHome}, {"\x1b[F", kEnd}, {"\x1b[1;2P", kShiftF1}, {"\x1b[1;2R", kShiftF3},
      {"\x1b[24;2~", ScanKey(136)}, {"\x1b[1;5P", ScanKey(94)}, {"\x1b[24;3~", ScanKey(140)}}},
    {"tmux-256color",
     {{"\x1bOP", kF1}, {"\x1b[A", kUp}, {"\x1b[D", kLeft}, {"\x1b[1~", kHome}, {"\x1b[4~", kEnd},
      {"\x1b[1;2R", kShiftF3}, {"\x1b[15;5~", ScanKey(98)}}},
    {"screen", {{"\x1bOP", kF1}, {"\x1b[A", kUp}, {"\x1b[C", kRight}, {"\x1b[1~", kHome}, {"\x1b[4~", kEnd}}},
    {"linux",
     {{"\x1b[[A", kF1}, {"\x1b[[E", kF5}, {"\x1b[A", kUp}, {"\x1b[1~", kHome}, {"\x1b[4~", kEnd},
      {"\x1b[23~", kF11}, {"\x1b[25~", kShiftF3}, {"\x1b[34~", ScanKey(93)}}},
};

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
  EXPECT_FALSE(caps.cup.empty() || caps.setaf.empty() || caps.sgr0.empty() || caps.civis.empty());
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
  EXPECT_EQ(Feed(d, "\x01\x03\x1a\x1c\x1f"), (Keys{CharKey(1), CharKey(3), CharKey(26), CharKey(28), CharKey(31)}));
  EXPECT_EQ(d.Deadline(), -1);
}

TEST(KeyDecoderTiming, LoneEscWaitsForTheTimeout) {
  KeyDecoder d = VariantDecoder();
  Keys out = Feed(d, "\x1b", 100);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(d.Deadline(), 100 + KeyDecoder::kEscTimeoutMs);
  d.Tick(100 + KeyDecoder::kEscTimeoutMs - 1, out);
  EXPECT_TRUE(out.empty());
  d.Tick(100 + KeyDecoder::kEscTimeoutMs, out);
  EXPECT_EQ(out, Keys{kEscKey});
  EXPECT_EQ(d.Deadline(), -1);
  // Bytes that come late, without a Tick in between, still see the Esc resolved first.
  Feed(d, "\x1b", 200);
  EXPECT_EQ(Feed(d, "[A", 200 + KeyDecoder::kEscTimeoutMs), (Keys{kEscKey, CharKey('['), CharKey('A')}));
}

TEST(KeyDecoderTiming, EscFollowedQuicklyIsOneSequence) {
  KeyDecoder d = VariantDecoder();
  EXPECT_TRUE(Feed(d, "\x1b", 0).empty());
  EXPECT_TRUE(Feed(d, "[", 10).empty());
  EXPECT_EQ(Feed(d, "A", 20), Keys{kUp});
  // Esc Esc: the first is a key at once, the second may start a sequence.
  EXPECT_EQ(Feed(d, "\x1b\x1b[B", 100), (Keys{kEscKey, kDown}));
  EXPECT_EQ(FeedAndWait(d, "\x1b\x1b"), (Keys{kEscKey, kEscKey}));
  // Esc then a key that starts nothing: both keys.
  EXPECT_EQ(Feed(d, "\x1b\r\x1b,"), (Keys{kEscKey, CharKey(13), kEscKey, CharKey(',')}));
}

TEST(KeyDecoderTiming, PartialSequenceTimingOutIsDropped) {
  const std::vector<std::pair<std::string, Keys>> cases = {
      {"\x1b[", {}}, {"\x1b[1;", {}}, {"\x1b[[", {}}, {"\x1b[12", {}},
      {"\x1bO", {ScanKey(24)}},  // Esc O with nothing after it is Alt-O
  };
  KeyDecoder d = VariantDecoder();
  for (const auto& [bytes, keys] : cases) {
    SCOPED_TRACE(bytes.substr(1));
    EXPECT_EQ(FeedAndWait(d, bytes), keys);
    EXPECT_EQ(d.Deadline(), -1);
    EXPECT_EQ(Feed(d, "x"), Keys{CharKey('x')});
  }
}

TEST(KeyDecoderAlt, EscWithLetterOrDigitIsAltAtOnce) {
  const std::vector<std::pair<std::string, uint8_t>> cases = {
      {"q", 16}, {"Q", 16}, {"p", 25}, {"a", 30}, {"L", 38}, {"z", 44}, {"m", 50}, {"N", 49},
      {"e", 18}, {"x", 45}, {"1", 120}, {"5", 124}, {"9", 128}, {"0", 129}};
  KeyDecoder d = VariantDecoder();
  for (const auto& [letter, scan] : cases) {
    SCOPED_TRACE(letter);
    EXPECT_EQ(Feed(d, "\x1b" + letter), Keys{ScanKey(scan)});
    EXPECT_EQ(d.Deadline(), -1);
  }
  // Esc O begins SS3 keys, so Alt-O is only known once nothing follows.
  EXPECT_EQ(Feed(d, "\x1bO\r"), (Keys{ScanKey(24), CharKey(13)}));
}

TEST(KeyDecoderUnknown, UnknownSequenceIsDroppedWholeAndLaterKeysKept) {
  const std::vector<std::pair<std::string, Keys>> cases = {
      {"\x1b[99~x", {CharKey('x')}},
      {"\x1b[1;7Ax", {CharKey('x')}},        // a modifier the PC lacks
      {"\x1b[?1049hx", {CharKey('x')}},      // private parameters
      {"\x1b[1 qx", {CharKey('x')}},         // an intermediate byte
      {"\x1b[Mx", {CharKey('x')}},           // a letter final byte
      {"\x1b[[Zx", {CharKey('x')}},          // Linux console prefix, unknown key
      {"\x1bOxy", {CharKey('y')}},           // unknown SS3
      {"\x1b[" + std::string(5000, '1') + "~x", {CharKey('x')}},
      {"\x1b[12\x1b[A", {kUp}},              // broken off by a new sequence
      {"\x1b[1\r", {CharKey(13)}},           // broken off by a control key
  };
  for (const auto& [bytes, keys] : cases) {
    SCOPED_TRACE(bytes.substr(1, 20));
    KeyDecoder d = VariantDecoder();
    EXPECT_EQ(Feed(d, bytes), keys);
    EXPECT_EQ(d.Deadline(), -1);
  }
}

TEST(KeyDecoderUtf8, TypedCharactersGiveCodePage437Bytes) {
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
  };
  for (const auto& [bytes, keys] : cases) {
    KeyDecoder d = VariantDecoder();
    EXPECT_EQ(Feed(d, bytes), keys) << testing::PrintToString(bytes);
    EXPECT_EQ(d.Deadline(), -1);
  }
}

TEST(KeyDecoderSplit, SequenceSplitAtEveryPositionDecodesTheSame) {
  const std::vector<std::pair<std::string, Keys>> cases = {
      {"\x1b[1;2R", {kShiftF3}}, {"\x1b[[A", {kF1}},         {"\x1bOP", {kF1}},
      {"\x1b[24;5~", {ScanKey(138)}}, {"\x1b\x1b[B", {kEscKey, kDown}}, {"\xe2\x94\x80", {CharKey(0xC4)}},
      {"\x1b[99;9~x", {CharKey('x')}}, {"\x1bk", {ScanKey(37)}},
  };
  for (const auto& [bytes, keys] : cases) {
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
      SCOPED_TRACE(testing::PrintToString(bytes) + " cut at " + std::to_string(cut));
      KeyDecoder d = VariantDecoder();
      Keys out = Feed(d, bytes.substr(0, cut), 0);
      for (const PcKey& k : Feed(d, bytes.substr(cut), KeyDecoder::kEscTimeoutMs - 1)) out.push_back(k);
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
