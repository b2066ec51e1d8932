/* The C test host: what its parts share. Objects, their counts and the journal (host_objects.c),
 * the answer file it reads (host_input.c), and the two sessions (host_export.c, host_import.c). */
#ifndef OMF_TESTS_CHOST_CHOST_H
#define OMF_TESTS_CHOST_CHOST_H

#include <stdio.h>

#include "host_tables.h"

/* Every host object starts with this: its table first, as the plug-in expects. */
typedef struct HostObject {
  const void* ops;
  int32_t count; /* 1 is the host's own reference */
  char* path;    /* the name the journal gives it */
  struct HostObject* next;
} HostObject;

/* A new object of `size` bytes (at least a HostObject) with table `ops`, owned by the run. */
void* NewObject(size_t size, const void* ops, const char* path);
char* JoinPath(const char* path, const char* member);
char* IndexedPath(const char* path, const char* member, long index);
int32_t CountUp(Self* self);
int32_t CountDown(Self* self);
/* Checks every count after an entry call; `held` may keep one extra reference. 0 when clean. */
int AuditCounts(uint32_t selector, const HostObject* held);
void FreeObjects(void);

/* The journal, one line per call, in the reference host's words. */
void OpenJournal(FILE* file);
void Note(const HostObject* object, const char* operation, const char* arguments, const char* answer);
void NoteLine(const char* line);
/* Texts for the journal: each result is the run's until FreeTexts. */
const char* Quote(const char* utf8);           /* JSON-quoted; null gives "null" */
const char* QuoteWide(const HostChar* utf16);  /* the same for a host text */
void* KeepBytes(size_t size);                  /* raw bytes, kept */
const char* Format(const char* format, ...);   /* printf into a kept buffer */
const char* Number(double value);              /* as the reference host prints numbers */
HostChar* Widen(const char* utf8);             /* UTF-8 to UTF-16, kept */
const char* NarrowText(const HostChar* utf16); /* UTF-16 to UTF-8, kept */
const char* AnswerOf(const void* object);      /* the object's path, or "null" */
void FreeTexts(void);

/* Strings and message lists, which both sessions hand out. */
HostObject* MakeString(const char* path, const char* utf8); /* null text: null */
HostObject* MakeMessageList(const char* path);
HostObject* MakeRegistrar(void);
HostObject* MakeOpenRequest(const char* filePath);

/* ReportProgress as the session's script answers it. */
typedef struct ProgressScript {
  int hasStop;
  long stopFromCall; /* 0 from this call on, when hasStop */
  int answerCount;   /* -1: no list */
  int* answers;
} ProgressScript;
uint8_t NoteProgress(const HostObject* session, const ProgressScript* script, uint32_t percent, uint32_t total,
                     int32_t messageNumber, const HostChar* text);

/* The answer file: "key =value" or "key -" (no value), read in the order written. */
void OpenInput(FILE* file);
/* The value of the next line, which must carry `key`; null for "-". */
const char* ReadValue(const char* key);
const char* ReadText(const char* key); /* a kept copy, or null */
long long ReadInteger(const char* key);
int ReadPresent(const char* key); /* 1 for "key =", 0 for "key -" */
/* "key =n v1 ... vn": a kept array, its length in *count. */
long long* ReadList(const char* key, int* count);
void ReadProgress(ProgressScript* script);

HostObject* MakeExportSession(const char** filePath);
HostObject* ExportMessageList(const HostObject* session);
HostObject* MakeImportSession(const char** filePath);

void Fatal(const char* format, ...);

#endif
