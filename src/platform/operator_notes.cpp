// The sentences kept for the operator until the process ends.
#include "platform/operator_notes.h"

#include <algorithm>
#include <utility>

#include "platform/process.h"

namespace {
std::vector<std::string> g_notes;
}  // namespace

void AddOperatorNote(std::string sentence) {
  if (std::find(g_notes.begin(), g_notes.end(), sentence) == g_notes.end()) g_notes.push_back(std::move(sentence));
}

void WriteOperatorNotes() {
  for (const std::string& note : TakeOperatorNotes()) WriteStderr(note);
}

std::vector<std::string> TakeOperatorNotes() { return std::exchange(g_notes, {}); }
