// The board's user-name index, QMUSERS.PTR: 31-byte records of one
// length-prefixed name each, read from the first record on every call.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/board.h"
#include "core/name_set.h"
#include "platform/code_page.h"

// Whether some record of the index holds name (already upper case),
// ignoring the case of ASCII letters in the stored names. An index that
// does not open fails (103) at its first use, as the board's check expects.
Outcome UserExists(Board& board, std::string_view name, bool& found);
// The name as the index spells it where the two differ only in the case of
// letters beyond ASCII (which the board's software does not fold), each
// letter taken as its capital in the code page; none when the index holds
// no such name. For a refusal that says what to type.
Outcome SpellingInIndex(Board& board, std::string_view name, const CodePage& page, std::optional<std::string>& found);

// Every name of the index, folded to upper case, read in one pass: for
// commands that look up many names at once (a group's members), which would
// otherwise scan the index once per name.
using UserNames = NameSet;
Outcome ReadUserNames(Board& board, UserNames& names);
// Every name of the index as it is stored (its case kept), in the index's
// order, for showing them.
Outcome ReadUserNameList(Board& board, std::vector<std::string>& names);
