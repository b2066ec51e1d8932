/*
 * Reads effects out of sample OMF files through the toolkit's calls and checks what the describing
 * and decoding functions hand back. Both sound tests collect a composition's effects by ID with
 * SoundEffects and feed them to the decoders, the second after rewriting the slot numbers in a
 * copy of the sample. The last test walks the tracks of a 1.x file itself. Outputs are preset to
 * values a call would not be expected to give, so that "written" and "left alone" can be told
 * apart. Without the samples each test skips.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "BentoTestSupport.h"
#include "omfi/OMToolkit.h"
#include "support/TempDir.h"

namespace {

// Ties the toolkit session to a scope, so it also stops when an ASSERT or a skip leaves the test
// early. Declare it before the first toolkit call of a test.
struct Session {
  Session() { EXPECT_EQ(omfsSessionStart(), OM_ERR_NONE); }
  ~Session() { omfsSessionStop(); }
};

// Takes the first composition the search yields and does not look for a second. The handle is used
// after the iterator is destroyed, so it must not depend on the iterator's life.
ToolkitObject OnlyComposition(ToolkitFile* file) {
  ToolkitIterator* it = nullptr;
  omfiIterCreate(file, &it);
  ToolkitSearchCriteria crit{kSearchByMobKind, kCompMob, ""};
  ToolkitObject mob = nullptr;
  EXPECT_EQ(omfiFileWalkMobs(it, file, &crit, &mob), OM_ERR_NONE);
  omfiIterDestroy(it);
  return mob;
}

// The effects of the composition's sound track, by effect ID (transitions give their effect).
std::multimap<std::string, ToolkitObject> SoundEffects(ToolkitFile* file) {
  // A multimap, so that two effects with the same ID both count towards the size the test checks.
  std::multimap<std::string, ToolkitObject> out;
  ToolkitIterator* tracks = nullptr;
  omfiIterCreate(file, &tracks);
  ToolkitSearchCriteria sound{kSearchByDatakind, 0, "omfi:data:Sound"};
  ToolkitObject track = nullptr, seq = nullptr;
  EXPECT_EQ(omfiMobWalkTracks(tracks, OnlyComposition(file), &sound, &track), OM_ERR_NONE);
  // The second step of the same iterator must report the end, which proves there is exactly one
  // sound track. The handle from the first step is used below, so this call must leave it in
  // place.
  EXPECT_EQ(omfiMobWalkTracks(tracks, OnlyComposition(file), &sound, &track), OM_ERR_NO_MORE_OBJECTS);
  omfiIterDestroy(tracks);
  omfiTrackReadSegment(file, track, nullptr, &seq);
  ToolkitIterator* it = nullptr;
  omfiIterCreate(file, &it);
  ToolkitObject c = nullptr;
  while (omfiSequenceWalkComponents(it, seq, nullptr, nullptr, &c) == OM_ERR_NONE) {
    // Starting from the component itself lets an effect placed directly in the sequence and one
    // carried by a transition go through the same code below.
    ToolkitObject effect = c, def = nullptr;
    if (omfsObjectIsOfClass(file, c, "TRAN", nullptr)) omfiTransitionDescribe(file, c, nullptr, nullptr, nullptr, &effect);
    if (!omfsObjectIsOfClass(file, effect, "EFFE", nullptr)) continue;
    char id[64];
    EXPECT_EQ(omfiEffectDescribe(file, effect, nullptr, nullptr, &def), OM_ERR_NONE);
    EXPECT_EQ(omfiEffectDefDescribe(file, def, sizeof id, id, 0, nullptr, 0, nullptr, nullptr, nullptr), OM_ERR_NONE);
    out.emplace(id, effect);
  }
  omfiIterDestroy(it);
  return out;
}

// Gives "?" when the value can't be read or is not exactly 8 bytes, the size of two 32-bit
// integers. A numerator of 1 and a denominator of 3 give "1/3".
std::string RationalOf(ToolkitFile* file, ToolkitObject value) {
  std::int32_t r[2] = {0, 0}, n = 0;
  if (omfiConstValueDescribe(file, value, nullptr, nullptr, 8, &n, r) != OM_ERR_NONE || n != 8) return "?";
  return std::to_string(r[0]) + "/" + std::to_string(r[1]);
}

TEST(Effects, AudioDecodersReadTheirSlots) {
  Session session;
  ToolkitFile* file = nullptr;
  if (omfsFileOpenForRead(SamplePath("SimpFX2x.omf").c_str(), omfsActiveSession, &file) != OM_ERR_NONE)
    GTEST_SKIP() << "samples absent";
  const auto effects = SoundEffects(file);
  ASSERT_EQ(effects.size(), 5u);
  // An address the toolkit would not hand out as an object. It is only compared, never followed,
  // so an output still equal to it was not written.
  ToolkitObject sentinel = reinterpret_cast<ToolkitObject>(&session);
  using Decoder = omfErr_t (*)(ToolkitFile*, ToolkitObject, ToolkitObject*, ToolkitObject*);
  const std::pair<const char*, Decoder> twoOutputs[] = {
      {"omfi:effect:MonoAudioPan", omfiDecodeMonoAudioPan},
      {"omfi:effect:MonoAudioGain", omfiDecodeMonoAudioGain},
      {"omfi:effect:StereoAudioGain", omfiDecodeStereoAudioGain},
  };
  for (const auto& [id, decode] : twoOutputs) {
    SCOPED_TRACE(id);
    ToolkitObject input = sentinel, level = sentinel;
    // The found entry is used without a check for the end of the map, so the sample must contain
    // each ID listed above.
    ASSERT_EQ(decode(file, effects.find(id)->second, &input, &level), OM_ERR_NONE);
    EXPECT_TRUE(omfsObjectIsOfClass(file, input, "SCLP", nullptr));
    EXPECT_EQ(RationalOf(file, level), "1/3");
  }
  // A transition's dissolve has no slots: every output stays as it was.
  for (const char* id : {"omfi:effect:MonoAudioDissolve", "omfi:effect:StereoAudioDissolve"}) {
    ToolkitObject a = sentinel, b = sentinel, level = sentinel;
    ASSERT_EQ(omfiDecodeMonoAudioDissolve(file, effects.find(id)->second, &a, &b, &level), OM_ERR_NONE);
    EXPECT_EQ(a, sentinel);
    EXPECT_EQ(b, sentinel);
    EXPECT_EQ(level, sentinel);
  }
  // Definitions found by ID are the very handles the effects name.
  ToolkitObject gainDef = nullptr, used = nullptr, none = sentinel;
  // Named codes are not negative, so -1 shows whether the call stored a status.
  omfErr_t status = -1;
  ASSERT_EQ(omfiEffectDefFindByID(file, "omfi:effect:MonoAudioGain", &gainDef, &status), OM_ERR_NONE);
  EXPECT_EQ(status, OM_ERR_NONE);
  omfiEffectDescribe(file, effects.find("omfi:effect:MonoAudioGain")->second, nullptr, nullptr, &used);
  EXPECT_EQ(gainDef, used);
  // An unknown ID is no error: the call succeeds with a null definition. As the variable starts as
  // the sentinel, null proves that the call wrote it.
  EXPECT_EQ(omfiEffectDefFindByID(file, "omfi:effect:NoSuchEffect", &none, &status), OM_ERR_NONE);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(status, OM_ERR_NONE);
}

TEST(Effects, MixdownTakesNoMoreInputsThanTheCallerHolds) {
  auto from = bento::Container::OpenFile(SamplePath("SimpFX2x.omf"), nullptr);
  if (!from) GTEST_SKIP() << "samples absent";
  // Every slot renumbered as a mixdown input: -1 becomes 1, 1 becomes 2.
  TempDir dir;
  std::string error;
  ASSERT_TRUE(CopyContainer(*from, dir.File("mix.omf"), &error,
                            [](bento::ObjectId, const std::string& p, std::string&, std::vector<std::uint8_t>& b) {
                              // Only values of exactly four bytes are renumbered, so the copy to
                              // and from the integer stays inside the buffer. Everything else
                              // passes through unchanged.
                              if (p == "OMFI:ESLT:ArgID" && b.size() == 4) {
                                std::int32_t v;
                                std::memcpy(&v, b.data(), 4);
                                v = v == -1 ? 1 : v + 1;
                                std::memcpy(b.data(), &v, 4);
                              }
                              return true;
                            }))
      << error;
  Session session;
  ToolkitFile* file = nullptr;
  ASSERT_EQ(omfsFileOpenForRead(dir.File("mix.omf").c_str(), omfsActiveSession, &file), OM_ERR_NONE);
  ToolkitObject gain = SoundEffects(file).find("omfi:effect:MonoAudioGain")->second;
  ToolkitObject inputs[3] = {nullptr, nullptr, nullptr};
  std::int32_t count = -1;
  // The effect now has inputs 1 and 2 but the caller offers room for one: the count must be 1 and
  // the second place must stay null.
  ASSERT_EQ(omfiDecodeMonoAudioMixdown(file, gain, 1, inputs, &count), OM_ERR_NONE);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(inputs[1], nullptr);
  // With room for three, both inputs arrive in argument order: the clip that was slot -1, then the
  // constant level that was slot 1. The third place stays null.
  ASSERT_EQ(omfiDecodeMonoAudioMixdown(file, gain, 3, inputs, &count), OM_ERR_NONE);
  EXPECT_EQ(count, 2);
  EXPECT_TRUE(omfsObjectIsOfClass(file, inputs[0], "SCLP", nullptr));
  EXPECT_TRUE(omfsObjectIsOfClass(file, inputs[1], "CVAL", nullptr));
  EXPECT_EQ(inputs[2], nullptr);
}

}  // namespace

namespace {

TEST(Effects, OneXTransitionsDescribeAsEffectsWithoutDefinition) {
  Session session;
  ToolkitFile* file = nullptr;
  if (omfsFileOpenForRead(SamplePath("SimpFX1x.omf").c_str(), omfsActiveSession, &file) != OM_ERR_NONE)
    GTEST_SKIP() << "samples absent";
  ToolkitIterator* tracks = nullptr;
  omfiIterCreate(file, &tracks);
  ToolkitObject track = nullptr;
  int transitions = 0;
  // The composition is looked up anew on each pass with an iterator of its own, so the place held
  // by this one is not disturbed.
  while (omfiMobWalkTracks(tracks, OnlyComposition(file), nullptr, &track) == OM_ERR_NONE) {
    ToolkitObject seq = nullptr, c = nullptr;
    // Tracks that do not hold a sequence are passed over before the inner iterator exists, so
    // there is nothing to destroy on this path.
    if (omfiTrackReadSegment(file, track, nullptr, &seq) != OM_ERR_NONE || !omfsObjectIsOfClass(file, seq, "SEQU", nullptr))
      continue;
    ToolkitIterator* it = nullptr;
    omfiIterCreate(file, &it);
    while (omfiSequenceWalkComponents(it, seq, nullptr, nullptr, &c) == OM_ERR_NONE) {
      if (!omfsObjectIsOfClass(file, c, "TRAN", nullptr)) continue;
      ++transitions;
      ToolkitObject effect = c, def = c, kind = nullptr, tranKind = nullptr;
      // The two lengths start at different values, so the comparison below can't succeed merely
      // because neither call wrote its output.
      omfLength_t len = -1, tranLen = -2;
      omfPosition_t cut = -1;
      ASSERT_EQ(omfiTransitionDescribe(file, c, &tranKind, &tranLen, &cut, &effect), OM_ERR_NONE);
      EXPECT_EQ(effect, nullptr);  // a 1.x transition is its own effect
      ASSERT_EQ(omfiEffectDescribe(file, c, &kind, &len, &def), OM_ERR_NONE);
      EXPECT_EQ(def, nullptr);
      EXPECT_EQ(kind, tranKind);
      EXPECT_EQ(len, tranLen);
      EXPECT_GT(len, 0);
    }
    omfiIterDestroy(it);
  }
  omfiIterDestroy(tracks);
  // Keeps the test from passing without having checked a transition.
  EXPECT_GE(transitions, 2);
}

}  // namespace
