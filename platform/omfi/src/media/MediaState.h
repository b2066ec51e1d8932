// What the media layer keeps: the media handles and, per open file, the table of its media data
// objects by file-mob ID. Shared by the files of src/media.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "FileState.h"
#include "bento/ByteSource.h"
#include "media/AudioHeaders.h"
#include "media/ReadAhead.h"
#include "omfi/OMMedia.h"

struct ToolkitMedia {
  std::uint32_t magic = 0;
  ToolkitFile* file = nullptr;
  bool open = false;
  bool writing = false;
  media::AudioLayout layout;
  Rational rate{0, 1};     // as described to callers
  omfLength_t frames = 0;  // what callers may read
  omfLength_t position = 0;
  std::uint32_t closes = 0;

  // Reading: sample data inside a container value (of this file, or of another OMF file that a
  // locator names, which the handle then keeps open), or in a raw file of its own.
  ToolkitFile* external = nullptr;
  std::uint32_t value = bento::kNone;
  bento::ValueCursor cursor;
  std::unique_ptr<bento::ByteSource> raw;
  media::ReadAhead ahead;

  // Writing (MediaWrite.cpp).
  struct WriteStream;
  std::unique_ptr<WriteStream> write;

  ~ToolkitMedia();
};

inline constexpr std::uint32_t kMediaMagic = 0x4D444941;  // "MDIA"

namespace media {

// Per open file: media data objects by file-mob ID (built on first use) and the handles made on
// the file, which live until the file closes.
struct FileMedia {
  bool indexed = false;
  std::unordered_map<UID, ToolkitObject, ToolkitFile::UIDKey, ToolkitFile::UIDKey> dataByMobId;
  std::vector<std::unique_ptr<ToolkitMedia>> handles;
  // What a file mob's locators led to, searched for once while the file is open: the many clips
  // of one recording do not each look for it on disk again.
  struct RawLocation {
    omfErr_t result = OM_ERR_NONE;
    std::string path;  // the raw audio file found
    AudioLayout layout;
  };
  std::unordered_map<ToolkitObject, RawLocation> rawByFileMob;
};

FileMedia& MediaOf(ToolkitFile* file);
// The handle when it is one the layer made and whose file is still open; else null.
ToolkitMedia* LiveHandle(ToolkitMedia* media);
ToolkitMedia* NewHandle(ToolkitFile* file);

// The media data object of a file mob's ID in this file (null when there is none).
ToolkitObject FindMediaData(ToolkitFile* file, const UID& mobID);
// The value holding a media data object's audio file image.
omfErr_t MediaDataValue(ToolkitFile* file, ToolkitObject data, std::uint32_t* value);

bool IsSoundKind(ToolkitFile* file, ToolkitObject datakind);
// The file mob and its track that (mob, track) leads to.
omfErr_t ResolveFileMob(ToolkitFile* file, ToolkitObject mob, std::uint32_t trackID, ToolkitObject* fileMob,
                        std::uint32_t* fileTrackID);
omfErr_t Descriptor(ToolkitFile* file, ToolkitObject mob, ToolkitObject* descriptor);
// The plain file a locator path names (empty when none): tried beside the OMF file, as given,
// and by its last part beside the OMF file.
std::string LocatedPath(ToolkitFile* file, const std::string& path);

}  // namespace media
