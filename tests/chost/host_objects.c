/* Objects, their counts and the journal of the C test host, and the kinds both sessions share. */
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "chost.h"

/* Creates the host's objects, counts the references a plug-in takes on them and writes its calls
   to the journal. NewObject links an object into one list with a count of 1, the host's own
   reference; CountUp and CountDown move that count, AuditCounts compares it with what is expected
   after a selector, and FreeObjects releases the list at the end. Texts follow a separate path:
   Format, NarrowText, Quote and Widen build them in kept blocks that last until FreeTexts.
   OpenJournal must run before the first call that notes something. */
static HostObject* g_objects;
static FILE* g_journal;
static int g_overReleases;

/* Journal texts live until the end of the run: a list of kept blocks. */
typedef struct Kept {
  struct Kept* next;
  long long text[]; /* aligned for any value the run keeps */
} Kept;
static Kept* g_kept;

/* Does not return: the process exits with status 2, so callers go on without a branch for the
   failed case. */
void Fatal(const char* format, ...) {
  va_list args;
  va_start(args, format);
  fputs("chost: ", stderr);
  vfprintf(stderr, format, args);
  fputc('\n', stderr);
  va_end(args);
  exit(2);
}

/* Never returns NULL, and the bytes are not zeroed. Callers must not free the result, since the
   block stays linked in g_kept. */
void* KeepBytes(size_t size) {
  Kept* kept = (Kept*)malloc(sizeof(Kept) + size);
  if (!kept) Fatal("out of memory");
  kept->next = g_kept;
  g_kept = kept;
  return (void*)kept->text;
}

/* Invalidates every text handed out so far, including the text inside string objects, so it
   belongs after the last use of either. */
void FreeTexts(void) {
  while (g_kept) {
    Kept* next = g_kept->next;
    free(g_kept);
    g_kept = next;
  }
}

const char* Format(const char* format, ...) {
  va_list args, again;
  va_start(args, format);
  /* The measuring pass uses up args, so the writing pass needs its own copy. */
  va_copy(again, args);
  int size = vsnprintf(NULL, 0, format, args);
  va_end(args);
  char* out = (char*)KeepBytes((size_t)size + 1);
  vsnprintf(out, (size_t)size + 1, format, again);
  va_end(again);
  return out;
}

/* Nine significant digits are enough to tell any two float values apart; a double may be rounded. */
const char* Number(double value) { return Format("%.9g", value); }

/* size is that of the whole derived struct, whose first member must be a HostObject for the casts
   to hold. The other fields start at zero, which MakeString relies on for its length. The path is
   copied, so it is freed with the object and not with the kept texts. */
void* NewObject(size_t size, const void* ops, const char* path) {
  HostObject* object = (HostObject*)calloc(1, size);
  if (!object) Fatal("out of memory");
  object->ops = ops;
  object->count = 1;
  object->path = (char*)malloc(strlen(path) + 1);
  if (!object->path) Fatal("out of memory");
  strcpy(object->path, path);
  object->next = g_objects;
  g_objects = object;
  return object;
}

char* JoinPath(const char* path, const char* member) { return (char*)Format("%s.%s", path, member); }

char* IndexedPath(const char* path, const char* member, long index) {
  return (char*)Format("%s.%s[%ld]", path, member, index);
}

int32_t CountUp(Self* self) { return ++((HostObject*)self)->count; }

/* A Release below the host's own reference is recorded, never freed: the plug-in may still touch it. */
int32_t CountDown(Self* self) {
  HostObject* object = (HostObject*)self;
  /* A count of 1 is the host's reference. From 2 a Release returns 1; from 1 the count stays at 1
     and the call is tallied for AuditCounts. */
  if (object->count <= 1) {
    ++g_overReleases;
    NoteLine(Format("%s.Release() -> over-release", object->path));
    return object->count;
  }
  return --object->count;
}

/* Returns the number of faults found, 0 when the counts balance. held is the one object the
   plug-in is expected to keep, with exactly one reference of its own, or NULL if it should keep
   none. */
int AuditCounts(uint32_t selector, const HostObject* held) {
  int faults = 0;
  for (const HostObject* object = g_objects; object; object = object->next) {
    int32_t extra = object->count - 1;
    if (extra == 0 || (object == held && extra == 1)) continue;
    fprintf(stderr, "chost: after selector %u %s holds %d extra reference(s)\n", selector, object->path, (int)extra);
    ++faults;
  }
  /* The loop skips a held object whose count is 1, as it has no extra reference, so a missing hold
     is caught here. */
  if (held && held->count != 2) {
    fprintf(stderr, "chost: after selector %u %s is not held\n", selector, held->path);
    ++faults;
  }
  if (g_overReleases) {
    fprintf(stderr, "chost: %d Release call(s) below the host's reference\n", g_overReleases);
    faults += g_overReleases;
    /* Cleared so that the next audit reports only the releases made since this one. */
    g_overReleases = 0;
  }
  return faults;
}

/* Frees objects whatever their count, so the plug-in must be done with them. The text of a string
   object is left to FreeTexts. */
void FreeObjects(void) {
  while (g_objects) {
    HostObject* next = g_objects->next;
    free(g_objects->path);
    free(g_objects);
    g_objects = next;
  }
}

void OpenJournal(FILE* file) { g_journal = file; }

/* Each entry goes out at once: after a crash in the plug-in the journal shows the last call. */
void NoteLine(const char* line) {
  fputs(line, g_journal);
  fputc('\n', g_journal);
  fflush(g_journal);
}

void Note(const HostObject* object, const char* operation, const char* arguments, const char* answer) {
  /* A NULL or empty answer drops the arrow, which is how operations without a result appear. */
  if (answer && *answer)
    fprintf(g_journal, "%s.%s(%s) -> %s\n", object->path, operation, arguments ? arguments : "", answer);
  else
    fprintf(g_journal, "%s.%s(%s)\n", object->path, operation, arguments ? arguments : "");
  fflush(g_journal);
}

const char* AnswerOf(const void* object) { return object ? ((const HostObject*)object)->path : "null"; }

/* ---- texts ---------------------------------------------------------------------------------- */

static size_t PutUtf8(char* out, unsigned long c) {
  if (c < 0x80) {
    out[0] = (char)c;
    return 1;
  }
  if (c < 0x800) {
    out[0] = (char)(0xC0 | (c >> 6));
    out[1] = (char)(0x80 | (c & 0x3F));
    return 2;
  }
  /* Three-byte form: 0x20AC becomes E2 82 AC. */
  if (c < 0x10000) {
    out[0] = (char)(0xE0 | (c >> 12));
    out[1] = (char)(0x80 | ((c >> 6) & 0x3F));
    out[2] = (char)(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = (char)(0xF0 | (c >> 18));
  out[1] = (char)(0x80 | ((c >> 12) & 0x3F));
  out[2] = (char)(0x80 | ((c >> 6) & 0x3F));
  out[3] = (char)(0x80 | (c & 0x3F));
  return 4;
}

/* An unpaired surrogate becomes U+FFFD, as the reference host records it. */
const char* NarrowText(const HostChar* text) {
  size_t n = 0;
  while (text[n]) ++n;
  /* Three bytes per unit suffice: a lone unit needs at most three, and a surrogate pair spends two
     units on four. */
  char* out = (char*)KeepBytes(3 * n + 1);
  size_t at = 0;
  for (size_t i = 0; i < n; ++i) {
    unsigned long c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      /* D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. */
      c = 0x10000 + ((c - 0xD800) << 10) + (unsigned long)(text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    at += PutUtf8(out + at, c);
  }
  out[at] = '\0';
  return out;
}

const char* Quote(const char* utf8) {
  if (!utf8) return "null";
  /* The worst case is six characters for a control byte, plus two quotes and the terminator. */
  char* out = (char*)KeepBytes(6 * strlen(utf8) + 3);
  size_t at = 0;
  out[at++] = '"';
  /* Read as unsigned so that UTF-8 bytes from 0x80 up do not compare as negative and land in the
     control branch; they pass through unchanged. */
  for (const unsigned char* p = (const unsigned char*)utf8; *p; ++p) {
    if (*p == '"' || *p == '\\') {
      out[at++] = '\\';
      out[at++] = (char)*p;
    } else if (*p < 0x20) {
      at += (size_t)sprintf(out + at, "\\u%04x", *p);
    } else {
      out[at++] = (char)*p;
    }
  }
  out[at++] = '"';
  out[at] = '\0';
  return out;
}

const char* QuoteWide(const HostChar* utf16) { return utf16 ? Quote(NarrowText(utf16)) : "null"; }

/* Ill-formed UTF-8 becomes U+FFFD; the answer files are written by our own tool and are well-formed. */
HostChar* Widen(const char* utf8) {
  size_t n = strlen(utf8);
  /* One unit per byte is enough, since even a four-byte sequence yields just two units. */
  HostChar* out = (HostChar*)KeepBytes(sizeof(HostChar) * (n + 1));
  size_t at = 0;
  const unsigned char* s = (const unsigned char*)utf8;
  for (size_t i = 0; i < n;) {
    unsigned long c = s[i];
    /* Number of continuation bytes the lead byte announces, or -1 for a continuation byte with no
       lead. */
    int extra = c < 0x80 ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    int whole = extra >= 0 && i + (size_t)extra < n;
    for (int k = 1; whole && k <= extra; ++k) whole = (s[i + (size_t)k] & 0xC0) == 0x80;
    /* Skips a single byte, so decoding picks up again at the very next one. */
    if (!whole) {
      out[at++] = 0xFFFD;
      ++i;
      continue;
    }
    /* Strips the length marker from the lead byte: the mask is 0x1F, 0x0F or 0x07 for one, two or
       three continuation bytes. */
    if (extra > 0) c &= 0x3Fu >> extra;
    for (int k = 1; k <= extra; ++k) c = (c << 6) | (s[i + (size_t)k] & 0x3F);
    i += (size_t)extra + 1;
    if (c >= 0x10000) {
      /* 0x1F600 leaves 0xF600, which splits into D83D and DE00. */
      c -= 0x10000;
      out[at++] = (HostChar)(0xD800 + (c >> 10));
      out[at++] = (HostChar)(0xDC00 + (c & 0x3FF));
    } else {
      out[at++] = (HostChar)c;
    }
  }
  out[at] = 0;
  return out;
}

/* ---- strings, message lists, the registrar and the open request ------------------------------ */

typedef struct StringObject {
  HostObject base;
  HostChar* text;
  int32_t length;
} StringObject;

/* Reading a string's length or text leaves no journal entry. */
static int32_t StringGetLength(Self* self) { return ((StringObject*)self)->length; }
static const HostChar* StringGetText(Self* self) { return ((StringObject*)self)->text; }
static const StringOps kStringOps = {CountUp, CountDown, StringGetLength, StringGetText};

/* A NULL text yields no object at all, while an empty text yields a string of length 0. The length
   counts UTF-16 units without the terminator. */
HostObject* MakeString(const char* path, const char* utf8) {
  if (!utf8) return NULL;
  StringObject* s = (StringObject*)NewObject(sizeof(StringObject), &kStringOps, path);
  s->text = Widen(utf8);
  while (s->text[s->length]) ++s->length;
  return &s->base;
}

static void AddError(Self* self, int32_t number) { Note(self, "AddError", Format("%d", (int)number), NULL); }
static void AddWarning(Self* self, int32_t number) { Note(self, "AddWarning", Format("%d", (int)number), NULL); }
static void AddWarningText(Self* self, const HostChar* text) { Note(self, "AddWarningText", QuoteWide(text), NULL); }
static const MessageListOps kMessageListOps = {CountUp, CountDown, AddError, AddWarning, AddWarningText};

HostObject* MakeMessageList(const char* path) { return NewObject(sizeof(HostObject), &kMessageListOps, path); }

static int32_t SetOption(Self* self, int32_t option, int32_t value) {
  Note(self, "SetOption", Format("%d, %d", (int)option, (int)value), "0");
  return 0;
}

static int32_t SetIdentity(Self* self, const char* guid, const HostChar* displayName) {
  Note(self, "SetIdentity", Format("%s, %s", Quote(guid), QuoteWide(displayName)), "0");
  return 0;
}

/* Shared by both file type operations, which differ here just in the name they journal. A NULL
   extensions array prints as [] while count is still shown as passed. */
static int32_t AddFileType(Self* self, const char* operation, const HostChar* typeName,
                           const HostChar* const* extensions, int32_t count) {
  const char* list = "";
  for (int32_t i = 0; extensions && i < count; ++i)
    list = Format("%s%s%s", list, i ? ", " : "", QuoteWide(extensions[i]));
  Note(self, operation, Format("%s, [%s], %d", QuoteWide(typeName), list, (int)count), "0");
  return 0;
}

static int32_t AddFileTypeA(Self* self, const HostChar* typeName, const HostChar* const* extensions, int32_t count) {
  return AddFileType(self, "AddFileTypeA", typeName, extensions, count);
}

static int32_t AddFileTypeB(Self* self, const HostChar* typeName, const HostChar* const* extensions, int32_t count) {
  return AddFileType(self, "AddFileTypeB", typeName, extensions, count);
}

static const RegistrarOps kRegistrarOps = {CountUp, CountDown, SetOption, SetIdentity, AddFileTypeA, AddFileTypeB};

HostObject* MakeRegistrar(void) { return NewObject(sizeof(HostObject), &kRegistrarOps, "registrar"); }

typedef struct OpenRequest {
  HostObject base;
  const char* filePath;
} OpenRequest;

/* Every call makes a new string object under the same path. It carries the host's reference alone,
   so a plug-in that releases it without an AddRef is recorded as over-releasing. */
static Self* OpenRequestGetPath(Self* self) {
  OpenRequest* request = (OpenRequest*)self;
  Note(self, "GetPath", NULL, Quote(request->filePath));
  return MakeString(JoinPath(request->base.path, "path"), request->filePath);
}

static const SessionOpenRequestOps kOpenRequestOps = {CountUp, CountDown, OpenRequestGetPath};

/* Keeps the pointer, not a copy, so filePath must outlive the request. */
HostObject* MakeOpenRequest(const char* filePath) {
  OpenRequest* request = (OpenRequest*)NewObject(sizeof(OpenRequest), &kOpenRequestOps, "openRequest[0]");
  request->filePath = filePath;
  return &request->base;
}

/* ---- progress --------------------------------------------------------------------------------- */

static long g_progressCalls;

uint8_t NoteProgress(const HostObject* session, const ProgressScript* script, uint32_t percent, uint32_t total,
                     int32_t messageNumber, const HostChar* text) {
  /* Counts from 1 and is shared by all sessions of the run. */
  long call = ++g_progressCalls;
  uint8_t answer = 1;
  /* A list, even an empty one, takes precedence over the stop. Calls past its end answer 1: the
     list 1, 0 gives 1, 0, 1, 1. Without a list, a stop from call 3 gives 1, 1, 0, 0. */
  if (script->answerCount >= 0) {
    if (call <= script->answerCount) answer = (uint8_t)script->answers[call - 1];
  } else if (script->hasStop && call >= script->stopFromCall) {
    answer = 0;
  }
  Note(session, "ReportProgress",
       Format("%u, %u, %d, %s", (unsigned)percent, (unsigned)total, (int)messageNumber, QuoteWide(text)),
       Format("%u", (unsigned)answer));
  return answer;
}
