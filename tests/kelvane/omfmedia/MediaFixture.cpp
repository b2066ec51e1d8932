/*
 * Writes an OMF file from a list of media descriptions, with sample values computed from those
 * descriptions, so a test can work out what a given channel and frame should hold.
 * WriteMediaFixture creates the file, has a Writer make the mobs of each media, lays composition
 * tracks over them as the chosen shape asks, and closes the file. A failing toolkit call does not
 * stop the writing: the Writer keeps the first error, which becomes the result. The file mob IDs
 * go into a list shared by the whole process, which the next call empties and fills again.
 */
#include "MediaFixture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Holds one entry per media in the order given, so index i belongs to media i.
std::vector<std::string> g_fileMobIds;

std::string IdText(const UID& id) {
  char text[40];
  std::snprintf(text, sizeof text, "%lu-%lu-%lu", static_cast<unsigned long>(id.prefix),
                static_cast<unsigned long>(id.major), static_cast<unsigned long>(id.minor));
  return text;
}

// Rounds up to whole bytes: 16 bits give 23 / 8 = 2, 20 bits give 27 / 8 = 3.
std::int32_t Bytes(std::int32_t bits) { return (bits + 7) / 8; }

// Holds the open file and the helpers that build mobs in it. `file`, `folder` and `sound` must be
// set before the first mob is made, since the helpers pass them on as they are.
struct Writer {
  ToolkitFile* file = nullptr;
  std::string folder;
  ToolkitObject sound = nullptr;
  omfErr_t failure = OM_ERR_NONE;

  // Keeps the first error, because later ones may just follow from it. The result tells about this
  // call alone, so a step that needs the object just made can stand under an `if`.
  bool Ok(omfErr_t e) {
    if (e != OM_ERR_NONE && failure == OM_ERR_NONE) failure = e;
    return e == OM_ERR_NONE;
  }

  ToolkitObject Track(ToolkitObject mob, std::uint32_t id) {
    ToolkitObject track = nullptr;
    Ok(omfiMobFindTrackByID(file, mob, id, &track));
    return track;
  }

  UID MobID(ToolkitObject mob) {
    UID id{0, 0, 0};
    Ok(omfiMobGetMobID(file, mob, &id));
    return id;
  }

  // A track description without a physical track number, as some writers leave them.
  void DropPhysicalNumber(ToolkitObject track, std::uint32_t id) {
    ToolkitObject trkd = nullptr;
    Ok(omfsObjectCreate(file, "TRKD", &trkd));
    Ok(omfsPutPositionProp(file, trkd, OMFI_TRKD_Origin, 0));
    Ok(omfsPutUInt32Prop(file, trkd, OMFI_TRKD_TrackID, id));
    Ok(omfsPutObjRefProp(file, track, OMFI_MSLT_TrackDesc, trkd));
  }

  ToolkitObject LastMediaData() {
    ToolkitObject head = omfsFileGetHead(file), data = nullptr;
    // Array elements count from 1, so the count is also the index of the last one. That is the
    // media just written as long as this runs before another is created.
    const std::int32_t n = omfsCountObjRefArrayElems(file, head, OMFI_HEAD_MediaData);
    Ok(omfsGetObjRefArrayElem(file, head, OMFI_HEAD_MediaData, n, &data));
    return data;
  }

  // The stored header and the descriptor describe more frames than the data holds.
  void DescribeMoreThanStored(const FixtureMedia& m, ToolkitObject fileMob) {
    ToolkitObject data = LastMediaData(), descriptor = nullptr;
    // For 1000 described frames of 16-bit mono this is 2000 bytes, however few are stored. The
    // patches below change header fields in place; Media makes them after closing the media
    // handle, so the handle cannot write over them.
    const std::uint64_t dataBytes = static_cast<std::uint64_t>(m.frames) * Bytes(m.bits) * m.channels;
    if (std::strcmp(m.codec, "WAVE") == 0) {
      std::uint8_t size[4];
      for (int i = 0; i < 4; ++i) size[i] = static_cast<std::uint8_t>(dataBytes >> (8 * i));
      // The little-endian size of the data chunk lies at 40, behind 12 bytes of RIFF header, 24 of
      // format chunk and the 4 of the "data" tag: 2000 is stored as D0 07 00 00.
      Ok(omfsPropertyWriteData(file, data, OMFI_WAVE_AudioData, 40, false, omfi_DataValue, 4, size));
    } else {
      std::uint8_t frames[4], size[4];
      for (int i = 0; i < 4; ++i) {
        frames[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(m.frames) >> (24 - 8 * i));
        // AIFC numbers are big-endian, so the highest byte goes first. The sound chunk's size also
        // counts the two 4-byte fields before the samples: 2000 bytes give 2008, stored as 00 00
        // 07 D8.
        size[i] = static_cast<std::uint8_t>((dataBytes + 8) >> (24 - 8 * i));
      }
      Ok(omfsPropertyWriteData(file, data, OMFI_AIFC_AudioData, 22, false, omfi_DataValue, 4, frames));
      Ok(omfsPropertyWriteData(file, data, OMFI_AIFC_AudioData, 62, false, omfi_DataValue, 4, size));
    }
    Ok(omfsGetObjRefProp(file, fileMob, OMFI_SMOB_MediaDescription, &descriptor));
    Ok(omfsPutLengthProp(file, descriptor, OMFI_MDFL_Length, m.frames));
  }

  // A WAVE file of the media's samples beside the OMF file.
  bool WriteWaveFile(const FixtureMedia& m, const std::string& path) {
    const std::vector<std::uint8_t> samples = FixtureBytes(m, m.frames);
    const auto data = static_cast<std::uint32_t>(samples.size());
    const auto align = static_cast<std::uint32_t>(Bytes(m.bits) * m.channels);
    const auto rate = static_cast<std::uint32_t>(m.rate.numerator / m.rate.denominator);
    std::vector<std::uint8_t> h;
    auto tag = [&](const char* t) { h.insert(h.end(), t, t + 4); };
    auto le = [&](std::uint32_t v, int n) {
      for (int i = 0; i < n; ++i) h.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    // The RIFF size leaves out its own tag and size field: 44 header bytes less 8 is 36, plus the
    // samples. Format 1 is integer PCM.
    tag("RIFF"), le(36 + data, 4), tag("WAVE"), tag("fmt "), le(16, 4), le(1, 2), le(static_cast<std::uint32_t>(m.channels), 2);
    le(rate, 4), le(rate * align, 4), le(align, 2), le(static_cast<std::uint32_t>(m.bits), 2), tag("data"), le(data, 4);
    h.insert(h.end(), samples.begin(), samples.end());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(h.data(), 1, h.size(), f) == h.size();
    // fclose comes first so that the file is closed even after a short write; its result counts
    // because buffered bytes may fail only then.
    return std::fclose(f) == 0 && ok;
  }

  // Master and file mob of one media; the master mob's tracks 1 to channels play its channels.
  ToolkitObject Media(const FixtureMedia& m, ToolkitObject* fileMobOut) {
    // Takes one of three ways: a referenced WAVE file, a description without data, or embedded
    // samples. Returns null when the media has no master mob of its own; the first two ways hand
    // the master straight to the toolkit, so they need `ownMaster`.
    ToolkitObject master = nullptr, fileMob = nullptr;
    if (m.ownMaster) Ok(omfmMasterMobNew(file, m.name.c_str(), &master));
    Ok(omfmFileMobCreate(file, m.name.c_str(), m.rate, m.external ? "WAVE" : m.codec, &fileMob));
    if (m.external) {
      const std::string name = m.name + ".wav", source = folder + name;
      if (!WriteWaveFile(m, source)) Ok(OM_ERR_BADOPEN);
      Ok(omfmFileMobLinkRawFile(file, fileMob, source.c_str(), static_cast<std::int32_t>(source.size() + 1)));
      Ok(omfmMobAttachMacLocator(file, fileMob, "M-2", name.c_str()));
      if (m.externalSaysOmfi) {
        ToolkitObject descriptor = nullptr;
        if (Ok(omfsGetObjRefProp(file, fileMob, OMFI_SMOB_MediaDescription, &descriptor)))
          Ok(omfsPutBooleanProp(file, descriptor, OMFI_MDFL_IsOMFI, true));
      }
      for (std::int32_t c = 1; c <= m.channels; ++c) {
        const auto id = static_cast<std::uint32_t>(c);
        Ok(omfmMobAddEmptyRef(file, fileMob, id, m.frames, sound, m.rate));
        Ok(omfiTrackPutPhysicalNumber(file, Track(fileMob, id), id));
        Ok(omfmMobAddMasterTrack(file, master, sound, id, id, "Master Track", fileMob));
      }
    } else if (m.absent) {
      ToolkitObject descriptor = nullptr;
      if (Ok(omfsGetObjRefProp(file, fileMob, OMFI_SMOB_MediaDescription, &descriptor))) {
        // No media handle is opened on this way, so the length and the claim of OMF media are put
        // by hand.
        Ok(omfsPutLengthProp(file, descriptor, OMFI_MDFL_Length, m.frames));
        Ok(omfsPutBooleanProp(file, descriptor, OMFI_MDFL_IsOMFI, true));
      }
      for (std::int32_t c = 1; c <= m.channels; ++c) {
        const auto id = static_cast<std::uint32_t>(c);
        Ok(omfmMobAddEmptyRef(file, fileMob, id, m.frames, sound, m.rate));
        Ok(omfiTrackPutPhysicalNumber(file, Track(fileMob, id), id));
        Ok(omfmMobAddMasterTrack(file, master, sound, id, id, "Master Track", fileMob));
      }
    } else {
      ToolkitMedia* media = nullptr;
      if (Ok(omfmAudioMediaCreate(file, master, fileMob, m.rate, m.bits, m.channels, &media))) {
        // A negative count stands for all frames; 0 is a real value and stores none.
        const std::int64_t stored = m.storedFrames >= 0 ? m.storedFrames : m.frames;
        const std::vector<std::uint8_t> bytes = FixtureBytes(m, stored);
        const std::int64_t frameBytes = Bytes(m.bits) * m.channels;
        // Writes blocks of at most 4000 frames: 10000 frames go out as 4000, 4000 and 2000. In
        // 16-bit stereo the second block begins at byte 4000 * 4 = 16000.
        for (std::int64_t done = 0; done < stored; done += 4000)
          Ok(omfmWriteDataSamples(media, std::min<std::int64_t>(4000, stored - done),
                                  bytes.data() + static_cast<std::size_t>(done * frameBytes)));
        Ok(omfmMediaHandleClose(media));
        if (stored < m.frames) DescribeMoreThanStored(m, fileMob);
      }
      if (!m.physicalNumbers)
        for (std::int32_t c = 1; c <= m.channels; ++c) DropPhysicalNumber(Track(fileMob, c), static_cast<std::uint32_t>(c));
    }
    if (master && (m.masterStart || m.masterScope)) StartMasterInside(master, m);
    g_fileMobIds.push_back(IdText(MobID(fileMob)));
    *fileMobOut = fileMob;
    return master;
  }

  // The master's tracks play the file mob from `masterStart` to its end.
  void StartMasterInside(ToolkitObject master, const FixtureMedia& m) {
    // With 1000 frames and a start of 200 the clip begins at 200 and lasts 800, so it still ends
    // with the media. The clip is changed in place; a scope, if asked for, then becomes the
    // track's segment with the clip inside.
    for (std::int32_t c = 1; c <= m.channels; ++c) {
      ToolkitObject track = Track(master, static_cast<std::uint32_t>(c)), clip = nullptr;
      Ok(omfsGetObjRefProp(file, track, OMFI_MSLT_Segment, &clip));
      Ok(omfsPutPositionProp(file, clip, OMFI_SCLP_StartTime, m.masterStart));
      Ok(omfsPutLengthProp(file, clip, OMFI_CPNT_Length, m.frames - m.masterStart));
      if (m.masterScope) Ok(omfsPutObjRefProp(file, track, OMFI_MSLT_Segment, Scope(clip, m.frames - m.masterStart)));
    }
  }

  // The clip is the nest's single slot. The length must be the clip's own, since the nest stands
  // in its place in a track or sequence.
  ToolkitObject Scope(ToolkitObject clip, std::int64_t length) {
    ToolkitObject nest = nullptr;
    Ok(omfsObjectCreate(file, "NEST", &nest));
    Ok(omfiComponentPutKindAndLength(file, nest, sound, length));
    Ok(omfiNestAddSlot(file, nest, clip));
    return nest;
  }

  ToolkitObject Clip(UID mob, std::uint32_t track, std::int64_t length, std::int64_t start) {
    ToolkitObject clip = nullptr;
    Ok(omfiSourceClipNew(file, sound, length, SourceRef{mob, track, start}, &clip));
    return clip;
  }

  // A master mob whose track 1 is a sequence of clips, one into each file mob.
  ToolkitObject SequenceMaster(const std::vector<FixtureMedia>& media, const std::vector<ToolkitObject>& fileMobs) {
    ToolkitObject master = nullptr, sequence = nullptr;
    Ok(omfmMasterMobNew(file, "Sequence", &master));
    // This call makes the track with a segment for the first file mob, which the filled sequence
    // replaces below. The list must not be empty.
    Ok(omfmMobAddMasterTrack(file, master, sound, 1, 1, "Master Track", fileMobs.front()));
    Ok(omfsObjectCreate(file, "SEQU", &sequence));
    Ok(omfiComponentPutKindAndLength(file, sequence, sound, 0));
    for (std::size_t i = 0; i < media.size(); ++i)
      Ok(omfiSequenceAddComponent(file, sequence, Clip(MobID(fileMobs[i]), 1, media[i].frames, 0)));
    Ok(omfsPutObjRefProp(file, Track(master, 1), OMFI_MSLT_Segment, sequence));
    Ok(omfiTrackPutPhysicalNumber(file, Track(master, 1), 1));
    return master;
  }

  // A master mob whose track k is a sequence of pieces, one into track k of each file mob (for
  // each channel of the first media), the chosen ones wrapped in a nested scope.
  ToolkitObject PiecesMaster(const std::vector<FixtureMedia>& media, const std::vector<ToolkitObject>& fileMobs,
                             const FixturePieces& p) {
    ToolkitObject master = nullptr;
    Ok(omfmMasterMobNew(file, "Pieces", &master));
    // The first media sets the number of tracks, so the other file mobs need at least as many
    // channels for their pieces to point at a track.
    for (std::int32_t c = 1; c <= media.front().channels; ++c) {
      const auto id = static_cast<std::uint32_t>(c);
      Ok(omfmMobAddMasterTrack(file, master, sound, id, id, "Master Track", fileMobs.front()));
      ToolkitObject sequence = nullptr;
      Ok(omfsObjectCreate(file, "SEQU", &sequence));
      Ok(omfiComponentPutKindAndLength(file, sequence, sound, 0));
      for (std::size_t i = 0; i < media.size(); ++i) {
        const std::int64_t length = media[i].frames - p.pieceStart;
        const bool missing = std::find(p.missing.begin(), p.missing.end(), i) != p.missing.end();
        ToolkitObject piece = Clip(MobID(fileMobs[i]), id, length, p.pieceStart);
        // The toolkit writes clips of mobs it holds only; the name is changed after.
        if (missing) Ok(omfsPutUIDProp(file, piece, OMFI_SCLP_SourceID, UID{7, 7, 7}));
        // Comes after the change of the mob ID, because from here on `piece` may be the nest and
        // no longer the clip that carries the ID. An index in both lists gives a nest around a
        // clip of an unknown mob.
        if (std::find(p.nested.begin(), p.nested.end(), i) != p.nested.end()) piece = Scope(piece, length);
        if (p.scopeSegment) sequence = piece;
        else Ok(omfiSequenceAddComponent(file, sequence, piece));
      }
      Ok(omfsPutObjRefProp(file, Track(master, id), OMFI_MSLT_Segment, sequence));
      Ok(omfiTrackPutPhysicalNumber(file, Track(master, id), id));
    }
    return master;
  }

  // The clip in a nest with a gain effect whose envelope has the given points.
  ToolkitObject GainNest(ToolkitObject clip, std::int64_t length, const std::vector<std::pair<std::int64_t, std::int32_t>>& gain) {
    ToolkitObject rational = nullptr, def = nullptr, effect = nullptr, input = nullptr, level = nullptr, envelope = nullptr,
                  nest = nullptr;
    omfErr_t status = OM_ERR_NONE;
    Ok(omfiDatakindFindByName(file, "omfi:data:Rational", &rational, &status));
    Ok(omfiEffectDefFindByID(file, "omfi:effect:MonoAudioGain", &def, &status));
    if (!def) Ok(omfiEffectDefCreate(file, "omfi:effect:MonoAudioGain", "Mono Audio Gain", "Gain", -1, &def));
    Ok(omfiEffectCreate(file, sound, length, def, &effect));
    // Refers to the slot before the effect's own in the same nest. That is why the clip is added
    // to the nest first and the effect second; in the other order the effect would have no input.
    Ok(omfiScopeRefCreate(file, sound, length, 0, 1, &input));
    Ok(omfiEffectAddArgSlot(file, effect, -1, input));
    const Rational unity{1, 1};
    Ok(omfiConstValueCreate(file, rational, length, 8, &unity, &level));
    Ok(omfiEffectAddArgSlot(file, effect, 1, level));
    Ok(omfiVaryValueCreate(file, rational, length, &envelope));
    for (const auto& [at, value] : gain) {
      const Rational v{value, 1000};
      // A point's time is a fraction of the effect's length and its level a fraction of 1000:
      // position 250 of 1000 with value 500 means half gain a quarter of the way in.
      Ok(omfiVaryValueAddControlPoint(file, envelope, Rational{static_cast<std::int32_t>(at), static_cast<std::int32_t>(length)},
                                      0, rational, 8, &v));
    }
    Ok(omfiEffectAddArgSlot(file, effect, 2, envelope));
    Ok(omfsPutArgIDProp(file, effect, OMFI_EFFE_BypassOverride, -1));
    Ok(omfsObjectCreate(file, "NEST", &nest));
    Ok(omfiComponentPutKindAndLength(file, nest, sound, length));
    Ok(omfiNestAddSlot(file, nest, clip));
    Ok(omfiNestAddSlot(file, nest, effect));
    return nest;
  }

  void AudioTrack(ToolkitObject comp, std::uint32_t id, Rational rate, const std::vector<ToolkitObject>& clips) {
    ToolkitSimpleTrack* track = nullptr;
    char name[32];
    std::snprintf(name, sizeof name, "Audio %u", static_cast<unsigned>(id));
    // Without an open handle there is no `track->sequence` to add to, so a failed open ends here
    // with its error recorded.
    if (!Ok(omfiTrackHandleOpenAudio(file, comp, id, name, rate, &track))) return;
    for (ToolkitObject clip : clips) Ok(omfiSequenceAddComponent(file, track->sequence, clip));
    Ok(omfiTrackHandleClose(track));
  }
};

std::uint32_t Mix(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

}  // namespace

// Depends on nothing but its arguments. `channel` counts from 0 here, while track IDs count from
// 1. The seed is shifted up by 20 bits, so its low 12 bits alone matter: seeds 1 and 4097 give the
// same sound.
std::int32_t FixtureSample(const FixtureMedia& m, std::int32_t channel, std::int64_t frame) {
  // Every bit of every sample varies, so that a sample out of place or out of order shows.
  const std::uint32_t r = Mix(static_cast<std::uint32_t>(frame) * 2654435761u ^ (m.seed << 20) ^
                              static_cast<std::uint32_t>(channel) * 0x9E3779B9u);
  const std::uint32_t value = m.bits >= 32 ? r : r & ((std::uint32_t{1} << m.bits) - 1);
  if (m.bits >= 32) return static_cast<std::int32_t>(value);
  // Moves the masked value into the signed range: at 8 bits 0 becomes -128, 128 becomes 0 and 255
  // becomes 127.
  const std::int64_t half = std::int64_t{1} << (m.bits - 1);
  return static_cast<std::int32_t>(static_cast<std::int64_t>(value) - half);
}

std::vector<std::uint8_t> FixtureBytes(const FixtureMedia& m, std::int64_t frames) {
  const std::int32_t width = Bytes(m.bits);
  const bool unsignedBytes = width == 1 && std::strcmp(m.codec, "WAVE") == 0;
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(frames * width * m.channels));
  for (std::int64_t f = 0; f < frames; ++f)
    for (std::int32_t c = 0; c < m.channels; ++c) {
      // Puts the sample's bits at the top of its bytes: 12 bits in 2 bytes shift by 4, so -1
      // becomes FFF0 and is stored as F0 FF.
      std::uint32_t v = static_cast<std::uint32_t>(FixtureSample(m, c, f)) << (width * 8 - m.bits);
      if (unsignedBytes) v ^= 0x80u;
      for (std::int32_t b = 0; b < width; ++b) out.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
    }
  return out;
}

// Shapes other than kClipPerMaster need at least one media, since they take the rate, and
// kMasterPieces also the channels, from the first.
omfErr_t WriteMediaFixture(const std::string& path, const std::vector<FixtureMedia>& media,
                           const FixtureOptions& options) {
  g_fileMobIds.clear();
  Writer w;
  w.folder = FixtureFolder(path);
  if (omfErr_t e = omfsFileCreateRev2(path.c_str(), &w.file); e != OM_ERR_NONE) return e;
  omfErr_t status = OM_ERR_NONE;
  w.Ok(omfiDatakindFindByName(w.file, "omfi:data:Sound", &w.sound, &status));

  std::vector<ToolkitObject> masters, fileMobs;
  std::vector<std::vector<UID>> playedBy;  // per media, the master mobs over its file mob
  for (const FixtureMedia& m : media) {
    ToolkitObject fileMob = nullptr;
    masters.push_back(w.Media(m, &fileMob));
    fileMobs.push_back(fileMob);
    // Added even when no master follows, so that `playedBy`, `masters` and `fileMobs` keep the
    // same index as the media.
    playedBy.emplace_back();
    if (!masters.back()) continue;
    playedBy.back().push_back(w.MobID(masters.back()));
    // The first master is already there, so 3 masters per media add two here. These play the file
    // mob from its start: `masterStart` and `masterScope` act on the first master alone.
    for (std::int32_t k = 1; k < options.mastersPerMedia; ++k) {
      ToolkitObject extra = nullptr;
      w.Ok(omfmMasterMobNew(w.file, (m.name + " " + std::to_string(k)).c_str(), &extra));
      for (std::int32_t c = 1; c <= m.channels; ++c)
        w.Ok(omfmMobAddMasterTrack(w.file, extra, w.sound, static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(c),
                                   "Master Track", fileMob));
      playedBy.back().push_back(w.MobID(extra));
    }
  }

  ToolkitObject comp = nullptr;
  w.Ok(omfiCompMobCreate(w.file, "Fixture", &comp));
  std::uint32_t nextTrack = 1;
  if (options.shape == FixtureShape::kNested) {
    ToolkitObject inner = nullptr;
    w.Ok(omfiCompMobCreate(w.file, "Inner", &inner));
    std::vector<ToolkitObject> clips;
    std::int64_t total = 0;
    for (std::size_t i = 0; i < media.size(); ++i) {
      clips.push_back(w.Clip(w.MobID(masters[i]), 1, media[i].frames, 0));
      total += media[i].frames;
    }
    w.AudioTrack(inner, 1, media.front().rate, clips);
    ToolkitSimpleTrack* timecode = nullptr;
    w.Ok(omfiTrackHandleOpenTimecode(w.file, inner, Rational{25, 1}, 100, TimecodeValue{0, 0, 25}, &timecode));
    w.Ok(omfiTrackHandleClose(timecode));
    const std::int64_t length = options.nestedLength ? options.nestedLength : total - options.nestedStart;
    w.AudioTrack(comp, 1, media.front().rate, {w.Clip(w.MobID(inner), 1, length, options.nestedStart)});
  } else {
    for (std::size_t i = 0; i < media.size(); ++i)
      for (std::int32_t c = 1; c <= media[i].channels && masters[i]; ++c) {
        const FixtureMedia& m = media[i];
        std::vector<ToolkitObject> clips;
        if (m.clipLead > 0) {
          ToolkitObject filler = nullptr;
          w.Ok(omfiFillerCreate(w.file, w.sound, m.clipLead, &filler));
          clips.push_back(filler);
        }
        // Whole division: 1000 frames in 3 clips give 333 each, at 0, 333 and 666, and the last
        // frame is not played.
        const std::int64_t length = m.clipLength ? m.clipLength : m.frames / options.clipsPerTrack;
        for (std::int32_t k = 0; k < options.clipsPerTrack; ++k) {
          ToolkitObject clip = w.Clip(playedBy[i][static_cast<std::size_t>(k) % playedBy[i].size()],
                                      static_cast<std::uint32_t>(c), length, m.clipIn + k * length);
          clips.push_back(m.clipScope ? w.Scope(clip, length) : clip);
        }
        w.AudioTrack(comp, nextTrack++, m.trackRate.numerator ? m.trackRate : m.rate, clips);
      }
    // In this shape the tracks of the media's own masters are written above too; the tracks over
    // the pieces follow with the next IDs.
    if (options.shape == FixtureShape::kMasterPieces) {
      const FixturePieces& p = options.pieces;
      ToolkitObject master = w.PiecesMaster(media, fileMobs, p);
      std::int64_t total = 0;
      for (const FixtureMedia& m : media) total += m.frames - p.pieceStart;
      // Two media of 1000 frames with a piece start of 100 make 1800; an in point of 50 leaves
      // 1750.
      const std::int64_t length = p.length ? p.length : total - p.inPoint;
      for (std::int32_t c = 1; c <= media.front().channels; ++c) {
        std::vector<ToolkitObject> components;
        if (p.position) {
          ToolkitObject filler = nullptr;
          w.Ok(omfiFillerCreate(w.file, w.sound, p.position, &filler));
          components.push_back(filler);
        }
        ToolkitObject clip = w.Clip(w.MobID(master), static_cast<std::uint32_t>(c), length, p.inPoint);
        // Fades belong to the clip itself, so they are set before a gain nest may enclose it.
        if (p.fadeIn || p.fadeOut) w.Ok(omfiSourceClipSetFade(w.file, clip, p.fadeIn, 1, p.fadeOut, 1));
        components.push_back(p.gain.empty() ? clip : w.GainNest(clip, length, p.gain));
        w.AudioTrack(comp, nextTrack++, media.front().rate, components);
      }
    }
    if (options.shape == FixtureShape::kMasterSequence) {
      ToolkitObject sequence = w.SequenceMaster(media, fileMobs);
      std::int64_t total = 0;
      for (const FixtureMedia& m : media) total += m.frames;
      w.AudioTrack(comp, nextTrack++, media.front().rate, {w.Clip(w.MobID(sequence), 1, total, 0)});
    }
  }
  // The file is closed after an error too. An error recorded earlier takes precedence over the
  // result of the close.
  const omfErr_t closed = omfsFileCloseAndFree(w.file);
  return w.failure != OM_ERR_NONE ? w.failure : closed;
}

std::string FixtureFolder(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

const std::vector<std::string>& FixtureFileMobIds() { return g_fileMobIds; }
