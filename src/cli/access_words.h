// Why a file of the board does not open as the commands open it, in words
// that fit the cause (not there, a directory on the way closed, read-only,
// another user's), with what to do; names shown as this system resolves them.
#pragma once
#include <string>
#include <string_view>

#include "platform/file_facts.h"

// The name as a Linux path, and a word that it was cut where 79 characters
// cut it, as DOS did.
std::string ShownPath(std::string_view dos_name);
// "QMPATH names drive C:, but QMPARCEL_DRIVE_C is not set" (what, then the
// words) when name is on a drive that no variable maps; else empty.
std::string UnmappedDriveWords(std::string_view what, std::string_view name);
// What to do about a file or directory that belongs to another user.
std::string OtherUserAdvice(const dos::FileFacts& facts);
// "owner bbs, group bbs, mode 0644", of a file as this user or the board's
// user finds it.
std::string Ownership(std::string_view owner, std::string_view group, unsigned mode);
// The file did not open for reading and writing: what stands there, what
// then fails (fails), and what to do; when_missing is said of a name that
// leads nowhere. code is the DOS error of the open.
std::string OpenFailureWords(std::string_view dos_name, int code, std::string_view fails,
                             std::string_view when_missing);
