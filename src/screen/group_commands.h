// The menu commands that list, create and purge the five group files.
#pragma once

void ListGroup();    // L
void CreateGroup();  // N
void PurgeGroup();   // P
