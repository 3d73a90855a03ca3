// The users command of the command line: the names of the board's user
// index, for a sysop who builds a group from them and for the bash
// completion of user names. Its entry (form, options, help, example) follows
// the run function.
#include <string>
#include <vector>

#include "cli/board.h"
#include "cli/cli_board.h"
#include "cli/cli_io.h"
#include "cli/commands.h"
#include "cli/formats.h"
#include "core/user_index.h"

int UsersCommand(const ParsedArgs& args) {
  const std::optional<Format> format = FormatOption(args, "users");
  if (!format) return kUsage;
  if (int status = OpenBoard(); status != kDone) return status;
  std::vector<std::string> names;  // read whole first: a slow reader of the output holds no file open
  CliEndUnlessDone(ReadUserNameList(CliBoard(), names));
  Listing listing{*format};
  BeginNames(listing);
  for (size_t i = 0; i < names.size(); ++i) NameRow(listing, static_cast<int64_t>(i + 1), names[i]);
  EndListing(listing);
  return kDone;
}

constexpr std::string_view kUsersForms[] = {"users [--format text|csv|json] [--wait SECONDS]"};
constexpr OptionRule kUsersOptions[] = {kFormatOption, kWaitOption};
constexpr CommandEntry kUsersEntry = {
    .name = "users",
    .forms = kUsersForms,
    .options = kUsersOptions,
    .min_words = 0,
    .max_words = 0,
    .run = UsersCommand,
    .help =
        "The names of the board's user index, one a line, as the index holds them: the names that add "
        "takes.",
    .example = "qmparcel users --format csv",
};
