// Listing rows in text, CSV and JSON, appended straight to the output
// buffer. CSV rows end in CR LF as RFC 4180 says; text and JSON lines end in LF.
#include "cli/formats.h"

#include <charconv>
#include <string>

#include "cli/cli_io.h"
#include "cli/cli_text.h"
#include "flags/flag_row.h"

namespace {

// Start a JSON object: the array's opening before the first, a comma before the others.
void JsonSeparator(Listing& listing, std::string& out) {
  out += listing.any_row ? ",\n" : "[\n";
  listing.any_row = true;
}

void AppendNumber(std::string& out, int64_t number) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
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
  std::string& out = OutBuffer();
  switch (listing.format) {
    case Format::Text:
      AppendFlagRow(out, number, entry, AppendShown);
      out += '\n';
      break;
    case Format::Csv:
      AppendNumber(out, number);
      out += ',';
      AppendCsvField(out, entry.Name.view());
      out += ',';
      AppendCsvField(out, entry.FileToSend.view());
      out += ',';
      AppendCsvField(out, entry.DeleteFlag.view());
      out += "\r\n";
      break;
    case Format::Json:
      JsonSeparator(listing, out);
      out += "{\"number\":";
      AppendNumber(out, number);
      out += ",\"user\":";
      AppendJsonString(out, entry.Name.view());
      out += ",\"file\":";
      AppendJsonString(out, entry.FileToSend.view());
      out += ",\"delete\":";
      AppendJsonString(out, entry.DeleteFlag.view());
      out += '}';
      break;
  }
  OutFilled();
}

void BeginNames(Listing& listing) {
  if (listing.format == Format::Csv) Out("number,name\r\n");
}

void NameRow(Listing& listing, int64_t number, std::string_view name) {
  std::string& out = OutBuffer();
  switch (listing.format) {
    case Format::Text:
      AppendShown(out, name);
      out += '\n';
      break;
    case Format::Csv:
      AppendNumber(out, number);
      out += ',';
      AppendCsvField(out, name);
      out += "\r\n";
      break;
    case Format::Json:
      JsonSeparator(listing, out);
      out += "{\"number\":";
      AppendNumber(out, number);
      out += ",\"name\":";
      AppendJsonString(out, name);
      out += '}';
      break;
  }
  OutFilled();
}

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

void BeginHistory(Listing& listing) {
  if (listing.format == Format::Csv) Out("number,time,user,face,command,file,change,snapshot\r\n");
}

namespace {

// "12  2026-12-23T10:15:02Z  sysop  screen  D  QMRL.LST  deleted, 400 entries  (snapshot kept)"
void AppendHistoryText(std::string& out, const HistoryEntry& entry) {
  const JournalLine& line = entry.line;
  AppendNumber(out, line.number);
  for (const std::string* field : {&line.time, &line.user, &line.face, &line.command, &line.file, &line.change}) {
    out += "  ";
    AppendShown(out, *field);
  }
  if (entry.snapshot == SnapshotState::NoFileBefore) out += "  (no file before)";
  else if (entry.snapshot != SnapshotState::None) out += "  (snapshot " + std::string(SnapshotWord(entry.snapshot)) + ")";
  out += '\n';
}

void AppendHistoryCsv(std::string& out, const HistoryEntry& entry) {
  const JournalLine& line = entry.line;
  AppendNumber(out, line.number);
  for (const std::string* field : {&line.time, &line.user, &line.face, &line.command, &line.file, &line.change}) {
    out += ',';
    AppendCsvField(out, *field);
  }
  out += ',' + std::string(SnapshotWord(entry.snapshot)) + "\r\n";
}

void AppendHistoryJson(Listing& listing, std::string& out, const HistoryEntry& entry) {
  const JournalLine& line = entry.line;
  JsonSeparator(listing, out);
  out += "{\"number\":";
  AppendNumber(out, line.number);
  const std::pair<const char*, const std::string*> fields[] = {{"time", &line.time},       {"user", &line.user},
                                                               {"face", &line.face},       {"command", &line.command},
                                                               {"file", &line.file},       {"change", &line.change}};
  for (const auto& [key, value] : fields) {
    out += ",\"" + std::string(key) + "\":";
    AppendJsonString(out, *value);
  }
  out += ",\"snapshot\":\"" + std::string(SnapshotWord(entry.snapshot)) + "\"}";
}

}  // namespace

void HistoryRow(Listing& listing, const HistoryEntry& entry) {
  std::string& out = OutBuffer();
  switch (listing.format) {
    case Format::Text: AppendHistoryText(out, entry); break;
    case Format::Csv: AppendHistoryCsv(out, entry); break;
    case Format::Json: AppendHistoryJson(listing, out, entry); break;
  }
  OutFilled();
}

void EndListing(Listing& listing) {
  if (listing.format == Format::Json) Out(listing.any_row ? "\n]\n" : "[]\n");
}
