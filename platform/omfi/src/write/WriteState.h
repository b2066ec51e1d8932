// What the writing calls share: the state a created file carries, and the checked ways to make
// objects and store property values in it.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "FileState.h"
#include "omfi/OMToolkitWrite.h"

struct WriteState {
  // How many references (properties and array elements) point at each object, by object index:
  // an object something refers to cannot be erased.
  // A count per object, not a map entry: the indices are dense and there are millions of them.
  bento::ChunkedTable<std::uint32_t> referrers;
  // Per sequence (object index): the class of its last component and the length of its last
  // segment, for the transition rules.
  struct SequenceEnd {
    bool lastIsTransition = false;
    bool empty = true;
    omfLength_t lastSegment = 0;
    omfLength_t pendingTransition = 0;
  };
  std::unordered_map<std::uint32_t, SequenceEnd> sequences;
  std::int32_t openWriteStreams = 0;
  // Track handles not closed yet: when the file goes first they lose it and become harmless.
  std::vector<ToolkitSimpleTrack*> handles;
  ~WriteState() {
    for (ToolkitSimpleTrack* h : handles) h->file = nullptr;
  }
};

inline constexpr std::uint32_t kSimpleTrackMagic = 0x5354524B;  // "STRK"

// The write state of a created file; null for a file opened for reading (or a bad handle).
WriteState* Writer(ToolkitFile* file);
// 0 when `obj` may be written: a created file, an object of it.
omfErr_t CheckWrite(ToolkitFile* file, ToolkitObject obj);

// A new object of `classID` (a standard 2.x class) with its class property.
omfErr_t NewObject(ToolkitFile* file, const char* classID, ToolkitObject* out);

// Stores `size` bytes as the value of `prop` with the type `typeCode`, replacing whatever the
// property held before (with any type). Refused when the object's class does not define the
// property or the type is not the property's.
omfErr_t PutValue(ToolkitFile* file, ToolkitObject obj, std::int32_t prop, std::int32_t typeCode, const void* bytes,
                  std::size_t size);
omfErr_t PutReference(ToolkitFile* file, ToolkitObject obj, std::int32_t prop, ToolkitObject target);
omfErr_t AppendReference(ToolkitFile* file, ToolkitObject obj, std::int32_t prop, ToolkitObject target);

// Numbers in the file's byte order.
void Store16(ToolkitFile* file, std::uint8_t* p, std::uint16_t v);
void Store32(ToolkitFile* file, std::uint8_t* p, std::uint32_t v);
void Store64(ToolkitFile* file, std::uint8_t* p, std::uint64_t v);

// Data kinds (made at creation; further ones on first use).
omfErr_t MakeDatakind(ToolkitFile* file, const char* name, ToolkitObject* datakind);
// A fresh mob ID of the session's product.
UID NewMobID(ToolkitFile* file);
// Puts a new mob into the file's mob list (and, for compositions and masters, the primary one).
omfErr_t RegisterMob(ToolkitFile* file, ToolkitObject mob, bool primary);
// A new track (slot with its track description) on a mob.
omfErr_t AddTrack(ToolkitFile* file, ToolkitObject mob, std::uint32_t trackID, const char* name, Rational editRate,
                  ToolkitObject segment, ToolkitObject* track);
// Sets a component's data kind and length.
omfErr_t PutKindAndLength(ToolkitFile* file, ToolkitObject cpnt, ToolkitObject datakind, omfLength_t length);
