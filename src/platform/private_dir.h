// A directory of the program's own beside the board's files (the history)
// and the whole files in it: every name reached without following a link,
// every file regular and created afresh, what is written synced. Each call
// that touches the disk returns 0 or the DOS error number of what failed,
// with the failure recorded (dos::LastFailure(), its errno included) and
// counted for the tests' fault injection like every operation of the DOS
// file layer; directories are descriptors.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/block_memory.h"
#include "platform/dos_file.h"

namespace private_dir {

// The current directory, as the dir of the calls below.
int CurrentDir();

// Open directory name inside dir into fd, making it first (0775 less the
// umask, then the shared bits of platform/owners.h) when create is true and
// nothing has that name; made says whether it was. Something other than a directory in
// its place is never followed: the failure's errno is then ENOTDIR, or
// ELOOP for a symbolic link.
int OpenDir(int dir, const std::string& name, bool create, int& fd, bool& made);
void CloseDir(int fd);
// Put the directory's entries on disk.
int SyncDir(int fd);
// What has that name in dir, in words ("a symbolic link", "a named pipe"),
// for a message; empty when nothing has it.
std::string KindOf(int dir, const std::string& name);
// Why writing into dir cannot work, as an errno (nothing is recorded):
// EROFS where its file system is mounted read-only, EACCES where this user
// may not write there; 0 when it can.
int WriteTrouble(int dir);

// Whether a directory of the program's own (open as fd, inside the current
// directory) may be trusted with what it holds: not when every user may
// write it, nor, in a current directory that every user may write, when
// someone made it who is neither the current directory's owner, nor this
// user, nor root.
enum class Trusting { Yes, EveryoneWrites, Stranger };
Trusting Trust(int fd);
// True when a file of dir that is there may be written by every user.
bool EveryoneWrites(int dir, const std::string& name);

// A regular file of a directory and its size in bytes.
struct Entry {
  std::string name;
  int64_t size = 0;
};
int ListFiles(int dir, std::vector<Entry>& entries);
bool Exists(int dir, const std::string& name);
dos::FileId IdOf(int dir, const std::string& name);

// The regular file's bytes from offset (all of it when most is 0); 2 (file
// not found) when it is not there. size is the file's whole size.
int Read(int dir, const std::string& name, int64_t offset, size_t most, std::string& bytes, int64_t& size);
// The whole regular file into memory made for it in one go (a large file's
// pages are not faulted in one by one); size is how many bytes it holds.
int ReadWhole(int dir, const std::string& name, BlockMemory& bytes, size_t& size);
// The same of an open file, from its start (its position untouched).
int ReadWholeOpen(int fd, BlockMemory& bytes, size_t& size);
// The size of an open file; -1 when it cannot be had.
int64_t SizeOf(int fd);
// Every byte of an open file, read from its start (its position untouched),
// without opening it again: a second open would break the file's lease.
int ReadOpen(int fd, std::string& bytes);
// Up to most bytes of an open file from offset on (fewer at its end).
int ReadOpenAt(int fd, int64_t offset, size_t most, std::string& bytes);
// A file created afresh (5 when the name is taken) holding bytes, on disk.
int WriteNew(int dir, const std::string& name, std::string_view bytes);
// name replaced whole by a new file holding bytes (written as name.new,
// synced and renamed over it), so a reader sees the old file or the new.
int Replace(int dir, const std::string& name, std::string_view bytes);
// The file made to hold bytes and nothing else, written over in place (made
// when it is not there), and put on disk when sync is true. A file kept for
// this is never removed: removing and making one again costs a sync more.
int Overwrite(int dir, const std::string& name, std::string_view bytes, bool sync);
// The size of the regular file of that name; -1 when there is none.
int64_t SizeAt(int dir, const std::string& name);
// Cut a regular file of dir back to size bytes, on disk.
int Truncate(int dir, const std::string& name, int64_t size);
// Remove a file (never a directory); a name that is not there is no error.
int Remove(int dir, const std::string& name);

// A regular file opened to add to, made when it is not there.
struct Appender {
  int fd = -1;
  std::string name;  // for the failure's words
  int64_t size = 0;  // its size when opened, grown by each Append
};
int OpenAppend(int dir, const std::string& name, Appender& file);
// Write bytes over the file at offset (inside what is there).
int WriteAt(Appender& file, int64_t offset, std::string_view bytes);
// Write bytes at the end, all or none: a write that fails part-way is cut back.
int Append(Appender& file, std::string_view bytes);
// Put what was written on disk.
int SyncData(Appender& file);
void Close(Appender& file);

// Keep the file open as source_fd (or, with -1, the one source_path names,
// not through a link) as name in dir: a hard link where the file system
// allows it, else a copy with the same mode, made and synced. linked says
// which. The directory itself is not synced.
int KeepAs(int source_fd, const std::string& source_path, int dir, const std::string& name, bool& linked);
// A copy of from_dir/from_name as to_dir/to_name, created afresh with the
// source's mode and modification time (never its owner), synced.
int CopyAs(int from_dir, const std::string& from_name, int to_dir, const std::string& to_name);
// Give dir/name the permissions and owners of the file open as from, or,
// with -1, the board directory's owners (platform/owners.h).
int TakeLooksOf(int dir, const std::string& name, int from);
// Put from_dir/from_name in the place of to_dir/to_name in one step, an
// existing target replaced, so that the name is never missing meanwhile.
int MoveOver(int from_dir, const std::string& from_name, int to_dir, const std::string& to_name);
// The same where nothing may be at to_name: 5 (access denied) when something
// is there (another program made the file meanwhile), nothing replaced.
int MoveNew(int from_dir, const std::string& from_name, int to_dir, const std::string& to_name);

}  // namespace private_dir
