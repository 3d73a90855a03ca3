// Keys L, N and P: list, create and purge a group file. There is no editing
// of a group: it is purged and created anew.
#include "groups/group_commands.h"

#include "groups/group_file.h"
#include "groups/group_ops.h"
#include "platform/dos_file.h"
#include "shell/console.h"
#include "shell/fatal.h"

namespace {

// The common start of the three commands: a cleared window and the group number.
char AskGroup(std::string_view prompt) {
  ClearWindow();
  WriteLine();
  return AskGroupNumber(prompt);
}

// Type names, one per line, until an empty one; each reaches the disk at once.
void TypeNames(dos::File& file) {
  for (int counter = 1;; ++counter) {
    WriteNumber(counter);
    Write(": ");
    std::string name = ReadLine(40);
    if (name.empty()) return;
    AddGroupName(file, name);
  }
}

}  // namespace

bool OpenGroupOrSayNotFound(TextReader& reader, char group) {
  int code = OpenGroupFile(reader, group);
  if (code == dos::kOk) return true;
  NoteUntoldFailure(code);
  Write(GroupFileName(group));
  Write(" Not Found!");
  WriteLine();
  return false;
}

void ListGroup() {
  char group = AskGroup("Enter the Group File You Wish to List: [1..5]? ");
  TextReader reader;
  if (OpenGroupOrSayNotFound(reader, group)) {
    ClearWindow();
    Write(std::string("Names in Group ") + group + ": ");
    WriteLine();
    while (!TextEnded(reader)) {
      std::string line = ReadTextLine(reader, 255);
      Write(std::string(22, ' '));
      WriteLine(line);
    }
    CloseTextFile(reader);
  }
  PressAnyKey();
}

void CreateGroup() {
  char group = AskGroup("Enter the Group File You Wish to Create: [1..5]? ");
  dos::File file;
  if (StartGroup(file, group) == GroupStart::Exists) {
    Write(std::string("QMRLGRP") + group);
    WriteLine(" Already Exists!");
    WriteLine("If you wish to replace this file, Please Execute");
    WriteLine("<P>urge Group File List Before Attempting to Create.");
  } else {
    WriteLine(std::string("Enter Each Name You Want to Add to QMRLGRP.") + group);
    WriteLine("Followed by a Carriage Return <CR>. Press <CR> on a");
    WriteLine("Blank Line When Finished. . .");
    WriteLine();
    TypeNames(file);
    FinishGroup(file);
  }
  PressAnyKey();
}

void PurgeGroup() {
  char group = AskGroup("Enter the Group File You Wish to Purge: [1..5]? ");
  int code = PurgeGroupFile(group);
  NoteUntoldFailure(code);
  bool purged = code == dos::kOk;
  Write(GroupFileName(group));
  Write(purged ? " Purged. . ." : " Was Not Found. . .");
  WriteLine();
  PressAnyKey();
}
