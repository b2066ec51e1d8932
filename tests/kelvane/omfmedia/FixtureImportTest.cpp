// OMF files of known samples imported through the built OMF.vesp, loaded as an editor loads it:
// every converted AIFF file must hold, read back by sox, exactly the samples the file was
// written with, whatever the depth, the channel count, the length or the shape of the mobs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "FileState.h"
#include "FixtureAiff.h"
#include "Listing.h"
#include "MediaFixture.h"
#include "PluginImport.h"
#include "refhost/PluginLoader.h"
#include "refhost/Runner.h"
#include "support/CommandOutput.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// The lister's media line for track `track` (from 1) of a media's file mob: the stream as the
// toolkit hands it out, checksummed over that track's channel of every sample stored.
std::string ListedMediaLine(const FixtureMedia& m, std::int32_t track) {
  // Depths that are not whole bytes round up, so 12 bits take 2 bytes and 20 bits take 3.
  const std::int32_t width = (m.bits + 7) / 8;
  // A negative storedFrames means that nothing was cut short. Otherwise the checksum covers just
  // the stored frames, while the samples field printed below still gives the full length.
  const std::int64_t stored = m.storedFrames >= 0 ? m.storedFrames : m.frames;
  const std::vector<std::uint8_t> bytes = FixtureBytes(m, stored);
  // FNV-1a with its standard 32-bit start value and prime. The samples are interleaved, so track 2
  // of 16-bit stereo finds its frame 3 at byte (3 * 2 + 1) * 2 = 14.
  std::uint32_t h = 2166136261u;
  for (std::int64_t f = 0; f < stored; ++f)
    for (std::int32_t b = 0; b < width; ++b)
      h = (h ^ bytes[static_cast<std::size_t>((f * m.channels + track - 1) * width + b)]) * 16777619u;
  char line[256];
  std::snprintf(line, sizeof line,
                "media track=%d present=1 codec=%s rate=%d/%d bits=%d channels=%d samples=%lld bytesPerSample=%d "
                "pcm_fnv1a=%08x",
                track, m.codec, m.rate.numerator, m.rate.denominator, m.bits, m.channels,
                static_cast<long long>(m.frames), width, h);
  return line;
}

// A test first puts a file at `omf`, through Write or by hand, then calls Import and looks at
// `outcome` and at the files AiffOf names. A file made by hand also needs `ids` filled in before
// the conversion is checked.
class FixtureImport : public PluginImport {
 protected:
  // The converted file of a media holds exactly its first `frames` frames, by sox and by bytes.
  void ExpectConverted(const FixtureMedia& m, std::size_t index, std::int64_t frames) {
    // The trace names the media, since the checks inside ExpectAiffHolds report only a path or a
    // stream. Its assertions end that helper alone, so a test goes on to its next media after a
    // bad file.
    SCOPED_TRACE(m.name);
    ExpectAiffHolds(AiffOf(index), m, frames);
  }

  // Number 0 and an empty text each match anything, so Warned(0, "x") searches the texts whatever
  // their number. A message without a text cannot match a wanted text.
  bool Warned(std::int32_t number, const std::string& containing = "") const {
    for (const auto& m : outcome.host->context().messages())
      if ((number == 0 || m.number == number) && (containing.empty() || (m.text && m.text->find(containing) != std::string::npos)))
        return true;
    return false;
  }
  // Sums over all host tracks, so clips count whether or not their media could be converted.
  std::size_t ClipCount() const {
    std::size_t clips = 0;
    for (const refhost::ImportTrackObject* t : outcome.host->importSession()->tracks) clips += t->clips.size();
    return clips;
  }
};

FixtureMedia Media(const char* name, const char* codec, std::int32_t bits, std::int32_t channels, std::int64_t frames,
                   std::uint32_t seed) {
  // Fields not set here keep the defaults of FixtureMedia; tests that need another rate, clip
  // position or missing samples change them afterwards. Giving each media its own seed lets a
  // mix-up between two files show as differing samples.
  FixtureMedia m;
  m.name = name;
  m.codec = codec;
  m.bits = bits;
  m.channels = channels;
  m.frames = frames;
  m.seed = seed;
  return m;
}

TEST_F(FixtureImport, EveryDepthFrom8To32BitsConvertsBitExactInAiffOrder) {
  // 3001 is odd on purpose of coverage: mono sound of 8 and 24 bits then has an odd byte count,
  // 3001 and 9003, where a chunk needs a pad byte.
  const std::vector<FixtureMedia> media = {
      Media("aifc8", "AIFC", 8, 1, 3001, 1),   Media("wave8", "WAVE", 8, 1, 3001, 2),
      Media("aifc12", "AIFC", 12, 1, 3001, 3), Media("aifc16", "AIFC", 16, 2, 3001, 4),
      Media("wave20", "WAVE", 20, 1, 3001, 5), Media("aifc24", "AIFC", 24, 2, 3001, 6),
      Media("wave24", "WAVE", 24, 1, 3001, 7), Media("aifc32", "AIFC", 32, 1, 3001, 8),
      Media("wave32", "WAVE", 32, 2, 3001, 9),
  };
  Write(media);
  // The lister reads the written file before the import does. If these lines are missing, the
  // fault lies in the written file or its reading, not in the conversion.
  const std::string listing = ListOmfFile(omf);
  for (const FixtureMedia& m : media)
    for (std::int32_t k = 1; k <= m.channels; ++k) EXPECT_NE(listing.find(ListedMediaLine(m, k)), std::string::npos) << m.name;
  Import();
  // Files of a failed conversion would not be worth comparing, so the test stops here.
  ASSERT_EQ(outcome.conversionResult, 0);
  for (std::size_t i = 0; i < media.size(); ++i) ExpectConverted(media[i], i, media[i].frames);
}

TEST_F(FixtureImport, LongMediaConvertsEverySampleAtItsOwnIndex) {
  // Far longer than a 64 KiB block at each depth, and no multiple of one: 8-bit mono is 300007
  // bytes, four blocks and 37863 bytes more, and 24-bit stereo is 1800042 bytes. A sample dropped
  // or repeated between blocks would shift all that follow.
  const std::vector<FixtureMedia> media = {
      Media("mono8", "AIFC", 8, 1, 300007, 11),  Media("stereo8", "WAVE", 8, 2, 300007, 12),
      Media("mono16", "AIFC", 16, 1, 300007, 13), Media("stereo16", "WAVE", 16, 2, 300007, 14),
      Media("mono24", "AIFC", 24, 1, 300007, 15), Media("stereo24", "AIFC", 24, 2, 300007, 16),
      Media("wave24", "WAVE", 24, 2, 300007, 17),
  };
  Write(media);
  Import();
  ASSERT_EQ(outcome.conversionResult, 0);
  for (std::size_t i = 0; i < media.size(); ++i) ExpectConverted(media[i], i, media[i].frames);
}

// Media data as other writers store it: the audio file image of the value appended in pieces
// of any size (so that the value's segments end inside a sample), chunks in other orders, an
// SSND offset, 'MM' files and descriptors without the private depth and channel values.
struct StoredShape {
  // The test's table fills this struct by position, so the order of the fields matters. A new
  // field belongs at the end, with a default, or the existing rows change their meaning.
  const char* name;
  // "WAVE" makes StoredImage build a RIFF image; any other value makes it build a FORM image.
  const char* codec;
  std::int32_t channels;
  std::vector<std::size_t> pieces;  // the value's segment sizes; the last one repeats
  // kWaveWithOddChunk has an effect on WAVE images only, and the three layouts between it and
  // kLittleEndianAifc's end of the list on FORM images only; kPlain suits both.
  enum Layout { kPlain, kAiffForm, kSoundBeforeComm, kWaveWithOddChunk, kLittleEndianAifc } layout = kPlain;
  // Counts filler bytes between the SSND header and the first sample; WAVE images ignore it.
  std::uint32_t ssndOffset = 0;
  bool bigEndianFile = false;
  // When false, the descriptor gets neither the depth nor the media's channel count, and the
  // header inside the image is what still states them.
  bool privateValues = true;
  // Zero is a value of its own here: it writes a length of 0, whereas a negative one writes the
  // real length.
  std::int64_t described = -1;  // the descriptor's length, when not the stored frames
  std::uint16_t describedChannels = 0;  // a private channel value alone, not the media's own
};

constexpr std::int64_t kShapeFrames = 30000;  // beyond the first 64 KiB of 24-bit samples

void Put(std::vector<std::uint8_t>& v, std::uint32_t x, int bytes, bool bigEndian) {
  // Keeps the low `bytes` bytes of x. For 0x1234 in two bytes, big-endian shifts by 8 and then 0
  // and gives 12 34, little-endian gives 34 12.
  for (int i = 0; i < bytes; ++i) v.push_back(static_cast<std::uint8_t>(x >> (8 * (bigEndian ? bytes - 1 - i : i))));
}
// Takes exactly four characters and no terminator, so the tag must have at least four.
void Tag(std::vector<std::uint8_t>& v, const char* tag) { v.insert(v.end(), tag, tag + 4); }

std::vector<std::uint8_t> StoredImage(const StoredShape& s, const FixtureMedia& m) {
  // The image is always 24-bit, three bytes a sample, so the media passed in must have 24 bits as
  // well. FixtureBytes gives the samples little-endian, which is what WAVE stores.
  std::vector<std::uint8_t> samples = FixtureBytes(m, m.frames), v;
  const auto data = static_cast<std::uint32_t>(samples.size());
  const std::uint32_t frameBytes = 3 * static_cast<std::uint32_t>(m.channels);
  if (std::strcmp(s.codec, "WAVE") == 0) {
    // The RIFF size is written as 0 and filled in once the whole image is built. The fmt chunk has
    // 16 bytes and format 1, plain PCM.
    Tag(v, "RIFF"), Put(v, 0, 4, false), Tag(v, "WAVE"), Tag(v, "fmt "), Put(v, 16, 4, false), Put(v, 1, 2, false);
    // The byte rate is 48000 frames times the frame size, 144000 for mono.
    Put(v, static_cast<std::uint32_t>(m.channels), 2, false), Put(v, 48000, 4, false), Put(v, 48000 * frameBytes, 4, false);
    Put(v, frameBytes, 2, false), Put(v, 24, 2, false);
    // The chunk states 5 bytes but takes up 6, as RIFF pads odd chunks to an even length. A reader
    // that skips by the stated size alone lands one byte early and misses the data chunk.
    if (s.layout == StoredShape::kWaveWithOddChunk) Tag(v, "LIST"), Put(v, 5, 4, false), Tag(v, "INFO"), v.push_back('x'), v.push_back(0);
    Tag(v, "data"), Put(v, data, 4, false);
    v.insert(v.end(), samples.begin(), samples.end());
    // The RIFF size leaves out its own tag and size field, hence the 8; the pad byte of an odd
    // chunk is counted.
    const auto riff = static_cast<std::uint32_t>(v.size() - 8);
    for (int i = 0; i < 4; ++i) v[4 + i] = static_cast<std::uint8_t>(riff >> (8 * i));
    return v;
  }
  // AIFF and plain AIFC store big-endian samples. Swapping the outer two bytes reverses a 3-byte
  // sample, the middle one staying where it is.
  if (s.layout != StoredShape::kLittleEndianAifc)
    for (std::size_t i = 0; i + 3 <= samples.size(); i += 3) std::swap(samples[i], samples[i + 2]);
  const bool aiff = s.layout == StoredShape::kAiffForm;
  // A lambda because COMM can go before or after the sound chunk, depending on the layout.
  auto comm = [&] {
    // AIFF ends COMM after the 18 bytes of channels, frames, depth and rate. AIFC adds a 4-byte
    // compression type and an empty name, whose zero length byte and pad make 24.
    Tag(v, "COMM"), Put(v, aiff ? 18 : 24, 4, true), Put(v, static_cast<std::uint32_t>(m.channels), 2, true);
    Put(v, static_cast<std::uint32_t>(m.frames), 4, true), Put(v, 24, 2, true);
    // 48000 as an 80-bit extended float: 0x400E less the bias 0x3FFF is exponent 15, and 0xBB80 is
    // 48000 in the top 16 bits of the mantissa.
    const std::uint8_t rate48k[10] = {0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0};
    v.insert(v.end(), rate48k, rate48k + 10);
    // "sowt" marks little-endian samples and "NONE" big-endian ones, so this choice must agree
    // with the byte swap above.
    if (!aiff) Tag(v, s.layout == StoredShape::kLittleEndianAifc ? "sowt" : "NONE"), v.push_back(0), v.push_back(0);
  };
  Tag(v, "FORM"), Put(v, 0, 4, true), Tag(v, aiff ? "AIFF" : "AIFC");
  if (s.layout != StoredShape::kSoundBeforeComm) comm();
  // The size covers the offset and block size fields, the filler and the samples. With an offset
  // of 5 and 90000 sample bytes it is 90013.
  Tag(v, "SSND"), Put(v, 8 + s.ssndOffset + data, 4, true), Put(v, s.ssndOffset, 4, true), Put(v, 0, 4, true);
  v.insert(v.end(), s.ssndOffset, 0xA5);  // what lies before the first sample is not sound
  v.insert(v.end(), samples.begin(), samples.end());
  // The 8 header bytes are even, so filler and samples alone decide the padding. The pad byte is
  // not part of the chunk size but keeps a COMM that follows at an even position.
  if ((s.ssndOffset + data) & 1) v.push_back(0);
  if (s.layout == StoredShape::kSoundBeforeComm) comm();
  // Filled in last, as the size is known only after COMM, sound and padding are all in place; it
  // is big-endian here, unlike in RIFF.
  const auto form = static_cast<std::uint32_t>(v.size() - 8);
  for (int i = 0; i < 4; ++i) v[4 + i] = static_cast<std::uint8_t>(form >> (24 - 8 * i));
  return v;
}

// One master mob over one file mob whose media data value holds `image` in the shape's pieces,
// each separated in the file from the next by a byte of another value; a composition plays it.
omfErr_t WriteStoredShape(const std::string& path, const StoredShape& s, const FixtureMedia& m, std::string* mobID) {
  ToolkitFile* file = nullptr;
  omfErr_t e = omfsFileCreateRev2InOrder(path.c_str(), s.bigEndianFile ? kByteOrderBig : kByteOrderLittle, &file);
  if (e != OM_ERR_NONE) return e;
  // Keeps the first error: later calls are still made, since their arguments are evaluated first,
  // but their results cannot replace it. The return value tells whether all has gone well so far,
  // not just the last call.
  auto ok = [&e](omfErr_t r) {
    if (e == OM_ERR_NONE) e = r;
    return e == OM_ERR_NONE;
  };
  ToolkitObject sound = nullptr, master = nullptr, fileMob = nullptr, descriptor = nullptr;
  omfErr_t status = OM_ERR_NONE;
  const Rational rate{48000, 1};
  ok(omfiDatakindFindByName(file, "omfi:data:Sound", &sound, &status));
  ok(omfmMasterMobNew(file, m.name.c_str(), &master));
  ok(omfmFileMobCreate(file, m.name.c_str(), rate, s.codec, &fileMob));
  ok(omfsGetObjRefProp(file, fileMob, OMFI_SMOB_MediaDescription, &descriptor));
  // Written separately from the sound, so the descriptor can claim more frames than the image
  // holds, or none.
  ok(omfsPutLengthProp(file, descriptor, OMFI_MDFL_Length, s.described >= 0 ? s.described : m.frames));
  ok(omfsPutBooleanProp(file, descriptor, OMFI_MDFL_IsOMFI, true));
  // Writes the same property as the block below, so it is meant for shapes with privateValues
  // false, where it can contradict the image's own channel count.
  if (s.describedChannels)
    ok(omfsPutUInt16Prop(file, descriptor, static_cast<omfProperty_t>(OMFI_MDFL_VP_NumChannels), s.describedChannels));
  if (s.privateValues) {
    ok(omfsPutUInt16Prop(file, descriptor, static_cast<omfProperty_t>(OMFI_MDFL_VP_NumChannels),
                         static_cast<std::uint16_t>(m.channels)));
    ok(omfsPutUInt16Prop(file, descriptor, static_cast<omfProperty_t>(OMFI_MDFL_VP_BitsPerSample), 24));
  }
  // Each channel becomes one file mob track whose physical number is the channel, and one master
  // track of the same number that refers to it.
  for (std::uint32_t c = 1; c <= static_cast<std::uint32_t>(m.channels); ++c) {
    ToolkitObject track = nullptr;
    ok(omfmMobAddEmptyRef(file, fileMob, c, m.frames, sound, rate));
    ok(omfiMobFindTrackByID(file, fileMob, c, &track));
    ok(omfiTrackPutPhysicalNumber(file, track, c));
    ok(omfmMobAddMasterTrack(file, master, sound, c, c, "Master Track", fileMob));
  }
  // The master's ID is what the composition's clips refer to. The file mob's ID ties the media
  // data to its mob and goes back to the caller as text, prefix-major-minor.
  UID id{0, 0, 0}, masterID{0, 0, 0};
  ok(omfiMobGetMobID(file, fileMob, &id));
  ok(omfiMobGetMobID(file, master, &masterID));
  char text[40];
  std::snprintf(text, sizeof text, "%lu-%lu-%lu", static_cast<unsigned long>(id.prefix),
                static_cast<unsigned long>(id.major), static_cast<unsigned long>(id.minor));
  *mobID = text;

  const std::vector<std::uint8_t> image = StoredImage(s, m);
  const bool wave = std::strcmp(s.codec, "WAVE") == 0;
  const omfProperty_t audio = wave ? OMFI_WAVE_AudioData : OMFI_AIFC_AudioData;
  ToolkitObject data = nullptr, other = nullptr;
  ok(omfsObjectCreate(file, wave ? "WAVE" : "AIFC", &data));
  ok(omfsPutUIDProp(file, data, OMFI_MDAT_MobID, id));
  // Reads front(), so a shape must have at least one piece. The first goes in through the toolkit,
  // which creates the value; the rest are appended to that value directly.
  const std::size_t first = std::min(s.pieces.front(), image.size());
  ok(omfsPropertyWriteData(file, data, audio, 0, false, omfi_DataValue, static_cast<std::int32_t>(first), image.data()));
  ok(omfsAddObjRefArrayElem(file, omfsFileGetHead(file), OMFI_HEAD_MediaData, data));
  // This second object only supplies a value to append to between pieces. It is not entered in the
  // head's media data list, so it does not stand as media of its own.
  ok(omfsObjectCreate(file, "AIFC", &other));
  ok(omfsPropertyWriteData(file, other, OMFI_AIFC_AudioData, 0, false, omfi_DataValue, 4, "FORM"));
  std::uint32_t value = bento::kNone, otherValue = bento::kNone;
  ok(FindValue(file, data, audio, {omfi_DataValue}, &value));
  ok(FindValue(file, other, OMFI_AIFC_AudioData, {omfi_DataValue}, &otherValue));
  // Pieces {7, 1, 2, 65535, 13} give segments of those sizes and then 13 again until the image
  // ends, while a single size repeats from the start. The last size must be above zero, or `at`
  // would not advance.
  for (std::size_t at = first, k = 1; e == OM_ERR_NONE && at < image.size(); ++k) {
    const std::size_t n = std::min(s.pieces[std::min(k, s.pieces.size() - 1)], image.size() - at);
    // The separator byte comes first, so it lies between the piece before and this one. Without it
    // consecutive pieces would follow each other directly in the file.
    if (!file->c().AppendValue(otherValue, "-", 1) || !file->c().AppendValue(value, image.data() + at, n))
      e = OM_ERR_BENTO_PROBLEM;
    at += n;
  }

  ToolkitObject comp = nullptr;
  ok(omfiCompMobCreate(file, "Shapes", &comp));
  // Every channel gets a track of its own that plays the matching master track from 0 over the
  // full length.
  for (std::uint32_t c = 1; c <= static_cast<std::uint32_t>(m.channels); ++c) {
    ToolkitSimpleTrack* track = nullptr;
    ToolkitObject clip = nullptr;
    // Leaves the loop because the calls below read through `track`, which stays null if the handle
    // was not opened.
    if (!ok(omfiTrackHandleOpenAudio(file, comp, c, "Audio", rate, &track))) break;
    ok(omfiSourceClipNew(file, sound, m.frames, SourceRef{masterID, c, 0}, &clip));
    ok(omfiSequenceAddComponent(file, track->sequence, clip));
    ok(omfiTrackHandleClose(track));
  }
  // The file is closed after an error too, so that it is freed on each path from here. A failure
  // to close is reported only when nothing failed earlier.
  const omfErr_t closed = omfsFileCloseAndFree(file);
  return e != OM_ERR_NONE ? e : closed;
}

TEST_F(FixtureImport, MediaStoredInOtherWritersShapesConvertsBitExact) {
  using S = StoredShape;
  // Larger than any image built here, the biggest being about 180000 bytes, so the first write
  // takes all of it and nothing is appended.
  const std::size_t kAll = std::size_t{1} << 30;
  // 65536 is not a multiple of 3, so segments of that size end inside a 24-bit sample. The plain
  // RIFF header is 44 bytes (12 + 24 + 8), so the WAVE rows starting with 44 keep header and sound
  // in separate segments.
  const StoredShape shapes[] = {
      {"one segment", "AIFC", 1, {kAll}},
      {"64 KiB segments cutting samples", "AIFC", 1, {65536}},
      {"header alone, then 64 KiB", "AIFC", 1, {74, 65536}},
      {"odd segments", "AIFC", 1, {7, 1, 2, 65535, 13}},
      {"stereo in 64 KiB", "AIFC", 2, {74, 65536}},
      {"wave in 64 KiB", "WAVE", 1, {44, 65536}},
      {"wave with an odd chunk", "WAVE", 2, {kAll}, S::kWaveWithOddChunk},
      {"aiff form", "AIFC", 1, {kAll}, S::kAiffForm},
      {"sound before comm", "AIFC", 1, {kAll}, S::kSoundBeforeComm},
      {"little-endian aifc", "AIFC", 1, {kAll}, S::kLittleEndianAifc},
      {"ssnd offset", "AIFC", 1, {kAll}, S::kPlain, 5},
      {"mm file", "AIFC", 2, {74, 65536}, S::kPlain, 0, true},
      {"mm file, wave", "WAVE", 1, {44, 65536}, S::kPlain, 0, true, false},
      {"no private values", "AIFC", 2, {74, 65536}, S::kPlain, 0, false, false},
      {"no private values, wave", "WAVE", 1, {kAll}, S::kPlain, 0, false, false},
      {"no private values, stereo wave", "WAVE", 2, {kAll}, S::kPlain, 0, false, false},
      {"stereo wave described as mono", "WAVE", 2, {kAll}, S::kPlain, 0, false, false, -1, 1},
      {"described longer", "AIFC", 1, {kAll}, S::kPlain, 0, false, true, kShapeFrames + 1000},
      {"described without length", "AIFC", 1, {kAll}, S::kPlain, 0, false, true, 0},
  };
  std::uint32_t seed = 100;
  for (const StoredShape& s : shapes) {
    SCOPED_TRACE(s.name);
    // The depth must be 24 to agree with StoredImage. The seed changes with each shape, so a
    // converted file left over from the shape before cannot pass for this one.
    FixtureMedia m = Media("shape", s.codec, 24, s.channels, kShapeFrames, ++seed);
    std::string id;
    ASSERT_EQ(omfsSessionStart(), OM_ERR_NONE);
    const omfErr_t written = WriteStoredShape(omf, s, m, &id);
    // Stopped before the result is asserted, as a failing assertion leaves the test at once and
    // would leave the session open.
    omfsSessionStop();
    ASSERT_EQ(written, OM_ERR_NONE);
    // Write is not used here, so the ID under which the converted file is looked up has to be set
    // by hand.
    ids = {id};
    Import();
    ASSERT_EQ(outcome.conversionResult, 0);
    // What counts is the sound stored: 30000 frames are expected even where the descriptor says
    // 31000 or 0.
    ExpectConverted(m, 0, m.frames);
  }
}

TEST_F(FixtureImport, AMasterTrackOfClipsIntoSeveralFileMobsGivesEachMobItsOwnAudio) {
  // Different lengths and seeds make it visible, by frame count or by samples, if one mob received
  // another's audio.
  std::vector<FixtureMedia> media = {Media("first", "AIFC", 16, 1, 5000, 21), Media("second", "AIFC", 16, 1, 7000, 22),
                                     Media("third", "WAVE", 24, 1, 6000, 23)};
  // The rate is 44055.9, not a whole number. Both the converted files and the session are expected
  // to carry it rounded to 44056; cutting it off would give 44055.
  for (FixtureMedia& m : media) m.rate = Rational{440559, 10};
  Write(media, {FixtureShape::kMasterSequence});
  Import();
  ASSERT_EQ(outcome.conversionResult, 0);
  for (std::size_t i = 0; i < media.size(); ++i) {
    ExpectConverted(media[i], i, media[i].frames);
    EXPECT_EQ(ReadAiff(AiffOf(i)).rate, 44056.0) << media[i].name;
  }
  EXPECT_EQ(outcome.host->importSession()->sampleRate, 44056);
}

TEST_F(FixtureImport, ATrackWithoutPhysicalNumberPlaysTheChannelOfItsPlace) {
  FixtureMedia stereo = Media("stereo", "AIFC", 16, 2, 4000, 31);
  // Without physical numbers only the position of a track in the mob can tell its channel. The two
  // channels must still come out in order, or the comparison of the interleaved samples fails.
  stereo.physicalNumbers = false;
  Write({stereo});
  // The lister takes track k of the file mob as channel k.
  const std::string listing = ListOmfFile(omf);
  EXPECT_NE(listing.find(ListedMediaLine(stereo, 1)), std::string::npos) << listing;
  EXPECT_NE(listing.find(ListedMediaLine(stereo, 2)), std::string::npos) << listing;
  Import();
  ASSERT_EQ(outcome.conversionResult, 0);
  ExpectConverted(stereo, 0, stereo.frames);
}

// Clip times go from each track's edit rate to the session's rate, which the media vote for;
// each converted file keeps its media's own rate. The media read last has a rate of its own, so
// that times taken at the last media's rate show.
TEST_F(FixtureImport, ClipTimesOfMixedRatesAreConvertedToTheSessionRate) {
  // lead, in and length count in units of trackRate, which may differ from the rate of the media
  // played.
  struct Played {
    std::int32_t mediaRate, trackRate;
    std::int64_t lead, in, length;
  };
  struct Layout {
    const char* what;
    std::int32_t sessionRate;
    std::vector<Played> media;
  };
  // In each layout two of the four media share the session's rate and the other two rates occur
  // once, so the vote has a clear winner. The last media is at 96000, a rate that neither session
  // nor track uses.
  const Layout layouts[] = {
      {"session of 44100",
       44100,
       {{44100, 44100, 4000, 500, 3000}, {48000, 48000, 1000, 240, 4800}, {44100, 48000, 777, 333, 2999},
        {96000, 44100, 12345, 1001, 3001}}},
      {"session of 48000",
       48000,
       {{48000, 44100, 4000, 500, 3000}, {44100, 44100, 1000, 240, 4410}, {48000, 48000, 777, 333, 2999},
        {96000, 48000, 12345, 1001, 3001}}},
  };
  // The host's samples for a time in units of `rate`, as the clip times are converted: floor.
  auto samples = [](std::int64_t units, std::int32_t rate, std::int32_t session) { return units * session / rate; };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.what);
    std::vector<FixtureMedia> media;
    std::uint32_t seed = 300;
    for (const Played& p : layout.media) {
      // Odd seeds become AIFC and even ones WAVE, so both codecs occur among the rates of a
      // layout.
      ++seed;
      FixtureMedia m = Media(("at " + std::to_string(p.mediaRate)).c_str(), seed % 2 ? "AIFC" : "WAVE", 16, 1, 6000, seed);
      m.rate = Rational{p.mediaRate, 1};
      m.trackRate = Rational{p.trackRate, 1};
      m.clipLead = p.lead;
      m.clipIn = p.in;
      m.clipLength = p.length;
      media.push_back(m);
    }
    Write(media);
    Import();
    ASSERT_EQ(outcome.conversionResult, 0);
    const refhost::ImportSessionObject& session = *outcome.host->importSession();
    EXPECT_EQ(session.sampleRate, layout.sessionRate);
    // All media are mono, so host track i plays media i; the size must match before the loop
    // indexes by it.
    ASSERT_EQ(session.tracks.size(), media.size());
    for (std::size_t i = 0; i < media.size(); ++i) {
      const Played& p = layout.media[i];
      SCOPED_TRACE(media[i].name + " on a track of " + std::to_string(p.trackRate));
      ExpectConverted(media[i], i, media[i].frames);
      EXPECT_EQ(ReadAiff(AiffOf(i)).rate, static_cast<double>(p.mediaRate));
      // sox prints the rate followed by a line break, which the expected text has to include.
      if (SoxAvailable()) {
        EXPECT_EQ(CommandOutput("sox --i -r '" + AiffOf(i) + "'"), std::to_string(p.mediaRate) + "\n") << "sox";
      }
      ASSERT_EQ(session.tracks[i]->clips.size(), 1u);
      const refhost::ImportClipObject& clip = *session.tracks[i]->clips[0];
      // A lead of 777 at 48000 in a session of 44100 is 777 * 44100 / 48000 = 713.87 and must come
      // out as 713, so rounding to nearest, 714, would fail. The media's own rate plays no part in
      // this.
      EXPECT_EQ(clip.start, samples(p.lead, p.trackRate, layout.sessionRate));
      EXPECT_EQ(clip.inPoint, samples(p.in, p.trackRate, layout.sessionRate));
      EXPECT_EQ(clip.duration, samples(p.length, p.trackRate, layout.sessionRate));
    }
  }
}

// A master mob may play its file mob from inside it: a clip's in-point on the host is then where
// the master starts in the media plus the clip's own start, whether the clip or the master's
// track holds its source clip directly or in a nested scope.
TEST_F(FixtureImport, AMasterMobThatStartsInsideItsFileMobPlaysTheMediaFromThere) {
  // The two flags put a nested scope around the source clip on the master's side and on the
  // composition's side, independently of each other.
  struct Case {
    const char* what;
    std::int32_t channels;
    bool masterScope, clipScope;
    std::int32_t trackRate;
  };
  const Case cases[] = {
      {"mono", 1, false, false, 48000},
      {"stereo", 2, false, false, 48000},
      {"mono, master track in a scope", 1, true, false, 48000},
      {"stereo, master track in a scope", 2, true, false, 48000},
      {"mono, clip in a scope", 1, false, true, 48000},
      {"stereo, clip in a scope", 2, false, true, 48000},
      {"mono, both in scopes", 1, true, true, 48000},
      {"mono, track of 44100", 1, false, false, 44100},
      {"stereo, track of 44100", 2, false, false, 44100},
      {"mono, master track in a scope, track of 44100", 1, true, false, 44100},
      {"stereo, clip in a scope on a track of 44100", 2, false, true, 44100},
  };
  // At 44100, the times 441, 882 and 2205 become 480, 960 and 2400 at 48000 without a remainder,
  // so rounding cannot blur the result.
  const std::int64_t masterStart = 960, lead = 441, in = 882, length = 2205;  // whole at both rates
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureMedia m = Media("inside", "AIFC", 16, c.channels, 6000, 77);
    m.masterStart = masterStart;
    m.masterScope = c.masterScope;
    m.clipScope = c.clipScope;
    m.trackRate = Rational{c.trackRate, 1};
    m.clipLead = lead;
    m.clipIn = in;
    m.clipLength = length;
    Write({m});
    Import();
    ASSERT_EQ(outcome.conversionResult, 0);
    ExpectConverted(m, 0, m.frames);
    const refhost::ImportSessionObject& session = *outcome.host->importSession();
    // The expected values below are computed for 48000, so another session rate would make them
    // meaningless.
    ASSERT_EQ(session.sampleRate, 48000);
    ASSERT_EQ(session.tracks.size(), static_cast<std::size_t>(c.channels));
    auto samples = [&](std::int64_t units) { return units * 48000 / c.trackRate; };
    for (const refhost::ImportTrackObject* track : session.tracks) {
      ASSERT_EQ(track->clips.size(), 1u);
      const refhost::ImportClipObject& clip = *track->clips[0];
      EXPECT_EQ(clip.start, samples(lead));
      // masterStart is already in samples of the media and is added unscaled; just the clip's own
      // start is converted. On a track of 44100 that makes 960 + 960 = 1920, on one of 48000 it
      // makes 960 + 882 = 1842.
      EXPECT_EQ(clip.inPoint, masterStart + samples(in));
      EXPECT_EQ(clip.duration, samples(length));
    }
  }
}

TEST_F(FixtureImport, ShortMediaConvertsWhatIsThereAndMissingMediaIsReported) {
  FixtureMedia shortMedia = Media("short", "AIFC", 24, 1, 10000, 41);
  // The descriptor's length stays at 10000 while 6000 frames are stored, which leaves the 4000
  // missing samples that the warning has to name.
  shortMedia.storedFrames = 6000;
  FixtureMedia missing = Media("missing", "AIFC", 16, 1, 8000, 42);
  missing.absent = true;
  FixtureMedia whole = Media("whole", "WAVE", 16, 1, 3000, 43);
  Write({shortMedia, missing, whole});
  EXPECT_NE(ListOmfFile(omf).find(ListedMediaLine(shortMedia, 1)), std::string::npos);
  Import();
  // Missing sound leads to warnings, not to a failed conversion.
  EXPECT_EQ(outcome.conversionResult, 0);
  ExpectConverted(shortMedia, 0, 6000);
  // The index is 2 because the missing media keeps its place, although no file is made for it.
  ExpectConverted(whole, 2, whole.frames);
  EXPECT_FALSE(fs::exists(AiffOf(1)));
  EXPECT_TRUE(Warned(0, "short: 4000 of 10000 samples missing")) << "short media named with its missing samples";
  EXPECT_TRUE(Warned(0, "missing: 8000 of 8000 samples missing"));
  // Every clip still reaches the host; the one whose media is gone is named in a warning.
  EXPECT_EQ(ClipCount(), 3u);
}

TEST_F(FixtureImport, ANestedCompositionPlaysTheConvertedMediaOfEachInnerClip) {
  const std::vector<FixtureMedia> media = {Media("inner1", "AIFC", 16, 1, 600, 51), Media("inner2", "AIFC", 16, 1, 2000, 52)};
  // The outer clip starts at 20 and runs for 1000, up to 1020. The first inner clip ends at 600,
  // so the outer one crosses into the second and needs both media.
  Write(media, {FixtureShape::kNested, 20, 1000});
  Import();
  ASSERT_EQ(outcome.conversionResult, 0);
  for (std::size_t i = 0; i < media.size(); ++i) ExpectConverted(media[i], i, media[i].frames);
  std::set<fs::path> paths;  // compared as paths: the separators differ between the systems
  for (const refhost::MediaAssetObject* asset : outcome.host->importSession()->mediaAssets) {
    ASSERT_TRUE(asset->filePath);
    paths.insert(fs::path(*asset->filePath).lexically_normal());
  }
  // Checks that each converted file is named by an asset; the loop after it checks the other way,
  // that no asset names a file that is not there.
  for (std::size_t i = 0; i < media.size(); ++i)
    EXPECT_TRUE(paths.count(fs::path(AiffOf(i)).lexically_normal())) << AiffOf(i);
  for (const fs::path& p : paths) EXPECT_TRUE(fs::exists(p)) << p;
}

TEST_F(FixtureImport, AnOuterClipEndingWhereTheFirstInnerClipEndsMakesOneClip) {
  const std::vector<FixtureMedia> media = {Media("inner1", "AIFC", 16, 1, 600, 61), Media("inner2", "AIFC", 16, 1, 2000, 62)};
  // From 100 for 500 frames the outer clip ends at 600, exactly where the first inner media ends.
  // An end counted one too far would add a second, empty or tiny clip.
  Write(media, {FixtureShape::kNested, 100, 500});
  Import();
  ASSERT_EQ(outcome.conversionResult, 0);
  const refhost::ImportTrackObject* outer = nullptr;
  // Takes the first track that has clips; empty tracks before it are passed over.
  for (const refhost::ImportTrackObject* t : outcome.host->importSession()->tracks)
    if (!outer && !t->clips.empty()) outer = t;
  ASSERT_NE(outer, nullptr);
  ASSERT_EQ(outer->clips.size(), 1u);
  EXPECT_EQ(outer->clips[0]->duration, 500);
  EXPECT_EQ(outer->clips[0]->inPoint, 100);
}

TEST_F(FixtureImport, AReimportWhoseConversionFailsKeepsTheEarlierFiles) {
  const std::vector<FixtureMedia> media = {Media("kept", "AIFC", 24, 2, 20000, 71)};
  Write(media);
  Import();
  ASSERT_EQ(outcome.conversionResult, 0);
  // Makes sure that a good conversion exists first; otherwise the final check would not show that
  // it was kept.
  ExpectConverted(media[0], 0, media[0].frames);
  std::ifstream before(AiffOf(0), std::ios::binary);
  const std::string earlier((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>());
  // The same file again, its media now gone from where the stream reads it: nothing replaces
  // the earlier conversion.
  fs::rename(omf, omf + ".moved");
  {
    std::ifstream in(omf + ".moved", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string magic = "SSND";
    // The replacement has the same length as the tag, so all other offsets in the file stay valid
    // and just the sound chunk can no longer be found.
    for (std::size_t at = bytes.find(magic); at != std::string::npos; at = bytes.find(magic, at + 1))
      bytes.replace(at, 4, "XXXX");
    // The temporary stream is closed at the end of this statement, so the bytes are on their way
    // to the file before Import opens it.
    std::ofstream(omf, std::ios::binary) << bytes;
  }
  Import();
  EXPECT_TRUE(Warned(0, "kept: 20000 of 20000 samples missing"));
  // The samples must still be those of the first import, although the second one addressed the
  // same file name.
  ExpectConverted(media[0], 0, media[0].frames);
}

// A folder standing where one converted file must go: that file is warned about with its path,
// its clips stay offline, and every other media and every track still import. What stood in the
// asset folder before is kept.
TEST_F(FixtureImport, AConvertedFileThatCannotBeWrittenLeavesItsClipsOfflineAndTheRestImports) {
  const std::vector<FixtureMedia> media = {Media("first", "AIFC", 16, 1, 3000, 111), Media("blocked", "WAVE", 24, 2, 4000, 112),
                                           Media("third", "AIFC", 24, 1, 5000, 113)};
  Write(media);
  // A directory with the converted file's exact name blocks the write. The file put inside makes
  // it non-empty, so an ordinary remove or rename over it cannot clear it away either.
  fs::create_directories(AiffOf(1));
  std::ofstream(AiffOf(1) + "/kept.txt") << "kept";
  Import();
  ASSERT_EQ(outcome.conversionResult, 0);
  const auto& messages = outcome.host->context().messages();
  std::vector<std::string> seen;
  // Flattens the messages to strings, a number where there is one and the text otherwise, so that
  // their order can be checked by position.
  for (const auto& m : messages) seen.push_back(m.number ? std::to_string(m.number) : m.text.value_or(""));
  // Gives seen.size() when the message is absent, which is why the search for 3503 is asserted to
  // be below that.
  const auto at = [&](const std::string& what) { return std::find(seen.begin(), seen.end(), what) - seen.begin(); };
  const std::string blockedPath = fs::path(AiffOf(1)).lexically_normal().string();
  std::ptrdiff_t pathAt = static_cast<std::ptrdiff_t>(seen.size());
  for (std::size_t i = 0; i < seen.size(); ++i)
    if (fs::path(seen[i]).lexically_normal().string() == blockedPath) pathAt = static_cast<std::ptrdiff_t>(i);
  ASSERT_LT(at("3503"), static_cast<std::ptrdiff_t>(seen.size()));
  EXPECT_EQ(pathAt, at("3503") + 1) << "the path follows the warning";
  EXPECT_GT(at("3502"), pathAt);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "3503"), 1);
  // One file that cannot be written must not turn into an error for the whole import.
  for (const auto& m : messages) EXPECT_NE(m.op, "AddError");

  ExpectConverted(media[0], 0, media[0].frames);
  ExpectConverted(media[2], 2, media[2].frames);
  EXPECT_TRUE(fs::is_directory(AiffOf(1)));
  std::ifstream kept(AiffOf(1) + "/kept.txt");
  // The old content has to survive, not just the directory itself.
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()), "kept");
  const refhost::ImportSessionObject& session = *outcome.host->importSession();
  // One mono, one stereo and one mono media make 1 + 2 + 1 tracks.
  ASSERT_EQ(session.tracks.size(), 4u);  // one per channel
  EXPECT_EQ(ClipCount(), 4u);
  EXPECT_EQ(session.mediaAssets.size(), media.size());
  // Each clip plays its own media's file; the blocked media's clips name the file it should have
  // been: offline, not another's audio.
  std::map<std::int32_t, std::string> assetPaths;
  // Clips refer to assets by ID, so the paths are collected by ID first. An asset without a path
  // becomes an empty string, which matches no expected path.
  for (const refhost::MediaAssetObject* asset : session.mediaAssets)
    assetPaths[asset->id] = asset->filePath ? fs::path(*asset->filePath).lexically_normal().string() : "";
  // Maps each host track to its media; the stereo one in the middle fills tracks 1 and 2.
  const std::size_t mediaOfTrack[] = {0, 1, 1, 2};
  for (std::size_t t = 0; t < 4; ++t) {
    const FixtureMedia& m = media[mediaOfTrack[t]];
    SCOPED_TRACE(m.name);
    ASSERT_EQ(session.tracks[t]->clips.size(), 1u);
    const refhost::ImportClipObject& clip = *session.tracks[t]->clips[0];
    ASSERT_TRUE(clip.mediaAssetId);
    EXPECT_EQ(assetPaths[*clip.mediaAssetId], fs::path(AiffOf(mediaOfTrack[t])).lexically_normal().string());
    // An offline clip keeps its full length as well.
    EXPECT_EQ(clip.duration, m.frames);
  }
}

TEST_F(FixtureImport, MediaPlayedByManyMasterMobsAndClipsIsConvertedOnce) {
  const std::vector<FixtureMedia> media = {Media("shared", "AIFC", 24, 1, 12800, 91)};
  FixtureOptions options;
  // 128 clips and 128 master mobs lead to the same media, so a conversion made per clip or per
  // master would repeat the work many times.
  options.clipsPerTrack = 128;
  options.mastersPerMedia = 128;
  Write(media, options);
  Import();
  ASSERT_EQ(outcome.conversionResult, 0);
  EXPECT_EQ(ClipCount(), 128u);
  ExpectConverted(media[0], 0, media[0].frames);
  EXPECT_EQ(outcome.host->importSession()->mediaAssets.size(), 1u);
#ifndef _WIN32
  std::ifstream in(dir.File("appdata") + "/Ostrand/Soundloom/7.0/logs/OMF_Log.txt");
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t conversions = 0;
  // Counts how often the log line occurs, which is expected once for each conversion. The samples
  // alone cannot show a repeated conversion, as it would write the same file again. A log that
  // cannot be read counts as zero and fails the check too.
  for (std::size_t at = log.find("The source media is"); at != std::string::npos; at = log.find("The source media is", at + 1))
    ++conversions;
  EXPECT_EQ(conversions, 1u);
#endif
}

TEST_F(FixtureImport, ReferencedMediaIsTheFileBesideTheOmfFileThatItsMacintoshLocatorNames) {
  // Whatever the descriptor's flag says: this writer marks raw files as such, older ones as OMF.
  for (const bool saysOmfi : {false, true}) {
    SCOPED_TRACE(saysOmfi ? "IsOMFI true" : "IsOMFI false");
    // Set anew in each round because the round before left `omf` pointing into its moved folder.
    omf = dir.File("fixture.omf");
    FixtureMedia dialog = Media("dialog", "WAVE", 16, 1, 2000, 81);
    dialog.external = true;
    dialog.externalSaysOmfi = saysOmfi;
    Write({dialog});
    // Both moved elsewhere, as a project folder is: the file is found beside the OMF file.
    const std::string moved = dir.File(saysOmfi ? "moved-omfi" : "moved");
    fs::create_directories(moved);
    fs::rename(omf, moved + "/fixture.omf");
    // After this the media no longer exists where it was written, so a path kept from then leads
    // nowhere.
    fs::rename(dir.File("dialog.wav"), moved + "/dialog.wav");
    omf = moved + "/fixture.omf";
    Import();
    ASSERT_EQ(outcome.conversionResult, 0);
    ASSERT_EQ(outcome.host->importSession()->mediaAssets.size(), 1u);
    const refhost::MediaAssetObject* asset = outcome.host->importSession()->mediaAssets[0];
    ASSERT_TRUE(asset->filePath);
    // The asset names the referenced file itself in its new place, not a converted copy.
    EXPECT_EQ(fs::path(*asset->filePath), fs::path(moved) / "dialog.wav");
    EXPECT_EQ(ClipCount(), 1u);
  }
}

#ifndef _WIN32
TEST_F(FixtureImport, AFifoInPlaceOfTheOmfFileIsRefusedAtOnce) {
  // Mode 0600 lets the current user read and write, so a refusal is not due to permissions. mkfifo
  // fails if the path exists, so nothing may be written to `omf` before.
  ASSERT_EQ(::mkfifo(omf.c_str(), 0600), 0);
  Import();  // would wait for a writer forever if opened blocking
  EXPECT_FALSE(outcome.Succeeded());
  EXPECT_TRUE(Warned(3000) || [&] {
    for (const auto& m : outcome.host->context().messages())
      if (m.op == "AddError" && m.number == 3000) return true;
    return false;
  }());
}
#endif

}  // namespace
