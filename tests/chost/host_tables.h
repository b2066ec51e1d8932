/* The host object kinds as a host written in C sees them: each object is a struct whose first
 * member points at its kind's table of operations, AddRef and Release first, then the kind's own
 * operations in the host's order. Every operation takes the object itself first, where a C++
 * compiler passes `this`. Plain C: the C++ layout test includes it to compare slot by slot. */
#ifndef OMF_TESTS_CHOST_HOST_TABLES_H
#define OMF_TESTS_CHOST_HOST_TABLES_H

#include <stdint.h>

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Fixes the binary contract between the host's objects and a plug-in. A call finds its function by
   position in the table, so adding, removing or reordering a member shifts the slots after it. An
   export session leads down through source files, tracks, clips, fades and components that the
   plug-in reads; an import session offers the setters and creators with which it builds a similar
   tree. Objects cross the boundary as untyped Self pointers, so the compiler cannot catch a wrong
   kind: the operation that returned an object decides which table applies to it. */
typedef uint16_t HostChar; /* one UTF-16 unit */
typedef void Self;

/* Puts the two counting slots at the head of a table, which lets one pair of functions serve
   objects of different kinds. The last line has no semicolon, so a use reads like an ordinary
   member. A table's own operations therefore start at slot 2, byte offset 16 with 8-byte pointers. */
#define HOST_COUNTED              \
  int32_t (*AddRef)(Self* self); \
  int32_t (*Release)(Self* self)

typedef struct StringOps {
  HOST_COUNTED;
  int32_t (*GetLength)(Self* self);
  const HostChar* (*GetText)(Self* self);
} StringOps;

typedef struct RegistrarOps {
  HOST_COUNTED;
  int32_t (*SetOption)(Self* self, int32_t option, int32_t value);
  /* guid is narrow text while displayName is UTF-16; the two are not interchangeable. */
  int32_t (*SetIdentity)(Self* self, const char* guid, const HostChar* displayName);
  /* The array's length travels in count, and the test host looks for no end marker in extensions. */
  int32_t (*AddFileTypeA)(Self* self, const HostChar* typeName, const HostChar* const* extensions, int32_t count);
  int32_t (*AddFileTypeB)(Self* self, const HostChar* typeName, const HostChar* const* extensions, int32_t count);
} RegistrarOps;

typedef struct SessionOpenRequestOps {
  HOST_COUNTED;
  /* Returns a string object to be read through StringOps, not the characters themselves. */
  Self* (*GetPath)(Self* self);
} SessionOpenRequestOps;

typedef struct MessageListOps {
  HOST_COUNTED;
  void (*AddError)(Self* self, int32_t number);
  void (*AddWarning)(Self* self, int32_t number);
  void (*AddWarningText)(Self* self, const HostChar* text);
} MessageListOps;

typedef struct ExportKeyframesOps {
  HOST_COUNTED;
  int32_t (*GetCount)(Self* self);
  /* The result is a real bool and the data comes back through the pointers. Declaring it int would
     let the caller read bytes of the return register that the callee need not have set. */
  bool (*GetKeyframe)(Self* self, int32_t index, float* value, int64_t* position);
} ExportKeyframesOps;

typedef struct ExportComponentOps {
  HOST_COUNTED;
  /* The export side hands out identifiers and names as objects, whereas the import setters take
     plain HostChar text. */
  Self* (*GetComponentID)(Self* self);
  Self* (*GetDisplayName)(Self* self);
  int32_t (*GetParameterCount)(Self* self);
  bool (*GetParameterValue)(Self* self, int32_t index, float* value);
  Self* (*GetParameterName)(Self* self, int32_t index);
  Self* (*GetKeyframes)(Self* self, int32_t index);
} ExportComponentOps;

typedef struct ExportFadeOps {
  HOST_COUNTED;
  int64_t (*GetStartTime)(Self* self);
  int64_t (*GetEndTime)(Self* self);
} ExportFadeOps;

typedef struct ExportClipOps {
  HOST_COUNTED;
  int32_t (*GetID)(Self* self);
  int32_t (*GetFileID)(Self* self);
  /* Here the order is in point, duration, start; ImportClipOps has start, in point, duration. The
     slots within either table share one signature, so a swap compiles without a warning and shows
     up just as wrong values. */
  int64_t (*GetInPoint)(Self* self);
  int64_t (*GetDuration)(Self* self);
  int64_t (*GetStart)(Self* self);
  Self* (*GetName)(Self* self);
  int32_t (*GetCrossFadeHeadClipID)(Self* self);
  int32_t (*GetCrossFadeTailClipID)(Self* self);
  Self* (*GetFadeIn)(Self* self);
  Self* (*GetFadeOut)(Self* self);
  Self* (*GetGainComponent)(Self* self);
} ExportClipOps;

typedef struct ExportTrackOps {
  HOST_COUNTED;
  int32_t (*GetKind)(Self* self);
  Self* (*GetName)(Self* self);
  int32_t (*GetChannelCount)(Self* self);
  int32_t (*GetAutomationMode)(Self* self);
  int32_t (*GetClipCount)(Self* self);
  Self* (*GetClip)(Self* self, int32_t index);
  Self* (*GetTrackComponent)(Self* self);
  Self* (*GetPanner)(Self* self);
} ExportTrackOps;

typedef struct SourceFileOps {
  HOST_COUNTED;
  int32_t (*GetID)(Self* self);
  int64_t (*GetSampleCount)(Self* self);
  Self* (*GetPath)(Self* self);
} SourceFileOps;

typedef struct ExportSessionOps {
  HOST_COUNTED;
  Self* (*GetMessageList)(Self* self);
  /* GetMessageList and ReportProgress sit in slots 2 and 3 of both session tables with equal
     signatures, so code that uses only these works for export and import alike. The scripted host
     answers 0 to stop and 1 to go on. */
  uint8_t (*ReportProgress)(Self* self, uint32_t percent, uint32_t total, int32_t messageNumber, const HostChar* text);
  Self* (*GetName)(Self* self);
  int32_t (*GetSampleRate)(Self* self);
  int32_t (*GetBitDepth)(Self* self);
  int32_t (*GetSourceFileCount)(Self* self);
  Self* (*GetSourceFile)(Self* self, int32_t index);
  int32_t (*GetTrackCount)(Self* self);
  Self* (*GetTrack)(Self* self, int32_t index);
  /* Results come back through five pointers, with the flags as uint8_t; SetTimeFormatState takes
     its flags as bool by value. */
  void (*GetTimeFormat)(Self* self, int32_t* timeFormat, int32_t* frameRate, uint8_t* ntsc, uint8_t* dropFrame,
                        int32_t* extra);
  int64_t (*GetStartOffset)(Self* self);
  /* The float travels as a float only because the pointer type has a prototype; a call through an
     unprototyped type would promote it to double. */
  float (*ConvertKeyframeValue)(Self* self, float hostValue);
  bool (*GetEmbedMedia)(Self* self);
} ExportSessionOps;

typedef struct ImportKeyframesOps {
  HOST_COUNTED;
  void (*AddKeyframe)(Self* self, float value, int64_t position, uint8_t a, uint8_t b);
} ImportKeyframesOps;

typedef struct ImportComponentOps {
  HOST_COUNTED;
  Self* (*GetKeyframes)(Self* self, int32_t index);
  void (*SetComponentID)(Self* self, const HostChar* id);
  void (*SetDisplayName)(Self* self, const HostChar* name);
  void (*SetParameterName)(Self* self, int32_t index, const HostChar* name);
  void (*SetParameterValue)(Self* self, int32_t index, float value);
} ImportComponentOps;

typedef struct ImportFadeOps {
  HOST_COUNTED;
  void (*SetStartTime)(Self* self, int64_t time);
  void (*SetEndTime)(Self* self, int64_t time);
  void (*SetFadeType)(Self* self, int32_t type);
  /* A double, unlike the float in SetParameterValue; mixing the two widths makes the callee read a
     different number. */
  void (*SetCurveParameter)(Self* self, double value);
  void (*SetCurveOption)(Self* self, int32_t option);
} ImportFadeOps;

typedef struct ImportClipOps {
  HOST_COUNTED;
  void (*SetMediaAssetID)(Self* self, int32_t id);
  void (*SetStart)(Self* self, int64_t start);
  void (*SetInPoint)(Self* self, int64_t inPoint);
  void (*SetDuration)(Self* self, int64_t duration);
  /* The two fade creators are not neighbours: the cross-fade setters lie between them, at slots 7
     and 8. */
  Self* (*CreateFadeIn)(Self* self);
  void (*SetCrossFadeHeadClipID)(Self* self, int32_t id);
  void (*SetCrossFadeTailClipID)(Self* self, int32_t id);
  Self* (*CreateFadeOut)(Self* self);
  Self* (*GetGainComponent)(Self* self);
  void (*SetName)(Self* self, const HostChar* name);
} ImportClipOps;

typedef struct ImportTrackOps {
  HOST_COUNTED;
  void (*SetName)(Self* self, const HostChar* name);
  void (*SetTrackOption)(Self* self, int32_t option);
  void (*SetChannelCount)(Self* self, int32_t count);
  void (*SetKind)(Self* self, int32_t kind);
  void (*SetTrackNumber)(Self* self, int32_t number);
  Self* (*GetPanner)(Self* self);
  void (*SetPanAutomated)(Self* self, bool automated);
  void (*SetAutomationMode)(Self* self, int32_t mode);
  void (*SetEnvelopeRange)(Self* self, double low, double high);
  Self* (*GetTrackComponent)(Self* self);
  /* Takes an id chosen by the caller, where GetClip on the export side takes an index. */
  Self* (*CreateClip)(Self* self, int32_t id);
} ImportTrackOps;

typedef struct MediaAssetOps {
  HOST_COUNTED;
  void (*SetPath)(Self* self, const HostChar* path);
} MediaAssetOps;

typedef struct ImportSessionOps {
  HOST_COUNTED;
  Self* (*GetMessageList)(Self* self);
  uint8_t (*ReportProgress)(Self* self, uint32_t percent, uint32_t total, int32_t messageNumber, const HostChar* text);
  void (*SetDescription)(Self* self, const HostChar* text);
  void (*SetSampleRate)(Self* self, int32_t rate);
  void (*SetChannelMode)(Self* self, int32_t mode);
  Self* (*CreateMediaAsset)(Self* self, int32_t id);
  Self* (*CreateTrack)(Self* self, int32_t id);
  void (*SetTimeFormatState)(Self* self, int32_t timeFormat, int32_t tcFrameRate, bool ntsc, bool dropFrame,
                             int32_t extra);
  void (*CompleteImport)(Self* self, bool ok, double value);
  /* 64 bits matter here: at 48000 samples a second an int32_t would run out after about 12.4
     hours. */
  void (*SetStartOffset)(Self* self, int64_t samples);
  Self* (*GetAssetFolder)(Self* self);
  float (*ConvertGainValue)(Self* self, float linear);
  Self* (*ResolveFileLocator)(Self* self, const HostChar* locator);
} ImportSessionOps;

#undef HOST_COUNTED

/* The plug-in's exported entry point. */
typedef int (*SessionInterfaceEntry)(uint32_t selector, Self* hostObject);

#ifdef __cplusplus
}
#endif

#endif
