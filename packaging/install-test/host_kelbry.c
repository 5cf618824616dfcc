/* Reads an error text of the legacy library. */
#include <stdio.h>

#include <kelbry.h>

int main(void) {
  const char *text = ErrorText(0);
  if (text == NULL) return 1;
  printf("kelbry ok: %s\n", text);
  return 0;
}
