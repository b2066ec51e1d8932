/* The export session of the C test host: every getter answers from the answer file and notes
 * what it gave in the journal, as the reference host does. */
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "chost.h"

typedef struct Keyframes {
  HostObject base;
  int32_t count;
  float* values;
  int64_t* positions;
} Keyframes;

typedef struct Parameter {
  const char* name;
  int hasValue;
  float value;
  Keyframes* keyframes;
} Parameter;

typedef struct Component {
  HostObject base;
  const char* componentId;
  const char* displayName;
  int32_t count;
  Parameter* parameters;
} Component;

typedef struct Fade {
  HostObject base;
  int64_t startTime, endTime;
} Fade;

typedef struct Clip {
  HostObject base;
  int32_t id, fileId, headClipId, tailClipId;
  int64_t inPoint, duration, start;
  const char* name;
  Fade* fadeIn;
  Fade* fadeOut;
  Component* gain;
} Clip;

typedef struct Track {
  HostObject base;
  int32_t kind, channelCount, automationMode, clipCount;
  const char* name;
  Component* trackComponent;
  Component* panner;
  Clip** clips;
} Track;

typedef struct SourceFile {
  HostObject base;
  int32_t id;
  int64_t sampleCount;
  const char* path;
} SourceFile;

typedef struct ExportSession {
  HostObject base;
  const char* name;
  int32_t sampleRate, bitDepth, sourceCount, trackCount;
  long long timeFormat[5];
  int64_t startOffset;
  int embedMedia, decibel;
  HostObject* messageList; /* answered only when the session has one */
  int giveMessageList;
  ProgressScript progress;
  SourceFile** sources;
  Track** tracks;
} ExportSession;

#define AS(Type) Type* me = (Type*)self

static const char* Text(const char* text) { return text ? Quote(text) : "null"; }
static const char* Long(long long n) { return Format("%lld", n); }

/* ---- keyframes, components, fades ------------------------------------------------------------ */

static int32_t KeyframesGetCount(Self* self) {
  AS(Keyframes);
  Note(self, "GetCount", NULL, Long(me->count));
  return me->count;
}

static bool KeyframesGetKeyframe(Self* self, int32_t index, float* value, int64_t* position) {
  AS(Keyframes);
  if (index < 0 || index >= me->count) {
    Note(self, "GetKeyframe", Long(index), "false");
    return false;
  }
  if (value) *value = me->values[index];
  if (position) *position = me->positions[index];
  Note(self, "GetKeyframe", Long(index),
       Format("true, %s, %lld", Number(me->values[index]), (long long)me->positions[index]));
  return true;
}

static const ExportKeyframesOps kKeyframesOps = {CountUp, CountDown, KeyframesGetCount, KeyframesGetKeyframe};

static const Parameter* ParameterAt(const Component* c, int32_t index) {
  return index >= 0 && index < c->count ? &c->parameters[index] : NULL;
}

static Self* ComponentGetComponentID(Self* self) {
  AS(Component);
  HostObject* s = MakeString(JoinPath(me->base.path, "componentId"), me->componentId);
  Note(self, "GetComponentID", NULL, Text(me->componentId));
  return s;
}

static Self* ComponentGetDisplayName(Self* self) {
  AS(Component);
  HostObject* s = MakeString(JoinPath(me->base.path, "displayName"), me->displayName);
  Note(self, "GetDisplayName", NULL, Text(me->displayName));
  return s;
}

static int32_t ComponentGetParameterCount(Self* self) {
  AS(Component);
  Note(self, "GetParameterCount", NULL, Long(me->count));
  return me->count;
}

static bool ComponentGetParameterValue(Self* self, int32_t index, float* value) {
  AS(Component);
  const Parameter* p = ParameterAt(me, index);
  bool given = p && p->hasValue;
  if (given && value) *value = p->value;
  Note(self, "GetParameterValue", Long(index), given ? Format("true, %s", Number(p->value)) : "false");
  return given;
}

static Self* ComponentGetParameterName(Self* self, int32_t index) {
  AS(Component);
  const Parameter* p = ParameterAt(me, index);
  const char* name = p ? p->name : NULL;
  HostObject* s = MakeString(IndexedPath(me->base.path, "parameterName", index), name);
  Note(self, "GetParameterName", Long(index), Text(name));
  return s;
}

static Self* ComponentGetKeyframes(Self* self, int32_t index) {
  AS(Component);
  const Parameter* p = ParameterAt(me, index);
  Keyframes* k = p ? p->keyframes : NULL;
  Note(self, "GetKeyframes", Long(index), AnswerOf(k));
  return k;
}

static const ExportComponentOps kComponentOps = {
    CountUp, CountDown, ComponentGetComponentID, ComponentGetDisplayName, ComponentGetParameterCount,
    ComponentGetParameterValue, ComponentGetParameterName, ComponentGetKeyframes};

static int64_t FadeGetStartTime(Self* self) {
  AS(Fade);
  Note(self, "GetStartTime", NULL, Long(me->startTime));
  return me->startTime;
}

static int64_t FadeGetEndTime(Self* self) {
  AS(Fade);
  Note(self, "GetEndTime", NULL, Long(me->endTime));
  return me->endTime;
}

static const ExportFadeOps kFadeOps = {CountUp, CountDown, FadeGetStartTime, FadeGetEndTime};

/* ---- clips, tracks, source files ------------------------------------------------------------- */

static int32_t ClipGetID(Self* self) {
  AS(Clip);
  Note(self, "GetID", NULL, Long(me->id));
  return me->id;
}
static int32_t ClipGetFileID(Self* self) {
  AS(Clip);
  Note(self, "GetFileID", NULL, Long(me->fileId));
  return me->fileId;
}
static int64_t ClipGetInPoint(Self* self) {
  AS(Clip);
  Note(self, "GetInPoint", NULL, Long(me->inPoint));
  return me->inPoint;
}
static int64_t ClipGetDuration(Self* self) {
  AS(Clip);
  Note(self, "GetDuration", NULL, Long(me->duration));
  return me->duration;
}
static int64_t ClipGetStart(Self* self) {
  AS(Clip);
  Note(self, "GetStart", NULL, Long(me->start));
  return me->start;
}
static Self* ClipGetName(Self* self) {
  AS(Clip);
  HostObject* s = MakeString(JoinPath(me->base.path, "name"), me->name);
  Note(self, "GetName", NULL, Text(me->name));
  return s;
}
static int32_t ClipGetHead(Self* self) {
  AS(Clip);
  Note(self, "GetCrossFadeHeadClipID", NULL, Long(me->headClipId));
  return me->headClipId;
}
static int32_t ClipGetTail(Self* self) {
  AS(Clip);
  Note(self, "GetCrossFadeTailClipID", NULL, Long(me->tailClipId));
  return me->tailClipId;
}
static Self* ClipGetFadeIn(Self* self) {
  AS(Clip);
  Note(self, "GetFadeIn", NULL, AnswerOf(me->fadeIn));
  return me->fadeIn;
}
static Self* ClipGetFadeOut(Self* self) {
  AS(Clip);
  Note(self, "GetFadeOut", NULL, AnswerOf(me->fadeOut));
  return me->fadeOut;
}
static Self* ClipGetGainComponent(Self* self) {
  AS(Clip);
  Note(self, "GetGainComponent", NULL, AnswerOf(me->gain));
  return me->gain;
}

static const ExportClipOps kClipOps = {CountUp,        CountDown,     ClipGetID,       ClipGetFileID,
                                       ClipGetInPoint, ClipGetDuration, ClipGetStart,  ClipGetName,
                                       ClipGetHead,    ClipGetTail,   ClipGetFadeIn,   ClipGetFadeOut,
                                       ClipGetGainComponent};

static int32_t TrackGetKind(Self* self) {
  AS(Track);
  Note(self, "GetKind", NULL, Long(me->kind));
  return me->kind;
}
static Self* TrackGetName(Self* self) {
  AS(Track);
  HostObject* s = MakeString(JoinPath(me->base.path, "name"), me->name);
  Note(self, "GetName", NULL, Text(me->name));
  return s;
}
static int32_t TrackGetChannelCount(Self* self) {
  AS(Track);
  Note(self, "GetChannelCount", NULL, Long(me->channelCount));
  return me->channelCount;
}
static int32_t TrackGetAutomationMode(Self* self) {
  AS(Track);
  Note(self, "GetAutomationMode", NULL, Long(me->automationMode));
  return me->automationMode;
}
static int32_t TrackGetClipCount(Self* self) {
  AS(Track);
  Note(self, "GetClipCount", NULL, Long(me->clipCount));
  return me->clipCount;
}
static Self* TrackGetClip(Self* self, int32_t index) {
  AS(Track);
  Clip* c = index >= 0 && index < me->clipCount ? me->clips[index] : NULL;
  Note(self, "GetClip", Long(index), AnswerOf(c));
  return c;
}
static Self* TrackGetTrackComponent(Self* self) {
  AS(Track);
  Note(self, "GetTrackComponent", NULL, AnswerOf(me->trackComponent));
  return me->trackComponent;
}
static Self* TrackGetPanner(Self* self) {
  AS(Track);
  Note(self, "GetPanner", NULL, AnswerOf(me->panner));
  return me->panner;
}

static const ExportTrackOps kTrackOps = {CountUp,           CountDown,          TrackGetKind,
                                         TrackGetName,      TrackGetChannelCount, TrackGetAutomationMode,
                                         TrackGetClipCount, TrackGetClip,       TrackGetTrackComponent,
                                         TrackGetPanner};

static int32_t SourceGetID(Self* self) {
  AS(SourceFile);
  Note(self, "GetID", NULL, Long(me->id));
  return me->id;
}
static int64_t SourceGetSampleCount(Self* self) {
  AS(SourceFile);
  Note(self, "GetSampleCount", NULL, Long(me->sampleCount));
  return me->sampleCount;
}
static Self* SourceGetPath(Self* self) {
  AS(SourceFile);
  HostObject* s = MakeString(JoinPath(me->base.path, "path"), me->path);
  Note(self, "GetPath", NULL, Text(me->path));
  return s;
}

static const SourceFileOps kSourceOps = {CountUp, CountDown, SourceGetID, SourceGetSampleCount, SourceGetPath};

/* ---- the session ------------------------------------------------------------------------------ */

static Self* SessionGetMessageList(Self* self) {
  AS(ExportSession);
  HostObject* list = me->giveMessageList ? me->messageList : NULL;
  Note(self, "GetMessageList", NULL, AnswerOf(list));
  return list;
}
static uint8_t SessionReportProgress(Self* self, uint32_t percent, uint32_t total, int32_t number,
                                     const HostChar* text) {
  AS(ExportSession);
  return NoteProgress(&me->base, &me->progress, percent, total, number, text);
}
static Self* SessionGetName(Self* self) {
  AS(ExportSession);
  HostObject* s = MakeString(JoinPath(me->base.path, "name"), me->name);
  Note(self, "GetName", NULL, Text(me->name));
  return s;
}
static int32_t SessionGetSampleRate(Self* self) {
  AS(ExportSession);
  Note(self, "GetSampleRate", NULL, Long(me->sampleRate));
  return me->sampleRate;
}
static int32_t SessionGetBitDepth(Self* self) {
  AS(ExportSession);
  Note(self, "GetBitDepth", NULL, Long(me->bitDepth));
  return me->bitDepth;
}
static int32_t SessionGetSourceFileCount(Self* self) {
  AS(ExportSession);
  Note(self, "GetSourceFileCount", NULL, Long(me->sourceCount));
  return me->sourceCount;
}
static Self* SessionGetSourceFile(Self* self, int32_t index) {
  AS(ExportSession);
  SourceFile* f = index >= 0 && index < me->sourceCount ? me->sources[index] : NULL;
  Note(self, "GetSourceFile", Long(index), AnswerOf(f));
  return f;
}
static int32_t SessionGetTrackCount(Self* self) {
  AS(ExportSession);
  Note(self, "GetTrackCount", NULL, Long(me->trackCount));
  return me->trackCount;
}
static Self* SessionGetTrack(Self* self, int32_t index) {
  AS(ExportSession);
  Track* t = index >= 0 && index < me->trackCount ? me->tracks[index] : NULL;
  Note(self, "GetTrack", Long(index), AnswerOf(t));
  return t;
}
static void SessionGetTimeFormat(Self* self, int32_t* timeFormat, int32_t* frameRate, uint8_t* ntsc,
                                 uint8_t* dropFrame, int32_t* extra) {
  AS(ExportSession);
  const long long* f = me->timeFormat;
  if (timeFormat) *timeFormat = (int32_t)f[0];
  if (frameRate) *frameRate = (int32_t)f[1];
  if (ntsc) *ntsc = f[2] ? 1 : 0;
  if (dropFrame) *dropFrame = f[3] ? 1 : 0;
  if (extra) *extra = (int32_t)f[4];
  Note(self, "GetTimeFormat", NULL,
       Format("%lld, %lld, %d, %d, %lld", f[0], f[1], f[2] ? 1 : 0, f[3] ? 1 : 0, f[4]));
}
static int64_t SessionGetStartOffset(Self* self) {
  AS(ExportSession);
  Note(self, "GetStartOffset", NULL, Long(me->startOffset));
  return me->startOffset;
}
static float SessionConvertKeyframeValue(Self* self, float hostValue) {
  AS(ExportSession);
  float linear = me->decibel ? (float)pow(10.0, (double)hostValue / 20.0) : hostValue;
  Note(self, "ConvertKeyframeValue", Number(hostValue), Number(linear));
  return linear;
}
static bool SessionGetEmbedMedia(Self* self) {
  AS(ExportSession);
  Note(self, "GetEmbedMedia", NULL, me->embedMedia ? "true" : "false");
  return me->embedMedia != 0;
}

static const ExportSessionOps kSessionOps = {
    CountUp,           CountDown,           SessionGetMessageList, SessionReportProgress, SessionGetName,
    SessionGetSampleRate, SessionGetBitDepth, SessionGetSourceFileCount, SessionGetSourceFile,
    SessionGetTrackCount, SessionGetTrack,  SessionGetTimeFormat,  SessionGetStartOffset,
    SessionConvertKeyframeValue, SessionGetEmbedMedia};

/* ---- reading the session ---------------------------------------------------------------------- */

static void* Array(long long count, size_t size) {
  if (count < 0 || count > 1000000) Fatal("a count of %lld in the answer file", count);
  return KeepBytes((size_t)(count + 1) * size);
}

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
    const char* value = ReadValue("value");
    p->hasValue = value != NULL;
    p->value = value ? (float)strtod(value, NULL) : 0.0f;
    p->keyframes = NULL;
    const char* count = ReadValue("keyframes");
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
      if (!line || sscanf(line, "%lf %lld%n", &v, &position, &n) < 2) Fatal("a keyframe without value and position");
      k->values[j] = (float)v;
      k->positions[j] = position;
    }
    p->keyframes = k;
  }
  return c;
}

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

static SourceFile* ReadSource(const char* path) {
  if (!ReadPresent("sourceFile")) return NULL;
  SourceFile* f = (SourceFile*)NewObject(sizeof(SourceFile), &kSourceOps, path);
  f->id = (int32_t)ReadInteger("id");
  f->sampleCount = ReadInteger("sampleCount");
  f->path = ReadText("path");
  return f;
}

HostObject* MakeExportSession(const char** filePath) {
  *filePath = ReadText("path");
  if (!*filePath) Fatal("the answer file names no OMF file");
  ExportSession* s = (ExportSession*)NewObject(sizeof(ExportSession), &kSessionOps, "exportSession");
  s->messageList = MakeMessageList("exportSession.messageList");
  s->name = ReadText("name");
  s->sampleRate = (int32_t)ReadInteger("sampleRate");
  s->bitDepth = (int32_t)ReadInteger("bitDepth");
  int n = 0;
  long long* timeFormat = ReadList("timeFormat", &n);
  if (n != 5) Fatal("a time format of %d values", n);
  memcpy(s->timeFormat, timeFormat, sizeof s->timeFormat);
  s->startOffset = ReadInteger("startOffset");
  s->embedMedia = ReadInteger("embedMedia") != 0;
  s->giveMessageList = ReadInteger("messageList") != 0;
  const char* scale = ReadText("keyframeValueScale");
  s->decibel = scale && strcmp(scale, "dB") == 0;
  ReadProgress(&s->progress);
  s->sourceCount = (int32_t)ReadInteger("sourceFiles");
  s->sources = (SourceFile**)Array(s->sourceCount, sizeof(SourceFile*));
  for (int32_t i = 0; i < s->sourceCount; ++i) s->sources[i] = ReadSource(IndexedPath("exportSession", "sourceFiles", i));
  s->trackCount = (int32_t)ReadInteger("tracks");
  s->tracks = (Track**)Array(s->trackCount, sizeof(Track*));
  for (int32_t i = 0; i < s->trackCount; ++i) s->tracks[i] = ReadTrack(IndexedPath("exportSession", "tracks", i));
  return &s->base;
}

HostObject* ExportMessageList(const HostObject* session) {
  const ExportSession* s = (const ExportSession*)session;
  return s->giveMessageList ? s->messageList : NULL;
}
