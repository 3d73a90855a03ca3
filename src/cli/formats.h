// The three forms of the command line's listings: text like the screen's
// rows, CSV with a header row, and one JSON array of objects.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/flag_list.h"
#include "core/history_read.h"

enum class Format { Text, Csv, Json };

struct ParsedArgs;

// The listing's --format, text when none is given; none, with the usage
// error written ("--format takes text, csv or json"), for another name.
std::optional<Format> FormatOption(const ParsedArgs& args, std::string_view command);

// A journal time in the local zone with its offset, made in shown; one that
// is no time (a line edited by hand) as it stands, not yet made printable.
std::string_view LocalTimeOf(std::string_view utc, std::string& shown);

// Writes one listing to standard output, row by row.
struct Listing {
  Format format;
  bool any_row = false;
  std::string scratch = {};  // an escaped field of the history read back, kept from row to row
  bool local_times = false;  // the history's times in the local zone, for a person (text)
};

// The flag list: text rows as the screen's V shows them; CSV and JSON with
// number, user, file and delete.
void BeginFlags(Listing& listing);
void FlagRow(Listing& listing, int64_t number, const FlagEntry& entry);
// A group file's names (each at most kGroupLineCapacity bytes): text one a
// line; CSV and JSON with number and name.
void BeginNames(Listing& listing);
void NameRow(Listing& listing, int64_t number, std::string_view name);
// The history's changes: text one a line, what became of its snapshot at
// the end; CSV and JSON with number, time, user, face, command, file,
// change and snapshot.
void BeginHistory(Listing& listing);
void HistoryRow(Listing& listing, const HistoryItem& item);
// Close the listing (the JSON array's end).
void EndListing(Listing& listing);
