// The check command's findings on where the board's files are and whether
// this user may reach them: the current directory beside QMPATH, the board
// directory's permissions, the user index as A opens it.
#pragma once
#include <string>
#include <vector>

using Findings = std::vector<std::string>;

// The current directory is not QMPATH's, or this user may not make files in
// it: the program's own files are made and changed there.
void CheckWorkingDirectory(Findings& findings);
// The user index as A opens it (its name cut as DOS cut it, a named pipe or
// device in its place, a file that does not open for reading and writing);
// true when it can be read, so names can be checked.
bool CheckUserIndexFile(const std::string& index, Findings& findings);
