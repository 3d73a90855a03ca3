/* The floors of the command line: the least a C program must do to give
   the same bytes or make the same change, each streaming with plain
   buffers, so that what qmparcel spends beyond them is its own. Built for
   the benchmarks only; the benchmarks check that its output and files are
   the program's own, byte for byte (in a UTF-8 locale).

     floor_cli list text|csv|json LIST [GLYPHS]
                                         the listing of a flag list; GLYPHS, the
                                         128 code points (hex, comma-separated)
                                         of another code page's bytes 0x80 up
     floor_cli check INDEX GROUP         group check: the index once into a hash set
     floor_cli create GROUP INDEX        group create: names from standard input,
                                         one fsync of the file and its directory,
                                         each name looked up in the index's hash
                                         set and those not on the board counted
     floor_cli add INDEX USER FILE       add: the user looked up, the file opened,
                                         the board locked, one entry appended
     floor_cli group GROUP FILE          add --group: the group read, the board
                                         locked, its entries appended in large
                                         writes, one fsync of the list and its directory
     floor_cli clear USER                clear: the board locked, the list read,
                                         the kept entries written to QMRL.NEW, the
                                         old backup deleted, the list linked as
                                         QMRL.BAK, QMRL.NEW renamed over it, each
                                         step synced as the program syncs it
     floor_cli history DIR               history: the journal read whole, the
                                         snapshots listed, each change written,
                                         its time in the local zone
     floor_cli lock DIR                  a blocking fcntl lock of the board's lock file
     floor_cli lease FILE                a write lease on the file, waiting in
                                         read(2) on inotify for its closes */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

/* An entry is three fields, each a length byte before a fixed slot: 1+30, 1+35 and 1+3 make 71. An
   index record is one such field, 1+30. */
enum { kEntry = 71, kRecord = 31, kOutSize = 1 << 16 };

/* Row and Check flush only after a whole row or line, so one may start just under kOutSize and
   must fit in the extra 4096 bytes. The longest line of Check is 9 + 255 * 4 + 1 = 1030 bytes. */
static char out[kOutSize + 4096];
static size_t out_len;

/* Status 9 stays apart from the 0 and 1 that the commands return and the 2 for wrong usage. */
static void Die(const char *what) {
  perror(what);
  exit(9);
}

/* A blocking write lock on the lock file of the board in dir (made where
   it is missing), as the program takes it: the lock file's descriptor. */
static int LockBoard(const char *dir) {
  char path[4096];
  snprintf(path, sizeof path, "%s/.qmparcel", dir);
  mkdir(path, 0775);
  snprintf(path, sizeof path, "%s/.qmparcel/lock", dir);
  int fd = open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  struct flock lock = {.l_type = F_WRLCK, .l_whence = SEEK_SET};
  if (fd < 0 || fcntl(fd, F_OFD_SETLKW, &lock) != 0) Die("lock");
  return fd;
}

/* One write may take only part of the buffer, so the loop goes on from where the last one stopped. */
static void Flush(void) {
  for (size_t at = 0; at < out_len;) {
    ssize_t n = write(1, out + at, out_len - at);
    if (n <= 0) Die("write");
    at += (size_t)n;
  }
  out_len = 0;
}

/* Makes no check for room; callers must keep out_len low enough by flushing. */
static void Put(const char *s, size_t n) {
  memcpy(out + out_len, s, n);
  out_len += n;
}

/* The UTF-8 glyph of every code page 437 byte from 0x80 up (or of the
   code page given). */
static uint16_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

/* b must be 0x80 or more. The table holds nothing below 0x80 or above 0xFFFF, so two and three
   byte forms are enough: 0x82 is U+00E9 and gives C3 A9, 0xC9 is U+2554 and gives E2 95 94. */
static void PutGlyph(uint8_t b) {
  unsigned cp = kHigh[b - 0x80];
  char *o = out + out_len;
  if (cp < 0x800) {
    o[0] = (char)(0xC0 | (cp >> 6));
    o[1] = (char)(0x80 | (cp & 0x3F));
    out_len += 2;
  } else {
    o[0] = (char)(0xE0 | (cp >> 12));
    o[1] = (char)(0x80 | ((cp >> 6) & 0x3F));
    o[2] = (char)(0x80 | (cp & 0x3F));
    out_len += 3;
  }
}

/* Text and CSV: printable ASCII as it is (copied in runs), controls as
   \xNN, the rest as glyphs. */
static void PutShown(const uint8_t *s, size_t n) {
  static const char hex[] = "0123456789ABCDEF";
  for (size_t i = 0; i < n;) {
    size_t run = i;
    while (run < n && s[run] >= 0x20 && s[run] < 0x7F) ++run;
    Put((const char *)s + i, run - i);
    if (run == n) return;
    uint8_t b = s[run];
    if (b >= 0x80)
      PutGlyph(b);
    else {
      char e[4] = {'\\', 'x', hex[b >> 4], hex[b & 15]};
      Put(e, 4);
    }
    i = run + 1;
  }
}

/* Only a comma or a quote calls for quoting; a CR or LF in the field cannot break the row, since
   PutShown writes it as \x0D or \x0A. The field A,"B" becomes "A,""B""". */
static void PutCsv(const uint8_t *s, size_t n) {
  if (!memchr(s, ',', n) && !memchr(s, '"', n)) {
    PutShown(s, n);
    return;
  }
  out[out_len++] = '"';
  for (size_t i = 0; i < n; ++i) {
    if (s[i] == '"') out[out_len++] = '"';
    PutShown(s + i, 1);
  }
  out[out_len++] = '"';
}

static void PutJson(const uint8_t *s, size_t n) {
  static const char hex[] = "0123456789abcdef";
  out[out_len++] = '"';
  for (size_t i = 0; i < n; ++i) {
    uint8_t b = s[i];
    if (b == '"' || b == '\\') {
      out[out_len++] = '\\';
      out[out_len++] = (char)b;
    } else if (b >= 0x20 && b < 0x7F)
      out[out_len++] = (char)b;
    else if (b >= 0x80)
      PutGlyph(b);
    else {
      char e[6] = {'\\', 'u', '0', '0', hex[b >> 4], hex[b & 15]};
      Put(e, 6);
    }
  }
  out[out_len++] = '"';
}

/* Fills digits from the end backwards, for n of zero or more; the do loop runs once even for 0, so
   that prints as "0". */
static void PutNumber(long n) {
  char digits[24], *d = digits + sizeof digits;
  do *--d = (char)('0' + n % 10);
  while ((n /= 10) > 0);
  Put(d, (size_t)(digits + sizeof digits - d));
}

/* A stored length beyond the slot counts as the full slot, so a damaged length byte cannot make a
   reader run into the next field: 200 in a name gives 30. */
static size_t Len(const uint8_t *field, size_t cap) { return field[0] < cap ? field[0] : cap; }

static void Row(char format, long number, const uint8_t *e) {
  /* The length bytes sit at 0, 31 and 67, each with its text one byte further on. */
  const uint8_t *name = e, *file = e + 31, *del = e + 67;
  size_t nl = Len(name, 30), fl = Len(file, 35), dl = Len(del, 3);
  if (format == 't') {
    PutNumber(number);
    Put(") ", 2);
    PutShown(name + 1, nl);
    /* The padding counts stored bytes, not written ones: a glyph of three UTF-8 bytes still counts
       as one, and so does a control shown as four characters. A full name of 30 keeps one blank
       after it. */
    memset(out + out_len, ' ', 31 - nl);
    out_len += 31 - nl;
    PutShown(del + 1, dl);
    memset(out + out_len, ' ', 10 - dl);
    out_len += 10 - dl;
    PutShown(file + 1, fl);
    out[out_len++] = '\n';
  } else if (format == 'c') {
    PutNumber(number);
    out[out_len++] = ',';
    PutCsv(name + 1, nl);
    out[out_len++] = ',';
    PutCsv(file + 1, fl);
    out[out_len++] = ',';
    PutCsv(del + 1, dl);
    Put("\r\n", 2);
  } else {
    /* The separator goes before each row, so no comma is left after the last; List writes the
       closing bracket. */
    Put(number == 1 ? "[\n" : ",\n", 2);
    Put("{\"number\":", 10);
    PutNumber(number);
    Put(",\"user\":", 8);
    PutJson(name + 1, nl);
    Put(",\"file\":", 8);
    PutJson(file + 1, fl);
    Put(",\"delete\":", 10);
    PutJson(del + 1, dl);
    out[out_len++] = '}';
  }
  if (out_len >= kOutSize) Flush();
}

static int List(const char *form, const char *path) {
  static uint8_t in[kEntry * 1024];
  const char format = form[0];
  int fd = open(path, O_RDONLY);
  if (fd < 0) Die("open");
  if (format == 'c') Put("number,user,file,delete\r\n", 25);
  long number = 0;
  size_t have = 0;
  for (ssize_t n; (n = read(fd, in + have, sizeof in - have)) > 0;) {
    have += (size_t)n;
    size_t at = 0;
    for (; at + kEntry <= have; at += kEntry) Row(format, ++number, in + at);
    /* Move the cut-off entry to the front so that the next read completes it. A read of 4096 bytes
       into an empty buffer gives 57 entries and leaves 49 bytes. Less than one entry is ever left,
       so there is room to read; a piece still left at the end of the file is not listed. */
    memmove(in, in + at, have - at);
    have -= at;
  }
  close(fd);
  /* With no rows nothing has opened the array, so the empty one is written whole. */
  if (format == 'j') Put(number ? "\n]\n" : "[]\n", number ? 3 : 3);
  Flush();
  return 0;
}

/* ---- the hash set of folded names ---- */

enum { kSlots = 1 << 17 };
/* Open addressing: a search for an absent name ends only at an unused slot, so the table must
   never fill. An index of 32,767 records takes at most a quarter of it. */
static struct {
  uint8_t len;
  char name[30];
} slots[kSlots];
static uint8_t used[kSlots];

static char Fold(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 32) : c; }

/* FNV-1a. The cast keeps bytes from 0x80 up from being sign-extended before the xor. */
static uint32_t Hash(const char *s, size_t n) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < n; ++i) h = (h ^ (uint8_t)s[i]) * 16777619u;
  return h;
}

/* The slot of the folded name: where it is, or the empty one it would take. */
static uint32_t Slot(const char *s, size_t n) {
  /* The mask stands in for a modulo because kSlots is a power of two; collisions step to the next
     slot and wrap at the end. */
  uint32_t i = Hash(s, n) & (kSlots - 1);
  while (used[i] && !(slots[i].len == n && memcmp(slots[i].name, s, n) == 0)) i = (i + 1) & (kSlots - 1);
  return i;
}

/* The caller gets the buffer and, in size, the bytes really read. The extra byte keeps the request
   above zero for an empty file. */
static char *ReadAll(const char *path, size_t *size) {
  int fd = open(path, O_RDONLY);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) Die(path);
  char *bytes = malloc((size_t)st.st_size + 1);
  size_t got = 0;
  for (ssize_t n; got < (size_t)st.st_size && (n = read(fd, bytes + got, (size_t)st.st_size - got)) > 0;)
    got += (size_t)n;
  close(fd);
  *size = got;
  return bytes;
}

/* Every name of the user index, folded, into the hash set. */
static void LoadIndex(const char *index_path) {
  size_t size;
  char *index = ReadAll(index_path, &size);
  for (size_t at = 0; at + kRecord <= size; at += kRecord) {
    size_t n = Len((const uint8_t *)index + at, 30);
    char folded[30];
    for (size_t i = 0; i < n; ++i) folded[i] = Fold(index[at + 1 + i]);
    uint32_t s = Slot(folded, n);
    used[s] = 1;
    slots[s].len = (uint8_t)n;
    memcpy(slots[s].name, folded, n);
  }
}

/* Whether a name (its first 30 bytes count) is in the hash set. */
static int OnBoard(const char *name, size_t n) {
  size_t key = n < 30 ? n : 30;
  char folded[30];
  for (size_t i = 0; i < key; ++i) folded[i] = Fold(name[i]);
  return used[Slot(folded, key)];
}

static int Check(const char *index_path, const char *group_path) {
  size_t group_size;
  LoadIndex(index_path);
  char *group = ReadAll(group_path, &group_size);
  long names = 0, missing = 0;
  for (size_t at = 0; at < group_size && group[at] != 26;) {
    size_t end = at;
    while (end < group_size && group[end] != '\r' && group[end] != '\n' && group[end] != 26) ++end;
    size_t n = end - at < 255 ? end - at : 255;
    int found = OnBoard(group + at, n);
    Put(found ? "found    " : "missing  ", 9);
    if (n == 0)
      Put("(blank line)", 12);
    else
      PutShown((const uint8_t *)group + at, n);
    out[out_len++] = '\n';
    if (out_len >= kOutSize) Flush();
    ++names;
    missing += !found;
    at = end;
    if (at < group_size && group[at] == '\r') ++at;
    if (at < group_size && group[at] == '\n') ++at;
  }
  char line[80];
  Put(line, (size_t)snprintf(line, sizeof line, "%ld name%s: %ld found, %ld missing.\n", names, names == 1 ? "" : "s",
                             names - missing, missing));
  Flush();
  return missing != 0;
}

/* ---- the changes ---- */

static void SyncDirOf(const char *path) {
  char dir[4096];
  const char *slash = strrchr(path, '/');
  /* Everything before the last slash, or "." for a bare file name. */
  snprintf(dir, sizeof dir, "%.*s", slash ? (int)(slash - path) : 1, slash ? path : ".");
  int fd = open(dir, O_RDONLY | O_DIRECTORY);
  if (fd < 0 || fsync(fd) != 0) Die("fsync dir");
  close(fd);
}

static int Create(const char *path, const char *index_path) {
  static char in[1 << 16];
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0) Die("create");
  LoadIndex(index_path);
  long names = 0, unknown = 0;
  size_t have = 0;
  for (ssize_t n; (n = read(0, in + have, sizeof in - have)) > 0;) {
    have += (size_t)n;
    size_t at = 0;
    for (char *nl; (nl = memchr(in + at, '\n', have - at)) != NULL; at = (size_t)(nl - in) + 1) {
      size_t len = (size_t)(nl - in) - at;
      if (len > 0 && in[at + len - 1] == '\r') --len;
      if (len == 0) continue;
      Put(in + at, len);
      Put("\r\n", 2);
      ++names;
      unknown += !OnBoard(in + at, len < 255 ? len : 255);
      if (out_len >= kOutSize) {
        for (size_t w = 0; w < out_len;) w += (size_t)write(fd, out + w, out_len - w);
        out_len = 0;
      }
    }
    memmove(in, in + at, have - at);
    have -= at;
  }
  for (size_t w = 0; w < out_len;) w += (size_t)write(fd, out + w, out_len - w);
  out_len = 0;
  if (fsync(fd) != 0) Die("fsync");
  close(fd);
  SyncDirOf(path);
  const char *name = strrchr(path, '/') ? strrchr(path, '/') + 1 : path;
  printf("%s created with %ld name%s.\n", name, names, names == 1 ? "" : "s");
  if (unknown == 1)
    printf("1 of them is not on the board: 'qmparcel group check %c' lists it.\n", name[strlen(name) - 1]);
  else if (unknown > 1)
    printf("%ld of them are not on the board: 'qmparcel group check %c' lists them.\n", unknown,
           name[strlen(name) - 1]);
  return 0;
}

static int Add(const char *index_path, const char *user, const char *send) {
  size_t size, n = strlen(user);
  char *index = ReadAll(index_path, &size);
  int found = 0;
  for (size_t at = 0; at + kRecord <= size && !found; at += kRecord) {
    size_t len = Len((const uint8_t *)index + at, 30), i = 0;
    while (len == n && i < n && Fold(index[at + 1 + i]) == user[i]) ++i;
    found = len == n && i == n;
  }
  int file = open(send, O_RDWR);
  if (!found || file < 0) Die("user or file");
  close(file);
  int lock = LockBoard(".");
  int dir = open(".", O_RDONLY | O_DIRECTORY);
  if (dir < 0) Die("directory");
  int list = open("QMRL.LST", O_RDWR | O_CREAT, 0666);
  struct stat st;
  if (list < 0 || fstat(list, &st) != 0) Die("list");
  uint8_t entry[kEntry] = {0};
  entry[0] = (uint8_t)n;
  memcpy(entry + 1, user, n);
  entry[31] = (uint8_t)strlen(send);
  memcpy(entry + 32, send, entry[31]);
  entry[67] = 2;
  memcpy(entry + 68, "NO", 2);
  if (pwrite(list, entry, kEntry, st.st_size / kEntry * kEntry) != kEntry || fsync(list) != 0 || fsync(dir) != 0)
    Die("append");
  close(list);
  close(dir);
  close(lock);
  printf("1 entry written for %s.\n", user);
  return 0;
}

/* The entry of a flag list: name, file and delete answer, each length-prefixed. */
static void FillEntry(uint8_t *entry, const char *name, size_t n, const char *send, const char *answer) {
  memset(entry, 0, kEntry);
  entry[0] = (uint8_t)n;
  for (size_t i = 0; i < n; ++i) entry[1 + i] = (uint8_t)Fold(name[i]);
  entry[31] = (uint8_t)strlen(send);
  memcpy(entry + 32, send, entry[31]);
  entry[67] = (uint8_t)strlen(answer);
  memcpy(entry + 68, answer, entry[67]);
}

static void WriteOut(int fd, const char *bytes, size_t n) {
  for (size_t at = 0; at < n;) {
    ssize_t w = write(fd, bytes + at, n - at);
    if (w <= 0) Die("write");
    at += (size_t)w;
  }
}

static int Group(const char *group_path, const char *send) {
  size_t size;
  char *group = ReadAll(group_path, &size);
  int file = open(send, O_RDWR);
  if (file < 0) Die("file");
  close(file);
  const int lock = LockBoard(".");
  int dir = open(".", O_RDONLY | O_DIRECTORY);
  if (dir < 0) Die("dir");
  int list = open("QMRL.LST", O_WRONLY | O_CREAT, 0666);
  struct stat st;
  if (list < 0 || fstat(list, &st) != 0 || lseek(list, st.st_size / kEntry * kEntry, SEEK_SET) < 0) Die("list");
  static uint8_t block[kEntry * 512];
  size_t have = 0;
  long written = 0;
  for (size_t at = 0; at < size && group[at] != 26;) {
    size_t end = at;
    while (end < size && group[end] != '\r' && group[end] != '\n' && group[end] != 26) ++end;
    FillEntry(block + have, group + at, end - at < 30 ? end - at : 30, send, "NO");
    have += kEntry;
    ++written;
    if (have == sizeof block) {
      WriteOut(list, (const char *)block, have);
      have = 0;
    }
    at = end;
    if (at < size && group[at] == '\r') ++at;
    if (at < size && group[at] == '\n') ++at;
  }
  WriteOut(list, (const char *)block, have);
  if (fsync(list) != 0 || fsync(dir) != 0) Die("fsync");
  close(list);
  close(dir);
  close(lock);
  printf("%ld entries written for group %c.\n", written, group_path[strlen(group_path) - 1]);
  return 0;
}

static int Clear(const char *user) {
  const int lock = LockBoard(".");
  int dir = open(".", O_RDONLY | O_DIRECTORY);
  if (dir < 0) Die("dir");
  size_t size, kept = 0, n = strlen(user);
  uint8_t *list = (uint8_t *)ReadAll("QMRL.LST", &size);
  int scratch = open("QMRL.NEW", O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (scratch < 0) Die("create");
  for (size_t at = 0; at + kEntry <= size; at += kEntry) {
    size_t len = Len(list + at, 30), i = 0;
    while (len == n && i < n && Fold((char)list[at + 1 + i]) == Fold(user[i])) ++i;
    if (len == n && i == n) continue;
    memmove(list + kept, list + at, kEntry);
    kept += kEntry;
  }
  WriteOut(scratch, (const char *)list, kept);
  if (fsync(scratch) != 0 || fsync(dir) != 0) Die("fsync");
  close(scratch);
  if (unlink("QMRL.BAK") == 0 && fsync(dir) != 0) Die("fsync");
  if (link("QMRL.LST", "QMRL.BAK") != 0 || fsync(dir) != 0) Die("link");
  if (rename("QMRL.NEW", "QMRL.LST") != 0 || fsync(dir) != 0) Die("rename");
  close(dir);
  close(lock);
  printf("%zu entries removed for %s; the list before is QMRL.BAK.\n", (size / kEntry * kEntry - kept) / kEntry, user);
  return 0;
}

/* ---- history ---- */

enum { kMostSnapshots = 4096 };
static long kept_lst[kMostSnapshots], kept_grp[kMostSnapshots];
static size_t kept_lst_n, kept_grp_n;

static int Has(const long *numbers, size_t n, long number) {
  for (size_t i = 0; i < n; ++i)
    if (numbers[i] == number) return 1;
  return 0;
}

/* The snapshots kept: NNNNNN.LST and NNNNNN.GRP. */
static void ListSnapshots(const char *dir_path) {
  DIR *dir = opendir(dir_path);
  if (dir == NULL) Die("opendir");
  for (struct dirent *e; (e = readdir(dir)) != NULL;) {
    const char *dot = strchr(e->d_name, '.');
    if (dot == NULL || dot - e->d_name < 6 || strlen(dot) != 4) continue;
    long number = strtol(e->d_name, NULL, 10);
    if (strcmp(dot, ".LST") == 0 && kept_lst_n < kMostSnapshots) kept_lst[kept_lst_n++] = number;
    if (strcmp(dot, ".GRP") == 0 && kept_grp_n < kMostSnapshots) kept_grp[kept_grp_n++] = number;
  }
  closedir(dir);
}

static int HexValue(char c) {
  return c >= '0' && c <= '9'   ? c - '0'
         : c >= 'A' && c <= 'F' ? c - 'A' + 10
         : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                : -1;
}

/* A journal field shown: its \xNN of a byte that is not printable read back,
   then every byte shown as the listing shows it. */
static void PutField(const char *s, size_t n) {
  size_t start = 0;
  for (size_t i = 0; i < n; ++i) {
    if (s[i] != '\\' || i + 3 >= n || s[i + 1] != 'x' || HexValue(s[i + 2]) < 0 || HexValue(s[i + 3]) < 0) continue;
    uint8_t b = (uint8_t)(HexValue(s[i + 2]) * 16 + HexValue(s[i + 3]));
    if (b >= 0x20 && b < 0x7F) continue;
    PutShown((const uint8_t *)s + start, i - start);
    PutShown(&b, 1);
    start = i + 4;
    i += 3;
  }
  PutShown((const uint8_t *)s + start, n - start);
}

static int EndsWith(const char *s, size_t n, const char *tail, size_t *cut) {
  size_t t = strlen(tail);
  if (n < t || memcmp(s + n - t, tail, t) != 0) return 0;
  *cut = n - t;
  return 1;
}

/* The number of count digits at text, or -1 (sscanf would run strlen over the
   whole journal behind the field at every line). */
static int Digits(const char *text, int count) {
  int value = 0;
  for (int i = 0; i < count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

/* A journal time (UTC, "2026-12-23T10:15:02Z") as local time with its offset. */
static void PutLocalTime(const char *utc) {
  struct tm tm = {0};
  tm.tm_year = Digits(utc, 4) - 1900;
  tm.tm_mon = Digits(utc + 5, 2) - 1;
  tm.tm_mday = Digits(utc + 8, 2);
  tm.tm_hour = Digits(utc + 11, 2);
  tm.tm_min = Digits(utc + 14, 2);
  tm.tm_sec = Digits(utc + 17, 2);
  if (tm.tm_year < 0 || tm.tm_mon < 0 || tm.tm_mday < 0 || tm.tm_hour < 0 || tm.tm_min < 0 || tm.tm_sec < 0) {
    Put(utc, 20);
    return;
  }
  const time_t when = timegm(&tm);
  struct tm local;
  localtime_r(&when, &local);
  const long offset = local.tm_gmtoff / 60, minutes = offset < 0 ? -offset : offset;
  char text[40];
  size_t n = strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  n += (size_t)snprintf(text + n, sizeof text - n, "%c%02ld:%02ld", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
  Put(text, n);
}

static void HistoryLine(const char *line, size_t n) {
  const char *field[7];
  size_t len[7], count = 0, start = 0;
  for (size_t i = 0; i <= n && count < 8; ++i)
    if (i == n || line[i] == '\t') {
      if (count < 7) {
        field[count] = line + start;
        len[count] = i - start;
      }
      ++count;
      start = i + 1;
    }
  if (count != 7 || len[0] != 20) return;
  long number = strtol(field[1], NULL, 10);
  size_t cut = len[6];
  const char *state = "";
  if (EndsWith(field[6], len[6], "; snapshot stored", &cut)) {
    const int lst = len[5] == 8 && memcmp(field[5], "QMRL.LST", 8) == 0;
    state = Has(lst ? kept_lst : kept_grp, lst ? kept_lst_n : kept_grp_n, number) ? "  (snapshot kept)"
                                                                                  : "  (snapshot missing)";
  } else if (EndsWith(field[6], len[6], "; snapshot pruned", &cut)) {
    state = "  (snapshot pruned)";
  } else if (EndsWith(field[6], len[6], "; no file before", &cut)) {
    state = "  (no file before)";
  }
  len[6] = cut;
  PutNumber(number);
  Put("  ", 2);
  PutLocalTime(field[0]);
  const int order[5] = {2, 3, 4, 5, 6};
  for (int i = 0; i < 5; ++i) {
    Put("  ", 2);
    PutField(field[order[i]], len[order[i]]);
  }
  Put(state, strlen(state));
  out[out_len++] = '\n';
  if (out_len >= kOutSize) Flush();
}

static int History(const char *dir_path) {
  char path[4096];
  snprintf(path, sizeof path, "%s/journal", dir_path);
  size_t size;
  char *journal = ReadAll(path, &size);
  ListSnapshots(dir_path);
  for (size_t at = 0; at < size;) {
    const char *nl = memchr(journal + at, '\n', size - at);
    if (nl == NULL) break;
    HistoryLine(journal + at, (size_t)(nl - journal) - at);
    at = (size_t)(nl - journal) + 1;
  }
  Flush();
  return 0;
}

static int Lock(const char *path) {
  LockBoard(path);
  return 0;
}

static int Lease(const char *path) {
  int fd = open(path, O_RDWR), watch = inotify_init1(IN_CLOEXEC);
  /* The watch is set before the lease is first tried, so a close that falls between a refusal and
     the read is queued and not lost. */
  if (fd < 0 || watch < 0 || inotify_add_watch(watch, path, IN_CLOSE) < 0) Die("lease");
  char events[4096];
  /* A write lease is refused while the file is open elsewhere. Each refusal sleeps in read until
     some close is reported, then tries again, with no polling. */
  while (fcntl(fd, F_SETLEASE, F_WRLCK) != 0)
    if (read(watch, events, sizeof events) <= 0) Die("inotify");
  fcntl(fd, F_SETLEASE, F_UNLCK);
  return 0;
}

int main(int argc, char **argv) {
  if ((argc == 4 || argc == 5) && strcmp(argv[1], "list") == 0) {
    if (argc == 5) {
      char *at = argv[4];
      for (int i = 0; i < 128; ++i, ++at) kHigh[i] = (uint16_t)strtoul(at, &at, 16);
    }
    return List(argv[2], argv[3]);
  }
  if (argc == 4 && strcmp(argv[1], "check") == 0) return Check(argv[2], argv[3]);
  if (argc == 4 && strcmp(argv[1], "create") == 0) return Create(argv[2], argv[3]);
  if (argc == 5 && strcmp(argv[1], "add") == 0) return Add(argv[2], argv[3], argv[4]);
  if (argc == 4 && strcmp(argv[1], "group") == 0) return Group(argv[2], argv[3]);
  if (argc == 3 && strcmp(argv[1], "clear") == 0) return Clear(argv[2]);
  if (argc == 3 && strcmp(argv[1], "history") == 0) return History(argv[2]);
  if (argc == 3 && strcmp(argv[1], "lock") == 0) return Lock(argv[2]);
  if (argc == 3 && strcmp(argv[1], "lease") == 0) return Lease(argv[2]);
  fprintf(stderr,
          "usage: floor_cli list text|csv|json LIST | check INDEX GROUP | create GROUP INDEX | "
          "add INDEX USER FILE | group GROUP FILE | clear USER | history DIR | lock DIR | lease FILE\n");
  return 2;
}
