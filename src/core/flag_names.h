// What the flag list can hold, decided in one place for both faces: a
// user's name of at most 30 characters and a file to send of at most 35,
// text in the board's code page without control characters; and a name as the list
// stores it, cut and folded to upper case.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "core/board_format.h"

enum class TextProblem { None, Empty, TooLong, Control };

// The first reason the list cannot hold text (bytes of the board's code page) in a
// field of that capacity; an empty text is a problem only where it is not
// allowed.
TextProblem CheckListText(std::string_view text, size_t capacity, bool empty_allowed);
// The problem in words, for a refusal: "is longer than 30 characters".
std::string ProblemWords(TextProblem problem, size_t capacity);

// A name as the list stores it and compares it: its first 30 characters,
// ASCII letters in upper case.
std::string StoredName(std::string_view name);
