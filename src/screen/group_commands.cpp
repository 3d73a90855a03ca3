// Keys L, N and P: list, create and purge a group file. There is no editing
// of a group: it is purged and created anew.
#include "screen/group_commands.h"

#include <string>
#include <vector>

#include "console/console.h"
#include "console/screen_board.h"
#include "core/board_format.h"
#include "core/group_file.h"
#include "core/group_ops.h"
#include "screen/group_screen.h"

namespace {

// The common start of the three commands: a cleared window and the group number.
char AskGroup(std::string_view prompt) {
  ClearWindow();
  WriteLine();
  return AskGroupNumber(prompt);
}

// Type names, one per line, until an empty one; each reaches the disk at
// once, and only into the group this command made: once another copy has
// purged or replaced it, nothing more is written, and that is said.
void TypeNames(Board& board, const NewGroup& created) {
  for (int counter = 1;; ++counter) {
    WriteNumber(counter);
    Write(": ");
    std::string name = ReadLine(kTypedCapacity);
    if (name.empty()) return;
    NameWrite result = NameWrite::GroupChanged;
    EndUnlessDone(AddGroupName(board, created, name, result));
    if (result == NameWrite::Written) continue;
    ShowNoticeRow(std::string(" QMRLGRP") + created.group + " Was Changed by Another Copy. Nothing More Written.");
    return;
  }
}

}  // namespace

void ListGroup() {
  char group = AskGroup("Enter the Group File You Wish to List: [1..5]? ");
  std::vector<std::string> lines;
  if (ReadGroupOrSayNotFound(ScreenBoard(), group, kGroupLineCapacity, lines)) {
    ClearWindow();
    Write(std::string("Names in Group ") + group + ": ");
    WriteLine();
    for (const std::string& line : lines) {
      Write(std::string(22, ' '));
      WriteBoardLine(line);
    }
  }
  PressAnyKey();
}

void CreateGroup() {
  char group = AskGroup("Enter the Group File You Wish to Create: [1..5]? ");
  Board& board = ScreenBoard();
  NewGroup created;
  GroupStart start = GroupStart::Exists;
  EndUnlessDone(StartGroup(board, group, created, start));
  if (start == GroupStart::Exists) {
    Write(std::string("QMRLGRP") + group);
    WriteLine(" Already Exists!");
    WriteLine("If you wish to replace this file, Please Execute");
    WriteLine("<P>urge Group File List Before Attempting to Create.");
  } else {
    WriteLine(std::string("Enter Each Name You Want to Add to QMRLGRP.") + group);
    WriteLine("Followed by a Carriage Return <CR>. Press <CR> on a");
    WriteLine("Blank Line When Finished. . .");
    WriteLine();
    TypeNames(board, created);
  }
  PressAnyKey();
  ShowNoticeRow("");
}

void PurgeGroup() {
  char group = AskGroup("Enter the Group File You Wish to Purge: [1..5]? ");
  Board& board = ScreenBoard();
  int code = 0;
  EndUnlessDone(PurgeGroupFile(board, group, code));
  NoteFailure(board, code);
  bool purged = code == dos::kOk;
  Write(GroupFileName(group));
  Write(purged ? " Purged. . ." : " Was Not Found. . .");
  WriteLine();
  PressAnyKey();
}
