/* The floors of a clear, the least a C program must do to replace the flag
   list without one user's entries, in each way a step may put the new list
   in place. Built for the benchmarks only, run in the board's directory.

     floor_replace renames USER   the two renames: QMRL.LST becomes QMRL.BAK,
                                  then QMRL.NEW becomes QMRL.LST (the name is
                                  missing between them)
     floor_replace link USER      QMRL.BAK made a second name of QMRL.LST, then
                                  QMRL.NEW renamed over QMRL.LST (never missing)
     floor_replace inplace USER   QMRL.NEW and a copy of the old list as
                                  QMRL.BAK written and synced, then QMRL.LST
                                  written over in place and cut, synced

   Each reads the list whole, writes the kept entries in one write, and
   syncs what must be on disk before the next step, as the program must. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kEntry = 71 };

static void Die(const char *what) {
  perror(what);
  exit(9);
}

static void WriteAll(int fd, const char *bytes, size_t size, off_t at) {
  for (size_t done = 0; done < size;) {
    ssize_t n = at < 0 ? write(fd, bytes + done, size - done) : pwrite(fd, bytes + done, size - done, at + (off_t)done);
    if (n <= 0) Die("write");
    done += (size_t)n;
  }
}

/* A new file holding bytes, on disk. */
static void WriteNew(const char *name, const char *bytes, size_t size, mode_t mode) {
  int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) Die(name);
  WriteAll(fd, bytes, size, -1);
  if (fsync(fd) != 0 || close(fd) != 0) Die("sync");
}

static void SyncDir(void) {
  int dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || fsync(dir) != 0 || close(dir) != 0) Die("sync dir");
}

int main(int argc, char **argv) {
  if (argc != 3) return 2;
  const char *mode = argv[1], *user = argv[2];
  const size_t user_len = strlen(user);
  int list = open("QMRL.LST", O_RDWR | O_CLOEXEC);
  struct stat st;
  if (list < 0 || fstat(list, &st) != 0) Die("QMRL.LST");
  size_t size = (size_t)st.st_size - (size_t)st.st_size % kEntry;
  char *old = malloc(size + 1), *kept = malloc(size + 1);
  if (pread(list, old, size, 0) != (ssize_t)size) Die("read");
  size_t kept_size = 0;
  for (size_t at = 0; at < size; at += kEntry) {
    const char *e = old + at;
    if ((size_t)(unsigned char)e[0] == user_len && memcmp(e + 1, user, user_len) == 0) continue;
    memcpy(kept + kept_size, e, kEntry);
    kept_size += kEntry;
  }
  unlink("QMRL.NEW");
  WriteNew("QMRL.NEW", kept, kept_size, st.st_mode & 07777);
  unlink("QMRL.BAK");
  if (strcmp(mode, "renames") == 0) {
    if (rename("QMRL.LST", "QMRL.BAK") != 0 || rename("QMRL.NEW", "QMRL.LST") != 0) Die("rename");
  } else if (strcmp(mode, "link") == 0) {
    if (link("QMRL.LST", "QMRL.BAK") != 0 || rename("QMRL.NEW", "QMRL.LST") != 0) Die("link");
  } else if (strcmp(mode, "inplace") == 0) {
    WriteNew("QMRL.BAK", old, size, st.st_mode & 07777);
    WriteAll(list, kept, kept_size, 0);
    if (ftruncate(list, (off_t)kept_size) != 0 || fsync(list) != 0) Die("in place");
    unlink("QMRL.NEW");
  } else {
    return 2;
  }
  SyncDir();
  close(list);
  return 0;
}
