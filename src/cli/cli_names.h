// A name or a file to send given to the command line, as the flag list can
// hold it: text in the board's code page of at most the field's capacity, without
// control characters; anything else is refused in one line, never cut.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The argument as the list would hold it, or none with the refusal written:
// "<refusal> <what> <why>" ("add refused: the user name is empty").
std::optional<std::string> ListArgument(std::string_view arg, size_t capacity, bool empty_allowed,
                                        std::string_view refusal, std::string_view what);
