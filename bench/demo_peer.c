/* The demonstration's stdio calls and nothing else: the peer against which
   the whole zeph-demo process is measured. */
#include <stdio.h>

int main(void) {
  static const char* const images[] = {" 3.49871E+01", " 3.49871E+01", " 3.499E+01", " 3.499E+01", "34.987"};
  static const size_t lengths[] = {12, 12, 10, 10, 6};
  if (setvbuf(stdout, NULL, _IONBF, 0) != 0 || setvbuf(stderr, NULL, _IONBF, 0) != 0) return 1;
  for (int i = 0; i < 5; ++i) {
    if (fwrite(images[i], lengths[i], 1, stdout) != 1 || fputc('\n', stdout) == EOF) return 1;
  }
  return 0;
}
