/* The export session of the C test host: every getter answers from the answer file and notes
 * what it gave in the journal, as the reference host does. */
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "chost.h"

/* Answers a plug-in's export calls from data read beforehand. MakeExportSession reads the answer
   file once, from top to bottom, and builds a tree of objects: the session holds source files and
   tracks, tracks hold clips and components, and components hold keyframes. From then on the
   getters, mostly generated by macros and reached through the constant tables of function
   pointers, only look values up and note the call and its answer in the journal. Child objects are
   handed out as stored, without raising their count, while texts become a new string object per
   call. The readers must ask for keys in the order the answer file has them. */
typedef struct Keyframes {
  HostObject base;
  int32_t count;
  float* values;
  int64_t* positions;
} Keyframes;

/* One entry of a Component's array, not a host object, so it has no count or path of its own.
   `hasValue` is kept apart from `value` because 0.0 is a legitimate value: "value =0" answers true
   with 0, while "value -" answers false. `keyframes` is null when the parameter has none. */
typedef struct Parameter {
  const char* name;
  int hasValue;
  float value;
  Keyframes* keyframes;
} Parameter;

/* `count` here is the number of parameters. The reference count is `base.count`, the one CountUp
   and CountDown have to work on; the two must not be mixed up, and Keyframes has the same pair of
   names. */
typedef struct Component {
  HostObject base;
  const char* componentId;
  const char* displayName;
  int32_t count;
  Parameter* parameters;
} Component;

/* Both times come from a single answer line, see ReadFade. A clip without a fade has a null
   pointer instead of a Fade with zero times. */
typedef struct Fade {
  HostObject base;
  int64_t startTime, endTime;
} Fade;

/* `fadeIn`, `fadeOut` and `gain` may each be null, and the getters then answer null and note it as
   such. The fade and the cross-fade ids are independent: ids are plain numbers passed on as read,
   with no check that a clip with that id exists. */
typedef struct Clip {
  HostObject base;
  int32_t id, fileId, headClipId, tailClipId;
  int64_t inPoint, duration, start;
  const char* name;
  Fade* fadeIn;
  Fade* fadeOut;
  Component* gain;
} Clip;

/* `clips` has `clipCount` usable entries, any of which may be null when the answer file wrote
   "clip -". `trackComponent` and `panner` may be null as well. */
typedef struct Track {
  HostObject base;
  int32_t kind, channelCount, automationMode, clipCount;
  const char* name;
  Component* trackComponent;
  Component* panner;
  Clip** clips;
} Track;

/* `path` is the text GetPath answers, whereas `base.path` is the name the journal uses for this
   object. */
typedef struct SourceFile {
  HostObject base;
  int32_t id;
  int64_t sampleCount;
  const char* path;
} SourceFile;

/* Root of the tree. The pointer arrays are kept memory and their entries are separate host
   objects, so a null entry within the count is a valid answer. */
typedef struct ExportSession {
  HostObject base;
  const char* name;
  int32_t sampleRate, bitDepth, sourceCount, trackCount;
  /* In the order GetTimeFormat hands them out: time format, frame rate, NTSC flag, drop-frame
     flag, extra value. */
  long long timeFormat[5];
  int64_t startOffset;
  /* `decibel` chooses how ConvertKeyframeValue treats its input; it does not alter the stored
     keyframe values. */
  int embedMedia, decibel;
  HostObject* messageList; /* answered only when the session has one */
  int giveMessageList;
  ProgressScript progress;
  SourceFile** sources;
  Track** tracks;
} ExportSession;

/* Declares `me` as the concrete type behind `self`. The cast holds because each of these structs
   has its HostObject as first member, so both pointers have the same address; a new object type
   must keep `base` first. */
#define AS(Type) Type* me = (Type*)self

static const char* Text(const char* text) { return text ? Quote(text) : "null"; }
/* Takes long long so that one helper serves both the int32_t and the int64_t members printed by
   the getters. */
static const char* Long(long long n) { return Format("%lld", n); }

/* Getters that answer a member of the object and note the answer. */
#define NUMBER_GETTER(Type, Name, Operation, Result, member) \
  static Result Name(Self* self) {                           \
    AS(Type);                                                \
    Note(self, Operation, NULL, Long(me->member));           \
    return me->member;                                       \
  }
/* Answers the stored pointer itself and leaves its count alone. A plug-in that counts it up has to
   count it down again, as AuditCounts looks at the counts after each entry call. */
#define OBJECT_GETTER(Type, Name, Operation, member)   \
  static Self* Name(Self* self) {                      \
    AS(Type);                                          \
    Note(self, Operation, NULL, AnswerOf(me->member)); \
    return me->member;                                 \
  }
/* An entry of one of the object's lists, null outside it. */
#define INDEXED_GETTER(Type, Name, Operation, list, count)                                    \
  static Self* Name(Self* self, int32_t index) {                                              \
    AS(Type);                                                                                 \
    HostObject* item = index >= 0 && index < me->count ? (HostObject*)me->list[index] : NULL; \
    Note(self, Operation, Long(index), AnswerOf(item));                                       \
    return item;                                                                              \
  }
/* A fresh string each call, as a host that builds its answers on demand would give. */
#define TEXT_GETTER(Type, Name, Operation, member)                            \
  static Self* Name(Self* self) {                                             \
    AS(Type);                                                                 \
    HostObject* s = MakeString(JoinPath(me->base.path, #member), me->member); \
    Note(self, Operation, NULL, Text(me->member));                            \
    return s;                                                                 \
  }

/* ---- keyframes, components, fades ------------------------------------------------------------ */

NUMBER_GETTER(Keyframes, KeyframesGetCount, "GetCount", int32_t, count)

static bool KeyframesGetKeyframe(Self* self, int32_t index, float* value, int64_t* position) {
  AS(Keyframes);
  /* A refused index leaves both outputs untouched and is noted as "false". With a count of 2,
     indexes 0 and 1 succeed, while -1 and 2 end here. */
  if (index < 0 || index >= me->count) {
    Note(self, "GetKeyframe", Long(index), "false");
    return false;
  }
  /* Either output pointer may be null. The journal line below still shows both values, because it
     reads them from the arrays and not from the outputs. */
  if (value) *value = me->values[index];
  if (position) *position = me->positions[index];
  Note(self, "GetKeyframe", Long(index),
       Format("true, %s, %lld", Number(me->values[index]), (long long)me->positions[index]));
  return true;
}

/* The initialisers are matched to the table's slots by position, so the order has to follow the
   struct in host_tables.h. The same goes for the other tables here. */
static const ExportKeyframesOps kKeyframesOps = {CountUp, CountDown, KeyframesGetCount, KeyframesGetKeyframe};

/* Shared range check of the three getters that take a parameter index. Null for an index outside
   the list lets each of them give its own "nothing" answer. */
static const Parameter* ParameterAt(const Component* c, int32_t index) {
  return index >= 0 && index < c->count ? &c->parameters[index] : NULL;
}

/* The macro turns the member's name into text for the string's path, so renaming `componentId` or
   `displayName` would also change the names those strings carry in the journal. */
TEXT_GETTER(Component, ComponentGetComponentID, "GetComponentID", componentId)

TEXT_GETTER(Component, ComponentGetDisplayName, "GetDisplayName", displayName)

NUMBER_GETTER(Component, ComponentGetParameterCount, "GetParameterCount", int32_t, count)

static bool ComponentGetParameterValue(Self* self, int32_t index, float* value) {
  AS(Component);
  const Parameter* p = ParameterAt(me, index);
  /* Two cases count as not given: an index out of range and a parameter whose value line was "-".
     In both, `*value` keeps what the caller had in it. */
  bool given = p && p->hasValue;
  if (given && value) *value = p->value;
  Note(self, "GetParameterValue", Long(index), given ? Format("true, %s", Number(p->value)) : "false");
  return given;
}

static Self* ComponentGetParameterName(Self* self, int32_t index) {
  AS(Component);
  const Parameter* p = ParameterAt(me, index);
  const char* name = p ? p->name : NULL;
  /* The index becomes part of the string's path, so names of different parameters stay
     distinguishable. A null name, or an index out of range, gives no string, and the journal says
     "null". */
  HostObject* s = MakeString(IndexedPath(me->base.path, "parameterName", index), name);
  Note(self, "GetParameterName", Long(index), Text(name));
  return s;
}

static Self* ComponentGetKeyframes(Self* self, int32_t index) {
  AS(Component);
  const Parameter* p = ParameterAt(me, index);
  /* Null covers both an index out of range and a parameter without keyframes; the journal shows
     the requested index in either case. */
  Keyframes* k = p ? p->keyframes : NULL;
  Note(self, "GetKeyframes", Long(index), AnswerOf(k));
  return k;
}

/* Positional like the keyframe table. Slots with equal signatures, such as the two text getters at
   the front, could be swapped without the compiler objecting. */
static const ExportComponentOps kComponentOps = {CountUp,
                                                 CountDown,
                                                 ComponentGetComponentID,
                                                 ComponentGetDisplayName,
                                                 ComponentGetParameterCount,
                                                 ComponentGetParameterValue,
                                                 ComponentGetParameterName,
                                                 ComponentGetKeyframes};

NUMBER_GETTER(Fade, FadeGetStartTime, "GetStartTime", int64_t, startTime)
NUMBER_GETTER(Fade, FadeGetEndTime, "GetEndTime", int64_t, endTime)

static const ExportFadeOps kFadeOps = {CountUp, CountDown, FadeGetStartTime, FadeGetEndTime};

/* ---- clips, tracks, source files ------------------------------------------------------------- */

NUMBER_GETTER(Clip, ClipGetID, "GetID", int32_t, id)
NUMBER_GETTER(Clip, ClipGetFileID, "GetFileID", int32_t, fileId)
NUMBER_GETTER(Clip, ClipGetInPoint, "GetInPoint", int64_t, inPoint)
NUMBER_GETTER(Clip, ClipGetDuration, "GetDuration", int64_t, duration)
NUMBER_GETTER(Clip, ClipGetStart, "GetStart", int64_t, start)
TEXT_GETTER(Clip, ClipGetName, "GetName", name)
NUMBER_GETTER(Clip, ClipGetHead, "GetCrossFadeHeadClipID", int32_t, headClipId)
NUMBER_GETTER(Clip, ClipGetTail, "GetCrossFadeTailClipID", int32_t, tailClipId)
OBJECT_GETTER(Clip, ClipGetFadeIn, "GetFadeIn", fadeIn)
OBJECT_GETTER(Clip, ClipGetFadeOut, "GetFadeOut", fadeOut)
OBJECT_GETTER(Clip, ClipGetGainComponent, "GetGainComponent", gain)

static const ExportClipOps kClipOps = {
    CountUp,     CountDown,   ClipGetID,   ClipGetFileID, ClipGetInPoint, ClipGetDuration,     ClipGetStart,
    ClipGetName, ClipGetHead, ClipGetTail, ClipGetFadeIn, ClipGetFadeOut, ClipGetGainComponent};

/* GetClip among these can answer null even for an index below GetClipCount, namely where the
   answer file left that clip out. The count is the length of the list, not the number of clips
   present. */
NUMBER_GETTER(Track, TrackGetKind, "GetKind", int32_t, kind)
TEXT_GETTER(Track, TrackGetName, "GetName", name)
NUMBER_GETTER(Track, TrackGetChannelCount, "GetChannelCount", int32_t, channelCount)
NUMBER_GETTER(Track, TrackGetAutomationMode, "GetAutomationMode", int32_t, automationMode)
NUMBER_GETTER(Track, TrackGetClipCount, "GetClipCount", int32_t, clipCount)
INDEXED_GETTER(Track, TrackGetClip, "GetClip", clips, clipCount)
OBJECT_GETTER(Track, TrackGetTrackComponent, "GetTrackComponent", trackComponent)
OBJECT_GETTER(Track, TrackGetPanner, "GetPanner", panner)

static const ExportTrackOps kTrackOps = {CountUp,
                                         CountDown,
                                         TrackGetKind,
                                         TrackGetName,
                                         TrackGetChannelCount,
                                         TrackGetAutomationMode,
                                         TrackGetClipCount,
                                         TrackGetClip,
                                         TrackGetTrackComponent,
                                         TrackGetPanner};

/* GetPath answers the `path` member; `base.path` is used only to name the string object made for
   it. */
NUMBER_GETTER(SourceFile, SourceGetID, "GetID", int32_t, id)
NUMBER_GETTER(SourceFile, SourceGetSampleCount, "GetSampleCount", int64_t, sampleCount)
TEXT_GETTER(SourceFile, SourceGetPath, "GetPath", path)

static const SourceFileOps kSourceOps = {CountUp, CountDown, SourceGetID, SourceGetSampleCount, SourceGetPath};

/* ---- the session ------------------------------------------------------------------------------ */

static Self* SessionGetMessageList(Self* self) {
  AS(ExportSession);
  /* The list object exists either way. The flag only decides whether the plug-in gets to see it,
     which tests how it copes with a host that has none. */
  HostObject* list = me->giveMessageList ? me->messageList : NULL;
  Note(self, "GetMessageList", NULL, AnswerOf(list));
  return list;
}
static uint8_t SessionReportProgress(Self* self, uint32_t percent, uint32_t total, int32_t number,
                                     const HostChar* text) {
  /* The percentages and the reply are left to NoteProgress, driven by the script read from the
     answer file, so import and export sessions behave alike here. */
  AS(ExportSession);
  return NoteProgress(&me->base, &me->progress, percent, total, number, text);
}
TEXT_GETTER(ExportSession, SessionGetName, "GetName", name)
NUMBER_GETTER(ExportSession, SessionGetSampleRate, "GetSampleRate", int32_t, sampleRate)
NUMBER_GETTER(ExportSession, SessionGetBitDepth, "GetBitDepth", int32_t, bitDepth)
NUMBER_GETTER(ExportSession, SessionGetSourceFileCount, "GetSourceFileCount", int32_t, sourceCount)
INDEXED_GETTER(ExportSession, SessionGetSourceFile, "GetSourceFile", sources, sourceCount)
NUMBER_GETTER(ExportSession, SessionGetTrackCount, "GetTrackCount", int32_t, trackCount)
INDEXED_GETTER(ExportSession, SessionGetTrack, "GetTrack", tracks, trackCount)
static void SessionGetTimeFormat(Self* self, int32_t* timeFormat, int32_t* frameRate, uint8_t* ntsc, uint8_t* dropFrame,
                                 int32_t* extra) {
  AS(ExportSession);
  const long long* f = me->timeFormat;
  /* Each output may be null and is then skipped. The flags are reduced to 0 or 1, so a 2 in the
     answer file is both answered and noted as 1; the other three values are passed on as numbers. */
  if (timeFormat) *timeFormat = (int32_t)f[0];
  if (frameRate) *frameRate = (int32_t)f[1];
  if (ntsc) *ntsc = f[2] ? 1 : 0;
  if (dropFrame) *dropFrame = f[3] ? 1 : 0;
  if (extra) *extra = (int32_t)f[4];
  Note(self, "GetTimeFormat", NULL, Format("%lld, %lld, %d, %d, %lld", f[0], f[1], f[2] ? 1 : 0, f[3] ? 1 : 0, f[4]));
}
NUMBER_GETTER(ExportSession, SessionGetStartOffset, "GetStartOffset", int64_t, startOffset)
static float SessionConvertKeyframeValue(Self* self, float hostValue) {
  AS(ExportSession);
  /* Decibels to a linear factor: 0 gives 1, 20 gives 10 and -20 gives 0.1. The power is computed
     in double and rounded to float once at the end. Without the dB scale the value goes back
     unchanged. */
  float linear = me->decibel ? (float)pow(10.0, (double)hostValue / 20.0) : hostValue;
  Note(self, "ConvertKeyframeValue", Number(hostValue), Number(linear));
  return linear;
}
static bool SessionGetEmbedMedia(Self* self) {
  AS(ExportSession);
  Note(self, "GetEmbedMedia", NULL, me->embedMedia ? "true" : "false");
  return me->embedMedia != 0;
}

/* Again by position. The middle slots alternate counts and indexed getters, so a count has to stay
   next to the list it belongs to in the way the struct declares it. */
static const ExportSessionOps kSessionOps = {CountUp,
                                             CountDown,
                                             SessionGetMessageList,
                                             SessionReportProgress,
                                             SessionGetName,
                                             SessionGetSampleRate,
                                             SessionGetBitDepth,
                                             SessionGetSourceFileCount,
                                             SessionGetSourceFile,
                                             SessionGetTrackCount,
                                             SessionGetTrack,
                                             SessionGetTimeFormat,
                                             SessionGetStartOffset,
                                             SessionConvertKeyframeValue,
                                             SessionGetEmbedMedia};

/* ---- reading the session ---------------------------------------------------------------------- */

static void* Array(long long count, size_t size) {
  /* The bound is tested while the count is still signed, before the conversion to size_t could
     turn a negative number into a huge one. One spare element keeps the request above zero bytes:
     0 floats ask for 4 bytes, 3 floats for 16. */
  if (count < 0 || count > 1000000) Fatal("a count of %lld in the answer file", count);
  return KeepBytes((size_t)(count + 1) * size);
}

/* Reads one component block. "key -" stands for no component and is the whole block, so nothing
   more may be read then. Otherwise the lines follow in fixed order: both texts, the parameter
   count, then for each parameter its name, value, keyframe count and keyframe lines. */
static Component* ReadComponent(const char* key, const char* path) {
  if (!ReadPresent(key)) return NULL;
  Component* c = (Component*)NewObject(sizeof(Component), &kComponentOps, path);
  c->componentId = ReadText("componentId");
  c->displayName = ReadText("displayName");
  c->count = (int32_t)ReadInteger("parameters");
  c->parameters = (Parameter*)Array(c->count, sizeof(Parameter));
  for (int32_t i = 0; i < c->count; ++i) {
    Parameter* p = &c->parameters[i];
    p->name = ReadText("name");
    /* The number is parsed before the next line is read, since only ReadText promises a kept copy
       of its text. */
    const char* value = ReadValue("value");
    p->hasValue = value != NULL;
    p->value = value ? (float)strtod(value, NULL) : 0.0f;
    p->keyframes = NULL;
    const char* count = ReadValue("keyframes");
    /* "keyframes -" leaves the pointer null, whereas "keyframes =0" goes on to build a list object
       whose GetCount is 0. The plug-in can tell the two apart. */
    if (!count) continue;
    Keyframes* k = (Keyframes*)NewObject(sizeof(Keyframes), &kKeyframesOps, IndexedPath(path, "keyframes", i));
    k->count = (int32_t)strtol(count, NULL, 10);
    k->values = (float*)Array(k->count, sizeof(float));
    k->positions = (int64_t*)Array(k->count, sizeof(int64_t));
    for (int32_t j = 0; j < k->count; ++j) {
      int n = 0;
      const char* line = ReadValue("keyframe");
      double v = 0;
      long long position = 0;
      /* sscanf does not count %n in its result, so 2 means that both numbers were read. A line
         "0.5 48000" gives value 0.5 at position 48000. */
      if (!line || sscanf(line, "%lf %lld%n", &v, &position, &n) < 2) Fatal("a keyframe without value and position");
      k->values[j] = (float)v;
      k->positions[j] = position;
    }
    p->keyframes = k;
  }
  return c;
}

/* A fade sits on one line: "fadeIn =0 4800" gives start 0 and end 4800, and "fadeIn -" gives no
   fade. Anything with fewer than two numbers ends the run through Fatal. */
static Fade* ReadFade(const char* key, const char* path) {
  const char* value = ReadValue(key);
  if (!value) return NULL;
  Fade* f = (Fade*)NewObject(sizeof(Fade), &kFadeOps, path);
  long long start = 0, end = 0;
  if (sscanf(value, "%lld %lld", &start, &end) != 2) Fatal("a fade without start and end");
  f->startTime = start;
  f->endTime = end;
  return f;
}

/* "clip -" takes up one place in the track's list and yields null; the caller stores that null so
   that later clips keep their index. The calls below mirror the line order of a clip block and
   cannot be rearranged on their own. */
static Clip* ReadClip(const char* path) {
  if (!ReadPresent("clip")) return NULL;
  Clip* c = (Clip*)NewObject(sizeof(Clip), &kClipOps, path);
  c->id = (int32_t)ReadInteger("id");
  c->fileId = (int32_t)ReadInteger("fileId");
  c->inPoint = ReadInteger("inPoint");
  c->duration = ReadInteger("duration");
  c->start = ReadInteger("start");
  c->name = ReadText("name");
  c->headClipId = (int32_t)ReadInteger("crossFadeHeadClipId");
  c->tailClipId = (int32_t)ReadInteger("crossFadeTailClipId");
  c->fadeIn = ReadFade("fadeIn", JoinPath(path, "fadeIn"));
  c->fadeOut = ReadFade("fadeOut", JoinPath(path, "fadeOut"));
  c->gain = ReadComponent("gainComponent", JoinPath(path, "gainComponent"));
  return c;
}

/* The clips come last because their number is unknown until the "clips" line, and each clip block
   directly follows the previous one. Paths are built on the track's own path, which makes nested
   objects unique in the journal. */
static Track* ReadTrack(const char* path) {
  if (!ReadPresent("track")) return NULL;
  Track* t = (Track*)NewObject(sizeof(Track), &kTrackOps, path);
  t->kind = (int32_t)ReadInteger("kind");
  t->name = ReadText("name");
  t->channelCount = (int32_t)ReadInteger("channelCount");
  t->automationMode = (int32_t)ReadInteger("automationMode");
  t->trackComponent = ReadComponent("trackComponent", JoinPath(path, "trackComponent"));
  t->panner = ReadComponent("panner", JoinPath(path, "panner"));
  t->clipCount = (int32_t)ReadInteger("clips");
  t->clips = (Clip**)Array(t->clipCount, sizeof(Clip*));
  for (int32_t i = 0; i < t->clipCount; ++i) t->clips[i] = ReadClip(IndexedPath(path, "clips", i));
  return t;
}

/* As with clips, "sourceFile -" yields a null that keeps its place in the session's list. */
static SourceFile* ReadSource(const char* path) {
  if (!ReadPresent("sourceFile")) return NULL;
  SourceFile* f = (SourceFile*)NewObject(sizeof(SourceFile), &kSourceOps, path);
  f->id = (int32_t)ReadInteger("id");
  f->sampleCount = ReadInteger("sampleCount");
  f->path = ReadText("path");
  return f;
}

/* Reads the whole answer file before the plug-in is loaded. It has to finish the job here, because
   main closes the file as soon as this returns. `*filePath` outlives that, being a kept copy from
   ReadText, and main uses it for the open request. */
HostObject* MakeExportSession(const char** filePath) {
  *filePath = ReadText("path");
  /* The lines after this count on Fatal not returning. */
  if (!*filePath) Fatal("the answer file names no OMF file");
  ExportSession* s = (ExportSession*)NewObject(sizeof(ExportSession), &kSessionOps, "exportSession");
  s->messageList = MakeMessageList("exportSession.messageList");
  s->name = ReadText("name");
  s->sampleRate = (int32_t)ReadInteger("sampleRate");
  s->bitDepth = (int32_t)ReadInteger("bitDepth");
  int n = 0;
  long long* timeFormat = ReadList("timeFormat", &n);
  /* The copy below takes exactly five values, so a list of any other length must stop here. */
  if (n != 5) Fatal("a time format of %d values", n);
  memcpy(s->timeFormat, timeFormat, sizeof s->timeFormat);
  s->startOffset = ReadInteger("startOffset");
  s->embedMedia = ReadInteger("embedMedia") != 0;
  s->giveMessageList = ReadInteger("messageList") != 0;
  const char* scale = ReadText("keyframeValueScale");
  /* Only the exact text "dB" switches the conversion on; another text, or no value at all, leaves
     keyframe values as they are. */
  s->decibel = scale && strcmp(scale, "dB") == 0;
  ReadProgress(&s->progress);
  s->sourceCount = (int32_t)ReadInteger("sourceFiles");
  s->sources = (SourceFile**)Array(s->sourceCount, sizeof(SourceFile*));
  for (int32_t i = 0; i < s->sourceCount; ++i)
    s->sources[i] = ReadSource(IndexedPath("exportSession", "sourceFiles", i));
  s->trackCount = (int32_t)ReadInteger("tracks");
  s->tracks = (Track**)Array(s->trackCount, sizeof(Track*));
  for (int32_t i = 0; i < s->trackCount; ++i) s->tracks[i] = ReadTrack(IndexedPath("exportSession", "tracks", i));
  return &s->base;
}

/* Main passes this to the audit of the export call as the object that may keep one extra
   reference. When the list was never given to the plug-in, null is returned and no such allowance
   is made. */
HostObject* ExportMessageList(const HostObject* session) {
  const ExportSession* s = (const ExportSession*)session;
  return s->giveMessageList ? s->messageList : NULL;
}
