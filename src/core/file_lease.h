// A file of the program's own made ours for one step, beside the board's
// own software: a write lease on the descriptor the step works through,
// waited for while another program (a DOS program under an emulator, which
// takes no part in our lock) has the file open, and held until the step is
// done, so an open that comes meanwhile waits in the kernel until then.
#pragma once
#include "core/board.h"
#include "platform/dos_file.h"

class FileLease {
 public:
  FileLease() = default;
  ~FileLease() { Release(); }
  FileLease(const FileLease&) = delete;
  FileLease& operator=(const FileLease&) = delete;

  // Take the lease on file's descriptor, waiting while the file is open
  // elsewhere (the face hears of a wait of about a second): Done, or
  // Interrupted or Busy with nothing held. Where no lease can be had at all
  // (a file system without leases, a file that is not ours), Done without
  // one: held() says so, and the step goes on as before.
  Outcome Take(Board& board, dos::File& file);
  bool held() const { return fd_ >= 0; }
  // True when the kernel has begun to break the lease: another program's
  // open has waited the kernel's lease-break time, and gets the file soon.
  bool breaking() const;
  // Let go (also before the file is closed, so the close does not wait).
  void Release();

 private:
  int fd_ = -1;
};

// True when the file was leased, or when no lease could be had: whether the
// name still leads to the file after a lease's wait.
bool LeaseStillNamed(const FileLease& lease, const dos::File& file, std::string_view name);
