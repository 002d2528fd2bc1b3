// The yardstick compare.py sets beside `cardtool compose`: one plain read of the whole file into
// memory fresh from the system, by one thread, as the simplest program that holds the photo
// would do it. Touches nothing but the bytes.
//   read_whole FILE
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: read_whole FILE\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  auto* fresh = static_cast<char*>(std::malloc(size ? size : 1));
  std::size_t done = 0;
  while (fresh && done < size) {
    const ssize_t n = read(fd, fresh + done, size - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (!fresh || done != size) {
    std::fprintf(stderr, "read_whole: cannot read %s\n", argv[1]);
    return 1;
  }
  // The last byte decides the exit status, so no compiler can leave the read out.
  return size && fresh[size - 1] == 0x7F ? 3 : 0;
}
