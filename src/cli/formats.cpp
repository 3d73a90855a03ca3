// Listing rows in text, CSV and JSON, written straight into the output
// buffer, a row at a time with room for its longest form. CSV rows end in
// CR LF as RFC 4180 says; text and JSON lines end in LF.
#include "cli/formats.h"

#include <charconv>
#include <cstring>
#include <string>

#include "cli/cli_io.h"
#include "cli/cli_text.h"
#include "core/flag_row.h"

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

std::optional<Format> FormatNamed(std::string_view name) {
  if (name == "text") return Format::Text;
  if (name == "csv") return Format::Csv;
  if (name == "json") return Format::Json;
  return std::nullopt;
}

void BeginFlags(Listing& listing) {
  if (listing.format == Format::Csv) Out("number,user,file,delete\r\n");
}

void FlagRow(Listing& listing, int64_t number, const FlagEntry& entry) {
  char* out = OutRoom(kRowRoom);
  switch (listing.format) {
    case Format::Text: out = PutFlagRow(out, number, entry, PutShown); *out++ = '\n'; break;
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
    case Format::Text: out = PutShown(out, name); *out++ = '\n'; break;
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

// The history's rows are few and short beside a flag list's: each is made as
// a string and written whole.

// "12  2026-12-23T10:15:02Z  sysop  screen  D  QMRL.LST  deleted, 400 entries  (snapshot kept)"
std::string HistoryText(const HistoryEntry& entry) {
  const JournalLine& line = entry.line;
  std::string out = std::to_string(line.number);
  for (const std::string* field : {&line.time, &line.user, &line.face, &line.command, &line.file, &line.change})
    out += "  " + ShownText(*field);
  if (entry.snapshot == SnapshotState::NoFileBefore) out += "  (no file before)";
  else if (entry.snapshot != SnapshotState::None) out += "  (snapshot " + std::string(SnapshotWord(entry.snapshot)) + ")";
  return out + '\n';
}

std::string HistoryCsv(const HistoryEntry& entry) {
  const JournalLine& line = entry.line;
  std::string out = std::to_string(line.number);
  for (const std::string* field : {&line.time, &line.user, &line.face, &line.command, &line.file, &line.change})
    out += ',' + CsvField(*field);
  return out + ',' + std::string(SnapshotWord(entry.snapshot)) + "\r\n";
}

std::string HistoryJson(Listing& listing, const HistoryEntry& entry) {
  const JournalLine& line = entry.line;
  std::string out = listing.any_row ? ",\n" : "[\n";
  listing.any_row = true;
  out += "{\"number\":" + std::to_string(line.number);
  const std::pair<const char*, const std::string*> fields[] = {{"time", &line.time},       {"user", &line.user},
                                                               {"face", &line.face},       {"command", &line.command},
                                                               {"file", &line.file},       {"change", &line.change}};
  for (const auto& [key, value] : fields) out += ",\"" + std::string(key) + "\":" + JsonString(*value);
  return out + ",\"snapshot\":\"" + std::string(SnapshotWord(entry.snapshot)) + "\"}";
}

}  // namespace

void HistoryRow(Listing& listing, const HistoryEntry& entry) {
  switch (listing.format) {
    case Format::Text: Out(HistoryText(entry)); break;
    case Format::Csv: Out(HistoryCsv(entry)); break;
    case Format::Json: Out(HistoryJson(listing, entry)); break;
  }
}

void EndListing(Listing& listing) {
  if (listing.format == Format::Json) Out(listing.any_row ? "\n]\n" : "[]\n");
}
