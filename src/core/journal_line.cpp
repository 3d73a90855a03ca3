// The journal's line format both ways. A \xNN is read back as a byte only
// where it stands for a byte that is not printable, so a name that holds
// those four characters as text reads back as the text it was.
#include "core/journal_line.h"

#include <charconv>

#include "platform/text.h"

namespace {

constexpr std::string_view kStored = "; snapshot stored";
constexpr std::string_view kPruned = "; snapshot pruned";
constexpr std::string_view kNoFileBefore = "; no file before";
constexpr size_t kFields = 7;

std::string_view MarkText(SnapshotMark mark) {
  switch (mark) {
    case SnapshotMark::None: break;
    case SnapshotMark::Stored: return kStored;
    case SnapshotMark::Pruned: return kPruned;
    case SnapshotMark::NoFileBefore: return kNoFileBefore;
  }
  return {};
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The field's bytes put in bytes, each \xNN of a byte that is not printable
// ASCII read back; what lies between backslashes is copied as it is.
void UnescapeInto(std::string_view text, std::string& bytes) {
  bytes.clear();
  for (size_t start = 0;;) {
    const size_t slash = text.find('\\', start);
    bytes.append(text.substr(start, slash - start));
    if (slash == std::string_view::npos) return;
    const bool escape = slash + 3 < text.size() && text[slash + 1] == 'x' && HexDigit(text[slash + 2]) >= 0 &&
                        HexDigit(text[slash + 3]) >= 0;
    const auto byte = escape ? static_cast<uint8_t>(HexDigit(text[slash + 2]) * 16 + HexDigit(text[slash + 3])) : 0;
    if (escape && (byte < 0x20 || byte > 0x7E)) {
      bytes += static_cast<char>(byte);
      start = slash + 4;
    } else {
      bytes += '\\';
      start = slash + 1;
    }
  }
}

std::string Unescape(std::string_view text) {
  std::string bytes;
  return std::string(Unescaped(text, bytes));
}

// The line's seven tab-separated fields; false when it has another number of them.
bool SplitTabs(std::string_view text, std::string_view (&fields)[kFields]) {
  size_t count = 0;
  for (size_t start = 0;; ++count) {
    const size_t tab = text.find('\t', start);
    if (count == kFields) return false;
    fields[count] = text.substr(start, tab == std::string_view::npos ? tab : tab - start);
    if (tab == std::string_view::npos) return count + 1 == kFields;
    start = tab + 1;
  }
}

// "2026-12-23T10:15:02Z": digits where the digits go, so what is shown of
// a time can never be anything else.
bool LooksLikeTime(std::string_view t) {
  constexpr std::string_view kShape = "0000-00-00T00:00:00Z";
  if (t.size() != kShape.size()) return false;
  for (size_t i = 0; i < t.size(); ++i)
    if (kShape[i] == '0' ? t[i] < '0' || t[i] > '9' : t[i] != kShape[i]) return false;
  return true;
}

// The change's words and its mark, the mark taken off the end.
void SplitMark(std::string_view words, JournalFields& line) {
  for (SnapshotMark mark : {SnapshotMark::Stored, SnapshotMark::Pruned, SnapshotMark::NoFileBefore})
    if (words.ends_with(MarkText(mark))) {
      line.mark = mark;
      words.remove_suffix(MarkText(mark).size());
      break;
    }
  line.change = words;
}

// A change's number, the whole field; 0 when it is none.
int64_t NumberField(std::string_view field) {
  int64_t number = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), number);
  if (error != std::errc{} || end != field.data() + field.size() || number <= 0 || number > kMaxChangeNumber) return 0;
  return number;
}

}  // namespace

std::string FormatJournalLine(const JournalLine& line) {
  std::string text = line.time + '\t' + std::to_string(line.number);
  for (const std::string* field : {&line.user, &line.face, &line.command, &line.file, &line.change})
    text += '\t' + PrintableAscii(*field);
  return text + std::string(MarkText(line.mark)) + '\n';
}

// A journal saved with CR LF by an editor reads as it was written.
std::optional<JournalFields> SplitJournalLine(std::string_view text) {
  if (text.ends_with('\r')) text.remove_suffix(1);
  std::string_view f[kFields];
  if (!SplitTabs(text, f) || !LooksLikeTime(f[0]) || (f[3] != "screen" && f[3] != "cli")) return std::nullopt;
  JournalFields line;
  if ((line.number = NumberField(f[1])) == 0) return std::nullopt;
  line.time = f[0];
  line.user = f[2];
  line.face = f[3];
  line.command = f[4];
  line.file = f[5];
  SplitMark(f[6], line);
  return line;
}

int64_t LineNumber(std::string_view text) {
  const size_t first_tab = text.find('\t');
  const size_t second_tab = first_tab == std::string_view::npos ? first_tab : text.find('\t', first_tab + 1);
  return second_tab == std::string_view::npos ? 0 : NumberField(text.substr(first_tab + 1, second_tab - first_tab - 1));
}

std::string_view Unescaped(std::string_view field, std::string& scratch) {
  if (field.find('\\') == std::string_view::npos) return field;  // most fields: nothing escaped
  UnescapeInto(field, scratch);
  return scratch;
}

JournalLine LineOf(const JournalFields& f) {
  return JournalLine{std::string(f.time), f.number,         Unescape(f.user),   std::string(f.face),
                     Unescape(f.command), Unescape(f.file), Unescape(f.change), f.mark};
}

std::optional<JournalLine> ParseJournalLine(std::string_view text) {
  const std::optional<JournalFields> fields = SplitJournalLine(text);
  if (!fields) return std::nullopt;
  return LineOf(*fields);
}

size_t StoredWordAt(std::string_view text) {
  if (text.ends_with('\r')) text.remove_suffix(1);
  if (!text.ends_with(kStored)) return std::string_view::npos;
  return text.size() - kPrunedWord.size();
}
