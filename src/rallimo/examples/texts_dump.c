/* Prints what the decoder makes of score packets, through rallimo.h only, so
 * that builds for different systems can be compared line by line: for each
 * packet file, for every length from the header on, the result, the message
 * text (from the language pack), the set scores and the game score.
 *
 *   rallimo_texts_dump PACKET ...
 */
#include <stdio.h>
#include <string.h>

#include "rallimo.h"

enum { kHeaderLength = 401 };

static void dump(const char *name, const uint8_t *packet, int32_t size) {
  TScoreHandle scorer = CreateScoreObject();
  char text[RALLIMO_MESSAGE_TEXT_SIZE];
  char score_a[64], score_b[64], points[64];
  int32_t court = packet[302] > '0' ? packet[302] : 1;
  int32_t length;
  ScorerSetCourt(scorer, court);
  for (length = kHeaderLength; length <= size; ++length) {
    const int32_t taken = DoScorePacket(scorer, packet, length, text);
    const char *a = GetScore(scorer, 1, 0, score_a, sizeof score_a);
    const char *b = GetScore(scorer, 1, 1, score_b, sizeof score_b);
    const char *p = GetPoints(scorer, 1, 0, points, sizeof points);
    printf("%s %d %d [%s] [%s|%s] [%s]\n", name, (int)length, (int)taken, taken ? text : "", a ? a : "", b ? b : "",
           p ? p : "");
  }
  DeleteScoreObject(scorer);
}

int main(int argc, char **argv) {
  int i;
  for (i = 1; i < argc; ++i) {
    static uint8_t packet[RALLIMO_MAX_PACKET];
    FILE *in = fopen(argv[i], "rb");
    size_t size;
    const char *name = strrchr(argv[i], '/') ? strrchr(argv[i], '/') + 1 : argv[i];
    if (strrchr(name, '\\')) name = strrchr(name, '\\') + 1;
    if (in == NULL) {
      fprintf(stderr, "cannot open %s\n", argv[i]);
      return 1;
    }
    size = fread(packet, 1, sizeof packet, in);
    fclose(in);
    dump(name, packet, (int32_t)size);
  }
  return 0;
}
