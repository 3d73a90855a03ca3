// Listing rows in text, CSV and JSON, written straight into the output
// buffer, a row at a time with room for its longest form. CSV rows end in
// CR LF as RFC 4180 says; text and JSON lines end in LF.
#include "cli/formats.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

#include "cli/args.h"
#include "cli/cli_io.h"
#include "cli/cli_text.h"
#include "cli/usage.h"
#include "core/flag_row.h"
#include "platform/local_time.h"

namespace {

// Room for a row's longest form: its texts and every piece around them.
constexpr size_t kRowRoom = FlagRowRoom(kMostPerByte) + 64;
constexpr size_t kNameRowRoom = kGroupLineCapacity * kMostPerByte + 64;
static_assert(kRowRoom <= kMostOutRoom && kNameRowRoom <= kMostOutRoom);

template <size_t N>
char* Put(char* out, const char (&text)[N]) {
  std::memcpy(out, text, N - 1);
  return out + N - 1;
}

char* PutNumber(char* out, int64_t number) { return std::to_chars(out, out + 20, number).ptr; }

// Start a JSON object: the array's opening before the first, a comma before the others.
char* PutJsonSeparator(Listing& listing, char* out) {
  out = listing.any_row ? Put(out, ",\n") : Put(out, "[\n");
  listing.any_row = true;
  return out;
}

char* PutCsvFlag(char* out, int64_t number, const FlagEntry& entry) {
  out = PutNumber(out, number);
  *out++ = ',';
  out = PutCsvField(out, entry.Name.view());
  *out++ = ',';
  out = PutCsvField(out, entry.FileToSend.view());
  *out++ = ',';
  out = PutCsvField(out, entry.DeleteFlag.view());
  return Put(out, "\r\n");
}

char* PutJsonFlag(char* out, int64_t number, const FlagEntry& entry) {
  out = PutNumber(Put(out, "{\"number\":"), number);
  out = PutJsonString(Put(out, ",\"user\":"), entry.Name.view());
  out = PutJsonString(Put(out, ",\"file\":"), entry.FileToSend.view());
  out = PutJsonString(Put(out, ",\"delete\":"), entry.DeleteFlag.view());
  *out++ = '}';
  return out;
}

}  // namespace

std::optional<Format> FormatOption(const ParsedArgs& args, std::string_view command) {
  const std::string name = args.Value("--format").value_or("text");
  if (name == "text") return Format::Text;
  if (name == "csv") return Format::Csv;
  if (name == "json") return Format::Json;
  UsageError(command, "--format takes text, csv or json");
  return std::nullopt;
}

void BeginFlags(Listing& listing) {
  if (listing.format == Format::Csv) Out("number,user,file,delete\r\n");
}

void FlagRow(Listing& listing, int64_t number, const FlagEntry& entry) {
  char* out = OutRoom(kRowRoom);
  switch (listing.format) {
    case Format::Text:
      out = PutFlagRow(out, number, entry, PutShown);
      *out++ = '\n';
      break;
    case Format::Csv: out = PutCsvFlag(out, number, entry); break;
    case Format::Json: out = PutJsonFlag(PutJsonSeparator(listing, out), number, entry); break;
  }
  OutAdvance(out);
}

void BeginNames(Listing& listing) {
  if (listing.format == Format::Csv) Out("number,name\r\n");
}

void NameRow(Listing& listing, int64_t number, std::string_view name) {
  char* out = OutRoom(kNameRowRoom);
  switch (listing.format) {
    case Format::Text:
      out = PutShown(out, name);
      *out++ = '\n';
      break;
    case Format::Csv: out = Put(PutCsvField(Put(PutNumber(out, number), ","), name), "\r\n"); break;
    case Format::Json:
      out = PutNumber(Put(PutJsonSeparator(listing, out), "{\"number\":"), number);
      out = PutJsonString(Put(out, ",\"name\":"), name);
      *out++ = '}';
      break;
  }
  OutAdvance(out);
}

void BeginHistory(Listing& listing) {
  if (listing.format == Format::Csv) Out("number,time,user,face,command,file,change,snapshot\r\n");
}

// A journal time in the local zone with its offset; one that is no time as it stands.
std::string_view LocalTimeOf(std::string_view utc, std::string& shown) {
  const std::optional<int64_t> seconds = UtcSeconds(utc);
  if (!seconds) return utc;
  shown = LocalTimeText(*seconds);
  return shown;
}

namespace {

// "kept", "pruned", "missing", "none" or "absent" (a restore that put the
// file where there was none).
std::string_view SnapshotWord(SnapshotState state) {
  switch (state) {
    case SnapshotState::None: break;
    case SnapshotState::Kept: return "kept";
    case SnapshotState::Pruned: return "pruned";
    case SnapshotState::Missing: return "missing";
    case SnapshotState::NoFileBefore: return "absent";
  }
  return "none";
}

// The longest a row of the history can be written: every byte of its line
// at its longest shown form (read back, a field only gets shorter), and
// every piece around them.
size_t HistoryRoom(const HistoryItem& item) { return item.text.size() * kMostPerByte + 160; }

// Each of a change's six fields in their order, with its key: the time and
// the face as they stand, the others read back into scratch (each field is
// written before the next is read back).
template <typename Each>
char* PutFields(char* out, std::string& scratch, const JournalFields& f, Each each) {
  out = each(out, "time", f.time);
  out = each(out, "user", Unescaped(f.user, scratch));
  out = each(out, "face", f.face);
  out = each(out, "command", Unescaped(f.command, scratch));
  out = each(out, "file", Unescaped(f.file, scratch));
  return each(out, "change", Unescaped(f.change, scratch));
}

char* PutWord(char* out, std::string_view word) { return std::copy(word.begin(), word.end(), out); }

// "12  2026-12-23T11:15:02+01:00  sysop  screen  D  QMRL.LST  deleted, 400 entries  (snapshot kept)"
char* PutHistoryText(char* out, Listing& listing, const HistoryItem& item, JournalFields line) {
  std::string local;
  if (listing.local_times) line.time = LocalTimeOf(line.time, local);
  out = PutFields(PutNumber(out, line.number), listing.scratch, line,
                  [](char* at, std::string_view, std::string_view field) { return PutShown(Put(at, "  "), field); });
  if (item.snapshot == SnapshotState::NoFileBefore) return Put(out, "  (no file before)");
  if (item.snapshot == SnapshotState::None) return out;
  return Put(PutWord(Put(out, "  (snapshot "), SnapshotWord(item.snapshot)), ")");
}

char* PutHistoryCsv(char* out, std::string& scratch, const HistoryItem& item, const JournalFields& line) {
  out = PutFields(PutNumber(out, line.number), scratch, line,
                  [](char* at, std::string_view, std::string_view field) { return PutCsvField(Put(at, ","), field); });
  return Put(PutWord(Put(out, ","), SnapshotWord(item.snapshot)), "\r\n");
}

char* PutHistoryJson(char* out, std::string& scratch, const HistoryItem& item, const JournalFields& line) {
  out = PutFields(PutNumber(Put(out, "{\"number\":"), line.number), scratch, line,
                  [](char* at, std::string_view key, std::string_view field) {
                    return PutJsonString(Put(PutWord(Put(at, ",\""), key), "\":"), field);
                  });
  return Put(PutWord(Put(out, ",\"snapshot\":\""), SnapshotWord(item.snapshot)), "\"}");
}

char* PutHistoryRow(char* out, Listing& listing, const HistoryItem& item) {
  const std::optional<JournalFields> line = SplitJournalLine(item.text);
  if (!line) return out;  // never: the listing holds only the lines that split
  switch (listing.format) {
    case Format::Text: *(out = PutHistoryText(out, listing, item, *line))++ = '\n'; break;
    case Format::Csv: out = PutHistoryCsv(out, listing.scratch, item, *line); break;
    case Format::Json: out = PutHistoryJson(PutJsonSeparator(listing, out), listing.scratch, item, *line); break;
  }
  return out;
}

}  // namespace

// Each row is written in place, as a flag list's; one longer than a piece
// of the output (a journal edited by hand can hold such a line) is made on
// its own first.
void HistoryRow(Listing& listing, const HistoryItem& item) {
  const size_t room = HistoryRoom(item);
  if (room <= kMostOutRoom) return OutAdvance(PutHistoryRow(OutRoom(room), listing, item));
  std::string row(room, '\0');
  row.resize(static_cast<size_t>(PutHistoryRow(row.data(), listing, item) - row.data()));
  Out(row);
}

void EndListing(Listing& listing) {
  if (listing.format == Format::Json) Out(listing.any_row ? "\n]\n" : "[]\n");
}
