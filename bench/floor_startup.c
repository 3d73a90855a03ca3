/* The floor of the start-up time on the program's own C library: the
   bytes the program writes to reach its menu (read from the file given),
   written in one write with the terminal in raw mode, then one key waited
   for. Linked as the program is (a static PIE, or on the shared C library
   for the package's build), so the difference is the program's own work.
   Built for the benchmarks only. */
#define _DEFAULT_SOURCE
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

int main(int argc, char **argv) {
  static char bytes[1 << 16];
  if (argc != 2) return 2;
  int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  ssize_t size = fd < 0 ? -1 : read(fd, bytes, sizeof bytes);
  if (size <= 0) return 1;
  close(fd);
  struct termios saved, raw;
  if (tcgetattr(0, &saved) != 0) return 1;
  raw = saved;
  cfmakeraw(&raw);
  tcsetattr(0, TCSANOW, &raw);
  if (write(1, bytes, (size_t)size) != size) return 1;
  char key;
  (void)!read(0, &key, 1);
  tcsetattr(0, TCSANOW, &saved);
  return 0;
}
