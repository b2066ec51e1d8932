/* The answer file the C test host reads: one "key =value" or "key -" a line, in the order the
 * sessions ask for them (written by chost_answers from a reference-host document). */
#include <stdlib.h>
#include <string.h>

#include "chost.h"

/* Reads the answer file strictly forward, one line per request, and compares the key on the line
   with the key asked for, so a session that asks in another order ends the run through Fatal. One
   growing buffer holds the current line, and ReadValue returns a pointer into it that the next
   read overwrites. ReadText and ParseList copy what must last into kept blocks. OpenInput has to
   come before the first read. */
static FILE* g_input;
static char* g_line;
static size_t g_capacity;
static long g_lineNumber;

void OpenInput(FILE* file) { g_input = file; }

/* The next whole line, without its end. */
static const char* NextLine(void) {
  size_t length = 0;
  int c;
  while ((c = fgetc(g_input)) != EOF && c != '\n') {
    /* Leaves room for this character and the terminator: at length 255 of 256 the buffer doubles
       to 512 first. */
    if (length + 2 > g_capacity) {
      g_capacity = g_capacity ? 2 * g_capacity : 256;
      g_line = (char*)realloc(g_line, g_capacity);
      if (!g_line) Fatal("out of memory");
    }
    g_line[length++] = (char)c;
  }
  /* A last line without a newline still counts as a line. */
  if (c == EOF && length == 0) return NULL;
  if (length && g_line[length - 1] == '\r') --length;
  /* Reached when the very first line is empty, before the loop has allocated anything. */
  if (!g_line) {
    g_capacity = 256;
    g_line = (char*)malloc(g_capacity);
    if (!g_line) Fatal("out of memory");
  }
  g_line[length] = '\0';
  ++g_lineNumber;
  return g_line;
}

const char* ReadValue(const char* key) {
  const char* line = NextLine();
  size_t keyLength = strlen(key);
  if (!line) Fatal("answer file ends where \"%s\" was expected", key);
  /* The space test rejects a longer key that merely begins with the wanted one. */
  if (strncmp(line, key, keyLength) != 0 || line[keyLength] != ' ')
    Fatal("answer file line %ld: expected \"%s\", found \"%s\"", g_lineNumber, key, line);
  const char* value = line + keyLength + 1;
  /* "key -" gives NULL but "key =" gives an empty text, so absent and empty stay distinct. */
  if (strcmp(value, "-") == 0) return NULL;
  if (value[0] != '=') Fatal("answer file line %ld: \"%s\" is neither \"=...\" nor \"-\"", g_lineNumber, line);
  return value + 1;
}

const char* ReadText(const char* key) {
  const char* value = ReadValue(key);
  return value ? Format("%s", value) : NULL;
}

static long long ToInteger(const char* text, const char** end) {
  char* stop = NULL;
  long long n = strtoll(text, &stop, 10);
  if (stop == text) Fatal("answer file line %ld: a number expected in \"%s\"", g_lineNumber, text);
  *end = stop;
  return n;
}

long long ReadInteger(const char* key) {
  const char* value = ReadValue(key);
  if (!value) Fatal("answer file line %ld: \"%s\" needs a value", g_lineNumber, key);
  const char* end;
  return ToInteger(value, &end);
}

int ReadPresent(const char* key) { return ReadValue(key) != NULL; }

static long long* ParseList(const char* value, int* count) {
  const char* at;
  long long n = ToInteger(value, &at);
  if (n < 0 || n > 1000000) Fatal("answer file line %ld: a list of %lld", g_lineNumber, n);
  long long* items = (long long*)KeepBytes((size_t)(n + 1) * sizeof(long long));
  /* Each call resumes where the last stopped: "2 10 20" gives n = 2, then 10 and 20. */
  for (long long i = 0; i < n; ++i) items[i] = ToInteger(at, &at);
  *count = (int)n;
  return items;
}

long long* ReadList(const char* key, int* count) {
  const char* value = ReadValue(key);
  if (!value) Fatal("answer file line %ld: \"%s\" needs a value", g_lineNumber, key);
  return ParseList(value, count);
}

void ReadProgress(ProgressScript* script) {
  const char* stop = ReadValue("progressStop");
  script->hasStop = stop != NULL;
  /* Converted now, because the next ReadValue reuses the buffer that stop points into. */
  script->stopFromCall = stop ? strtol(stop, NULL, 10) : 0;
  /* -1 means no list was given; 0 is a list that is present but empty, which NoteProgress treats
     differently. */
  script->answerCount = -1;
  script->answers = NULL;
  const char* list = ReadValue("progressAnswers");
  if (list) {
    int n = 0;
    long long* answers = ParseList(list, &n);
    script->answers = (int*)KeepBytes((size_t)(n + 1) * sizeof(int));
    for (int i = 0; i < n; ++i) script->answers[i] = (int)answers[i];
    script->answerCount = n;
  }
}
