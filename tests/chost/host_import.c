/* The import session of the C test host: records nothing but the journal, in which every value
 * the plug-in sets appears as the reference host notes it. */
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "chost.h"

/* Plays the host for an import: the plug-in's setters only write journal lines, and its requests
   for objects are granted or refused by the settings read from the answer file. MakeImportSession
   fills those settings before the plug-in runs, and nothing is read from the file later. Tracks
   and clips keep a pointer to the session to reach the settings. Components, fades and keyframe
   lists are made on the first request and handed out again afterwards, while assets, tracks and
   clips are new for each granted call. Values set by the plug-in are not stored, so the journal is
   the sole record of them. */
typedef struct ImportSettings {
  const char* assetFolder;
  int giveMessageList, decibel;
  int locatorCount;
  const char** locatorFrom;
  const char** locatorTo;
  ProgressScript progress;
  long long* refusedAssets;
  int refusedAssetCount;
  long long* refusedTrackCalls;
  int refusedTrackCallCount;
  int refuseAllTracks;
  long long* refusedClips;
  int refusedClipCount;
  int panner, pannerKeyframes, fader;
  int fadeIn, fadeOut, gainComponent, gainKeyframes;
} ImportSettings;

/* `assetCount` and `trackCount` count objects made and supply the index in their paths.
   `trackCalls` counts every CreateTrack call, refused ones included, because refusals are chosen
   by call number. */
typedef struct Session {
  HostObject base;
  ImportSettings settings;
  HostObject* messageList;
  int assetCount, trackCount;
  long trackCalls;
} Session;

/* Works because `base` is the first member of each type used with it, so `self` and `me` share one
   address. */
#define AS(Type) Type* me = (Type*)self

static const char* Long(long long n) { return Format("%lld", n); }
static const char* Flag(bool b) { return b ? "true" : "false"; }

/* Linear search that answers 0 for an empty list, which is how "refuse nothing" is expressed. */
static int Contains(const long long* items, int count, long long value) {
  for (int i = 0; i < count; ++i)
    if (items[i] == value) return 1;
  return 0;
}

/* ---- keyframes and components ------------------------------------------------------------------ */

static void AddKeyframe(Self* self, float value, int64_t position, uint8_t a, uint8_t b) {
  /* Setters give nothing back, so they pass null as the answer; getters without parameters pass
     null for the arguments instead. */
  Note(self, "AddKeyframe", Format("%s, %lld, %u, %u", Number(value), (long long)position, a, b), NULL);
}
/* Filled by position, so the order must match the struct in host_tables.h. This holds for each
   table below too. */
static const ImportKeyframesOps kKeyframesOps = {CountUp, CountDown, AddKeyframe};

/* Valid parameter indexes are 0 to 7. Raising the limit needs no other change, as the array and
   the range check both use this name. */
#define KEYFRAME_SLOTS 8

/* Serves as gain component, panner and fader alike; only the path and `giveKeyframes` differ. */
typedef struct Component {
  HostObject base;
  int giveKeyframes;
  HostObject* keyframes[KEYFRAME_SLOTS]; /* made on first request, one per parameter index */
} Component;

static Self* ComponentGetKeyframes(Self* self, int32_t index) {
  AS(Component);
  HostObject* k = NULL;
  /* With keyframes switched off, any index simply answers null. The range is checked only when a
     slot is about to be used, and an index such as 8 then stops the run instead of reading past
     the array. */
  if (me->giveKeyframes) {
    if (index < 0 || index >= KEYFRAME_SLOTS) Fatal("keyframes asked for parameter %d", (int)index);
    /* A second request for the same index gets the same object, so its AddKeyframe lines all
       appear under one path. The empty-slot test depends on NewObject handing out zeroed memory. */
    if (!me->keyframes[index])
      me->keyframes[index] = (HostObject*)NewObject(sizeof(HostObject), &kKeyframesOps,
                                                    Format("%s.keyframes[%d]", me->base.path, (int)index));
    k = me->keyframes[index];
  }
  Note(self, "GetKeyframes", Long(index), AnswerOf(k));
  return k;
}
/* The id is noted and dropped. QuoteWide turns a null text into the word "null", so the journal
   tells it apart from an empty text, which is quoted. */
static void SetComponentID(Self* self, const HostChar* id) { Note(self, "SetComponentID", QuoteWide(id), NULL); }
static void SetDisplayName(Self* self, const HostChar* name) { Note(self, "SetDisplayName", QuoteWide(name), NULL); }
static void SetParameterName(Self* self, int32_t index, const HostChar* name) {
  Note(self, "SetParameterName", Format("%d, %s", (int)index, QuoteWide(name)), NULL);
}
static void SetParameterValue(Self* self, int32_t index, float value) {
  Note(self, "SetParameterValue", Format("%d, %s", (int)index, Number(value)), NULL);
}
/* The two setters that take only a text are neighbours with the same signature, so swapping them
   would compile and merely put wrong names in the journal. */
static const ImportComponentOps kComponentOps = {
    CountUp, CountDown, ComponentGetKeyframes, SetComponentID, SetDisplayName, SetParameterName, SetParameterValue};

/* Made once on first request and given again after. */
static Component* ComponentOnce(Component** slot, int give, const char* path, int giveKeyframes) {
  /* A refusal leaves the slot empty and creates nothing, so the audit has no object to look at. */
  if (!give) return NULL;
  /* `path` and `giveKeyframes` matter on the first request only; later calls return the existing
     component as it was set up then. The slot must start out null, which the owner gets from its
     own zeroed memory. */
  if (!*slot) {
    *slot = (Component*)NewObject(sizeof(Component), &kComponentOps, path);
    (*slot)->giveKeyframes = giveKeyframes;
  }
  return *slot;
}

/* ---- fades and clips ------------------------------------------------------------------------------ */

static void SetStartTime(Self* self, int64_t time) { Note(self, "SetStartTime", Long(time), NULL); }
static void SetEndTime(Self* self, int64_t time) { Note(self, "SetEndTime", Long(time), NULL); }
static void SetFadeType(Self* self, int32_t type) { Note(self, "SetFadeType", Long(type), NULL); }
static void SetCurveParameter(Self* self, double value) { Note(self, "SetCurveParameter", Number(value), NULL); }
static void SetCurveOption(Self* self, int32_t option) { Note(self, "SetCurveOption", Long(option), NULL); }
/* The fade setters keep no state, which is why a plain HostObject with this table is enough for a
   fade. */
static const ImportFadeOps kFadeOps = {CountUp,     CountDown,         SetStartTime,  SetEndTime,
                                       SetFadeType, SetCurveParameter, SetCurveOption};

/* `session` is borrowed and only read, to consult the settings. The other three stay null until
   the plug-in first asks for them and the settings allow it. */
typedef struct Clip {
  HostObject base;
  const Session* session;
  HostObject* fadeIn;
  HostObject* fadeOut;
  Component* gain;
} Clip;

/* The fade counterpart of ComponentOnce: null when not allowed, otherwise one object per slot
   however often it is requested. */
static HostObject* FadeOnce(HostObject** slot, int give, const char* path) {
  if (!give) return NULL;
  if (!*slot) *slot = (HostObject*)NewObject(sizeof(HostObject), &kFadeOps, path);
  return *slot;
}

static void ClipSetMediaAssetID(Self* self, int32_t id) { Note(self, "SetMediaAssetID", Long(id), NULL); }
static void ClipSetStart(Self* self, int64_t value) { Note(self, "SetStart", Long(value), NULL); }
static void ClipSetInPoint(Self* self, int64_t value) { Note(self, "SetInPoint", Long(value), NULL); }
static void ClipSetDuration(Self* self, int64_t value) { Note(self, "SetDuration", Long(value), NULL); }
static Self* ClipCreateFadeIn(Self* self) {
  AS(Clip);
  /* The path is built on each call, even when the fade already exists and its first path stays in
     use. Calling CreateFadeIn twice therefore notes the same answer twice. */
  HostObject* f = FadeOnce(&me->fadeIn, me->session->settings.fadeIn, JoinPath(me->base.path, "fadeIn"));
  Note(self, "CreateFadeIn", NULL, AnswerOf(f));
  return f;
}
static void ClipSetHead(Self* self, int32_t id) { Note(self, "SetCrossFadeHeadClipID", Long(id), NULL); }
static void ClipSetTail(Self* self, int32_t id) { Note(self, "SetCrossFadeTailClipID", Long(id), NULL); }
static Self* ClipCreateFadeOut(Self* self) {
  AS(Clip);
  HostObject* f = FadeOnce(&me->fadeOut, me->session->settings.fadeOut, JoinPath(me->base.path, "fadeOut"));
  Note(self, "CreateFadeOut", NULL, AnswerOf(f));
  return f;
}
static Self* ClipGetGainComponent(Self* self) {
  AS(Clip);
  const ImportSettings* s = &me->session->settings;
  /* Two separate settings apply: whether the clip has a gain component at all, and whether that
     component hands out keyframe lists. */
  Component* c = ComponentOnce(&me->gain, s->gainComponent, JoinPath(me->base.path, "gainComponent"), s->gainKeyframes);
  Note(self, "GetGainComponent", NULL, AnswerOf(c));
  return c;
}
static void ClipSetName(Self* self, const HostChar* name) { Note(self, "SetName", QuoteWide(name), NULL); }
/* The order differs from the export clip's table: here start comes before in-point and duration,
   and the cross-fade ids sit between the two fades. Several neighbours share a signature, so the
   compiler would not notice a swap. */
static const ImportClipOps kClipOps = {CountUp,        CountDown,         ClipSetMediaAssetID,  ClipSetStart,
                                       ClipSetInPoint, ClipSetDuration,   ClipCreateFadeIn,     ClipSetHead,
                                       ClipSetTail,    ClipCreateFadeOut, ClipGetGainComponent, ClipSetName};

/* ---- tracks and media assets ------------------------------------------------------------------------ */

typedef struct Track {
  HostObject base;
  /* Set by SessionCreateTrack right after the track is made and passed on to each clip; the
     getters below follow it without a null check. */
  const Session* session;
  Component* panner;
  Component* fader;
  /* Number of clips made so far, used as the next index in a clip's path. Refused clips do not
     advance it. */
  int clipCount;
} Track;

static void TrackSetName(Self* self, const HostChar* name) { Note(self, "SetName", QuoteWide(name), NULL); }
static void TrackSetOption(Self* self, int32_t value) { Note(self, "SetTrackOption", Long(value), NULL); }
static void TrackSetChannelCount(Self* self, int32_t value) { Note(self, "SetChannelCount", Long(value), NULL); }
static void TrackSetKind(Self* self, int32_t value) { Note(self, "SetKind", Long(value), NULL); }
static void TrackSetNumber(Self* self, int32_t value) { Note(self, "SetTrackNumber", Long(value), NULL); }
static Self* TrackGetPanner(Self* self) {
  AS(Track);
  const ImportSettings* s = &me->session->settings;
  /* The panner's keyframes have their own setting, so a test can offer a panner that answers null
     to GetKeyframes. */
  Component* c = ComponentOnce(&me->panner, s->panner, JoinPath(me->base.path, "panner"), s->pannerKeyframes);
  Note(self, "GetPanner", NULL, AnswerOf(c));
  return c;
}
static void TrackSetPanAutomated(Self* self, bool value) { Note(self, "SetPanAutomated", Flag(value), NULL); }
static void TrackSetAutomationMode(Self* self, int32_t mode) { Note(self, "SetAutomationMode", Long(mode), NULL); }
static void TrackSetEnvelopeRange(Self* self, double low, double high) {
  Note(self, "SetEnvelopeRange", Format("%s, %s", Number(low), Number(high)), NULL);
}
static Self* TrackGetTrackComponent(Self* self) {
  AS(Track);
  /* The 1 means that a fader always offers keyframe lists; unlike the panner and the gain
     component, there is no setting to withhold them. */
  Component* c = ComponentOnce(&me->fader, me->session->settings.fader, JoinPath(me->base.path, "fader"), 1);
  Note(self, "GetTrackComponent", NULL, AnswerOf(c));
  return c;
}
static Self* TrackCreateClip(Self* self, int32_t id) {
  AS(Track);
  const ImportSettings* s = &me->session->settings;
  Clip* clip = NULL;
  /* Clips are refused by the id the plug-in passes. With 7 refused, calls for ids 5, 7 and 9 give
     clip index 0, null and clip index 1: the path shows the order of creation, the journal's
     argument shows the id. */
  if (!Contains(s->refusedClips, s->refusedClipCount, id)) {
    clip = (Clip*)NewObject(sizeof(Clip), &kClipOps, IndexedPath(me->base.path, "clips", me->clipCount++));
    /* Needed before the clip is handed out, since its fade and gain requests read the settings
       through this pointer. */
    clip->session = me->session;
  }
  Note(self, "CreateClip", Long(id), AnswerOf(clip));
  return clip;
}
/* Name, then the numeric setters, then panner and envelope calls. The four neighbouring setters
   that take one int32_t are interchangeable to the compiler, so check them by eye against the
   struct. */
static const ImportTrackOps kTrackOps = {CountUp,
                                         CountDown,
                                         TrackSetName,
                                         TrackSetOption,
                                         TrackSetChannelCount,
                                         TrackSetKind,
                                         TrackSetNumber,
                                         TrackGetPanner,
                                         TrackSetPanAutomated,
                                         TrackSetAutomationMode,
                                         TrackSetEnvelopeRange,
                                         TrackGetTrackComponent,
                                         TrackCreateClip};

static void AssetSetPath(Self* self, const HostChar* path) { Note(self, "SetPath", QuoteWide(path), NULL); }
/* An asset has a single setter and no state, so a bare HostObject suffices here as well. */
static const MediaAssetOps kAssetOps = {CountUp, CountDown, AssetSetPath};

/* ---- the session ------------------------------------------------------------------------------------- */

static Self* SessionGetMessageList(Self* self) {
  AS(Session);
  /* The list is made in any case; the setting decides whether the plug-in is told about it. */
  HostObject* list = me->settings.giveMessageList ? me->messageList : NULL;
  Note(self, "GetMessageList", NULL, AnswerOf(list));
  return list;
}
static uint8_t SessionReportProgress(Self* self, uint32_t percent, uint32_t total, int32_t number,
                                     const HostChar* text) {
  AS(Session);
  return NoteProgress(&me->base, &me->settings.progress, percent, total, number, text);
}
static void SessionSetDescription(Self* self, const HostChar* text) {
  Note(self, "SetDescription", QuoteWide(text), NULL);
}
static void SessionSetSampleRate(Self* self, int32_t rate) { Note(self, "SetSampleRate", Long(rate), NULL); }
static void SessionSetChannelMode(Self* self, int32_t mode) { Note(self, "SetChannelMode", Long(mode), NULL); }
static Self* SessionCreateMediaAsset(Self* self, int32_t id) {
  AS(Session);
  HostObject* asset = NULL;
  /* Refused by id, as clips are. A granted asset takes the next free index, and asking twice for
     one id makes two separate assets. */
  if (!Contains(me->settings.refusedAssets, me->settings.refusedAssetCount, id))
    asset = (HostObject*)NewObject(sizeof(HostObject), &kAssetOps,
                                   IndexedPath(me->base.path, "mediaAssets", me->assetCount++));
  Note(self, "CreateMediaAsset", Long(id), AnswerOf(asset));
  return asset;
}
static Self* SessionCreateTrack(Self* self, int32_t id) {
  AS(Session);
  const ImportSettings* s = &me->settings;
  Track* track = NULL;
  /* Counted before the test, so the first call is number 1. With refuseTrackCalls holding 2, the
     first call makes track index 0, the second answers null and the third makes track index 1. The
     id plays no part in the decision. */
  ++me->trackCalls;
  if (!s->refuseAllTracks && !Contains(s->refusedTrackCalls, s->refusedTrackCallCount, me->trackCalls)) {
    track = (Track*)NewObject(sizeof(Track), &kTrackOps, IndexedPath(me->base.path, "tracks", me->trackCount++));
    /* Must be set before the track is returned, as its panner, fader and clip requests go through
       it. */
    track->session = me;
  }
  Note(self, "CreateTrack", Long(id), AnswerOf(track));
  return track;
}
static void SessionSetTimeFormatState(Self* self, int32_t timeFormat, int32_t tcFrameRate, bool ntsc, bool dropFrame,
                                      int32_t extra) {
  /* Flags are written as "true" and "false" here, while the export session's time format notes
     them as 1 and 0. */
  Note(self, "SetTimeFormatState",
       Format("%d, %d, %s, %s, %d", (int)timeFormat, (int)tcFrameRate, Flag(ntsc), Flag(dropFrame), (int)extra), NULL);
}
static void SessionCompleteImport(Self* self, bool ok, double value) {
  Note(self, "CompleteImport", Format("%s, %s", Flag(ok), Number(value)), NULL);
}
static void SessionSetStartOffset(Self* self, int64_t samples) { Note(self, "SetStartOffset", Long(samples), NULL); }
static Self* SessionGetAssetFolder(Self* self) {
  AS(Session);
  /* A new string object for each call. Without a configured folder the text is null, and so are
     the answer and its journal entry. */
  HostObject* s = MakeString(JoinPath(me->base.path, "assetFolder"), me->settings.assetFolder);
  Note(self, "GetAssetFolder", NULL, Quote(me->settings.assetFolder));
  return s;
}
static float SessionConvertGainValue(Self* self, float linear) {
  AS(Session);
  float value = linear;
  /* Linear gain to decibels: 1 gives 0, 10 gives 20 and 0.5 gives about -6.02. Zero and negative
     input have no finite logarithm, so they get the fixed answer -144. Without the dB scale the
     input is returned as it came. */
  if (me->settings.decibel) value = linear > 0.0f ? (float)(20.0 * log10((double)linear)) : -144.0f;
  Note(self, "ConvertGainValue", Number(linear), Number(value));
  return value;
}

/* Value of one hexadecimal digit, in either case: '7' gives 7, 'a' and 'A' give 10. The -1 for
   other characters is what lets ResolveLocator recognise a malformed escape. */
static int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/* The configured map first; else "file://" (and a "localhost") stripped and %-escapes decoded. */
static const char* ResolveLocator(const ImportSettings* s, const char* locator) {
  /* Whole-text, case-sensitive comparison, and the first match wins if a locator is listed twice.
     The mapped path is returned literally, without decoding escapes. */
  for (int i = 0; i < s->locatorCount; ++i)
    if (strcmp(s->locatorFrom[i], locator) == 0) return s->locatorTo[i];
  if (strncmp(locator, "file://", 7) != 0) return locator;
  const char* rest = locator + 7;
  /* "localhost" is dropped only when it is the complete host part: "localhost/a" becomes "/a", but
     "localhost2/a" is kept. The tenth character is looked at only once nine have matched, so the
     read stays within the text. */
  if (strncmp(rest, "localhost", 9) == 0 && (rest[9] == '\0' || rest[9] == '/')) rest += 9;
  /* An escape shrinks three characters to one and everything else is copied one for one, so the
     result cannot be longer than the input plus its terminator. */
  char* out = (char*)KeepBytes(strlen(rest) + 1);
  size_t at = 0;
  size_t n = strlen(rest);
  for (size_t i = 0; i < n; ++i) {
    /* Both digits must lie inside the text. "%20" has length 3 and passes with 0 + 2 < 3, whereas
       "%2" fails with 2 < 2 and is copied literally, as is "%zz". */
    if (rest[i] == '%' && i + 2 < n && Hex(rest[i + 1]) >= 0 && Hex(rest[i + 2]) >= 0) {
      /* "%20" gives 2 * 16 + 0 = 32, a space. Escapes are decoded to single bytes, so a UTF-8
         character written as "%C3%A9" comes out as its two bytes in sequence. */
      out[at++] = (char)(Hex(rest[i + 1]) * 16 + Hex(rest[i + 2]));
      /* Skips the two digits; the loop's own step then moves past the percent sign. */
      i += 2;
    } else {
      out[at++] = rest[i];
    }
  }
  out[at] = '\0';
  return out;
}

static Self* SessionResolveFileLocator(Self* self, const HostChar* locator) {
  AS(Session);
  /* A null locator is resolved as empty text, because ResolveLocator compares strings and needs
     one. The journal still shows "null" for it, since the original pointer is what gets quoted. */
  const char* text = locator ? NarrowText(locator) : "";
  const char* resolved = ResolveLocator(&me->settings, text);
  Note(self, "ResolveFileLocator", QuoteWide(locator), Quote(resolved));
  return MakeString(JoinPath(me->base.path, "resolvedLocator"), resolved);
}

/* By position once more. Message list and progress come right after the two count functions, as in
   the export session's table. */
static const ImportSessionOps kSessionOps = {CountUp,
                                             CountDown,
                                             SessionGetMessageList,
                                             SessionReportProgress,
                                             SessionSetDescription,
                                             SessionSetSampleRate,
                                             SessionSetChannelMode,
                                             SessionCreateMediaAsset,
                                             SessionCreateTrack,
                                             SessionSetTimeFormatState,
                                             SessionCompleteImport,
                                             SessionSetStartOffset,
                                             SessionGetAssetFolder,
                                             SessionConvertGainValue,
                                             SessionResolveFileLocator};

/* Consumes the whole answer file in its written order; main closes it straight afterwards. Texts
   and lists are kept memory, so the settings can point to them for the rest of the run. */
HostObject* MakeImportSession(const char** filePath) {
  *filePath = ReadText("path");
  if (!*filePath) Fatal("the answer file names no OMF file");
  Session* session = (Session*)NewObject(sizeof(Session), &kSessionOps, "importSession");
  session->messageList = MakeMessageList("importSession.messageList");
  ImportSettings* s = &session->settings;
  s->assetFolder = ReadText("assetFolder");
  s->giveMessageList = ReadInteger("messageList") != 0;
  const char* scale = ReadText("gainValueScale");
  s->decibel = scale && strcmp(scale, "dB") == 0;
  s->locatorCount = (int)ReadInteger("locators");
  /* Checked before the count is used as a size. The extra element in both allocations keeps them
     above zero bytes when there are no locators. */
  if (s->locatorCount < 0 || s->locatorCount > 100000) Fatal("a count of %d locators", s->locatorCount);
  s->locatorFrom = (const char**)KeepBytes(sizeof(char*) * (size_t)(s->locatorCount + 1));
  s->locatorTo = (const char**)KeepBytes(sizeof(char*) * (size_t)(s->locatorCount + 1));
  for (int i = 0; i < s->locatorCount; ++i) {
    s->locatorFrom[i] = ReadText("locator");
    s->locatorTo[i] = ReadText("resolvesTo");
    /* Both halves are required, as ResolveLocator compares against one and returns the other
       without testing for null. */
    if (!s->locatorFrom[i] || !s->locatorTo[i]) Fatal("a locator without its text or path");
  }
  ReadProgress(&s->progress);
  s->refusedAssets = ReadList("refuseMediaAssetIds", &s->refusedAssetCount);
  /* These are call numbers starting at 1, unlike the asset and clip lists around them, which hold
     ids. */
  s->refusedTrackCalls = ReadList("refuseTrackCalls", &s->refusedTrackCallCount);
  s->refuseAllTracks = ReadInteger("refuseAllTracks") != 0;
  s->refusedClips = ReadList("refuseClipIds", &s->refusedClipCount);
  int n = 0;
  long long* parts = ReadList("trackParts", &n);
  /* Order: panner, its keyframes, fader. The line "trackParts =3 1 0 1" offers a panner without
     keyframe lists, and a fader. */
  if (n != 3) Fatal("trackParts needs 3 flags");
  s->panner = parts[0] != 0;
  s->pannerKeyframes = parts[1] != 0;
  s->fader = parts[2] != 0;
  parts = ReadList("clipParts", &n);
  /* Order: fade-in, fade-out, gain component, its keyframes. `parts` now points to this second
     list, so the track flags have to be copied out before it is read. */
  if (n != 4) Fatal("clipParts needs 4 flags");
  s->fadeIn = parts[0] != 0;
  s->fadeOut = parts[1] != 0;
  s->gainComponent = parts[2] != 0;
  s->gainKeyframes = parts[3] != 0;
  return &session->base;
}
