/*
 * Checks the objects that describe a session for export: an event wraps a record, a track holds
 * events, and CKvOmf holds lists of tracks. Copying must give a record its own envelope points.
 * Deleting must reach each track and its events exactly once, even when several lists name the
 * same track. Texts copied into fixed fields must end on a whole character. Subclasses that count
 * their destructions make ownership visible, and the log shows which events were added and which
 * texts were cut.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Kelvane/KvOMfI.h"
#include "support/LogCapture.h"

namespace {

// Adds one to the caller's counter on destruction, so the counter must outlive the event. Being an
// override, the destructor also runs when the event is deleted through a base pointer.
struct CountedEvent : CKvOmfEvent {
  explicit CountedEvent(int* deaths) : deaths(deaths) {}
  ~CountedEvent() override { ++*deaths; }
  int* deaths;
};

struct CountedTrack : CKvOmfTrack {
  explicit CountedTrack(int* deaths) : deaths(deaths) {}
  ~CountedTrack() override { ++*deaths; }
  int* deaths;
};

std::vector<varyValues> Points(const CMList<varyValues>& list) {
  std::vector<varyValues> out;
  for (auto* n = list.head; n; n = n->next) out.push_back(n->item);
  return out;
}

void ExpectPoints(const CMList<varyValues>& list, const std::vector<varyValues>& expected) {
  auto got = Points(list);
  // ASSERT leaves only this helper, not the calling test. It is needed before the loop, which
  // would otherwise index past the end of expected.
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].position, expected[i].position) << i;
    EXPECT_FLOAT_EQ(got[i].value, expected[i].value) << i;
  }
}

// No two numeric fields share a value and none keeps its default, so a field that a copy forgets
// or mixes up with another shows. The points are appended, so the record has to start with empty
// lists.
void FillRecord(eventRecord& r) {
  r.nFileType = 3;
  r.nBitsPerSample = 24;
  r.nEditPoint = -5;
  r.nLength = 1000;
  r.nRampUpLength = 11;
  r.nRampUpHalfLength = 5;
  r.nRampDownLength = 21;
  r.nRampDownHalfLength = 10;
  r.fStartGain = 0.25f;
  r.fClipGain = 0.5f;
  r.fChannelGain = 0.75f;
  r.nDatasetOffset = 400;
  CopyRecordText(r.szClipName, "clip", "szClipName");
  CopyRecordText(r.szChannelFileName, "a.aif", "szChannelFileName");
  CopyRecordText(r.szFullPath, "/m/a.aif", "szFullPath");
  CopyRecordText(r.szMediaFileName, "551-1-2", "szMediaFileName");
  r.nNumChannels = 2;
  CopyRecordText(r.szMediaLocator, "file:///m/a.aif", "szMediaLocator");
  r.nClipID = 7;
  r.nFileSamples = 44100;
  r.nMediaLength = 2000;
  r.gainList.AddTail({0, 1.0f});
  r.gainList.AddTail({50, 0.5f});
  r.gainList.AddTail({99, 0.0f});
  r.panList.AddTail({10, 0.2f});
}

// Gains are compared exactly because a copy does no arithmetic. A field added to eventRecord needs
// a line here and a value in FillRecord, or a copy that loses it would go unnoticed.
void ExpectSameRecord(const eventRecord& a, const eventRecord& b) {
  EXPECT_EQ(a.nFileType, b.nFileType);
  EXPECT_EQ(a.nBitsPerSample, b.nBitsPerSample);
  EXPECT_EQ(a.nEditPoint, b.nEditPoint);
  EXPECT_EQ(a.nLength, b.nLength);
  EXPECT_EQ(a.nRampUpLength, b.nRampUpLength);
  EXPECT_EQ(a.nRampUpHalfLength, b.nRampUpHalfLength);
  EXPECT_EQ(a.nRampDownLength, b.nRampDownLength);
  EXPECT_EQ(a.nRampDownHalfLength, b.nRampDownHalfLength);
  EXPECT_EQ(a.fStartGain, b.fStartGain);
  EXPECT_EQ(a.fClipGain, b.fClipGain);
  EXPECT_EQ(a.fChannelGain, b.fChannelGain);
  EXPECT_EQ(a.nDatasetOffset, b.nDatasetOffset);
  EXPECT_STREQ(a.szClipName, b.szClipName);
  EXPECT_STREQ(a.szChannelFileName, b.szChannelFileName);
  EXPECT_STREQ(a.szFullPath, b.szFullPath);
  EXPECT_STREQ(a.szMediaFileName, b.szMediaFileName);
  EXPECT_EQ(a.nNumChannels, b.nNumChannels);
  EXPECT_STREQ(a.szMediaLocator, b.szMediaLocator);
  EXPECT_EQ(a.nClipID, b.nClipID);
  EXPECT_EQ(a.nFileSamples, b.nFileSamples);
  EXPECT_EQ(a.nMediaLength, b.nMediaLength);
  ExpectPoints(a.gainList, Points(b.gainList));
  ExpectPoints(a.panList, Points(b.panList));
}

TEST(SessionDescription, Defaults) {
  CKvOmfEvent event;
  const eventRecord& r = event.record;
  EXPECT_EQ(r.nFileType, 0);
  EXPECT_EQ(r.nBitsPerSample, 0);
  // The bitwise OR is zero only if each operand is zero, so one check covers all these fields,
  // though a failure won't tell which one was set.
  EXPECT_EQ(r.nEditPoint | r.nLength | r.nRampUpLength | r.nRampUpHalfLength | r.nRampDownLength |
                r.nRampDownHalfLength | r.nDatasetOffset | r.nNumChannels | r.nClipID | r.nFileSamples | r.nMediaLength,
            0);
  EXPECT_EQ(r.fStartGain, 1.0f);
  EXPECT_EQ(r.fClipGain, 1.0f);
  EXPECT_EQ(r.fChannelGain, 1.0f);
  EXPECT_STREQ(r.szClipName, "");
  EXPECT_STREQ(r.szChannelFileName, "");
  EXPECT_STREQ(r.szFullPath, "");
  EXPECT_STREQ(r.szMediaFileName, "");
  EXPECT_STREQ(r.szMediaLocator, "");
  EXPECT_EQ(r.gainList.count, 0u);
  EXPECT_EQ(r.panList.count, 0u);

  CKvOmfTrack* track = CKvOmfTrack::Create();
  // The defaults are fractions: equal parts make a gain of 1, and 0x10000000 over 0x20000000 puts
  // pan at one half.
  EXPECT_EQ(track->nGainNum, 0x20000000);
  EXPECT_EQ(track->nGainDen, 0x20000000);
  EXPECT_EQ(track->nPanNum, 0x10000000);
  EXPECT_EQ(track->nPanDen, 0x20000000);
  EXPECT_STREQ(track->szTrackName, "");
  EXPECT_EQ(track->eventList.count, 0u);
  EXPECT_EQ(track->GetLastEvent(), nullptr);
  delete track;

  CKvOmf omf;
  EXPECT_EQ(omf.nSampleRate | omf.bDropFrame | omf.bEmbedMedia | omf.nTrackCount | omf.nEventCount, 0u);
  EXPECT_EQ(omf.nEditRateNum, 0);
  EXPECT_EQ(omf.nEditRateDen, 0);
  EXPECT_EQ(omf.nStartOffset, 0);
  EXPECT_STREQ(omf.szSessionName, "");
  EXPECT_STREQ(omf.szOutputPath, "");
  EXPECT_TRUE(omf.strMediaFolder.empty());
  EXPECT_EQ(omf.pProgress, nullptr);
  ASSERT_NE(omf.pTrackLists, nullptr);
  EXPECT_EQ(omf.pTrackLists->count, 0u);

  CKvOmfTrackList* list = CKvOmfTrackList::Create();
  ASSERT_NE(list->pTracks, nullptr);
  EXPECT_EQ(list->pTracks->count, 0u);
  // Deletes through the interface pointer, which works only as long as the interface has a virtual
  // destructor.
  IKvOmfTrackList* base = list;
  delete base;
}

TEST(SessionDescription, CopiesEveryFieldAndEnvelopesIndependently) {
  eventRecord source;
  FillRecord(source);
  CKvOmfEvent copy(&source);
  ExpectSameRecord(copy.record, source);

  // The copy's envelope is its own.
  copy.record.gainList.AddTail({200, 2.0f});
  // The copy changes both its length and its first point. With shared nodes the source would now
  // begin with 9 instead of 1 and hold a fourth point.
  copy.record.gainList.head->item.value = 9.0f;
  ExpectPoints(source.gainList, {{0, 1.0f}, {50, 0.5f}, {99, 0.0f}});

  // CopyFrom replaces points already held instead of adding to them.
  CKvOmfEvent target;
  target.record.gainList.AddTail({1, 3.0f});
  target.record.panList.AddTail({2, 0.9f});
  target.record.panList.AddTail({3, 0.8f});
  // The target held one gain point and two pan points and must end with three and one. Appending
  // would have left four and three.
  target.CopyFrom(&source);
  ExpectSameRecord(target.record, source);

  // And copying a record without envelopes empties them.
  eventRecord bare;
  target.CopyFrom(&bare);
  EXPECT_EQ(target.record.gainList.count, 0u);
  EXPECT_EQ(target.record.panList.count, 0u);
  EXPECT_EQ(target.record.fStartGain, 1.0f);
  EXPECT_STREQ(target.record.szFullPath, "");
}

TEST(SessionDescription, AddEventLogsOneLineAndGetLastEventSkipsNulls) {
  LogCapture log;
  CKvOmfTrack track;
  EXPECT_EQ(track.GetLastEvent(), nullptr);
  // Adding straight to the list bypasses AddEvent, so it stores the null and logs nothing. A list
  // of nulls alone must still give no last event.
  track.eventList.AddTail(nullptr);
  EXPECT_EQ(track.GetLastEvent(), nullptr);

  auto* event = new CKvOmfEvent();
  event->record.nEditPoint = -12;
  event->record.nDatasetOffset = 2147483647;
  event->record.nRampUpLength = 0;
  event->record.nRampDownLength = -1;
  track.AddEvent(event);
  track.eventList.AddTail(nullptr);
  // The list now reads null, event, null: the search has to step back over the trailing null,
  // while the count still includes both.
  EXPECT_EQ(track.GetLastEvent(), event);
  EXPECT_EQ(track.eventList.count, 3u);

  int lines = 0;
  for (const auto& line : log.LogLines()) {
    if (line.rfind("AddEvent", 0) != 0) continue;
    ++lines;
    EXPECT_EQ(line, "AddEvent nEditPoint=-12 nDatasetOffset=2147483647 nRampUpLength=0 nRampDownLength=-1");
  }
  EXPECT_EQ(lines, 1);
}

// One track is named twice in a row and the other in both lists, with a null track and a null list
// among them. The expected deaths are two tracks and 2 + 1 = 3 events. Remembering only the
// previous track, or the tracks of one list, would delete the second track twice.
TEST(SessionDescription, DeleteAllTracksDeletesEachTrackAndItsEventsOnce) {
  LogCapture log;
  int trackDeaths = 0, eventDeaths = 0;
  auto* omf = new CKvOmf();
  auto* twice = new CountedTrack(&trackDeaths);
  twice->AddEvent(new CountedEvent(&eventDeaths));
  twice->AddEvent(new CountedEvent(&eventDeaths));
  auto* other = new CountedTrack(&trackDeaths);
  other->AddEvent(new CountedEvent(&eventDeaths));

  auto* first = new CTList<CKvOmfTrack*>();
  first->AddTail(twice);
  first->AddTail(twice);  // listed twice in a row
  first->AddTail(nullptr);
  first->AddTail(other);
  auto* second = new CTList<CKvOmfTrack*>();
  second->AddTail(other);  // and once more in another list
  omf->pTrackLists->AddTail(first);
  omf->pTrackLists->AddTail(nullptr);
  omf->pTrackLists->AddTail(second);

  omf->DeleteAllTracks();
  EXPECT_EQ(trackDeaths, 2);
  EXPECT_EQ(eventDeaths, 3);
  // The outer list must survive, emptied, because callers go on adding to it.
  ASSERT_NE(omf->pTrackLists, nullptr);
  EXPECT_EQ(omf->pTrackLists->count, 0u);

  // The description stays usable, and its destruction frees what was added since.
  auto* again = new CTList<CKvOmfTrack*>();
  again->AddTail(new CountedTrack(&trackDeaths));
  omf->pTrackLists->AddTail(again);
  // The destructor has to free the track added after the clearing, which takes the count from 2 to
  // 3.
  delete omf;
  EXPECT_EQ(trackDeaths, 3);
}

// Deleting a CKvOmfTrackList leaves its tracks alive, unlike CKvOmf, so whoever made a track must
// delete it or hand it to a session.
TEST(SessionDescription, TrackListOwnsItsListNotItsTracks) {
  int deaths = 0;
  auto* track = new CountedTrack(&deaths);
  CKvOmfTrackList* list = CKvOmfTrackList::Create();
  list->pTracks->AddTail(track);
  delete list;
  EXPECT_EQ(deaths, 0);
  delete track;
  EXPECT_EQ(deaths, 1);
}

TEST(SessionDescription, ExportThatCannotCreateItsFileFailsAndSaysWhy) {
  LogCapture log;
  CKvOmf omf;
  std::strcpy(omf.szSessionName, "Session 1");
  // The folder does not exist, so the output file can't be created. Export must return a non-zero
  // value and leave the failure in the log.
  std::strcpy(omf.szOutputPath, "no-such-folder/none/out.omf");
  EXPECT_NE(omf.Export(), 0);
  EXPECT_NE(log.LogText().find("OMF_FAILURE"), std::string::npos);
}

TEST(SessionDescription, NullEventsAreIgnored) {
  LogCapture log;
  CKvOmfTrack track;
  CKvOmfEvent event;
  // AddEvent drops a null instead of storing it, unlike AddTail on the list itself. Constructing
  // or copying from null leaves the record at its defaults.
  track.AddEvent(nullptr);
  EXPECT_EQ(track.eventList.count, 0u);
  CKvOmfEvent copy(nullptr);
  event.CopyFrom(nullptr);
  EXPECT_EQ(event.record.szClipName[0], '\0');
}

struct CutCase {
  const char* name;
  std::string text;
  // Bytes expected in the field, without the terminator. When it equals the text's length, the
  // copy must report that nothing was cut.
  std::size_t kept;
};

TEST(RecordText, LongTextsAreCutOnWholeCharacters) {
  const std::string a2046(2046, 'a');
  const std::string a2045(2045, 'a');
  const std::string a2044(2044, 'a');
  // The field keeps at most 2047 bytes. After 2046 letters a two-byte character needs 2048, so it
  // is dropped whole and 2046 remain; after 2045 letters it ends exactly at 2047 and only the x is
  // lost. Bytes that don't form UTF-8 have no character to protect, so they are cut right at the
  // limit.
  const CutCase cases[] = {
      {"short", "Clip 1", 6},
      {"exactly fits", std::string(2047, 'a'), 2047},
      {"one too long", std::string(2048, 'a'), 2047},
      {"two-byte character across the limit", a2046 + "\xC3\xA9", 2046},
      {"two-byte character ending at the limit", a2045 + "\xC3\xA9" + "x", 2047},
      {"three-byte character across the limit", a2045 + "\xE2\x82\xAC", 2045},
      {"four-byte character across the limit", a2044 + "\xF0\x9F\x8E\xB5", 2044},
      {"8-bit text is cut at the limit", std::string(2046, 'a') + "\xE9\xE9\xE9", 2047},
  };
  LogCapture log;
  for (const auto& c : cases) {
    eventRecord r;
    bool whole = CopyRecordText(r.szMediaLocator, c.text.c_str(), "szMediaLocator");
    const char* field = r.szMediaLocator;
    EXPECT_EQ(whole, c.kept == c.text.size()) << c.name;
    EXPECT_EQ(std::strlen(field), c.kept) << c.name;
    EXPECT_EQ(std::string(field), c.text.substr(0, c.kept)) << c.name;
  }
  int cutLines = 0;
  for (const auto& line : log.LogLines())
    if (line.rfind("szMediaLocator cut from", 0) == 0) ++cutLines;
  // Eight cases less the two that fit leave six cuts, each logged once.
  EXPECT_EQ(cutLines, 6);

  // A field filled to its limit copies whole, without a cut.
  eventRecord full;
  // The text has as many letters as the field has bytes, leaving no room for the terminator, so
  // one letter is cut and one line logged. Copying the filled record must add no second line: the
  // total is 6 + 1 = 7.
  EXPECT_FALSE(CopyRecordText(full.szMediaFileName, std::string(kKvMediaFileNameBytes, 'm').c_str(), "szMediaFileName"));
  CKvOmfEvent event(&full);
  EXPECT_EQ(std::strlen(event.record.szMediaFileName), kKvMediaFileNameBytes - 1);
  EXPECT_EQ(cutLines + 1, [&] {
    int n = 0;
    for (const auto& line : log.LogLines()) n += line.find(" cut from ") != std::string::npos;
    return n;
  }());
}

}  // namespace
