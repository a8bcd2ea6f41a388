/* The C peer of zeph-image's bulk mode: reads lines of single-precision
   bit patterns (0xXXXXXXXX), or with the argument "decimal" lines of
   decimals read by strtof, and prints each with snprintf("%12.5LE\n"). */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
  const int decimal = argc > 1 && strcmp(argv[1], "decimal") == 0;
  char line[64], out[64];
  while (fgets(line, sizeof line, stdin) != NULL) {
    float value;
    if (decimal) {
      value = strtof(line, NULL);
    } else {
      const uint32_t bits = (uint32_t)strtoul(line, NULL, 16);
      memcpy(&value, &bits, sizeof value);
    }
    const int length = snprintf(out, sizeof out, "%12.5LE\n", (long double)value);
    if (length < 0 || fwrite(out, (size_t)length, 1, stdout) != 1) return 1;
  }
  return ferror(stdin) ? 1 : 0;
}
