// A file of the program's own made ours for one step, beside the board's
// own software: a write lease on the descriptor the step works through,
// waited for while another program (a DOS program under an emulator, which
// takes no part in our lock) has the file open, and held until the step is
// done, so an open that comes meanwhile waits in the kernel until then.
#pragma once
#include <functional>
#include <string_view>

#include "core/board.h"
#include "platform/dos_file.h"

class FileLease {
 public:
  FileLease() = default;
  ~FileLease() { Release(); }
  FileLease(const FileLease&) = delete;
  FileLease& operator=(const FileLease&) = delete;

  // Take the lease on file's descriptor, waiting while the file is open
  // elsewhere (the face hears of a wait of about a second). A wait that the
  // face ends (Ctrl-Break, an ending signal) ends the program with nothing
  // changed. Where no lease can be had at all, the step goes on without one.
  void Take(Board& board, dos::File& file);
  // False when the file system or the file's owner allows no lease here.
  bool held() const { return fd_ >= 0; }
  // Let go (also before the file is closed, so the close does not wait).
  void Release();

 private:
  int fd_ = -1;
};

// Open one of the program's own files and lease it: 0, or the open's DOS
// error number (nothing is then held). Should the name lead to another file
// once the wait is over (the other program replaced or removed it), the
// file is opened again by its name.
int OpenLeased(Board& board, dos::File& file, std::string_view name, dos::Access access, int32_t record_size,
               FileLease& lease);
// Delete one of the program's own files by name once no other program has
// it open (under the board lock, which the caller holds): 0, or the DOS
// error number of the failed delete. A file this user may not read cannot
// be leased, but may still be deleted as before. before, where given, is
// called just before the delete with the file open and leased (null for a
// file that could not be read), so it can be kept as it was.
int DeleteLeased(Board& board, std::string_view name, const std::function<void(const dos::File*)>& before = {});
// Open one of the program's own files without a lease, beside another
// copy's step: an open that another copy's step stands in the way of waits
// for that copy's board lock, which it holds to the end of its step, and is
// tried once more. That is an open meeting the lease it holds while it
// changes the file (a sharing violation, as the open does not block), or a
// file not there, as between a clear's renames or before a new group takes
// its name (the lock's taking also settles a clear that stopped there).
// Readers otherwise never wait for the lock.
int OpenBesideLeases(Board& board, dos::File& file, std::string_view name, dos::Access access, int32_t record_size);
// True when the file was leased, or when no lease could be had: whether the
// name still leads to the file after a lease's wait.
bool LeaseStillNamed(const FileLease& lease, const dos::File& file, std::string_view name);
