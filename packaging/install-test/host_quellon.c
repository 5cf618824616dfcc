/* Creates an instance, reads an error text, disposes the instance. */
#include <stdio.h>
#include <string.h>

#include <quellon.h>

int main(void) {
  int32_t err = -1;
  TQuellonHandle h = NewInstance(7, &err);
  if (h == 0 || err != errZero) return 1;
  DisposeInstance(h);
  if (strcmp(ErrorText(errNoAck), "Comms message not acknowledged.") != 0) return 1;
  printf("quellon ok\n");
  return 0;
}
