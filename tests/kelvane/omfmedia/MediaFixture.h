// OMF files with embedded audio of known samples, written through the toolkit's own write calls,
// in the shapes that other editors' files take: master mobs over file mobs of any depth and
// channel count, master-mob tracks that are sequences of clips into several file mobs, file
// mobs whose tracks carry no physical track number, media shorter than described or missing,
// and compositions that play another composition. The caller starts and stops the session.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "omfi/OMMedia.h"
#include "omfi/OMToolkitWrite.h"

struct FixtureMedia {
  std::string name;  // the master mob's
  const char* codec = "AIFC";
  std::int32_t bits = 16;
  std::int32_t channels = 1;
  std::int64_t frames = 1000;  // as the file mob describes them
  Rational rate{48000, 1};
  bool physicalNumbers = true;
  std::int64_t storedFrames = -1;  // fewer frames than described are stored (short media)
  bool absent = false;             // described, but the file holds no media data for it
  // Referenced, not embedded: a WAVE file "<name>.wav" beside the OMF file, named by a Macintosh
  // locator on volume "M-2", as a referencing export writes it.
  bool external = false;
  bool externalSaysOmfi = false;  // its descriptor claims OMF media, as files of older writers do
  std::uint32_t seed = 1;
  // kClipPerMaster with one clip: the composition track that plays the media, at its own edit
  // rate (0: the media's rate), its clip after a filler of `clipLead`, from `clipIn` for
  // `clipLength` (0: the whole media), all in that track's edit units.
  Rational trackRate{0, 1};
  std::int64_t clipLead = 0, clipIn = 0, clipLength = 0;
  // Without a master mob of its own (only a master mob of pieces plays it); embedded media only.
  bool ownMaster = true;
  // Where the master mob's tracks start in the file mob (master-track units): the master plays
  // the media from there. With `masterScope` each master track's clip is in a nested scope.
  std::int64_t masterStart = 0;
  bool masterScope = false;
  bool clipScope = false;  // kClipPerMaster: each composition clip is in a nested scope
};

enum class FixtureShape {
  kClipPerMaster,   // one composition track per master-mob track, each one clip of the whole media
  kMasterSequence,  // also one master mob whose track is a sequence of clips into every file mob
  kNested,          // one clip playing a composition whose sound track is a sequence of clips
  kMasterPieces,    // per channel, a clip playing a master mob's track that is a sequence of pieces
};

// kMasterPieces: the clip, its place and what it plays of the master mob's pieces.
struct FixturePieces {
  std::int64_t position = 0;  // the clip's start on its track, after a filler
  std::int64_t inPoint = 0;   // into the master mob's sequence
  std::int64_t length = 0;    // 0: to the sequence's end
  std::int64_t pieceStart = 0;  // where each piece starts in its own media (it plays the rest)
  std::vector<std::size_t> nested;  // the pieces wrapped in a nested scope in the master's sequence
  std::vector<std::size_t> missing;  // the pieces whose clip names a mob the file does not hold
  bool scopeSegment = false;  // one piece: the master's track holds its nested scope, not a sequence
  std::int64_t fadeIn = 0, fadeOut = 0;
  // A gain envelope over the clip (a nest of the clip and a gain effect): positions from the
  // clip's start, levels as rationals over 1000; empty: none.
  std::vector<std::pair<std::int64_t, std::int32_t>> gain;
};

struct FixtureOptions {
  FixtureShape shape = FixtureShape::kClipPerMaster;
  // kNested: the outer clip's start in the inner sequence and its length (0: to the end).
  std::int64_t nestedStart = 0;
  std::int64_t nestedLength = 0;
  // kClipPerMaster: clips per master-mob track, laid end to end, each of frames / clips.
  std::int32_t clipsPerTrack = 1;
  // kClipPerMaster: master mobs over each file mob (as an export makes one per clip name); the
  // clips of a track play them in turn.
  std::int32_t mastersPerMedia = 1;
  FixturePieces pieces = {};
};

// The samples of channel `channel` of a media: signed values of its depth, as the sound is meant
// (an 8-bit WAVE stores them offset by 128, as WAVE does).
std::int32_t FixtureSample(const FixtureMedia& m, std::int32_t channel, std::int64_t frame);
// The media as the toolkit takes it: interleaved little-endian frames, depths that are no whole
// number of bytes left-justified in their bytes.
std::vector<std::uint8_t> FixtureBytes(const FixtureMedia& m, std::int64_t frames);

// The folder of `path`, with its separator.
std::string FixtureFolder(const std::string& path);

omfErr_t WriteMediaFixture(const std::string& path, const std::vector<FixtureMedia>& media,
                           const FixtureOptions& options = {});

// The mob ID text ("%lu-%lu-%lu") of each media's file mob in the last file written.
const std::vector<std::string>& FixtureFileMobIds();
