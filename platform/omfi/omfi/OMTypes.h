// Records, handles, codes and constants of the OMF Interchange toolkit's C-style interface.
#pragma once

#include <cstdint>

#include "bento/CMApi.h"
#include "omfi/OMStandardNames.h"

typedef std::int32_t omfErr_t;
typedef std::int64_t omfLength_t;
typedef std::int64_t omfPosition_t;
typedef std::int32_t omfArgIDType_t;

// A stored object of an open file. The same object always gives the same handle value; null is
// "none". A handle is also a container object (CMDropObjectUse gives a use back). Where a 32-bit
// value stands for a handle (keys, log lines) it is the object's container ID, which
// omfsObjectGetContainerID gives.
typedef CMObject ToolkitObject;

struct ToolkitFile;
struct ToolkitIterator;

struct UID {
  std::int32_t prefix;
  std::uint32_t major;
  std::uint32_t minor;
};

struct Rational {
  std::int32_t numerator;
  std::int32_t denominator;
};

struct SourceRef {
  UID sourceID;
  std::uint32_t sourceTrackID;
  omfPosition_t startTime;
};

struct TimecodeValue {
  std::uint32_t startFrame;
  std::uint32_t drop;  // 1 = drop frame
  std::uint16_t fps;
};

// In record order; files store the last two exchanged.
struct ProductVersion {
  std::uint16_t major;
  std::uint16_t minor;
  std::uint16_t tertiary;
  std::uint16_t patchLevel;
  std::uint16_t type;
};

struct ProductIdentification {
  const char* companyName;
  const char* productName;
  const char* productVersionString;
  std::int32_t productID;
  const char* platform;
  ProductVersion productVersion;
};

struct TimeStamp {
  std::uint32_t seconds;
  bool isGMT;
};

// Search criteria of the walks: kind 0 none, 2 by mob kind, 5 by data kind name.
enum SearchKind : std::int32_t {
  kSearchNone = 0,
  kSearchByMobID = 1,
  kSearchByMobKind = 2,
  kSearchByName = 3,
  kSearchByClass = 4,
  kSearchByDatakind = 5,
  kSearchByMediaCriterion = 6,
};

enum MobKind : std::int32_t {
  kCompMob = 0,
  kMasterMob = 1,
  kFileMob = 2,
  kTapeMob = 3,
  kFilmMob = 4,
  kPrimaryMob = 5,
  kAllMob = 6,
};

struct ToolkitSearchCriteria {
  std::int32_t searchTag;  // a SearchKind
  std::int32_t mobKind;    // kSearchByMobKind
  char datakindName[64];   // kSearchByDatakind
};

enum RoundingMode : std::int32_t { kRoundFloor = 0, kRoundCeiling = 1, kRoundNormal = 2 };

enum FileRevision : std::int32_t { kOmfRev1x = 0, kOmfRevIMA = 1, kOmfRev2x = 2 };

// Fade types of source clips.
enum FadeType : std::int32_t { kFadeNone = 0, kFadeLinearAmp = 1, kFadeLinearPower = 2, kFadeLinearDB = 3 };

// Property and type codes.
#define OMF_PROPERTY_ENUM(code, id, name, type) id = code,
enum omfProperty_t : std::int32_t { OMF_STANDARD_PROPERTIES(OMF_PROPERTY_ENUM) OMFI_NoProperty = 0 };
#undef OMF_PROPERTY_ENUM

#define OMF_TYPE_ENUM(code, id, name2x, name1x) omfi_##id = code,
enum omfType_t : std::int32_t {
  OMF_STANDARD_TYPES(OMF_TYPE_ENUM)
  // Positions and lengths are stored in whichever width the value needs.
  omfi_Length = 200,
  omfi_Position = 201,
  omfi_NoTypeGiven = 0
};
#undef OMF_TYPE_ENUM

// Private descriptor properties with fixed codes, which the audio codecs fill when they describe
// a file and the readers take when a descriptor carries them (16-bit unsigned values).
#define OMF_FIXED_PRIVATE_PROPERTIES(OMF_PROPERTY)                 \
  OMF_PROPERTY(280, OMFI_WAVD_VP_BlockAlign, "OMFI:WAVD:VP:BlockAlign", UInt16) \
  OMF_PROPERTY(281, OMFI_WAVD_VP_BitsPerSample, "OMFI:WAVD:VP:BitsPerSample", UInt16) \
  OMF_PROPERTY(291, OMFI_MDFL_VP_NumChannels, "OMFI:MDFL:VP:NumChannels", UInt16) \
  OMF_PROPERTY(292, OMFI_MDFL_VP_BitsPerSample, "OMFI:MDFL:VP:BitsPerSample", UInt16)

#define OMF_PROPERTY_ENUM(code, id, name, type) id = code,
enum omfFixedPrivateProperty : std::int32_t { OMF_FIXED_PRIVATE_PROPERTIES(OMF_PROPERTY_ENUM) };
#undef OMF_PROPERTY_ENUM

// First code given to property names a file brings that neither set above has.
inline constexpr std::int32_t kFirstFilePrivateProperty = 300;
