// Helpers over the toolkit that the readers and the media engine share.
#pragma once

#include <cstdint>
#include <string>

#include "Kelvane/KvOMfI.h"
#include "Kelvane/timing/Rates.h"
#include "Kelvane/timing/Timecode.h"
#include "omfi/OMToolkit.h"

// Reverses the bytes of every whole sample of 9 to 32 bits in place (little- to big-endian and
// back); 8-bit samples and a partial sample at the end stay.
void SwapSampleBytes(std::uint8_t* buffer, std::uint32_t byteCount, std::int16_t bitsPerSample);
bool ReadTimecodeSegment(ToolkitFile* file, ToolkitObject segment, std::int64_t* length, TimecodeValue* timecode);
bool FindMobTimecode(ToolkitFile* file, ToolkitObject mob, std::int64_t* length, TimecodeValue* timecode,
                     Rational* editRate);
bool GetFirstTrackSourceClip(ToolkitFile* file, ToolkitObject mob, ToolkitObject* referencedMob);
void LogDatakindName(ToolkitFile* file, ToolkitObject datakind);
// "%lu-%lu-%lu" of a mob ID: prefix, major, minor.
std::string MobIDText(const UID& id);
// "%8.8X:%8.8X" of the low 32 bits of a handle value and of a track number.
std::string MakeSourceKey(const void* handle, std::uint32_t track);
// The low 32 bits of a handle, as the logs show it.
std::uint32_t HandleBits(const void* handle);
// What a sequence walk does when a step fails: raise the code, or end as if the sequence held no
// more (a clip on a track reads what it can of a damaged sequence).
enum class WalkFailure { Raise, EndSearch };
// The first sound source clip of a sequence, or null.
ToolkitObject FirstSoundClip(ToolkitFile* file, ToolkitObject sequence, WalkFailure onFailure = WalkFailure::Raise);
// The source clip that plays a piece of a sequence: the piece itself, or the first source-clip
// slot of a nested scope that wraps it; null for any other component.
ToolkitObject PieceSourceClip(ToolkitFile* file, ToolkitObject piece);
// Follows a master-mob track to the source mob that holds its media; false when none.
bool ResolveSourceClip(ToolkitFile* file, ToolkitObject track, ToolkitObject* mob);

// The toolkit's search criteria: none, composition mobs, or one data kind.
ToolkitSearchCriteria NoCriteria();
ToolkitSearchCriteria CompositionMobCriteria();
ToolkitSearchCriteria DatakindCriteria(const char* name);
inline constexpr const char* kSoundKind = "omfi:data:Sound";
inline constexpr const char* kStereoSoundKind = "omfi:data:StereoSound";
inline constexpr const char* kTimecodeKind = "omfi:data:Timecode";

// An iterator that is destroyed when it goes out of scope (a failed destroy is not raised).
class ScopedIterator {
 public:
  explicit ScopedIterator(ToolkitFile* file);  // raises when none can be made
  ~ScopedIterator();
  ScopedIterator(const ScopedIterator&) = delete;
  ScopedIterator& operator=(const ScopedIterator&) = delete;
  ToolkitIterator* get() const { return m_iter; }
  // Destroys it now, raising a failure.
  void Destroy();

 private:
  ToolkitIterator* m_iter = nullptr;
};

// Class test that treats a failed test as "not of the class".
bool IsOfClass(ToolkitFile* file, ToolkitObject obj, const char* classID);
// The data kind's name is exactly `name`.
bool DatakindIs(ToolkitFile* file, ToolkitObject datakind, const char* name);
// A mob's name (empty when it has none); the mob's ID too when asked for.
std::string ReadMobName(ToolkitFile* file, ToolkitObject mob, UID* id = nullptr);
