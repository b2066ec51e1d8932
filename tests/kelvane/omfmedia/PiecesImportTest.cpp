// A clip that plays a master mob made of pieces, each piece its own file mob, imported through the
// built OMF.vesp: the host must get one clip per piece, at the place where the piece plays, on
// that piece's own converted audio from its in-point, with the clip's fades and gain on the
// pieces that carry them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "FixtureAiff.h"
#include "PluginImport.h"
#include "refhost/ValueScale.h"

namespace {

// Where a piece must land: placed from the clip's start, read from its place in its own media.
struct ExpectedClip {
  std::size_t media;
  std::int64_t start, inPoint, duration;
  bool first, last;
};

// The pieces the clip of `p` covers, worked out from how the fixture lays them out.
std::vector<ExpectedClip> ExpectedClips(const std::vector<FixtureMedia>& media, const FixturePieces& p) {
  std::int64_t total = 0;
  for (const FixtureMedia& m : media) total += m.frames - p.pieceStart;
  const std::int64_t begin = p.inPoint, end = p.inPoint + (p.length ? p.length : total - p.inPoint);
  std::vector<ExpectedClip> out;
  std::int64_t at = 0;
  for (std::size_t i = 0; i < media.size(); ++i) {
    const std::int64_t length = media[i].frames - p.pieceStart;
    const std::int64_t from = std::max(begin, at), to = std::min(end, at + length);
    const bool missing = std::find(p.missing.begin(), p.missing.end(), i) != p.missing.end();
    if (to > from && !missing)
      out.push_back({i, p.position + from - begin, p.pieceStart + from - at, to - from, from == begin, to == end});
    at += length;
  }
  return out;
}

// The written envelope's linear level at `x` samples from the clip's start.
double WrittenLevel(const std::vector<std::pair<std::int64_t, std::int32_t>>& gain, std::int64_t x) {
  if (x <= gain.front().first) return gain.front().second / 1000.0;
  for (std::size_t i = 1; i < gain.size(); ++i)
    if (x <= gain[i].first) {
      const double t = static_cast<double>(x - gain[i - 1].first) / static_cast<double>(gain[i].first - gain[i - 1].first);
      return (gain[i - 1].second + t * (gain[i].second - gain[i - 1].second)) / 1000.0;
    }
  return gain.back().second / 1000.0;
}

class PiecesImport : public PluginImport {
 protected:
  void Run(const std::vector<FixtureMedia>& media, const FixturePieces& pieces) {
    FixtureOptions options;
    options.shape = FixtureShape::kMasterPieces;
    options.pieces = pieces;
    PluginImport::Run(media, options);
  }

  // The clips of the track that plays channel `channel` (from 0) of the master mob of pieces: the
  // fixture's last tracks, one per channel of the pieces.
  const std::vector<refhost::ImportClipObject*>& PieceClips(std::size_t channel, std::size_t channels) const {
    const auto& tracks = outcome.host->importSession()->tracks;
    return tracks[tracks.size() - channels + channel]->clips;
  }

  // Every piece a clip at its place on its own media, which holds that media's samples exactly.
  void ExpectPieces(const std::vector<FixtureMedia>& media, const FixturePieces& pieces) {
    const std::vector<ExpectedClip> want = ExpectedClips(media, pieces);
    const auto channels = static_cast<std::size_t>(media.front().channels);
    for (std::size_t channel = 0; channel < channels; ++channel) {
      const auto& clips = PieceClips(channel, channels);
      ASSERT_EQ(clips.size(), want.size()) << "channel " << channel;
      for (std::size_t k = 0; k < want.size(); ++k) {
        SCOPED_TRACE("channel " + std::to_string(channel) + ", piece clip " + std::to_string(k));
        const refhost::ImportClipObject& c = *clips[k];
        EXPECT_EQ(c.start, want[k].start);
        EXPECT_EQ(c.inPoint, want[k].inPoint);
        EXPECT_EQ(c.duration, want[k].duration);
        const std::string asset = AssetPath(c);
        EXPECT_EQ(std::filesystem::path(asset).lexically_normal(),
                  std::filesystem::path(assets + "/" + ids[want[k].media] + ".aif").lexically_normal());
        ExpectAiffHolds(asset, media[want[k].media], media[want[k].media].frames);
      }
    }
  }

};

FixtureMedia Piece(const char* name, std::int32_t bits, std::int64_t frames, std::uint32_t seed) {
  FixtureMedia m;
  m.name = name;
  m.bits = bits;
  m.frames = frames;
  m.seed = seed;
  return m;
}

FixtureMedia Stereo(FixtureMedia m) {
  m.channels = 2;
  return m;
}

TEST_F(PiecesImport, EveryPieceIsItsOwnClipAtItsPlaceOnItsOwnAudio) {
  struct Case {
    const char* name;
    std::vector<FixtureMedia> media;
    FixturePieces pieces;
  };
  FixturePieces whole;
  whole.position = 4000;
  FixturePieces inSecond;  // starts inside the second piece and ends inside the third
  inSecond.position = 1000;
  inSecond.inPoint = 6000;
  inSecond.length = 8000;
  inSecond.pieceStart = 100;
  FixturePieces nested = whole;  // scopes before the sequence's first clip and inside it
  nested.nested = {0, 2};
  FixturePieces nestedInPoint = inSecond;
  nestedInPoint.nested = {1};
  FixturePieces missing = whole;  // the pieces after it keep their places
  missing.missing = {1};
  FixturePieces scope = inSecond;  // the master's track is a nested scope of one piece
  scope.inPoint = 300;
  scope.length = 2000;
  scope.nested = {0};
  scope.scopeSegment = true;
  scope.pieceStart = 0;
  FixturePieces missingFirst = whole;
  missingFirst.missing = {0};
  FixturePieces stereo;  // each channel's track of the master mob is a sequence of its own
  stereo.position = 1000;
  stereo.inPoint = 3000;
  stereo.pieceStart = 100;
  const std::vector<Case> cases = {
      {"two pieces", {Piece("first", 16, 6000, 1), Piece("second", 16, 9000, 2)}, whole},
      {"in-point in the second of three",
       {Piece("one", 16, 5000, 3), Piece("two", 24, 7000, 4), Piece("three", 16, 6000, 5)},
       inSecond},
      {"nested scopes", {Piece("one", 16, 5000, 6), Piece("two", 16, 4000, 7), Piece("three", 24, 3000, 8)}, nested},
      {"nested piece holding the in-point",
       {Piece("one", 16, 5000, 9), Piece("two", 16, 7000, 10), Piece("three", 16, 6000, 11)},
       nestedInPoint},
      {"a piece without media", {Piece("one", 16, 3000, 12), Piece("two", 16, 4000, 13), Piece("three", 16, 5000, 14)},
       missing},
      {"stereo pieces", {Stereo(Piece("left", 16, 6000, 19)), Stereo(Piece("right", 24, 9000, 20))}, stereo},
      {"a nested scope for a segment", {Piece("scoped", 24, 5000, 18)}, scope},
      {"a first piece without media",
       {Piece("one", 16, 3000, 15), Piece("two", 16, 4000, 16), Piece("three", 16, 5000, 17)},
       missingFirst},
  };
  for (const Case& c : cases)
    for (bool ownMasters : {true, false}) {
      // Pieces that only the master mob of pieces plays have no channel but the ones it gives.
      SCOPED_TRACE(std::string(c.name) + (ownMasters ? ", pieces with masters of their own" : ""));
      std::vector<FixtureMedia> media = c.media;
      for (FixtureMedia& m : media) m.ownMaster = ownMasters;
      Run(media, c.pieces);
      if (HasFatalFailure()) return;
      ExpectPieces(media, c.pieces);
    }
}

TEST_F(PiecesImport, TheClipsFadesAndGainGoToThePiecesThatCarryThem) {
  const std::vector<FixtureMedia> media = {Piece("a", 16, 6000, 21), Piece("b", 16, 5000, 22), Piece("c", 16, 4000, 23)};
  FixturePieces p;
  p.position = 2000;
  p.inPoint = 1000;
  p.fadeIn = 800;
  p.fadeOut = 1200;
  // 14,000 samples long: a rise inside the first piece, the peak inside the second, a fall to
  // the end across the third.
  p.gain = {{0, 500}, {3000, 1000}, {7000, 2000}, {14000, 250}};
  Run(media, p);
  ExpectPieces(media, p);
  const std::vector<ExpectedClip> want = ExpectedClips(media, p);
  const auto& clips = PieceClips(0, 1);
  ASSERT_EQ(clips.size(), 3u);
  for (std::size_t k = 0; k < clips.size(); ++k) {
    SCOPED_TRACE("piece clip " + std::to_string(k));
    const refhost::ImportClipObject& c = *clips[k];
    ASSERT_EQ(c.fadeIn != nullptr, want[k].first);
    ASSERT_EQ(c.fadeOut != nullptr, want[k].last);
    if (c.fadeIn) {
      EXPECT_EQ(*c.fadeIn->record.endTime - *c.fadeIn->record.startTime, p.fadeIn);
    }
    if (c.fadeOut) {
      EXPECT_EQ(*c.fadeOut->record.endTime - *c.fadeOut->record.startTime, p.fadeOut);
    }

    // The piece's keyframes run from its in-point and lie on the written curve, starting at the
    // level the curve has where the piece begins.
    ASSERT_NE(c.gainComponent, nullptr);
    const refhost::ImportKeyframesObject* keys = nullptr;
    for (const refhost::ParameterRecord& r : c.gainComponent->parameters)
      if (r.index == 0) keys = r.keyframes;
    ASSERT_NE(keys, nullptr);
    ASSERT_GE(keys->keyframes.size(), 2u);
    const std::int64_t offsetInClip = want[k].start - p.position;
    EXPECT_EQ(keys->keyframes.front().position, *c.inPoint);
    for (const refhost::AddedKeyframe& f : keys->keyframes) {
      const std::int64_t x = offsetInClip + f.position - *c.inPoint;
      EXPECT_GE(f.position - *c.inPoint, 0);
      EXPECT_LE(f.position - *c.inPoint, *c.duration);
      EXPECT_NEAR(refhost::KeyframeValueToLinear(refhost::ValueScale::kDecibel, f.value), WrittenLevel(p.gain, x), 1e-3)
          << "at " << x;
    }
  }
}

}  // namespace
