/* Creates a scorer, reads the version and a game point string. */
#include <stdio.h>
#include <string.h>

#include <rallimo.h>

int main(void) {
  TScoreHandle s = CreateScoreObject();
  if (s == NULL || ScorerGetCourt(s) != 1) return 1;
  DeleteScoreObject(s);
  if (strcmp(GameStr(2), "30") != 0) return 1;
  printf("rallimo ok: %s\n", GetDllVersion());
  return 0;
}
