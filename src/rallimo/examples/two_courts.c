/* Follows two courts: one scorer per court, a packet for each, and the
 * scores, points and server read back through rallimo.h. */
#include <stdio.h>
#include <string.h>

#include "rallimo.h"

enum { kHeaderLength = 401 };

/* A packet as the scoring equipment sends it: header, then the codes. */
static int32_t build_packet(uint8_t* packet, size_t size, char court, const char* name_a, const char* name_b,
                            const char* codes) {
  size_t n = strlen(codes);
  if (kHeaderLength + n > size) return 0;
  memset(packet, ' ', kHeaderLength);
  memcpy(packet + 10, name_a, strlen(name_a) < 20 ? strlen(name_a) : 20);
  memcpy(packet + 30, name_b, strlen(name_b) < 20 ? strlen(name_b) : 20);
  packet[206] = '3'; /* best of three sets */
  packet[207] = '1'; /* standard format */
  packet[208] = '1'; /* singles */
  packet[211] = '1'; /* side A serves first */
  packet[302] = (uint8_t)court;
  memcpy(packet + kHeaderLength, codes, n);
  return (int32_t)(kHeaderLength + n);
}

static void show(TScoreHandle scorer, const char* label) {
  TScoreRecord record;
  int32_t server = -1;
  int32_t points = 0;
  ScoreRead(scorer, &record, &server, &points);
  printf("%s: court %d, sets %d-%d, games", label, (int)ScorerGetCourt(scorer), record.setsWon[0],
         record.setsWon[1]);
  for (int k = 0; k < record.setNumber && k < 5; ++k) printf(" %d-%d", record.games[k][0], record.games[k][1]);
  printf(", game %s-%s%s, server %d, points played %d\n", GameStr(record.gamePoints[0]),
         GameStr(record.gamePoints[1]), IsTiebreak(scorer) ? " (tie-break)" : "", (int)server, (int)points);
}

int main(void) {
  static uint8_t packet[RALLIMO_MAX_PACKET];
  TScoreHandle court1 = CreateScoreObject();
  TScoreHandle court2 = CreateScoreObject();
  if (court1 == NULL || court2 == NULL) return 1;
  ScorerSetCourt(court1, '1');
  ScorerSetCourt(court2, '2');
  printf("librallimo %s\n", GetDllVersion());

  int32_t n = build_packet(packet, sizeof packet, '1', "Orvan", "Belmo", "AAAABBBBACAA");
  printf("court 1 packet taken by court 1: %d, by court 2: %d\n", (int)DoScorePacket(court1, packet, n, NULL),
         (int)DoScorePacket(court2, packet, n, NULL));
  n = build_packet(packet, sizeof packet, '2', "Tarsk", "Quill", "FFAAABBBFCAB");
  printf("court 2 packet taken by court 2: %d\n", (int)DoScorePacket(court2, packet, n, NULL));

  show(court1, "court 1");
  show(court2, "court 2");
  DeleteScoreObject(court1);
  DeleteScoreObject(court2);
  return 0;
}
