/* librallimo: tennis score decoder.
 *
 * The scoring equipment sends, per court, a packet holding the whole match so
 * far: a 401-byte header and one code byte per scoring event. A host creates
 * one scorer per court it follows, sets the scorer's court, hands it every
 * packet it receives and reads back the score record, point facts and texts.
 *
 * Error model: a handle is checked against the library's table of live
 * handles before anything behind it is read. With an invalid handle an export
 * does nothing and returns -1 (side, server, court and similar indexes) or
 * 0/null (everything else). Out-parameters may be null. Booleans are 0 or 1.
 *
 * Threads: the library starts no threads. A scorer must be used by one thread
 * at a time; different scorers may be used on different threads. Callbacks
 * run synchronously on the thread that called DoScorePacket, inside that call;
 * pointers passed to them are valid only during the call. A callback may call
 * the scorer's getters and may delete the scorer (no further callbacks then
 * fire); a nested DoScorePacket on the same scorer is refused (returns 0).
 */
#ifndef RALLIMO_H
#define RALLIMO_H

#include <stddef.h>
#include <stdint.h>

#include "sportdevice/callconv.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A scorer handle. Allocated and owned by the library; the host never reads it. */
typedef void* TScoreHandle;

/* Smallest packet accepted (after trailing zero bytes are dropped) and the
 * largest; a longer packet is refused. */
#define RALLIMO_MIN_PACKET 99
#define RALLIMO_MAX_PACKET 2000

/* The longest message text DoScorePacket writes, terminator included: a host
 * passing a text buffer to DoScorePacket must give at least this many bytes.
 * Longer compositions are cut to it. */
#define RALLIMO_MESSAGE_TEXT_SIZE 512

/* Point kinds (kind out-parameters and the callbacks' kind argument). */
#define RALLIMO_POINT_KIND_NONE (-1)
#define RALLIMO_POINT_KIND_ACE 0
#define RALLIMO_POINT_KIND_WON 1
#define RALLIMO_POINT_KIND_DOUBLE_FAULT 2
#define RALLIMO_POINT_KIND_CODED 3
#define RALLIMO_POINT_KIND_AWARDED 4

/* How the match ended (GetResultType). */
#define RALLIMO_RESULT_IN_PROGRESS 0
#define RALLIMO_RESULT_COMPLETED 1
#define RALLIMO_RESULT_DEFAULT 2
#define RALLIMO_RESULT_RETIRED 3
#define RALLIMO_RESULT_DECIDING_POINT 6

/* The score record (99 bytes, no padding). Pairs hold side A at the lower
 * offset, side B at the next. All counters are unsigned 8-bit. */
typedef struct TScoreRecord {
  uint8_t startMarker;             /*  0: 0xF7 */
  uint8_t court;                   /*  1 */
  uint8_t typeMarker;              /*  2: 0x62 'b' */
  uint8_t headerBytes5to8[4];      /*  3 */
  uint8_t headerByte9;             /*  7 */
  uint8_t setsWon[2];              /*  8 */
  uint8_t games[5][2];             /* 10: games of set k at [k-1] */
  uint8_t gamePoints[2];           /* 20: 0,1,2,3,4 = 0,15,30,40,adv; tie-break points in a tie-break */
  uint8_t tiebreakPoints[5][2];    /* 22: tie-break points of set k at [k-1] */
  uint8_t rotationIndex;           /* 32: slot of serveOrder that serves */
  uint8_t serveOrder;              /* 33: four 2-bit player codes, slot n in bits 2n, 2n+1 */
  uint8_t setDuration[5][3];       /* 34: hours, minutes, seconds of set k at [k-1] */
  uint8_t reserved49[9];           /* 49 */
  uint8_t setPoints[2];            /* 58 */
  uint8_t matchPoints[2];          /* 60 */
  uint8_t firstServePointsWon[2];  /* 62 */
  uint8_t pointsWon[2];            /* 64 */
  uint8_t reserved66[4];           /* 66 */
  uint8_t breakPointsWon[2];       /* 70 */
  uint8_t reserved72[2];           /* 72 */
  uint8_t firstServesIn[2];        /* 74 */
  uint8_t servicePoints[2];        /* 76 */
  uint8_t doubleFaults[2];         /* 78 */
  uint8_t aces[2];                 /* 80 */
  uint8_t servicePointsWon[2];     /* 82 */
  uint8_t breakPointChances[2];    /* 84 */
  uint8_t reserved86[3];           /* 86 */
  uint8_t setNumber;               /* 89: set in play; after the match the last set played */
  uint8_t headerNumbers[3];        /* 90 */
  uint8_t tiebreakRotationIndex;   /* 93 */
  uint8_t flags;                   /* 94: bit 7 tie-break in progress, bit 1 side B serving */
  uint8_t matchState;              /* 95: 1-5 set in play; 6/7 won by A/B; 8/9 awarded to A/B;
                                            10/11 won by A/B on a deciding point */
  uint8_t courtCopy;               /* 96 */
  uint8_t checksum;                /* 97: sum of bytes 0-96 modulo 128 */
  uint8_t endMarker;               /* 98: 0xF0 */
} TScoreRecord;

/* Statistics tables: cells of at most 20 characters plus terminator,
 * [side][block][row]; block 0 is the whole match, block k set k. A blank cell
 * holds " ". Rows: 0 aces, 1 double faults, 2 first serves in (percent),
 * 3 first-serve points won, 4 second-serve points won, 5 break points saved,
 * 6 service games, 7 first-serve return points won, 8 second-serve return
 * points won, 9 break points converted, 10 return games, 11 service points
 * won, 12 return points won, 13 total points won, 14 aces on a second serve
 * (full table only). Each accepted packet rewrites blocks 0 to the number of
 * sets: sets not reached are blank; blocks beyond the number of sets keep what
 * they held. */
typedef struct TStatsTable {
  char cells[2][6][15][21];
} TStatsTable;                     /* 3780 bytes */

typedef struct TStatsTableShort {
  char cells[2][6][14][21];
} TStatsTableShort;                /* 3528 bytes, the host's buffer for GetStatsData */

/* Called once per code byte or command read from a packet.
 * index: 0, 1, 2, ... within the packet; user: the value given to
 * SetScoreCallback2; item: the code byte or the whole command just read (at
 * most 78 characters, terminated); server: player code to serve next
 * (0/1 side A, 2/3 side B). */
typedef void(SPORTDEVICE_CALL* TScoreCallback2)(int32_t index, intptr_t user, const char* item,
                                                int32_t pointsPlayed, int32_t pointWinner,
                                                int32_t keystrokeKind, int32_t server,
                                                const TScoreRecord* record);

/* The same without the item text; user is the value given to SetScoreCallback. */
typedef void(SPORTDEVICE_CALL* TScoreCallback)(int32_t index, int32_t user, int32_t pointsPlayed,
                                               int32_t pointWinner, int32_t keystrokeKind,
                                               int32_t server, const TScoreRecord* record);

/* Creates a scorer for court 1. Null when memory runs out. */
SPORTDEVICE_EXPORT TScoreHandle SPORTDEVICE_CALL CreateScoreObject(void);
/* Deletes the scorer; the handle is invalid afterwards. A handle is the
 * scorer's address, so a later CreateScoreObject may return the same value
 * for a new scorer: forget a deleted handle at once (a call with it could
 * reach the new scorer). */
SPORTDEVICE_EXPORT void SPORTDEVICE_CALL DeleteScoreObject(TScoreHandle handle);

/* Replays a packet. text may be null; else it must hold
 * RALLIMO_MESSAGE_TEXT_SIZE bytes and receives the message text (emptied on
 * entry). Returns 1 when the packet was decoded for this scorer's court, else
 * 0; a refused packet (too short, too long, another court) changes nothing.
 *
 * The message text tells what the packet's last code means: the game
 * situation (game, break, set or match point), a fault, double fault, ace or
 * let, the end of the match, the text of a final command, and the speed
 * measurement of the header. Its words come from the language pack
 * libParlora.so (looked for next to librallimo.so, then on the library search
 * path, and again at every text while it is missing); without the pack those
 * words are empty. */
SPORTDEVICE_EXPORT int32_t SPORTDEVICE_CALL DoScorePacket(TScoreHandle handle, const uint8_t* packet,
                                                          int32_t length, char* text);
/* DoScorePacket with the size of the text buffer: the message text is cut to
 * textSize - 1 characters (and to RALLIMO_MESSAGE_TEXT_SIZE - 1) and always
 * terminated; a textSize below 1 writes nothing. */
SPORTDEVICE_EXPORT int32_t SPORTDEVICE_CALL DoScorePacket2(TScoreHandle handle, const uint8_t* packet,
                                                           int32_t length, char* text, int32_t textSize);

/* Copies the live record, the player code to serve next and the points played. */
SPORTDEVICE_EXPORT void SPORTDEVICE_CALL ScoreRead(TScoreHandle handle, TScoreRecord* record,
                                                   int32_t* server, int32_t* pointsPlayed);
/* Copies the counters of block 0 (whole match) or 1 to 5 (set); other blocks copy nothing. */
SPORTDEVICE_EXPORT void SPORTDEVICE_CALL ScoreReadSet(TScoreHandle handle, TScoreRecord* record,
                                                      int32_t block);

/* Side that won the last point (or was awarded the match), -1 when none; kind: its point kind. */
SPORTDEVICE_EXPORT int32_t SPORTDEVICE_CALL GetPointWinner(TScoreHandle handle, int32_t* kind);

/* Registers a host buffer of 3528 bytes for GetStatsData (null disables
 * statistics); returns the buffer registered before. Enabling statistics
 * starts from a zero-filled table; disabling them stops the fill and makes
 * GetStatsData and GetStatsData2 return null, but the scorer's table stays
 * allocated (a pointer from GetStatsData2 stays readable) until the scorer is
 * deleted. */
SPORTDEVICE_EXPORT TStatsTableShort* SPORTDEVICE_CALL SetStatsData(TScoreHandle handle,
                                                                   TStatsTableShort* buffer);
SPORTDEVICE_EXPORT void SPORTDEVICE_CALL EnableStatsData(TScoreHandle handle, int32_t enable);
/* Fills the registered buffer; null when none is registered or statistics are off. */
SPORTDEVICE_EXPORT TStatsTableShort* SPORTDEVICE_CALL GetStatsData(TScoreHandle handle);
/* The scorer's own table (owned by the scorer), null while statistics are off. */
SPORTDEVICE_EXPORT const TStatsTable* SPORTDEVICE_CALL GetStatsData2(TScoreHandle handle);

/* A court above 48 stands for court - 48 (so '1'..'9' give 1..9). Returns the previous court. */
SPORTDEVICE_EXPORT int32_t SPORTDEVICE_CALL ScorerSetCourt(TScoreHandle handle, int32_t court);
SPORTDEVICE_EXPORT int32_t SPORTDEVICE_CALL ScorerGetCourt(TScoreHandle handle);

/* Game point strings " 0", "15", "30", "40", "A "; any other index gives "". */
SPORTDEVICE_EXPORT const char* SPORTDEVICE_CALL GameStr(int32_t index);
SPORTDEVICE_EXPORT const char* SPORTDEVICE_CALL GameStrT(int32_t index);

/* 1 when a first fault is pending (the next serve is a second serve). */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL IsSecondServe(TScoreHandle handle);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL WasSecondServe(TScoreHandle handle);
/* Player code that served the last completed point, -1 when none. */
SPORTDEVICE_EXPORT int32_t SPORTDEVICE_CALL GetPointServer(TScoreHandle handle);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL IsTiebreak(TScoreHandle handle);
/* Player code serving when the last packet byte was read, -1 when none; kind: what it completed. */
SPORTDEVICE_EXPORT int32_t SPORTDEVICE_CALL GetKSServer(TScoreHandle handle, int32_t* kind);

/* Set score line and game score line into buffer (always terminated within
 * length); null for a null buffer or a length below 1. side: 0 A, positive B,
 * negative lets the library choose (the winner after the match, else the
 * serving side). GetScore: "6/4 7/6(5)", with full "6/4 7/6(7/5)", a match
 * tie-break set as "10-8", then "Def." or "Ret'd". GetPoints: "30-15" or, in
 * a tie-break, "3-2"; with mark a "*" follows the serving side's score. */
SPORTDEVICE_EXPORT char* SPORTDEVICE_CALL GetScore(TScoreHandle handle, int32_t full, int32_t side,
                                                   char* buffer, int32_t length);
SPORTDEVICE_EXPORT char* SPORTDEVICE_CALL GetPoints(TScoreHandle handle, int32_t mark, int32_t side,
                                                    char* buffer, int32_t length);

/* Set number when the last packet byte was read (0 when none); set: the set in play now. */
SPORTDEVICE_EXPORT int32_t SPORTDEVICE_CALL GetKSSet(TScoreHandle handle, int32_t* set);

/* Installs a callback without item text; returns the TScoreCallback registered before. */
SPORTDEVICE_EXPORT TScoreCallback SPORTDEVICE_CALL SetScoreCallback(TScoreHandle handle,
                                                                    TScoreCallback callback,
                                                                    int32_t user);
/* Installs a callback with item text in place of any other; returns the one installed before. */
SPORTDEVICE_EXPORT TScoreCallback2 SPORTDEVICE_CALL SetScoreCallback2(TScoreHandle handle,
                                                                      TScoreCallback2 callback,
                                                                      intptr_t user);

SPORTDEVICE_EXPORT int32_t SPORTDEVICE_CALL GetResultType(TScoreHandle handle);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL IsNoAdv(TScoreHandle handle);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL IsMatchTiebreak(TScoreHandle handle);
/* Deuces reached and break points arisen in the current game. */
SPORTDEVICE_EXPORT int32_t SPORTDEVICE_CALL GameDeucePoints(TScoreHandle handle);
SPORTDEVICE_EXPORT int32_t SPORTDEVICE_CALL GameBreakPoints(TScoreHandle handle);

/* "0.6.0.26" */
SPORTDEVICE_EXPORT const char* SPORTDEVICE_CALL GetDllVersion(void);

#ifdef __cplusplus
}
#endif

#endif
