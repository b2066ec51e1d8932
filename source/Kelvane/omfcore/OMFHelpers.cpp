/*
 * Wraps toolkit calls for finding timecode, following source clips and describing objects. Most
 * lookups return false when nothing is found, while a failing toolkit step is raised as an int
 * through RaiseOmfError; the small tests and name readers swallow failures instead.
 * FindMobTimecode walks the timecode tracks of a mob and hands each segment to
 * ReadTimecodeSegment, which asks the toolkit first and reads the raw properties if that fails.
 * Walks hold their iterator in a ScopedIterator, so a raised code still frees it.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Kelvane/omfcore/OMFHelpers.h"
#include "Kelvane/omfcore/RaiseOmfError.h"
#include "common/Log.h"
#include "os/os_sample_swap.h"

ToolkitSearchCriteria NoCriteria() {
  ToolkitSearchCriteria c{};
  c.searchTag = kSearchNone;
  return c;
}

ToolkitSearchCriteria CompositionMobCriteria() {
  ToolkitSearchCriteria c{};
  c.searchTag = kSearchByMobKind;
  c.mobKind = kCompMob;
  return c;
}

ToolkitSearchCriteria DatakindCriteria(const char* name) {
  ToolkitSearchCriteria c{};
  c.searchTag = kSearchByDatakind;
  // A name longer than the field is cut, and always terminated.
  std::snprintf(c.datakindName, sizeof c.datakindName, "%s", name);
  return c;
}

ScopedIterator::ScopedIterator(ToolkitFile* file) {
  omfErr_t code = omfiIterCreate(file, &m_iter);
  if (code != OM_ERR_NONE) RaiseOmfError(code);
}

// The result is ignored because this also runs while a raised code unwinds the stack, where a
// second throw would end the program.
ScopedIterator::~ScopedIterator() {
  if (m_iter) omfiIterDestroy(m_iter);
}

void ScopedIterator::Destroy() {
  ToolkitIterator* iter = m_iter;
  // Cleared before the call, so that the destructor does not destroy the iterator again when a
  // failure is raised below. Call Destroy once at most: a second call would hand null to the
  // toolkit.
  m_iter = nullptr;
  omfErr_t code = omfiIterDestroy(iter);
  if (code != OM_ERR_NONE) RaiseOmfError(code);
}

bool IsOfClass(ToolkitFile* file, ToolkitObject obj, const char* classID) {
  if (!obj) return false;
  omfErr_t err = OM_ERR_NONE;
  bool is = omfsObjectIsOfClass(file, obj, classID, &err);
  return err == OM_ERR_NONE && is;
}

bool DatakindIs(ToolkitFile* file, ToolkitObject datakind, const char* name) {
  if (!datakind) return false;
  char buffer[64] = {};
  if (omfiDatakindReadName(file, datakind, sizeof buffer, buffer) != OM_ERR_NONE) return false;
  return std::strcmp(buffer, name) == 0;
}

std::string ReadMobName(ToolkitFile* file, ToolkitObject mob, UID* id) {
  char name[256] = {};
  UID scratch{};
  // The toolkit call gets a place for the ID even when the caller wants none. After a failure the
  // name is emptied, whatever the call left in the buffer.
  if (omfiMobDescribe(file, mob, id ? id : &scratch, sizeof name, name) != OM_ERR_NONE) name[0] = '\0';
  return name;
}

std::string MobIDText(const UID& id) {
  char text[64];
  // The cast to 32 bits comes first, so that a prefix of -1 prints as 4294967295 even where long
  // has 64 bits.
  std::snprintf(text, sizeof text, "%lu-%lu-%lu", static_cast<unsigned long>(static_cast<std::uint32_t>(id.prefix)),
                static_cast<unsigned long>(id.major), static_cast<unsigned long>(id.minor));
  return text;
}

// On a 64-bit platform two handles that differ just in their upper half give the same value, and
// so the same MakeSourceKey text for equal tracks.
std::uint32_t HandleBits(const void* handle) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(handle));
}

// Handle bits 0x1A2B and track 2 give "00001A2B:00000002".
std::string MakeSourceKey(const void* handle, std::uint32_t track) {
  char text[32];
  std::snprintf(text, sizeof text, "%8.8X:%8.8X", static_cast<unsigned>(HandleBits(handle)), static_cast<unsigned>(track));
  return text;
}

void SwapSampleBytes(std::uint8_t* buffer, std::uint32_t byteCount, std::int16_t bitsPerSample) {
  if (!buffer || bitsPerSample <= 8 || bitsPerSample > 32) return;
  // Depths that are no whole number of bytes (12, 20 bits) fill the bytes of the next whole one.
  const std::uint32_t width = (static_cast<std::uint32_t>(bitsPerSample) + 7u) / 8u;
  // A cut sample at the end stays as it is.
  os::CopySwappedSamples(buffer, buffer, byteCount - byteCount % width, width);
}

namespace {

// Fallback for ReadTimecodeSegment, with property names and types chosen by file revision; 2.x is
// assumed unless the file reports another.
void ReadTimecodeProperties(ToolkitFile* file, ToolkitObject tccp, TimecodeValue* out) {
  std::int32_t revision = kOmfRev2x;
  omfsFileGetRevision(file, &revision);
  if (revision == kOmfRev2x) {
    omfPosition_t start = 0;
    if (omfsGetPositionProp(file, tccp, OMFI_TCCP_Start, &start) != OM_ERR_NONE) start = 0;
    out->startFrame = static_cast<std::uint32_t>(start);
    std::uint16_t fps = 0;
    // A missing rate keeps the value already in out, whereas the older revision below sets it to
    // 0.
    if (omfsPropertyReadData(file, tccp, OMFI_TCCP_FPS, 0, true, omfi_UInt16, 2, &fps) == OM_ERR_NONE) out->fps = fps;
    out->drop = 0;
    CMProperty property = omfsPropCodeToCMProperty(file, OMFI_TCCP_Drop);
    CMType type = omfsTypeCodeToCMType(file, omfi_Boolean);
    // The drop flag is read through the container calls, and stays 0 unless a value of at least
    // one byte can be read.
    if (property && type && CMTallyValues(tccp, property, type) > 0) {
      CMValue value = CMUseValue(tccp, property, type);
      std::uint8_t flag = 0;
      if (value && CMGetValueSize(value) >= 1 && CMReadValueData(value, &flag, 0, 1) == 1) out->drop = flag ? 1 : 0;
    }
  } else {
    std::int32_t start = 0;
    if (omfsPropertyReadData(file, tccp, OMFI_TCCP_StartTC, 0, true, omfi_Int32, 4, &start) != OM_ERR_NONE) start = 0;
    std::int16_t fps = 0;
    if (omfsPropertyReadData(file, tccp, OMFI_TCCP_FPS, 0, true, omfi_Int16, 2, &fps) != OM_ERR_NONE) fps = 0;
    std::int32_t flags = 0;
    // The flags may be stored as signed or unsigned, so both types are tried before settling on 0.
    if (omfsPropertyReadData(file, tccp, OMFI_TCCP_Flags, 0, true, omfi_Int32, 4, &flags) != OM_ERR_NONE) {
      std::uint32_t uflags = 0;
      if (omfsPropertyReadData(file, tccp, OMFI_TCCP_Flags, 0, true, omfi_UInt32, 4, &uflags) != OM_ERR_NONE) uflags = 0;
      flags = static_cast<std::int32_t>(uflags);
    }
    out->startFrame = static_cast<std::uint32_t>(start);
    out->fps = static_cast<std::uint16_t>(fps);
    // Takes the whole flags word, so it can hold values other than 0 and 1.
    out->drop = static_cast<std::uint32_t>(flags);
  }
}

}  // namespace

// Accepts a timecode component or a sequence, of which the first timecode component counts. Either
// output may be null.
bool ReadTimecodeSegment(ToolkitFile* file, ToolkitObject segment, std::int64_t* length, TimecodeValue* timecode) {
  ToolkitObject tccp = nullptr;
  if (IsOfClass(file, segment, "SEQU")) {
    ScopedIterator iter(file);
    ToolkitSearchCriteria criteria = DatakindCriteria(kTimecodeKind);
    for (;;) {
      omfPosition_t position = 0;
      ToolkitObject cpnt = nullptr;
      omfErr_t code = omfiSequenceWalkComponents(iter.get(), segment, &criteria, &position, &cpnt);
      if (code == OM_ERR_NO_MORE_OBJECTS) break;
      if (code != OM_ERR_NONE) RaiseOmfError(code);
      if (IsOfClass(file, cpnt, "TCCP")) {
        tccp = cpnt;
        break;
      }
    }
    iter.Destroy();
    if (!tccp) return false;
  } else if (IsOfClass(file, segment, "TCCP")) {
    tccp = segment;
  } else {
    return false;
  }
  omfLength_t len = 0;
  TimecodeValue value{0, 0, 0};
  // Starts from the caller's values, so that a field which cannot be read keeps what the caller
  // put there.
  if (timecode) value = *timecode;
  if (omfiTimecodeDescribe(file, tccp, &len, &value) == OM_ERR_NONE) {
    if (length) *length = len;
    if (timecode) *timecode = value;
    return true;
  }
  // The fallback finds no length: the function returns true with *length untouched, so callers
  // should initialise it.
  ReadTimecodeProperties(file, tccp, &value);
  if (timecode) *timecode = value;
  return true;
}

bool FindMobTimecode(ToolkitFile* file, ToolkitObject mob, std::int64_t* length, TimecodeValue* timecode,
                     Rational* editRate) {
  ToolkitObject found = nullptr;
  {
    ScopedIterator iter(file);
    ToolkitSearchCriteria criteria = DatakindCriteria(kTimecodeKind);
    for (;;) {
      ToolkitObject track = nullptr;
      omfErr_t code = omfiMobWalkTracks(iter.get(), mob, &criteria, &track);
      if (code == OM_ERR_NO_MORE_OBJECTS) break;
      if (code != OM_ERR_NONE) RaiseOmfError(code);
      Rational rate{0, 1};
      ToolkitObject segment = nullptr;
      code = omfiTrackReadSegment(file, track, &rate, &segment);
      if (code != OM_ERR_NONE) RaiseOmfError(code);
      // Written for each timecode track visited, so it can change even when the function returns
      // false.
      if (editRate) *editRate = rate;
      if (ReadTimecodeSegment(file, segment, length, timecode)) {
        found = track;
        break;
      }
    }
    iter.Destroy();
  }
  if (!found) return false;
  // The chosen track is read again once the walk's iterator is gone, and this second result is
  // what the caller gets.
  Rational rate{0, 1};
  ToolkitObject segment = nullptr;
  omfErr_t code = omfiTrackReadSegment(file, found, &rate, &segment);
  if (code != OM_ERR_NONE) RaiseOmfError(code);
  if (editRate) *editRate = rate;
  return ReadTimecodeSegment(file, segment, length, timecode);
}

// Looks at the first track alone, whatever its data kind. False means no track, a segment that is
// no source clip, or a reference that cannot be followed; other failures are raised.
bool GetFirstTrackSourceClip(ToolkitFile* file, ToolkitObject mob, ToolkitObject* referencedMob) {
  ToolkitObject track = nullptr;
  {
    ScopedIterator iter(file);
    ToolkitSearchCriteria criteria = NoCriteria();
    omfErr_t code = omfiMobWalkTracks(iter.get(), mob, &criteria, &track);
    // Destroyed before the walk's result is examined, so a failing destroy is raised first.
    iter.Destroy();
    if (code == OM_ERR_NO_MORE_OBJECTS) return false;
    if (code != OM_ERR_NONE) RaiseOmfError(code);
  }
  std::int32_t revision = kOmfRev2x;
  omfsFileGetRevision(file, &revision);
  ToolkitObject segment = nullptr;
  omfErr_t code =
      omfsGetObjRefProp(file, track, revision == kOmfRev2x ? OMFI_MSLT_Segment : OMFI_TRAK_TrackComponent, &segment);
  if (code != OM_ERR_NONE) RaiseOmfError(code);
  if (!IsOfClass(file, segment, "SCLP")) return false;
  ToolkitObject target = nullptr;
  try {
    code = omfiSourceClipFollowRef(file, segment, &target);
    if (code != OM_ERR_NONE) RaiseOmfError(code);
  } catch (int) {
    return false;
  }
  if (referencedMob) *referencedMob = target;
  return true;
}

// Diagnostic output: a failed read is logged with its code and text, not raised.
void LogDatakindName(ToolkitFile* file, ToolkitObject datakind) {
  char name[64] = {};
  omfErr_t code = omfiDatakindReadName(file, datakind, sizeof name, name);
  if (code == OM_ERR_NONE)
    LogPrintf(1, 0, "Datakind Name = %s\n", name);
  else
    LogPrintf(1, 0, "***ERROR: %d: %s\n", static_cast<int>(code), omfsErrorText(code));
}
