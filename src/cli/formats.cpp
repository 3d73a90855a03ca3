// Listing rows in text, CSV and JSON. CSV rows end in CR LF as RFC 4180
// says; text and JSON lines end in LF.
#include "cli/formats.h"

#include <string>

#include "cli/cli_io.h"
#include "cli/cli_text.h"
#include "flags/view_flags.h"

namespace {

// Start a JSON object: the array's opening before the first, a comma before the others.
void JsonSeparator(Listing& listing) {
  Out(listing.any_row ? ",\n" : "[\n");
  listing.any_row = true;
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
  const std::string n = std::to_string(number);
  switch (listing.format) {
    case Format::Text: Out(ShownText(FormatFlagRow(number, entry)) + "\n"); break;
    case Format::Csv:
      Out(n + "," + CsvField(entry.Name.view()) + "," + CsvField(entry.FileToSend.view()) + "," +
          CsvField(entry.DeleteFlag.view()) + "\r\n");
      break;
    case Format::Json:
      JsonSeparator(listing);
      Out("{\"number\":" + n + ",\"user\":" + JsonString(entry.Name.view()) + ",\"file\":" +
          JsonString(entry.FileToSend.view()) + ",\"delete\":" + JsonString(entry.DeleteFlag.view()) + "}");
      break;
  }
}

void BeginNames(Listing& listing) {
  if (listing.format == Format::Csv) Out("number,name\r\n");
}

void NameRow(Listing& listing, int64_t number, std::string_view name) {
  const std::string n = std::to_string(number);
  switch (listing.format) {
    case Format::Text: Out(ShownText(name) + "\n"); break;
    case Format::Csv: Out(n + "," + CsvField(name) + "\r\n"); break;
    case Format::Json:
      JsonSeparator(listing);
      Out("{\"number\":" + n + ",\"name\":" + JsonString(name) + "}");
      break;
  }
}

void EndListing(Listing& listing) {
  if (listing.format == Format::Json) Out(listing.any_row ? "\n]\n" : "[]\n");
}
