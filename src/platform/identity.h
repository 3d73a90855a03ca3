// Who runs the program and when, as the history's journal records a change:
// the login name of the user and the time in UTC; and the account files
// that name users and groups, read for that name and for check's findings.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The login name of the process's real user: its entry in /etc/passwd, else
// LOGNAME (for users a directory service knows), else "uid N". Read once.
std::string LoginName();
// Now in UTC, ISO 8601 to the second: "2026-12-23T10:15:02Z".
std::string UtcTimeNow();

inline constexpr const char kPasswdFile[] = "/etc/passwd";
inline constexpr const char kGroupFile[] = "/etc/group";
// Each line of an account file of the passwd form ("name:x:id:..."), its
// line end taken off, split at its colons, to each until it returns true;
// nothing when the file cannot be read.
void ForEachAccount(const char* path, const std::function<bool(const std::vector<std::string_view>&)>& each);
// The number in a field of an account file, as strtoul reads it ("" is 0).
unsigned long AccountNumber(std::string_view field);
// The id an entry's third field gives; none when that field is empty or missing.
std::optional<unsigned long> AccountId(const std::vector<std::string_view>& fields);
// The name of the first entry of the file whose id is id; none when none is.
std::optional<std::string> AccountName(const char* path, unsigned id);
