/*
 * Checks the rules that the toolkit's write calls keep: which writes are refused and with what
 * code, how values are laid out in the file, and what erasing, attributes, descriptors and lookups
 * leave behind. Nearly all tests share a fixture that starts the session, creates a file and opens
 * a sound track before the test body runs, and closes the track and stops the session after it.
 * The tests write through the toolkit and read back through the same file handle, so no reopening
 * is needed. The one exception builds its own file, because it has to reopen it for reading.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "omfi/OMToolkitWrite.h"
#include "support/TempDir.h"

namespace {

// A created file with a composition, a sound track being written, and a master mob to clip.
class WriteRules : public ::testing::Test {
 protected:
  // Order matters here: the session comes before the file, and the file before the data kinds,
  // mobs and track made in it. A failed ASSERT ends SetUp early, which leaves the later pointers
  // null.
  void SetUp() override {
    ASSERT_EQ(omfsSessionStart(), OM_ERR_NONE);
    ASSERT_EQ(omfsFileCreateRev2(dir.File("rules.omf").c_str(), &file), OM_ERR_NONE);
    ASSERT_EQ(omfiDatakindFindByName(file, "omfi:data:Sound", &sound, nullptr), OM_ERR_NONE);
    ASSERT_EQ(omfiDatakindFindByName(file, "omfi:data:Rational", &rational, nullptr), OM_ERR_NONE);
    ASSERT_EQ(omfiCompMobCreate(file, "Mix", &comp), OM_ERR_NONE);
    ASSERT_EQ(omfmMasterMobNew(file, "Clip", &master), OM_ERR_NONE);
    ASSERT_EQ(omfiMobGetMobID(file, master, &masterID), OM_ERR_NONE);
    // The track takes ID 2 at 48000/1. The tests rely on both: one tries to open ID 2 again,
    // another finds the track by that ID after its handle is closed.
    ASSERT_EQ(omfiTrackHandleOpenAudio(file, comp, 2, "Track 1", Rational{48000, 1}, &track), OM_ERR_NONE);
  }
  void TearDown() override {
    // A test that has closed the track itself sets the pointer to null, so this does not close it
    // twice. The handle is closed while the session is still running.
    if (track) omfiTrackHandleClose(track);
    omfsSessionStop();
  }

  // The filler is created but put in no sequence. The helpers that return a value check with
  // EXPECT, since an ASSERT can only be used in a function returning void.
  ToolkitObject Filler(omfLength_t length) {
    ToolkitObject f = nullptr;
    EXPECT_EQ(omfiFillerCreate(file, sound, length, &f), OM_ERR_NONE);
    return f;
  }
  // Builds the chain a transition needs: a definition, an effect using it, then the transition
  // holding the effect. The cut point is half the length rounded down, so it lies inside the
  // transition: 5 gives 2, 40 gives 20. One test calls this four times, so asking again for the
  // same effect ID has to succeed.
  ToolkitObject Transition(omfLength_t length) {
    ToolkitObject def = nullptr, effect = nullptr, tran = nullptr;
    EXPECT_EQ(omfiEffectDefCreate(file, "omfi:effect:SimpleMonoAudioDissolve", "Dissolve", "", -1, &def), OM_ERR_NONE);
    EXPECT_EQ(omfiEffectCreate(file, sound, length, def, &effect), OM_ERR_NONE);
    EXPECT_EQ(omfiTransitionCreate(file, sound, length, length / 2, effect, &tran), OM_ERR_NONE);
    return tran;
  }
  // Adds straight to the track's sequence instead of going through the handle, and returns the
  // code unchecked so that a test can expect a refusal.
  omfErr_t Add(ToolkitObject c) { return omfiSequenceAddComponent(file, track->sequence, c); }
  omfLength_t SequenceLength() {
    // Starts at -1 so that a failed read cannot pass for a real length.
    omfLength_t n = -1;
    EXPECT_EQ(omfiComponentReadLength(file, track->sequence, &n), OM_ERR_NONE);
    return n;
  }

  TempDir dir;
  ToolkitFile* file = nullptr;
  ToolkitObject sound = nullptr, rational = nullptr, comp = nullptr, master = nullptr;
  UID masterID{0, 0, 0};
  // Owned by the test until it is closed. Whoever closes it must set it to null, because TearDown
  // closes whatever is left here.
  ToolkitSimpleTrack* track = nullptr;
};

// Writes that would make the file invalid are refused with their own code, and leave the
// object as it was.
TEST_F(WriteRules, InvalidWritesAreRefused) {
  // These objects are valid and belong to no sequence. The rows below try to spoil them, and the
  // checks after the loop look at what became of them.
  ToolkitObject tran = Transition(10), clip = Filler(10), picture = nullptr, value = nullptr;
  ASSERT_EQ(omfiDatakindFindByName(file, "omfi:data:Picture", &picture, nullptr), OM_ERR_NONE);
  ASSERT_EQ(omfiVaryValueCreate(file, rational, 10, &value), OM_ERR_NONE);
  const Rational half{1, 2};
  struct Case {
    const char* name;
    // Held as a function so that the write runs in the loop and not while the table is built. The
    // lambdas capture by reference and share one file, so the rows run in table order.
    std::function<omfErr_t()> write;
    omfErr_t expected;
  };
  const Case cases[] = {
      {"definition's property on a transition", [&] { return omfsPutArgIDProp(file, tran, OMFI_EDEF_Bypass, -1); },
       OM_ERR_PROP_NOT_IN_CLASS},
      {"mob name on a filler", [&] { return omfsPutStringProp(file, clip, OMFI_MOBJ_Name, "x"); },
       OM_ERR_PROP_NOT_IN_CLASS},
      {"1.x property on a 2.x component", [&] { return omfsPutInt16Prop(file, clip, OMFI_CPNT_TrackKind, 2); },
       OM_ERR_PROP_NOT_IN_CLASS},
      {"attribute list on a data kind", [&] {
         // Creating the attribute is allowed; the refusal under test is that a data kind cannot
         // hold one.
         ToolkitObject attb = nullptr;
         omfsObjectCreate(file, "ATTB", &attb);
         return omfsObjectAddAttribute(file, sound, attb);
       }, OM_ERR_PROP_NOT_IN_CLASS},
      {"text as a length", [&] { return omfsPutStringProp(file, clip, OMFI_CPNT_Length, "10"); }, OM_ERR_BADTYPE},
      {"negative length", [&] { return omfsPutLengthProp(file, clip, OMFI_CPNT_Length, -1); }, OM_ERR_REQUIRED_POSITIVE},
      {"private class", [&] {
         ToolkitObject o = nullptr;
         return omfsObjectCreate(file, "PVOL", &o);
       }, OM_ERR_BADCLASS},
      {"clip of a mob not in the file", [&] {
         ToolkitObject c = nullptr;
         return omfiSourceClipNew(file, sound, 10, SourceRef{{551, 1, 1}, 1, 0}, &c);
       }, OM_ERR_MOB_NOT_FOUND},
      {"cut point outside the transition", [&] {
         ToolkitObject t = nullptr, effect = nullptr;
         // Borrows the effect of the valid transition, so the cut point of 11 in a length of 10 is
         // the only thing wrong with the new one.
         omfiTransitionDescribe(file, tran, nullptr, nullptr, nullptr, &effect);
         return omfiTransitionCreate(file, sound, 10, 11, effect, &t);
       }, OM_ERR_BAD_CUT_POINT},
      {"control point beyond the value's end",
       [&] { return omfiVaryValueAddControlPoint(file, value, Rational{11, 10}, 0, rational, 8, &half); },
       OM_ERR_ZERO_DIVIDE},
      {"rational of four bytes", [&] {
         // The value is the same rational that the row above passes with a size of 8, so only the
         // size of 4 is at fault.
         ToolkitObject c = nullptr;
         return omfiConstValueCreate(file, rational, 10, 4, &half, &c);
       }, OM_ERR_BAD_VALUE_SIZE},
      {"picture in a sound sequence", [&] {
         // A picture filler is valid by itself. It is refused only when it is to join the
         // sequence, whose data kind is sound.
         ToolkitObject f = nullptr;
         omfiFillerCreate(file, picture, 10, &f);
         return Add(f);
       }, OM_ERR_DATAKIND_MISMATCH},
      {"sequence inside itself", [&] { return Add(track->sequence); }, OM_ERR_CYCLIC_REFERENCE},
      {"erasing a referenced object", [&] { return omfsObjectErase(file, sound); }, OM_ERR_OBJECT_REFERENCED},
      {"second track with the same ID",
       [&] {
         ToolkitSimpleTrack* t = nullptr;
         return omfiTrackHandleOpenAudio(file, comp, 2, "again", Rational{48000, 1}, &t);
       },
       OM_ERR_DUPLICATE_TRACK_ID},
      {"timecode of 0 fps", [&] {
         // The last number of the timecode value is the frame rate, 0 here. The filler row further
         // down opens a timecode track with 25 instead.
         ToolkitSimpleTrack* t = nullptr;
         return omfiTrackHandleOpenTimecode(file, comp, Rational{25, 1}, 2, TimecodeValue{0, 0, 0}, &t);
       }, OM_ERR_INVALID_TIMECODE},
      {"audio track on a master mob", [&] {
         ToolkitSimpleTrack* t = nullptr;
         return omfiTrackHandleOpenAudio(file, master, 5, "x", Rational{48000, 1}, &t);
       }, OM_ERR_INVALID_MOBTYPE},
      {"unknown codec", [&] {
         ToolkitObject m = nullptr;
         return omfmFileMobCreate(file, "x", Rational{48000, 1}, "MP3 ", &m);
       }, 84},
      {"filler on a timecode track", [&] {
         ToolkitSimpleTrack* t = nullptr;
         omfiTrackHandleOpenTimecode(file, comp, Rational{25, 1}, 2, TimecodeValue{0, 0, 25}, &t);
         // The result is kept before the handle is closed, since nothing else would close this
         // handle.
         const omfErr_t e = omfiTrackHandleAddFiller(t, 5);
         omfiTrackHandleClose(t);
         return e;
       }, OM_ERR_TRACK_HAS_NO_SEQUENCE},
  };
  // EXPECT lets the remaining rows run after one fails, and the row's name tells which one it was.
  for (const Case& c : cases) EXPECT_EQ(c.write(), c.expected) << c.name;
  // Two rows tried to replace this length, with a text and with -1, and one tried to give the
  // transition a definition's property. The length must still be 10 and the property absent.
  omfLength_t length = 0;
  ASSERT_EQ(omfiComponentReadLength(file, clip, &length), OM_ERR_NONE);
  EXPECT_EQ(length, 10);
  EXPECT_FALSE(omfsIsPropPresent(file, tran, OMFI_EDEF_Bypass, omfi_NoTypeGiven));
}

// A transition overlaps both neighbours: it needs a segment before it, one after it, both at
// least as long, and it shortens the sequence by its length.
TEST_F(WriteRules, TransitionsFollowTheSequenceRules) {
  // Refused components must leave the sequence untouched, because each later step counts on what
  // was accepted before it. A transition of 101 fails against the filler of 100, and then one of
  // 40 fits.
  EXPECT_EQ(Add(Transition(5)), OM_ERR_LEADING_TRANSITION);
  ASSERT_EQ(Add(Filler(100)), OM_ERR_NONE);
  EXPECT_EQ(Add(Transition(101)), OM_ERR_TRANSITION_TOO_LONG);
  ASSERT_EQ(Add(Transition(40)), OM_ERR_NONE);
  EXPECT_EQ(Add(Transition(10)), OM_ERR_ADJACENT_TRANSITION);
  // The segment after a transition is checked when it is added: 39 is shorter than the transition
  // of 40, while exactly 40 is enough.
  EXPECT_EQ(Add(Filler(39)), OM_ERR_TRANSITION_TOO_LONG);
  ASSERT_EQ(Add(Filler(40)), OM_ERR_NONE);
  // The two fillers give 100 + 40 and the transition takes away its 40, which leaves 100.
  EXPECT_EQ(SequenceLength(), 100);
  // A dissolve at the end shortens the sequence at once, 100 - 20 = 80, although no segment
  // follows it yet.
  ASSERT_EQ(omfiTrackHandleAddDissolve(track, 20), OM_ERR_NONE);
  EXPECT_EQ(SequenceLength(), 80);
  // The missing last segment is only reported on closing. The handle is spent even though the
  // close returns an error, hence the null below.
  EXPECT_EQ(omfiTrackHandleClose(track), OM_ERR_TRAILING_TRANSITION);
  track = nullptr;
  std::int32_t count = 0;
  ToolkitObject slot = nullptr, sequence = nullptr;
  // With the handle gone, the sequence is reached again from the composition by way of its track
  // ID.
  ASSERT_EQ(omfiMobFindTrackByID(file, comp, 2, &slot), OM_ERR_NONE);
  ASSERT_EQ(omfiTrackReadSegment(file, slot, nullptr, &sequence), OM_ERR_NONE);
  ASSERT_EQ(omfiSequenceCountComponents(file, sequence, &count), OM_ERR_NONE);
  // The accepted components are the fillers of 100 and 40, the transition and the dissolve. The
  // four refused ones left no entry.
  EXPECT_EQ(count, 4);
}

// Texts are never kept in the TOC (short ones are padded to five bytes), array counts are
// numbers of the file's byte order, positions and lengths take the narrow type while they fit,
// and a value changing width leaves no second value behind.
TEST_F(WriteRules, ValuesAreStoredAsReadersExpect) {
  ToolkitObject filler = Filler(10);
  ASSERT_EQ(omfsPutStringProp(file, master, OMFI_MOBJ_Name, "ab"), OM_ERR_NONE);
  omfLength_t size = 0;
  ASSERT_EQ(omfsPropertyGetSize(file, master, OMFI_MOBJ_Name, &size), OM_ERR_NONE);
  // Two letters and a terminator take three bytes, and the stored value is padded to five. Reading
  // it back still gives "ab", so the padding does not show in the text.
  EXPECT_EQ(size, 5);
  char name[16];
  ASSERT_EQ(omfsGetStringProp(file, master, OMFI_MOBJ_Name, name, sizeof name), OM_ERR_NONE);
  EXPECT_STREQ(name, "ab");

  // 2^33 does not fit in 32 bits, so the length moves to the wide type, and the 7 written below
  // moves it back. After each change the other type must be gone, or the property would hold two
  // lengths.
  ASSERT_EQ(omfsPutLengthProp(file, filler, OMFI_CPNT_Length, omfLength_t{1} << 33), OM_ERR_NONE);
  EXPECT_FALSE(omfsIsPropPresent(file, filler, OMFI_CPNT_Length, omfi_Length32));
  EXPECT_TRUE(omfsIsPropPresent(file, filler, OMFI_CPNT_Length, omfi_Length64));
  omfLength_t length = 0;
  ASSERT_EQ(omfsGetLengthProp(file, filler, OMFI_CPNT_Length, &length), OM_ERR_NONE);
  EXPECT_EQ(length, omfLength_t{1} << 33);
  ASSERT_EQ(omfsPutLengthProp(file, filler, OMFI_CPNT_Length, 7), OM_ERR_NONE);
  EXPECT_FALSE(omfsIsPropPresent(file, filler, OMFI_CPNT_Length, omfi_Length64));
  EXPECT_TRUE(omfsIsPropPresent(file, filler, OMFI_CPNT_Length, omfi_Length32));

  // Some elements are appended after the start of the array has left the write buffer.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Add(Filler(5)), OM_ERR_NONE);
  ToolkitObject media = nullptr;
  // 3 << 20 is 3145728 bytes, written between two rounds of additions to the sequence to push the
  // start of its component array out of the write buffer.
  const std::string big(3 << 20, 'x');
  ASSERT_EQ(omfsObjectCreate(file, "AIFC", &media), OM_ERR_NONE);
  ASSERT_EQ(omfsPropertyWriteData(file, media, OMFI_AIFC_AudioData, 0, false, omfi_DataValue,
                                  static_cast<std::int32_t>(big.size()), big.data()),
            OM_ERR_NONE);
  for (int i = 0; i < 2; ++i) ASSERT_EQ(Add(Filler(5)), OM_ERR_NONE);
  // Overwrites two bytes in the middle of data already written. The read from offset 9 below then
  // covers one old byte on either side of them: x, a, b, x.
  ASSERT_EQ(omfsPropertyWriteData(file, media, OMFI_AIFC_AudioData, 10, false, omfi_DataValue, 2, "ab"), OM_ERR_NONE);
  // Starts on the last byte, so the second of the two bytes would fall past the end. The write is
  // refused instead of making the value longer.
  EXPECT_EQ(omfsPropertyWriteData(file, media, OMFI_AIFC_AudioData, (3 << 20) - 1, false, omfi_DataValue, 2, "ab"),
            OM_ERR_BAD_VALUE_SIZE);
  char patched[4];
  ASSERT_EQ(omfsPropertyReadData(file, media, OMFI_AIFC_AudioData, 9, false, omfi_DataValue, 4, patched), OM_ERR_NONE);
  EXPECT_EQ(std::string(patched, 4), "xabx");
  // Reads the first two bytes of the stored array, which are its element count, and checks them
  // apart from the counting call below. Three fillers before the large write and two after it make
  // 5, with a total length of 25.
  std::uint16_t count = 0;
  ASSERT_EQ(omfsPropertyReadData(file, track->sequence, OMFI_SEQU_Components, 0, true, omfi_ObjRefArray, 2, &count),
            OM_ERR_NONE);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(omfsCountObjRefArrayElems(file, track->sequence, OMFI_SEQU_Components), 5);
  EXPECT_EQ(SequenceLength(), 25);
}

// An object nothing refers to can be erased, with everything it holds; its references then no
// longer keep their targets.
TEST_F(WriteRules, ErasedObjectLeavesNothingBehind) {
  ToolkitObject nest = nullptr, clip = nullptr;
  ASSERT_EQ(omfsObjectCreate(file, "NEST", &nest), OM_ERR_NONE);
  ASSERT_EQ(omfiComponentPutKindAndLength(file, nest, sound, 10), OM_ERR_NONE);
  ASSERT_EQ(omfiSourceClipNew(file, sound, 10, SourceRef{masterID, 1, 0}, &clip), OM_ERR_NONE);
  ASSERT_EQ(omfiNestAddSlot(file, nest, clip), OM_ERR_NONE);
  // The nest's slot still refers to the clip, so the clip can be erased only once the nest is
  // gone.
  EXPECT_EQ(omfsObjectErase(file, clip), OM_ERR_OBJECT_REFERENCED);
  ASSERT_EQ(omfsObjectErase(file, nest), OM_ERR_NONE);
  EXPECT_FALSE(omfsIsPropPresent(file, nest, OMFI_NEST_Slots, omfi_NoTypeGiven));
  // The handle of an erased object no longer stands for an object of any class, so a write through
  // it is refused and does not bring the object back.
  EXPECT_EQ(omfsPutLengthProp(file, nest, OMFI_CPNT_Length, 5), OM_ERR_BADCLASS);
  // This is the same call that was refused above. It succeeds now because erasing the nest also
  // dropped its reference to the clip.
  EXPECT_EQ(omfsObjectErase(file, clip), OM_ERR_NONE);
}

// A mob keeps its attributes in the standard list, a component in the extension property; each
// holder has one list, which later attributes join.
TEST_F(WriteRules, AttributesJoinTheListOfTheirMobOrComponent) {
  auto attribute = [&](const char* name) {
    ToolkitObject attb = nullptr;
    EXPECT_EQ(omfsObjectCreate(file, "ATTB", &attb), OM_ERR_NONE);
    EXPECT_EQ(omfsPutAttrKindProp(file, attb, OMFI_ATTB_Kind, 2), OM_ERR_NONE);
    EXPECT_EQ(omfsPutStringProp(file, attb, OMFI_ATTB_Name, name), OM_ERR_NONE);
    return attb;
  };
  // Follows the holder's property to its list and collects the names in list order. A holder
  // without a list gives an empty result. Elements are numbered from 1, so the loop includes the
  // count itself.
  auto names = [&](ToolkitObject holder, omfProperty_t prop) {
    std::vector<std::string> found;
    ToolkitObject list = nullptr;
    if (omfsGetObjRefProp(file, holder, prop, &list) != OM_ERR_NONE) return found;
    for (std::int32_t i = 1; i <= omfsCountObjRefArrayElems(file, list, OMFI_ATTR_AttrRefs); ++i) {
      ToolkitObject attb = nullptr;
      // Cleared for each element, so a failed read gives an empty name and not the one before it.
      char name[32] = "";
      omfsGetObjRefArrayElem(file, list, OMFI_ATTR_AttrRefs, i, &attb);
      omfsGetStringProp(file, attb, OMFI_ATTB_Name, name, sizeof name);
      found.emplace_back(name);
    }
    return found;
  };
  ToolkitObject tran = Transition(10);
  ASSERT_EQ(omfsObjectAddAttribute(file, comp, attribute("comments")), OM_ERR_NONE);
  ASSERT_EQ(omfsObjectAddAttribute(file, tran, attribute("first")), OM_ERR_NONE);
  ASSERT_EQ(omfsObjectAddAttribute(file, tran, attribute("second")), OM_ERR_NONE);
  // The extension property is known by name, so its code is asked of this file. Without the check
  // below, a failed lookup would make the later comparisons use no real property.
  const omfProperty_t component = omfsPropertyCodeFromName(file, "OMFI:CPNT:UserAttributes");
  ASSERT_NE(component, OMFI_NoProperty);
  EXPECT_EQ(names(comp, OMFI_MOBJ_UserAttributes), (std::vector<std::string>{"comments"}));
  EXPECT_EQ(names(tran, component), (std::vector<std::string>{"first", "second"}));
  // The composition's attribute must not appear in the component property as well, or the mob
  // would have two lists.
  EXPECT_FALSE(omfsIsPropPresent(file, comp, component, omfi_NoTypeGiven));
}

// A file opened for reading takes no writes.
TEST(WriteToReadFile, IsRefused) {
  TempDir dir;
  const std::string path = dir.File("read.omf");
  ASSERT_EQ(omfsSessionStart(), OM_ERR_NONE);
  ToolkitFile* file = nullptr;
  // Creates and closes a file with nothing added, so that there is something to open for reading.
  ASSERT_EQ(omfsFileCreateRev2(path.c_str(), &file), OM_ERR_NONE);
  ASSERT_EQ(omfsFileCloseAndFree(file), OM_ERR_NONE);
  ASSERT_EQ(omfsFileOpenForRead(path.c_str(), omfsActiveSession, &file), OM_ERR_NONE);
  ToolkitObject mob = nullptr;
  EXPECT_EQ(omfiCompMobCreate(file, "Mix", &mob), OM_ERR_READ_ONLY_FILE);
  // Creating an object and changing an existing one are tried separately. The header is used for
  // the second, as it is already in the file.
  EXPECT_EQ(omfsPutStringProp(file, omfsFileGetHead(file), OMFI_HEAD_Version, "x"), OM_ERR_READ_ONLY_FILE);
  EXPECT_FALSE(omfsFileIsWritable(file));
  omfsSessionStop();
}

}  // namespace

namespace {

// A track handle left open when its file closes loses the file instead of pointing at freed
// memory: it reports itself invalid and closes harmlessly.
TEST_F(WriteRules, TrackHandleOutlivingItsFileIsHarmless) {
  // Closes the file while the fixture's track is still open. The file pointer is stale from here
  // on; neither the rest of the test nor TearDown uses it.
  ASSERT_EQ(omfsFileCloseAndFree(file), OM_ERR_NONE);
  EXPECT_FALSE(omfiTrackHandleIsValid(track));
  EXPECT_EQ(omfiTrackHandleAddFiller(track, 10), OM_ERR_BAD_SIMPLE_TRACK);
  EXPECT_EQ(omfiTrackHandleClose(track), OM_ERR_NONE);
  track = nullptr;
}

}  // namespace

namespace {

// Writes two lowercase digits for each byte, high half first, so 70 becomes "46". A mismatch can
// then be read in the test's output.
std::string Hex(const std::vector<std::uint8_t>& bytes) {
  static const char* kDigits = "0123456789abcdef";
  std::string s;
  for (std::uint8_t b : bytes) s += {kDigits[b >> 4], kDigits[b & 15]};
  return s;
}

// A file mob's descriptor has the codec's class and an empty media file's header as its
// summary; a Macintosh locator marks the media as outside the file; a master track made before
// the file mob has a track spans what the descriptor describes.
TEST_F(WriteRules, FileMobsCarryTheirCodecsDescriptor) {
  struct Case {
    const char* codec;
    const char* cls;
    omfProperty_t summary;
    // The expected summary as hex digits. Adjacent literals in the table join into one string, so
    // where they are split has no effect on the comparison.
    const char* header;
  };
  const Case cases[] = {
      {"AIFC", "AIFD", OMFI_AIFD_Summary,
       "464f524d" "00000042" "41494643" "434f4d4d" "00000026" "0001" "00000000" "0010" "400eac44000000000000"
       "4e4f4e45" "0e" "4e6f7420436f6d70726573736564" "00" "53534e44" "00000000" "00000000" "00000000"},
      {"WAVE", "WAVD", OMFI_WAVD_Summary, "524946461c00000057415645666d74201000000001000100" "44ac000088580100" "02001000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codec);
    // The local track is a mob's track object and hides the fixture's handle of the same name,
    // which stays open for TearDown.
    ToolkitObject fileMob = nullptr, descriptor = nullptr, own = nullptr, track = nullptr, clip = nullptr;
    ASSERT_EQ(omfmFileMobCreate(file, "take.aif", Rational{44100, 1}, c.codec, &fileMob), OM_ERR_NONE);
    EXPECT_TRUE(omfiMobIsFile(file, fileMob, nullptr));
    ASSERT_EQ(omfsGetObjRefProp(file, fileMob, OMFI_SMOB_MediaDescription, &descriptor), OM_ERR_NONE);
    EXPECT_TRUE(omfsObjectIsOfClass(file, descriptor, c.cls, nullptr));
    std::vector<std::uint8_t> summary(128);
    std::int32_t n = 0;
    ASSERT_EQ(omfiDataValueReadBytes(file, descriptor, c.summary, nullptr, 128, &n, summary.data()), OM_ERR_NONE);
    // Cuts the buffer of 128 down to the bytes actually read, so that the unused zeros do not
    // enter the comparison.
    summary.resize(static_cast<std::size_t>(n));
    EXPECT_EQ(Hex(summary), c.header);

    // Set to true first, so that the false found below can only come from attaching the locator.
    ASSERT_EQ(omfsPutBooleanProp(file, descriptor, OMFI_MDFL_IsOMFI, true), OM_ERR_NONE);
    ASSERT_EQ(omfsPutLengthProp(file, descriptor, OMFI_MDFL_Length, 1234), OM_ERR_NONE);
    ASSERT_EQ(omfmMobAttachMacLocator(file, fileMob, "M-2", "take.aif"), OM_ERR_NONE);
    bool isOmfi = true;
    ASSERT_EQ(omfsGetBooleanProp(file, descriptor, OMFI_MDFL_IsOMFI, &isOmfi), OM_ERR_NONE);
    EXPECT_FALSE(isOmfi);
    EXPECT_EQ(omfsCountObjRefArrayElems(file, descriptor, OMFI_MDES_Locator), 1);

    ASSERT_EQ(omfmMasterMobNew(file, "", &own), OM_ERR_NONE);
    // The file mob has no track yet, so the rate and length must come from its descriptor: 44100,
    // unlike the composition's 48000, and the 1234 set above.
    ASSERT_EQ(omfmMobAddMasterTrack(file, own, sound, 1, 1, "Master Track", fileMob), OM_ERR_NONE);
    ASSERT_EQ(omfiMobFindTrackByID(file, own, 1, &track), OM_ERR_NONE);
    Rational rate{0, 0};
    omfLength_t length = 0;
    ASSERT_EQ(omfiTrackReadSegment(file, track, &rate, &clip), OM_ERR_NONE);
    ASSERT_EQ(omfiComponentReadLength(file, clip, &length), OM_ERR_NONE);
    EXPECT_EQ(rate.numerator, 44100);
    EXPECT_EQ(length, 1234);
    ToolkitObject followed = nullptr;
    ASSERT_EQ(omfiSourceClipFollowRef(file, clip, &followed), OM_ERR_NONE);
    EXPECT_EQ(followed, fileMob);
  }
}

// Lookups by effect ID give the first definition of the header's list with that ID, also after
// definitions were added or their IDs changed between lookups.
TEST_F(WriteRules, EffectDefinitionLookupFollowsTheList) {
  // Finding nothing is not an error: the call succeeds and leaves the definition null, which the
  // tests below compare against.
  auto find = [&](const char* id) {
    ToolkitObject def = nullptr;
    EXPECT_EQ(omfiEffectDefFindByID(file, id, &def, nullptr), OM_ERR_NONE);
    return def;
  };
  ToolkitObject a = nullptr, b = nullptr, c = nullptr;
  ASSERT_EQ(omfiEffectDefCreate(file, "x:a", "A", "", -1, &a), OM_ERR_NONE);
  ASSERT_EQ(omfiEffectDefCreate(file, "x:b", "B", "", -1, &b), OM_ERR_NONE);
  EXPECT_EQ(find("x:a"), a);
  EXPECT_EQ(find("x:b"), b);
  EXPECT_EQ(find("x:c"), nullptr);

  // Both definitions now have the ID x:a, and the earlier one in the list wins. A lookup that
  // remembered the old IDs would still find x:b.
  ASSERT_EQ(omfsPutUniqueNameProp(file, b, OMFI_EDEF_EffectID, "x:a"), OM_ERR_NONE);
  EXPECT_EQ(find("x:a"), a);  // the first of two
  EXPECT_EQ(find("x:b"), nullptr);
  // Once the first definition gives up x:a, the second must be found under it, although the
  // previous lookup of that ID gave the first.
  ASSERT_EQ(omfsPutUniqueNameProp(file, a, OMFI_EDEF_EffectID, "x:c"), OM_ERR_NONE);
  EXPECT_EQ(find("x:a"), b);
  EXPECT_EQ(find("x:c"), a);

  ASSERT_EQ(omfiEffectDefCreate(file, "x:d", "D", "", -1, &c), OM_ERR_NONE);
  EXPECT_EQ(find("x:d"), c);
  // Changes one letter in place: offset 2 of "x:d" is the d, which makes it "x:e". Lookups have to
  // notice raw writes like this one, too, and not only those that replace the whole ID.
  ASSERT_EQ(omfsPropertyWriteData(file, c, OMFI_EDEF_EffectID, 2, false, omfi_UniqueName, 1, "e"), OM_ERR_NONE);
  EXPECT_EQ(find("x:d"), nullptr);
  EXPECT_EQ(find("x:e"), c);
}

}  // namespace
