/* Follows two courts: one scorer per court, a packet for each, and, per
 * packet, the scoreboard line, the game score, the message text and the
 * statistics table read back through rallimo.h. */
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

/* The statistics table: one line per figure, side A and side B of the whole
 * match (block 0) and of set 1. */
static void show_statistics(TScoreHandle scorer) {
  static const char* const kRows[15] = {"aces", "double faults", "first serves in %", "first-serve points won",
                                        "second-serve points won", "break points saved", "service games",
                                        "1st-serve return won", "2nd-serve return won", "break points converted",
                                        "return games", "service points won", "return points won",
                                        "total points won", "second-serve aces"};
  const TStatsTable* table = GetStatsData2(scorer);
  if (table == NULL) return;
  printf("  %-24s %9s %9s %9s %9s\n", "", "match A", "match B", "set 1 A", "set 1 B");
  for (int row = 0; row < 15; ++row) {
    printf("  %-24s %9s %9s %9s %9s\n", kRows[row], table->cells[0][0][row], table->cells[1][0][row],
           table->cells[0][1][row], table->cells[1][1][row]);
  }
}

/* One packet: the scoreboard line, the game score and the message text. */
static void take_packet(TScoreHandle scorer, const char* label, const uint8_t* packet, int32_t n) {
  char message[RALLIMO_MESSAGE_TEXT_SIZE];
  char line[64];
  char game[16];
  if (!DoScorePacket(scorer, packet, n, message)) {
    printf("%s: packet not for this court\n", label);
    return;
  }
  printf("%s: score %s | game %s | message \"%s\"\n", label, GetScore(scorer, 0, 0, line, sizeof line),
         GetPoints(scorer, 1, 0, game, sizeof game), message);
  show_statistics(scorer);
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

  EnableStatsData(court1, 1);
  EnableStatsData(court2, 1);

  int32_t n = build_packet(packet, sizeof packet, '1', "Orvan", "Belmo", "AAAABBBBAAAB");
  printf("court 1 packet taken by court 2: %d\n", (int)DoScorePacket(court2, packet, n, NULL));
  take_packet(court1, "court 1", packet, n);
  n = build_packet(packet, sizeof packet, '2', "Tarsk", "Quill", "FFAAABBBFC");
  take_packet(court2, "court 2", packet, n);
  n = build_packet(packet, sizeof packet, '2', "Tarsk", "Quill", "FFAAABBBFCABBF");
  take_packet(court2, "court 2", packet, n);

  show(court1, "court 1");
  show(court2, "court 2");
  DeleteScoreObject(court1);
  DeleteScoreObject(court2);
  return 0;
}
