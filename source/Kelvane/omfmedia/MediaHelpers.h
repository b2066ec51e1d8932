// Small pieces the media engine's files share.
#pragma once

#include <cstdint>
#include <string>

#include "Kelvane/omfcore/OMFHelpers.h"
#include "Kelvane/omfcore/RaiseOmfError.h"
#include "Kelvane/omfmedia/MediaImportContext.h"
#include "Kelvane/omfmedia/MediaObjects.h"

namespace media {

inline bool Is1x(ToolkitFile* file) {
  std::int32_t revision = kOmfRev2x;
  omfsFileGetRevision(file, &revision);
  return revision != kOmfRev2x;
}

// Switches the file's read validation off and, unless told to keep it so, back on at the end.
class CheckFlagOff {
 public:
  explicit CheckFlagOff(ToolkitFile* file) : m_file(file), m_was(omfsFileGetCheckFlag(file)) {
    omfsFileSetCheckFlag(file, false);
  }
  ~CheckFlagOff() {
    if (m_was && m_restore) omfsFileSetCheckFlag(m_file, true);
  }
  void KeepOff() { m_restore = false; }
  CheckFlagOff(const CheckFlagOff&) = delete;
  CheckFlagOff& operator=(const CheckFlagOff&) = delete;

 private:
  ToolkitFile* m_file;
  bool m_was;
  bool m_restore = true;
};

// The track's segment property of the file's revision; raises on failure.
ToolkitObject TrackSegment(ToolkitFile* file, ToolkitObject track);
// The mob's name property of the file's revision into `buffer`; false (buffer untouched) when the read fails.
bool ReadMobNameInto(ToolkitFile* file, ToolkitObject mob, char* buffer, std::int32_t size);
// The sound data kind of the file, or null.
ToolkitObject SoundKind(ToolkitFile* file);

// The mob whose media a nested scope plays: that of its first source-clip slot, which ends the
// search, else that of the first sound clip of its last sequence slot; null when none. Toolkit
// failures raise.
ToolkitObject NestMediaMob(ToolkitFile* file, ToolkitObject nest);
// The media of `mob` opened by the data kind of the nested scope that plays it, as a scope's
// audio is read; null when none opened (a scope whose data kind cannot be read opens none).
MediaHandle OpenNestMedia(ToolkitFile* file, ToolkitObject nest, ToolkitObject mob);
// The first sound source clip of a sequence whose mob the file holds, with that mob and its
// reference; false when there is none. A nested scope met before it opens its media into `media`
// when that holds none yet, counted in `*opens`: a sequence that starts with a scope still has
// audio to read.
struct SequenceClip {
  ToolkitObject clip = nullptr;
  ToolkitObject mob = nullptr;
  SourceRef ref{};
};
bool FirstSequenceClip(ToolkitFile* file, ToolkitObject sequence, MediaHandle& media, std::uint32_t* opens,
                       SequenceClip* out);

// What the descriptor of a source mob says of its audio.
struct DescriptorFacts {
  Rational sampleRate{0, 0};
  bool haveRate = false;
  std::uint32_t length = 0;
  std::uint32_t bitsPerSample = 0;  // 0 when the descriptor does not say
  std::uint32_t channels = 0;
};
// Reads rate, length, bits and channels of a descriptor; what cannot be read stays 0.
DescriptorFacts ReadDescriptorFacts(ToolkitFile* file, ToolkitObject descriptor);

}  // namespace media
