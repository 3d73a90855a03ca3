// Sentences for the operator that wait until the program has ended: a file
// that a command reported as not found for another reason is named here, so
// the screen stays as the commands draw it and the cause is still told.
#pragma once
#include <string>
#include <vector>

// Keep a sentence (one line, its line end included) for the end; a sentence
// already kept is not kept twice.
void AddOperatorNote(std::string sentence);
// Write the kept sentences to standard error and forget them (at the end of
// the process, after the terminal is restored).
void WriteOperatorNotes();
// Hand over the kept sentences and forget them (tests, and the command
// line, which tells a cause in its refusal's own line).
std::vector<std::string> TakeOperatorNotes();
