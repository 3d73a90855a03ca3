// The start-up check of the board installation: QMPATH and the node file,
// which gives the directory of the board's user files.
#pragma once
#include "core/board.h"
#include "platform/bounded_text.h"

// The board's main directory (QMPATH) and the directory of its user files,
// set once at start-up.
extern BoundedText<255> DataPath;
extern BoundedText<255> UserDataPath;

// Why the board check refused, if it did. NotBoardDirectory: the current
// directory is not QMPATH's (by device and inode, so a link to it counts),
// and the program's own files would be made where the board never reads them.
enum class HostRefusal { None, NoQmPath, NoNodeFile, OldBoard, NotBoardDirectory };

// Set DataPath and UserDataPath from QMPATH and the node file, writing
// nothing, and say which refusal applies: the board's directory is looked
// at last, once the node file has passed. The node file is closed again.
// The outcome is that of the node file's read and close, which no refusal
// tests.
Outcome CheckHost(Board& board, HostRefusal& refusal);
// The node file's name as the check opens it: DataPath and "\QMNODE.DAT".
std::string NodeFileName();
// The board's directory (QMPATH's, its drive mapped) and the current one,
// as whole Linux paths for the operator (the bytes as they are).
std::string BoardDirectoryPath();
std::string WorkingDirectoryPath();
