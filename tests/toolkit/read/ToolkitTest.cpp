/*
 * Exercises the toolkit's calls directly, from error texts and session lifetime to property reads,
 * track IDs, rate conversion and very large files. Opening a file needs a started session, which
 * the tests pass on from the global omfsActiveSession; stopping it closes the files still open and
 * empties that slot. Handles gathered by Mobs and Tracks belong to an open file and are used
 * before it is closed. Tests that need unusual content copy a sample through an edit callback or
 * build a container from nothing, then open the result like any other file.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "BentoTestSupport.h"
#include "omfi/OMToolkit.h"
#include "support/TempDir.h"

namespace {

// A started session and one sample opened in it.
class OpenSample {
 public:
  // EXPECT is used because gtest's ASSERT macros return from the function and cannot be used in a
  // constructor. The open's code is kept in result instead of being checked, so that a test can
  // skip on an absent sample or expect a particular refusal.
  explicit OpenSample(const std::string& name) {
    EXPECT_EQ(omfsSessionStart(), OM_ERR_NONE);
    result = omfsFileOpenForRead(SamplePath(name).c_str(), omfsActiveSession, &file);
  }
  // Stopping the session closes the file as well, so the file pointer and the objects read from it
  // must not be used after the OpenSample has gone. A test may close the file earlier by itself.
  ~OpenSample() {
    if (omfsActiveSession) omfsSessionStop();
  }
  ToolkitFile* file = nullptr;
  omfErr_t result = -1;
};

bool SamplesPresent() { return !SampleOmfFiles().empty(); }

// Gathers the mobs that match the kind, in walk order. The loop ends on any code but success, and
// that last code must be OM_ERR_NO_MORE_OBJECTS, so a walk that breaks off with an error fails the
// test instead of passing as a short list.
std::vector<ToolkitObject> Mobs(ToolkitFile* file, std::int32_t kind) {
  std::vector<ToolkitObject> out;
  ToolkitIterator* it = nullptr;
  EXPECT_EQ(omfiIterCreate(file, &it), OM_ERR_NONE);
  ToolkitSearchCriteria crit{kSearchByMobKind, kind, ""};
  ToolkitObject mob = nullptr;
  omfErr_t e;
  while ((e = omfiFileWalkMobs(it, file, &crit, &mob)) == OM_ERR_NONE) out.push_back(mob);
  EXPECT_EQ(e, OM_ERR_NO_MORE_OBJECTS);
  EXPECT_EQ(omfiIterDestroy(it), OM_ERR_NONE);
  return out;
}

// Gathers a mob's tracks in walk order without checking the codes; a walk that fails early gives a
// shorter vector, which the callers notice through its size, its contents or at().
std::vector<ToolkitObject> Tracks(ToolkitFile* file, ToolkitObject mob) {
  std::vector<ToolkitObject> out;
  ToolkitIterator* it = nullptr;
  omfiIterCreate(file, &it);
  ToolkitObject t = nullptr;
  while (omfiMobWalkTracks(it, mob, nullptr, &t) == OM_ERR_NONE) out.push_back(t);
  omfiIterDestroy(it);
  return out;
}

TEST(ToolkitErrors, TableCoversEveryCodeAndQuotedTextsStand) {
  struct {
    omfErr_t code;
    const char* text;
  } quoted[] = {
      {0, "OMFI: Success"},
      {11, "OMFI_ERR: Bad Session Handle"},
      {12, "OMFI_ERR: Container Session open failed"},
      {16, "OMFI_ERR: OMFI File Revision > 2.0 not supported"},
      {20, "OMFI_ERR: Bad File Handle"},
      {25, "OMFI_ERR: Invalid file type (Raw vs. OMFI)"},
      {84, "CODEC invalid or not loaded"},
      {108, "OMFI_ERR: Error reading AIFC data"},
      {109, "OMFI_ERR: Error reading WAVE data"},
      {116, "OMFI_ERR: Null Object not allowed"},
      {123, "OMFI_ERR: Property missing from the file"},
      {139, "OMFI_ERR: Mob does not exist in this file"},
      {149, "OMFI_ERR: Bad Iterator handle"},
      {150, "OMFI_ERR: No More Objects"},
      {205, "OMFI_ERR: Bento container error"},
  };
  for (const auto& q : quoted) EXPECT_STREQ(omfsErrorText(q.code), q.text) << q.code;
  // Codes 0 to 209 must each have a text of their own. 210 is the first beyond the table and gets
  // the fallback text, as negative codes do.
  for (omfErr_t c = 0; c <= 209; ++c) EXPECT_STRNE(omfsErrorText(c), "OMFI_ERR: Unknown error code") << c;
  for (omfErr_t c : {-5, -1, 210, 300}) EXPECT_STREQ(omfsErrorText(c), "OMFI_ERR: Unknown error code") << c;
}

TEST(ToolkitSession, CarriesTheProductAndClosesWhatIsOpen) {
  ASSERT_EQ(omfsSessionStart(), OM_ERR_NONE);
  ToolkitSession* s = omfsActiveSession;
  ASSERT_TRUE(omfsSessionIsValid(s));
  EXPECT_STREQ(s->identification.companyName, "Velmora Products LLC.");
  EXPECT_STREQ(s->identification.productName, "Ostrand Soundloom Quillane OMF Converter");
  EXPECT_STREQ(s->identification.productVersionString, "7.0.0.1");
  EXPECT_EQ(s->identification.productID, 551);
  EXPECT_STREQ(s->identification.platform, "Pc");
  EXPECT_EQ(s->identification.productVersion.tertiary, 100);
  EXPECT_EQ(s->identification.productVersion.type, 2);
  EXPECT_EQ(omfmInit(s), OM_ERR_NONE);
  // Static, so that the hook below can set it without a capture.
  static bool closed = false;
  s->mediaCloseHook = [](ToolkitSession* session) {
    closed = true;
    omfmCodecTablesRelease(session);
  };
  // Dropped without a stop, then begun afresh.
  omfsActiveSession = nullptr;
  ASSERT_EQ(omfsSessionStart(), OM_ERR_NONE);
  EXPECT_NE(omfsActiveSession, s);
  // The hook belongs to one session, so the new one needs its own copy for its stop to set closed.
  omfsActiveSession->mediaCloseHook = s->mediaCloseHook;
  if (SamplesPresent()) {
    ToolkitFile* file = nullptr;
    // The file is left open on purpose: the stop below has to deal with it.
    ASSERT_EQ(omfsFileOpenForRead(SamplePath("Simple2x.omf").c_str(), omfsActiveSession, &file), OM_ERR_NONE);
    EXPECT_TRUE(omfsFileIsValid(file));
  }
  EXPECT_EQ(omfsSessionStop(), OM_ERR_NONE);  // closes the file too
  EXPECT_TRUE(closed);
  EXPECT_EQ(omfsActiveSession, nullptr);
  // With the slot empty a second stop is refused, and so is an open that is given a null session;
  // both give the same code.
  EXPECT_EQ(omfsSessionStop(), OM_ERR_BAD_SESSION);
  ToolkitFile* file = nullptr;
  EXPECT_EQ(omfsFileOpenForRead("x.omf", nullptr, &file), OM_ERR_BAD_SESSION);
  // The dropped session can still be stopped once it is put back in the slot.
  closed = false;
  omfsActiveSession = s;
  EXPECT_EQ(omfsSessionStop(), OM_ERR_NONE);
  EXPECT_TRUE(closed);
}

TEST(ToolkitFiles, RevisionsByteOrderAndRefusals) {
  if (!SamplesPresent()) GTEST_SKIP() << "samples absent";
  // The refusals come from different stages: the raw sound files are recognised as something other
  // than OMF, the text file fails in the container layer, and the absent file cannot be opened at
  // all. The revision of 0 in those rows is a filler that is not compared.
  struct Case {
    const char* name;
    omfErr_t result;
    std::int32_t revision;
  } cases[] = {
      {"Simple1x.omf", OM_ERR_NONE, kOmfRev1x},
      {"CmplxIMA.omf", OM_ERR_NONE, kOmfRevIMA},
      {"Simple2x.omf", OM_ERR_NONE, kOmfRev2x},
      {"aifc.raw", OM_ERR_FILE_NOT_OMFI, 0},
      {"wave.raw", OM_ERR_FILE_NOT_OMFI, 0},
      {"README.md", OM_ERR_BENTO_PROBLEM, 0},
      {"no such file.omf", OM_ERR_BADOPEN, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenSample s(c.name);
    ASSERT_EQ(s.result, c.result);
    if (c.result == OM_ERR_BENTO_PROBLEM) {
      // A container failure leaves its own number and text on the session, the path included, and
      // the detailed error text adds that message in brackets after the toolkit's text.
      EXPECT_NE(omfsActiveSession->containerErrorNumber, 0);
      EXPECT_NE(omfsActiveSession->containerErrorText.find(SamplePath(c.name)), std::string::npos);
      EXPECT_NE(std::string(omfsErrorTextWithDetail(c.result, omfsActiveSession)).find(" [Invalid magic"),
                std::string::npos);
    }
    // The remaining checks need an open file, so the refused rows end here.
    if (c.result != OM_ERR_NONE) continue;
    std::int32_t revision = -1;
    EXPECT_EQ(omfsFileGetRevision(s.file, &revision), OM_ERR_NONE);
    EXPECT_EQ(revision, c.revision);
    EXPECT_FALSE(omfsFileIsBigEndian(s.file));
    EXPECT_FALSE(omfsFileIsRaw(s.file));
  }
  // Each OpenSample above has stopped its session by now, so these null checks run without an
  // active one.
  EXPECT_FALSE(omfsFileIsValid(nullptr));
  EXPECT_EQ(omfsFileCloseAndFree(nullptr), OM_ERR_BAD_FHDL);
}

TEST(ToolkitFiles, RevisionAboveTwoIsRefused) {
  // Read only to find out whether the sample is there; the skip has to come before from is
  // dereferenced.
  const auto bytes = ReadBytes(SamplePath("Simple2x.omf"));
  if (bytes.empty()) GTEST_SKIP() << "samples absent";
  auto from = bento::Container::OpenFile(SamplePath("Simple2x.omf"), nullptr);
  TempDir dir;
  std::string error;
  // The version is stored as a major and a minor byte. {2, 0} must open, while {2, 1} is already
  // above the highest supported revision.
  for (std::uint8_t minor : {0, 1}) {
    ASSERT_TRUE(CopyContainer(*from, dir.File("v.omf"), &error,
                              [&](bento::ObjectId, const std::string& p, std::string&, std::vector<std::uint8_t>& b) {
                                if (p == "OMFI:HEAD:Version") b = {2, minor};
                                return true;
                              }))
        << error;
    ASSERT_EQ(omfsSessionStart(), OM_ERR_NONE);
    ToolkitFile* file = nullptr;
    EXPECT_EQ(omfsFileOpenForRead(dir.File("v.omf").c_str(), omfsActiveSession, &file),
              minor == 0 ? OM_ERR_NONE : OM_ERR_FILEREV_NOT_SUPP);
    // Closes the file before the next pass writes v.omf again under the same name.
    omfsSessionStop();
  }
}

TEST(ToolkitObjects, HandlesAreStableAndClassesInherit) {
  OpenSample s("Complx2x.omf");
  // Only a file that cannot be opened counts as an absent sample; any other error fails at the
  // assertion that follows.
  if (s.result == OM_ERR_BADOPEN) GTEST_SKIP() << "samples absent";
  ASSERT_EQ(s.result, OM_ERR_NONE);
  // Two separate walks must give equal handles, not just equal objects, since tests and callers
  // compare handles to tell whether two paths lead to the same mob.
  const auto first = Mobs(s.file, kAllMob), second = Mobs(s.file, kAllMob);
  ASSERT_EQ(first.size(), 6u);
  EXPECT_EQ(first, second);
  const auto comps = Mobs(s.file, kCompMob);
  ASSERT_EQ(comps.size(), 1u);
  std::int32_t count = 0;
  EXPECT_EQ(omfiMobListCountKind(s.file, kMasterMob, &count), OM_ERR_NONE);
  EXPECT_EQ(count, 1);
  // The composition's sound clip leads to the master mob: the same handle as the walk gives.
  const auto tracks = Tracks(s.file, comps[0]);
  ASSERT_GE(tracks.size(), 2u);
  ToolkitObject seq = nullptr, clip = nullptr, master = nullptr;
  ASSERT_EQ(omfiTrackReadSegment(s.file, tracks[1], nullptr, &seq), OM_ERR_NONE);
  ToolkitIterator* it = nullptr;
  omfiIterCreate(s.file, &it);
  omfPosition_t pos = -1;
  // pos starts at -1, so the 0 expected below must have been written by the walk: the first
  // component starts at the sequence's beginning.
  ASSERT_EQ(omfiSequenceWalkComponents(it, seq, nullptr, &pos, &clip), OM_ERR_NONE);
  omfiIterDestroy(it);
  EXPECT_EQ(pos, 0);
  ASSERT_EQ(omfiSourceClipFollowRef(s.file, clip, &master), OM_ERR_NONE);
  EXPECT_EQ(master, Mobs(s.file, kMasterMob).at(0));
  EXPECT_TRUE(omfiMobIsMaster(s.file, master, nullptr));
  EXPECT_FALSE(omfiMobIsSource(s.file, master, nullptr));
  // A source clip counts as each class above it, SEGM, CPNT and OOBJ, but not as its sibling
  // classes or as a mob.
  for (const char* cls : {"SCLP", "SEGM", "CPNT", "OOBJ"}) EXPECT_TRUE(omfsObjectIsOfClass(s.file, clip, cls, nullptr)) << cls;
  for (const char* cls : {"FILL", "TRAN", "MOBJ"}) EXPECT_FALSE(omfsObjectIsOfClass(s.file, clip, cls, nullptr)) << cls;
  EXPECT_EQ(omfsObjectGetContainerID(s.file, clip), static_cast<std::int32_t>(clip->id()));
  // Reads: present, missing (123), stored with another type (120).
  char name[8];
  // Eight bytes hold seven characters and the terminating null. Cutting a longer name still counts
  // as success, so a caller cannot tell from the code that text was lost.
  EXPECT_EQ(omfsGetStringProp(s.file, master, OMFI_MOBJ_Name, name, sizeof name), OM_ERR_NONE);
  EXPECT_STREQ(name, "Synchro");  // cut to the buffer
  std::int32_t i32 = 0;
  EXPECT_EQ(omfsGetInt32Prop(s.file, master, OMFI_MOBJ_Name, &i32), OM_ERR_BADTYPE);
  EXPECT_EQ(omfsGetInt32Prop(s.file, master, OMFI_TRAK_LabelNumber, &i32), OM_ERR_PROP_NOT_PRESENT);
}

TEST(ToolkitObjects, PropertyCodesWalksAndContainerValueCalls) {
  OpenSample s("Simple2x.omf");
  if (s.result == OM_ERR_BADOPEN) GTEST_SKIP() << "samples absent";
  ASSERT_EQ(s.result, OM_ERR_NONE);
  // The codes are written as plain numbers so that a shift in the enumeration's numbering fails
  // here instead of going unnoticed.
  EXPECT_STREQ(omfsPropertyName(s.file, static_cast<omfProperty_t>(63)), "OMFI:MDFL:SampleRate");
  EXPECT_STREQ(omfsPropertyName(s.file, static_cast<omfProperty_t>(78)), "OMFI:MSLT:Segment");
  EXPECT_STREQ(omfsPropertyName(s.file, static_cast<omfProperty_t>(205)), "OMFI:HEAD:IdentificationList");
  EXPECT_STREQ(CMGetGlobalName(omfsPropCodeToCMProperty(s.file, OMFI_TCCP_Drop)), "OMFI:TCCP:Drop");
  // The timecode track's drop flag, read through the container's own value calls.
  const auto comp = Mobs(s.file, kCompMob).at(0);
  ToolkitObject tc = nullptr;
  ASSERT_EQ(omfiTrackReadSegment(s.file, Tracks(s.file, comp).at(1), nullptr, &tc), OM_ERR_NONE);
  CMProperty drop = omfsPropCodeToCMProperty(s.file, OMFI_TCCP_Drop);
  CMType boolean = omfsTypeCodeToCMType(s.file, omfi_Boolean);
  // The tally counts only values stored with the given type, so it must be 1 before the value is
  // fetched and read.
  ASSERT_EQ(CMTallyValues(tc, drop, boolean), 1u);
  CMValue v = CMUseValue(tc, drop, boolean);
  ASSERT_EQ(CMGetValueSize(v), 1u);
  // Starts at a value other than the expected 0, so that a read which writes nothing is noticed.
  std::uint8_t byte = 0xFF;
  EXPECT_EQ(CMReadValueData(v, &byte, 0, 1), 1u);
  EXPECT_EQ(byte, 0);
  // The frame rate is present, as the walk below shows, but not as a Boolean, so asking with that
  // type finds nothing.
  EXPECT_EQ(CMTallyValues(tc, omfsPropCodeToCMProperty(s.file, OMFI_TCCP_FPS), boolean), 0u);
  // The walk names every stored property of the timecode component.
  ToolkitIterator* it = nullptr;
  omfiIterCreate(s.file, &it);
  omfProperty_t prop;
  omfType_t type;
  std::vector<std::string> names;
  while (omfsObjectWalkProperties(it, tc, &prop, &type) == OM_ERR_NONE) names.push_back(omfsPropertyName(s.file, prop));
  omfiIterDestroy(it);
  // The comparison covers the order as well as the names, and the walk includes the object's class
  // property.
  EXPECT_EQ(names, (std::vector<std::string>{"OMFI:OOBJ:ObjClass", "OMFI:CPNT:DataKind", "OMFI:CPNT:Length",
                                             "OMFI:TCCP:Start", "OMFI:TCCP:FPS", "OMFI:TCCP:Drop"}));
  // Starts with ones so that fields left unwritten do not pass for results.
  TimecodeValue value{1, 1, 1};
  EXPECT_EQ(omfiTimecodeDescribe(s.file, tc, nullptr, &value), OM_ERR_NONE);
  // 108000 frames at 30 per second are 3600 seconds, a timecode that starts at one hour.
  EXPECT_EQ(value.startFrame, 108000u);
  EXPECT_EQ(value.fps, 30);
  // A walk without an iterator, and one whose file has been closed under it.
  ToolkitObject none = nullptr;
  EXPECT_EQ(omfiMobWalkTracks(nullptr, comp, nullptr, &none), OM_ERR_BAD_ITHDL);
  ToolkitIterator* left = nullptr;
  ASSERT_EQ(omfiIterCreate(s.file, &left), OM_ERR_NONE);
  // One step is taken first, so the iterator is in the middle of a walk when the file is closed.
  ASSERT_EQ(omfiMobWalkTracks(left, comp, nullptr, &none), OM_ERR_NONE);
  ASSERT_EQ(omfsFileCloseAndFree(s.file), OM_ERR_NONE);
  EXPECT_EQ(omfiMobWalkTracks(left, comp, nullptr, &none), OM_ERR_BAD_ITHDL);
  // An iterator outlives its file: it can no longer walk, but it still has to be destroyed, and
  // that must succeed.
  EXPECT_EQ(omfiIterDestroy(left), OM_ERR_NONE);
}

TEST(ToolkitObjects, PrivatePropertiesTakeCodesFromThreeHundred) {
  OpenSample s("PrivR2x.omf");
  if (s.result == OM_ERR_BADOPEN) GTEST_SKIP() << "samples absent";
  ASSERT_EQ(s.result, OM_ERR_NONE);
  const omfProperty_t color = omfsPropertyCodeFromName(s.file, "OMFI:POOH:Color");
  // A name the toolkit does not know gets a code from the range kept for the file's own
  // properties, and that code leads back to the same name.
  EXPECT_GE(color, kFirstFilePrivateProperty);
  EXPECT_STREQ(omfsPropertyName(s.file, color), "OMFI:POOH:Color");
  // A name the toolkit does know keeps its fixed code, even in a file with private properties.
  EXPECT_EQ(omfsPropertyCodeFromName(s.file, "OMFI:MOBJ:Name"), OMFI_MOBJ_Name);
}

TEST(ToolkitTracks, OneXTrackIDsKeepSoundLabels) {
  OpenSample s("Complx1x.omf");
  if (s.result == OM_ERR_BADOPEN) GTEST_SKIP() << "samples absent";
  ASSERT_EQ(s.result, OM_ERR_NONE);
  const auto master = Mobs(s.file, kMasterMob).at(0);
  std::vector<std::uint32_t> ids;
  for (ToolkitObject t : Tracks(s.file, master)) {
    std::uint32_t id = 0;
    ASSERT_EQ(omfiTrackReadDescription(s.file, t, 0, nullptr, nullptr, &id), OM_ERR_NONE);
    ids.push_back(id);
  }
  // Picture label 1, sound labels 1 and 2: the sound tracks keep 1 and 2.
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{3, 1, 2}));
  // The composition's second sound track refers to sound label 2, which is track ID 2.
  const auto comp = Mobs(s.file, kCompMob).at(0);
  ToolkitObject seq = nullptr, clip = nullptr;
  // Index 2 is the third track in walk order, the second of the sound tracks.
  ASSERT_EQ(omfiTrackReadSegment(s.file, Tracks(s.file, comp).at(2), nullptr, &seq), OM_ERR_NONE);
  ToolkitIterator* it = nullptr;
  omfiIterCreate(s.file, &it);
  ASSERT_EQ(omfiSequenceWalkComponents(it, seq, nullptr, nullptr, &clip), OM_ERR_NONE);
  omfiIterDestroy(it);
  SourceRef ref;
  ASSERT_EQ(omfiSourceClipReadRef(s.file, clip, &ref), OM_ERR_NONE);
  // The reference uses the same numbering as the track IDs above. ID 2 stands third in {3, 1, 2},
  // so the lookup has to give the master's track at index 2; reading the ID as a position would
  // give another track.
  EXPECT_EQ(ref.sourceTrackID, 2u);
  ToolkitObject track = nullptr;
  EXPECT_EQ(omfiMobFindTrackByID(s.file, master, ref.sourceTrackID, &track), OM_ERR_NONE);
  EXPECT_EQ(track, Tracks(s.file, master).at(2));
  ToolkitObject sound = nullptr, fromKind = nullptr;
  ASSERT_EQ(omfiDatakindFindByName(s.file, "omfi:data:Sound", &sound, nullptr), OM_ERR_NONE);
  // Without this, two null handles would pass the comparison at the end.
  ASSERT_NE(sound, nullptr);
  ASSERT_EQ(omfiDatakindFromTrackKind(s.file, 2, &fromKind), OM_ERR_NONE);
  EXPECT_EQ(sound, fromKind);
}

TEST(ToolkitRates, PositionConversion) {
  // A position is turned into time and counted at the new rate: 50 frames at 30 per second are 50
  // * 48000 / 30 = 80000 samples, and one frame at 25 is 1920. One sample at 48000 is only about
  // 0.0006 of a frame at 29.97, so rounding decides: floor gives 0 and ceiling 1. Equal rates give
  // the position back unchanged.
  struct Case {
    Rational from;
    omfPosition_t pos;
    Rational to;
    std::int32_t rounding;
    omfPosition_t expect;
  } cases[] = {
      {{30, 1}, 0, {48000, 1}, kRoundCeiling, 0},
      {{30, 1}, 50, {48000, 1}, kRoundCeiling, 80000},
      {{30, 1}, 100, {48000, 1}, kRoundCeiling, 160000},
      {{25, 1}, 1, {48000, 1}, kRoundFloor, 1920},
      {{48000, 1}, 1, {2997, 100}, kRoundFloor, 0},
      {{48000, 1}, 1, {2997, 100}, kRoundCeiling, 1},
      {{44100, 1}, 12345, {44100, 1}, kRoundFloor, 12345},
  };
  for (const Case& c : cases) {
    omfPosition_t out = -1;
    EXPECT_EQ(omfiPositionConvertRate(c.from, c.pos, c.to, c.rounding, &out), OM_ERR_NONE);
    EXPECT_EQ(out, c.expect) << c.pos << " " << c.from.numerator << "->" << c.to.numerator;
  }
  // A rate with a zero numerator or denominator is refused, and the output keeps the value it had,
  // here 7.
  omfPosition_t out = 7;
  EXPECT_NE(omfiPositionConvertRate({0, 1}, 5, {48000, 1}, kRoundFloor, &out), OM_ERR_NONE);
  EXPECT_NE(omfiPositionConvertRate({30, 0}, 5, {48000, 1}, kRoundFloor, &out), OM_ERR_NONE);
  EXPECT_EQ(out, 7);
}

TEST(ToolkitRates, FormatIntegerFitsOrSaysSo) {
  char buf[32];
  EXPECT_EQ(omfsFormatInteger(-1234567890123LL, 10, sizeof buf, buf), OM_ERR_NONE);
  EXPECT_STREQ(buf, "-1234567890123");
  EXPECT_EQ(omfsFormatInteger(255, 16, sizeof buf, buf), OM_ERR_NONE);
  EXPECT_STREQ(buf, "ff");
  // The smallest 64-bit number needs 21 bytes in decimal: a sign, 19 digits and the null. With 19
  // the call reports an error and leaves a marker in the buffer instead of a cut number that could
  // be taken for a real one.
  EXPECT_NE(omfsFormatInteger(INT64_MIN, 10, 19, buf), OM_ERR_NONE);
  EXPECT_STREQ(buf, "*err*");
}

TEST(ToolkitObjects, IdentificationReadsBackInRecordOrder) {
  OpenSample s("Simple2x.omf");
  if (s.result == OM_ERR_BADOPEN) GTEST_SKIP() << "samples absent";
  ASSERT_EQ(s.result, OM_ERR_NONE);
  ToolkitObject head = omfsFileGetHead(s.file);
  std::int32_t n = 0;
  ASSERT_EQ(omfsArrayPropCount(s.file, head, OMFI_HEAD_IdentificationList, omfi_ObjRefArray, 4, &n), OM_ERR_NONE);
  ASSERT_EQ(n, 1);
  std::uint8_t key[4];
  ToolkitObject idnt = nullptr;
  // Elements are counted from 1: index 1 is the only one here, and index 2 is refused at the end
  // of the test. The four bytes read are a stored reference, not a handle, and have to be resolved
  // into an object first.
  ASSERT_EQ(omfsArrayPropReadElem(s.file, head, OMFI_HEAD_IdentificationList, omfi_ObjRefArray, 4, 1, key), OM_ERR_NONE);
  ASSERT_EQ(omfsObjRefResolveKey(s.file, key, &idnt), OM_ERR_NONE);
  EXPECT_TRUE(omfsObjectIsOfClass(s.file, idnt, "IDNT", nullptr));
  // Filled with nines so that a field the read leaves alone does not match the expected numbers.
  ProductVersion v{9, 9, 9, 9, 9};
  ASSERT_EQ(omfsGetProductVersionProp(s.file, idnt, OMFI_IDNT_ProductVersion, &v), OM_ERR_NONE);
  EXPECT_EQ(v.major, 2);
  EXPECT_EQ(v.patchLevel, 0);
  EXPECT_EQ(v.type, 1);  // stored fourth, read back fifth
  EXPECT_EQ(omfsArrayPropReadElem(s.file, head, OMFI_HEAD_IdentificationList, omfi_ObjRefArray, 4, 2, key),
            OM_ERR_BADINDEX);
}

}  // namespace

namespace {

// Copies a sample into the caller's directory and gives the copy's path, so dir has to live as
// long as the file is used. The edit may change property names as well as types and bytes. An
// empty path means that the sample could not be opened or the copy failed.
std::string CopiedWith(const char* sample, const RenamingEdit& edit, TempDir& dir) {
  auto from = bento::Container::OpenFile(SamplePath(sample), nullptr);
  std::string error;
  if (!from || !CopyContainerRenaming(*from, dir.File("copy.omf"), &error, edit)) return {};
  return dir.File("copy.omf");
}

TEST(ToolkitObjects, FixedPrivateDescriptorCodes) {
  TempDir dir;
  // The file mob's summary stands in for a codec's bits-per-sample property.
  const std::string path = CopiedWith(
      "Complx2x.omf",
      [](bento::ObjectId, std::string& p, std::string& t, std::vector<std::uint8_t>& b) {
        // Name, type and bytes change together, since a 16-bit read needs a matching type and two
        // bytes; {24, 0} is 24 with the low byte first.
        if (p == "OMFI:AIFD:Summary") {
          p = "OMFI:MDFL:VP:BitsPerSample";
          t = "omfi:UInt16";
          b = {24, 0};
        }
        return true;
      },
      dir);
  if (path.empty()) GTEST_SKIP() << "samples absent";
  ASSERT_EQ(omfsSessionStart(), OM_ERR_NONE);
  ToolkitFile* file = nullptr;
  ASSERT_EQ(omfsFileOpenForRead(path.c_str(), omfsActiveSession, &file), OM_ERR_NONE);
  // These names have fixed codes, unlike a file's own properties, whose codes start at
  // kFirstFilePrivateProperty.
  EXPECT_EQ(omfsPropertyCodeFromName(file, "OMFI:MDFL:VP:BitsPerSample"), 292);
  EXPECT_EQ(omfsPropertyCodeFromName(file, "OMFI:MDFL:VP:NumChannels"), 291);
  EXPECT_EQ(omfsPropertyCodeFromName(file, "OMFI:WAVD:VP:BitsPerSample"), 281);
  EXPECT_EQ(omfsPropertyCodeFromName(file, "OMFI:WAVD:VP:BlockAlign"), 280);
  int found = 0;
  for (ToolkitObject mob : Mobs(file, kFileMob)) {
    ToolkitObject desc = nullptr;
    // A mob without a description is passed over before an iterator is made, so there is nothing
    // to release.
    if (omfsGetObjRefProp(file, mob, OMFI_SMOB_MediaDescription, &desc) != OM_ERR_NONE) continue;
    ToolkitIterator* it = nullptr;
    omfiIterCreate(file, &it);
    omfProperty_t prop;
    omfType_t type;
    while (omfsObjectWalkProperties(it, desc, &prop, &type) == OM_ERR_NONE) {
      if (prop != 292) continue;
      // The walk gives the toolkit's type code for the stored type name, and the read below passes
      // it on unchanged.
      EXPECT_EQ(type, 22);
      std::uint16_t bits = 0;
      EXPECT_EQ(omfsPropertyReadData(file, desc, prop, 0, true, type, 2, &bits), OM_ERR_NONE);
      EXPECT_EQ(bits, 24);
      ++found;
    }
    omfiIterDestroy(it);
    // Pairs with the successful omfsGetObjRefProp above; each pass gives up the description it
    // obtained.
    CMDropObjectUse(desc);
  }
  // The checks in the loop run only when the property is met, so without this count a walk that
  // finds nothing would pass.
  EXPECT_EQ(found, 2);  // the two audio file mobs
  omfsSessionStop();
}

TEST(ToolkitObjects, PrivateClassesTakeTheirParentsFromTheDictionary) {
  auto privr = bento::Container::OpenFile(SamplePath("PrivR2x.omf"), nullptr);
  if (!privr) GTEST_SKIP() << "samples absent";
  // The file's POOH object is not in any mob list; make the identification list into one.
  bento::ObjectId pooh = 0;
  // The search goes by position in the container, while references hold ids, so the position found
  // is turned into an id through ObjectAt.
  for (std::uint32_t i = 0; i < privr->ObjectCount(); ++i) {
    const std::uint32_t v = privr->FindValue(i, privr->FindGlobalName("OMFI:OOBJ:ObjClass"), privr->FindGlobalName("omfi:ClassID"));
    char cls[4] = {};
    std::size_t got = 0;
    // The class is four characters without a terminating null, so the string is built with an
    // explicit length. Objects without a class value are passed over.
    if (v != bento::kNone && privr->ReadValue(v, 0, cls, 4, &got) && std::string(cls, 4) == "POOH") pooh = privr->ObjectAt(i).id;
  }
  ASSERT_NE(pooh, 0u);
  TempDir dir;
  const std::string path = CopiedWith(
      "PrivR2x.omf",
      [pooh](bento::ObjectId o, std::string& p, std::string&, std::vector<std::uint8_t>& b) {
        // Object 1 is the HEAD. The new bytes are a reference array: a two-byte count of 1, then
        // the id in four bytes, low byte first. An id of 0x00010203 would give {1, 0, 3, 2, 1, 0}.
        if (o == 1 && p == "OMFI:HEAD:IdentificationList") {
          p = "OMFI:HEAD:Mobs";
          b = {1, 0, static_cast<std::uint8_t>(pooh), static_cast<std::uint8_t>(pooh >> 8),
               static_cast<std::uint8_t>(pooh >> 16), static_cast<std::uint8_t>(pooh >> 24)};
        }
        return true;
      },
      dir);
  ASSERT_FALSE(path.empty());
  ASSERT_EQ(omfsSessionStart(), OM_ERR_NONE);
  ToolkitFile* file = nullptr;
  ASSERT_EQ(omfsFileOpenForRead(path.c_str(), omfsActiveSession, &file), OM_ERR_NONE);
  // Finding the object by composition kind already depends on its ancestry, since its own class is
  // POOH. The checks below follow the chain through CMOB to MOBJ and make sure that the sibling
  // class MMOB is not taken for a parent.
  const auto comps = Mobs(file, kCompMob);
  ASSERT_EQ(comps.size(), 1u);
  EXPECT_TRUE(omfsObjectIsOfClass(file, comps[0], "POOH", nullptr));
  EXPECT_TRUE(omfsObjectIsOfClass(file, comps[0], "CMOB", nullptr));
  EXPECT_TRUE(omfsObjectIsOfClass(file, comps[0], "MOBJ", nullptr));
  EXPECT_FALSE(omfsObjectIsOfClass(file, comps[0], "MMOB", nullptr));
  omfsSessionStop();
}

}  // namespace

namespace {

// An OMF file whose table of contents lies beyond 4 GB (a sparse file) opens through the
// extended label like any other.
TEST(ToolkitFiles, FilesWithTheExtendedLabelOpen) {
  TempDir dir;
  const std::string path = dir.File("big.omf");
  {
    // The inner block ends the container object's life before the toolkit opens the same path.
    auto c = bento::Container::Create(path, bento::kLabelFlagsLittleEndian, nullptr);
    ASSERT_TRUE(c);
    // Stores a value on object 1, the HEAD, and returns what SetValue gives; the blob's result is
    // needed later to reserve its space.
    auto set = [&](const char* prop, const char* type, const void* data, std::size_t size) {
      return c->SetValue(1, c->DefineProperty(prop), c->DefineType(type), data, size);
    };
    set("OMFI:OOBJ:ObjClass", "omfi:ClassID", "HEAD", 4);
    const std::uint8_t version[2] = {2, 0};
    set("OMFI:HEAD:Version", "omfi:VersionType", version, 2);
    set("OMFI:HEAD:ByteOrder", "omfi:Int16", "II", 2);
    // Created empty and then grown by reservation, so no 5 GB buffer is ever needed in memory.
    const std::uint32_t blob = set("OMFI:HEAD:Blobs", "omfi:DataValue", "", 0);
    ASSERT_TRUE(c->ReserveValue(blob, std::uint64_t{5} << 30));
    // Asserted because the file is only complete for reading once the close has succeeded.
    ASSERT_TRUE(c->Close());
  }
  ASSERT_EQ(omfsSessionStart(), OM_ERR_NONE);
  ToolkitFile* file = nullptr;
  ASSERT_EQ(omfsFileOpenForRead(path.c_str(), omfsActiveSession, &file), OM_ERR_NONE);
  std::int32_t revision = -1;
  omfsFileGetRevision(file, &revision);
  EXPECT_EQ(revision, kOmfRev2x);
  omfLength_t size = 0;
  EXPECT_EQ(omfsPropertyGetSize(file, omfsFileGetHead(file), omfsPropertyCodeFromName(file, "OMFI:HEAD:Blobs"), &size),
            OM_ERR_NONE);
  // 5 * 2^30 is 5368709120, above the 32-bit limit of 4294967296. A size cut to 32 bits would come
  // back as 1073741824.
  EXPECT_EQ(size, std::int64_t{5} << 30);
  EXPECT_EQ(omfsFileCloseAndFree(file), OM_ERR_NONE);
  omfsSessionStop();
}

}  // namespace
