// Files with DOS semantics over the Linux file system: case-insensitive names
// with "\" or "/" separators and drive letters, record files, the read-only
// attribute, rename that never replaces. Every operation returns 0 or the DOS
// error number; the caller tests it or hands it to the fatal report.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dos {

// DOS error numbers the layer reports.
enum : int {
  kOk = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kSharingViolation = 32,  // another program holds the file in a step of its own (its lease)
  kShortRead = 100,
  kShortWrite = 101,
  kFileNotOpen = 103,
  kWriteProtected = 150,
  kGeneralFailure = 162,
};

enum class Access { ReadOnly, ReadWrite };

// Every name is cut to this many characters before it is looked up, as DOS did.
constexpr size_t kMaxNameLength = 79;

// An open (or not yet open) file of fixed-size records. Text files use
// record size 1 and the byte calls.
struct File {
  int fd = -1;
  int32_t record_size = 1;
  std::string name;              // the name as the program gave it (for messages)
  std::string host_path;         // where it was found on this system
  bool written = false;          // something was written since the open
  bool write_protected = false;  // opened for reading only because the disk is read-only
};

// Host path for a DOS name: cut to 79 characters, separators, drive letter,
// each component looked up case-insensitively (exact case first). A missing
// last component keeps the given spelling. Returns 0, 3 (a missing directory
// on the way) or 5 (a directory on the way that this user may not enter).
int ResolveName(std::string_view name, std::string& host_path);
// The name as this system resolves it, for messages: the host path where it
// resolves, else the (cut) name with its drive mapped and "/" between its
// components; a name on an unmapped drive as given.
std::string HostPathOf(std::string_view name);
// One step of the board's work (the board lock held): from Begin to End, a
// directory is listed at most once, at the first name missed there as
// spelled; that listing, with what this process makes, renames and deletes
// there meanwhile, answers every later miss in it. Outside a step every
// miss is listed for afresh.
void BeginLookupStep();
void EndLookupStep();

// Open an existing file. ReadWrite fails with 5 on a read-only file; on a
// read-only file system it opens for reading only and the first write fails
// with 150, as DOS opened a write-protected disk.
int Open(File& f, std::string_view name, Access access, int32_t record_size);
// Create a file, or empty an existing one, open for reading and writing. A
// file that is created gets 0666 less the umask, and always the owner's
// write bit, so the program can never lock itself out of its own file.
int Create(File& f, std::string_view name, int32_t record_size);

// The program's own files (the flag list, its backup and scratch copy, the
// group files) are regular files of the board directory and nothing else: a
// symbolic link, named pipe, device or directory in their place is refused
// with 5 before anything is read or written through it.
int OpenOwn(File& f, std::string_view name, Access access, int32_t record_size);
// Open an own file for reading and writing, made empty where nothing has
// that name, in one open; made says whether it was.
int OpenOrCreateOwn(File& f, std::string_view name, int32_t record_size, bool& made);
// Create an own file that is not there yet (5 when anything of that name
// exists), so nothing that was there before is ever written into.
int CreateOwn(File& f, std::string_view name, int32_t record_size);
// Delete an own file; anything but a regular file is refused with 5.
int DeleteOwn(std::string_view name);
// True when a regular file of that name is there (a link to one is not).
bool OwnFileExists(std::string_view name);
// The same for a bare name in the current directory as spelled, in one
// look: for a file the program itself makes under that very spelling.
bool OwnFileExistsAsSpelled(std::string_view name);
// True when the name leads to the very file that f has open (the same
// device and inode), not through a link.
bool NameLeadsTo(const File& f, std::string_view name);
// Which file a File has open, or a name leads to (not through a link): its
// device and inode, so that a file can be known again later by its name.
struct FileId {
  uint64_t device = 0, inode = 0;
  bool operator==(const FileId&) const = default;
};
FileId IdOf(const File& f);
// The id of the file the name leads to; a zero id when there is none.
FileId IdOfName(std::string_view name);
// True when anything at all has that name (a dangling link included).
bool NameTaken(std::string_view name);
// Cut the file to size bytes and stand at its new end.
int Truncate(File& f, int64_t size);
// From now on write at the file's end as it is at the moment of each write
// (another program may add to it meanwhile), after cutting a partial record
// off its end: a record that a full disk or a crash cut short, when no other
// program has the file open, so what is added stays whole records.
int AppendFromNow(File& f);
// Give to the permission bits of from, and its owner and group where this
// process may set them.
int CopyOwnerAndMode(const File& from, File& to);
// "QMPARCEL_DRIVE_C" for a name on a drive C: that no variable maps, else empty.
std::string UnmappedDriveVariable(std::string_view name);
// Close; a file that was written is on disk (file and directory) first.
// Closing a file that is not open gives 103.
int Close(File& f);

// Whole records in the file; a trailing partial record is not counted.
int RecordCount(File& f, int64_t& count);
// The file's size in bytes.
int FileBytes(File& f, int64_t& bytes);
// Position before record index (0-based).
int SeekRecord(File& f, int64_t index);
// Read one record at the position (100 if fewer bytes came) and advance.
int ReadRecord(File& f, void* record);
// Write one record at the position (101 if fewer bytes were stored) and advance.
int WriteRecord(File& f, const void* record);

// Read up to size bytes; got tells how many (0 at the end of the file).
int ReadBytes(File& f, void* buffer, size_t size, size_t& got);
// The same from byte offset on, the position left where it was.
int ReadBytesAt(File& f, int64_t offset, void* buffer, size_t size, size_t& got);
// Write all bytes (101 if fewer were stored).
int WriteBytes(File& f, const void* buffer, size_t size);
// Put what was written on disk (file and directory).
int Sync(File& f);

// Delete a file by name; 5 when it is read-only, 2 when missing.
int Delete(std::string_view name);
// Rename; never replaces: 5 when the target exists.
int Rename(std::string_view from, std::string_view to);
// Put one of the program's own files in the place of another in one step,
// the other replaced (5 when anything but a regular file is there), so
// that the name is never missing, not even for a moment.
int PutInPlace(std::string_view from, std::string_view to);
// A second name (a hard link) for an own file; 5 when the name is taken.
int LinkOwn(std::string_view existing, std::string_view new_name);
// Size in bytes of the regular file of that name (a directory, device or
// socket is not found: 2).
int FindFileSize(std::string_view name, int64_t& size);

// The descriptor of the current directory that the board lock holds (-1:
// none), through which the syncs of the current directory are made.
void SetBoardDirectory(int fd);

// The DOS error number for a Linux errno value.
int ErrnoCode(int err);

// What the last failed operation was, for the operator's sentence.
struct Failure {
  int code = 0;
  std::string operation;  // "open", "read", "write", "create", "rename" ...
  std::string name;       // the DOS name concerned
  std::string target;     // the new name, for a rename
  int err = 0;            // the system's errno, 0 when the layer itself refused
  std::string detail;     // why the layer refused, in words ("it is a symbolic link")
};
const Failure& LastFailure();

// Tests: make the n-th file operation from now (1 = the next) fail with code.
// n = 0 switches injection off.
void InjectFault(int n, int code);

}  // namespace dos
