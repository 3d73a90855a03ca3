// The menu commands that add, show, clear and delete file flags.
#pragma once

void AddUserFlag();     // A: flag a file for one user of the board
void AddGroupFlags();   // G: flag a file for every name of a group file
void ClearUserFlags();  // C: remove one user's flags, keeping a backup
void DeleteAllFlags();  // D: delete the whole flag list
void ViewFlags();       // V: show the list as a numbered, paged table
