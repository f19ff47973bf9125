// Swaps two paths in one step (renameat2 with RENAME_EXCHANGE): the soak
// puts a directory in a log's place, and the log back, with no moment at
// which the path is free, so the program's next append can never make a new
// log there in between.
// Usage: swap_paths PATH_A PATH_B
#include <fcntl.h>
#include <stdio.h>

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: swap_paths PATH_A PATH_B\n");
    return 2;
  }
  if (renameat2(AT_FDCWD, argv[1], AT_FDCWD, argv[2], RENAME_EXCHANGE) != 0) {
    perror("swap_paths");
    return 1;
  }
  return 0;
}
