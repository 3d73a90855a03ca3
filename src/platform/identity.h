// Who runs the program and when, as the history's journal records a change:
// the login name of the user and the time in UTC.
#pragma once
#include <string>

// The login name of the process's real user: its entry in /etc/passwd, else
// LOGNAME (for users a directory service knows), else "uid N". Read once.
std::string LoginName();
// Now in UTC, ISO 8601 to the second: "2026-12-23T10:15:02Z".
std::string UtcTimeNow();
