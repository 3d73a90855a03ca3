// The menu commands that list, create and purge the five group files.
#pragma once

void ListGroup();    // L
void CreateGroup();  // N
void PurgeGroup();   // P

struct TextReader;
// Open a group file for reading; when it does not open, say "QMRLGRP.n Not
// Found!" and return false (shared with G, which flags a group).
bool OpenGroupOrSayNotFound(TextReader& reader, char group);
