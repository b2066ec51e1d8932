// The composition writer behind the media interfaces: a file per source composition, one sound
// track per source track, clips laid at their positions with fillers for gaps and dissolves for
// overlaps, each track padded to its length.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <sstream>

#include "Kelvane/omfformat/read/OMFComposition.h"
#include "Kelvane/omfformat/OMFFormat.h"
#include "Listing.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace {

class SourceComposition : public IMediaComposition {
 public:
  explicit SourceComposition(std::string name) : m_name(std::move(name)) {}
  IMediaTrack* CreateTrack(IMediaTrack*, CKvOmfTrack**, std::uint32_t, std::uint32_t) override { return nullptr; }
  void Close() override {}
  std::string GetName() override { return m_name; }
  CTList<CKvOmfTrack*>* DetachTrackList() override { return nullptr; }
  void SetParentObj(void*) override {}
  IMediaTrack* FindTrack(const char*) override { return nullptr; }
  bool HasTrack(const char*) override { return false; }
  void Import(IMediaComposition*, CProgressDlg*) override {}

 private:
  std::string m_name;
};

// Gives the writer a track's name, edit rate and length. The length is set apart from the events,
// so a test can make a track longer than its clips and see the padding.
class SourceTrack : public IMediaTrack {
 public:
  SourceTrack(std::string name, double length) : m_name(std::move(name)), m_length(length) {}
  CKvOmfEvent* AddEvent(IMediaEvent*, IMediaChannel*, const char*) override { return nullptr; }
  void Close() override {}
  std::string GetName() override { return m_name; }
  // Each output pointer may be null and is then skipped. The 48000/1 set here is the edit rate
  // expected back in the listing, so positions and lengths in these tests count units of 1/48000
  // second.
  double GetEditRate(std::uint32_t* numerator, std::uint32_t* denominator, std::uint32_t* fps) override {
    if (numerator) *numerator = 48000;
    if (denominator) *denominator = 1;
    if (fps) *fps = 25;
    return 48000.0;
  }
  double GetLength() override { return m_length; }
  double GetStartTimecode() override { return 0.0; }

 private:
  std::string m_name;
  double m_length;
};

// A clip described by position and length alone, with no channel behind it.
class SourceEvent : public IMediaEvent {
 public:
  SourceEvent(double position, double length) : m_position(position), m_length(length) {}
  IMediaChannel* GetChannel() override { return nullptr; }
  double GetLength() override { return m_length; }
  // Both fades are zero, so a dissolve in the written track can only come from clips that overlap.
  double GetFadeInLength() override { return 0.0; }
  double GetFadeOutLength() override { return 0.0; }
  double GetStartGain() override { return 1.0; }
  double GetEndGain() override { return 1.0; }
  double GetPosition() override { return m_position; }
  std::int32_t Reserved() override { return 0; }
  double GetSourceOffset() override { return 0.0; }

 private:
  double m_position, m_length;
};

// Empty text gives an empty vector, and a newline at the end of the text adds no empty last line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Keeps the matching lines in file order; with no match the result is empty, so callers that need
// a line use at(0), which throws instead of reading past the end.
std::vector<std::string> Containing(const std::vector<std::string>& lines, const std::string& part) {
  std::vector<std::string> found;
  for (const std::string& l : lines)
    if (l.find(part) != std::string::npos) found.push_back(l);
  return found;
}

TEST(CompositionWriter, TracksOfClipsFillersAndDissolves) {
  LogCapture log;
  TempDir dir;
  std::string path;
  {
    // The format object lives only in this block, so it is destroyed before the file is listed
    // below.
    COMFFormat format;
    // An empty name is replaced by "Unnamed Composition", which serves as both the composition's
    // name and the file's, with no extension added.
    SourceComposition source("");
    IMediaComposition* written = format.CreateComposition(&source, (dir.path() + "/").c_str(), nullptr);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->GetName(), "Unnamed Composition");
    path = dir.File("Unnamed Composition");

    // The last clip on Dialog ends at 200 + 100 = 300, so a length of 400 calls for 100 units of
    // closing filler.
    SourceTrack dialog("Dialog", 400.0), empty("Empty", 50.0);
    IMediaTrack* first = written->CreateTrack(&dialog, nullptr, 0, 0);
    ASSERT_NE(first, nullptr);
    // A gap of 50, then an overlap of 50 with the clip before; NaN and negative values count as 0.
    SourceEvent events[] = {{0, 100}, {150, 100}, {200, 100}};
    // AddEvent returns null here even though the clip is written, so null is no sign of failure on
    // this side.
    for (SourceEvent& event : events) EXPECT_EQ(first->AddEvent(&event, nullptr, nullptr), nullptr);
    first->Close();
    IMediaTrack* second = written->CreateTrack(&empty, nullptr, 0, 0);
    // Such an event still yields a clip of length 0 at 0, and the padding then covers all 50 units
    // of the track.
    SourceEvent odd(std::numeric_limits<double>::quiet_NaN(), -5.0);
    second->AddEvent(&odd, nullptr, nullptr);
    second->Close();
    written->Close();
  }
  const std::vector<std::string> lines = Lines(ListOmfFile(path));
  ASSERT_FALSE(lines.empty());
  // The first 39 characters stop inside the name, so whatever follows on the line is not compared.
  EXPECT_EQ(Containing(lines, "kind=COMP").at(0).substr(0, 39), "mob M1 kind=COMP name=\"Unnamed Composit");
  EXPECT_EQ(Containing(lines, "datakind=omfi:data:Sound editrate=48000/1"),
            (std::vector<std::string>{
                "  track 1 name=\"Dialog\" datakind=omfi:data:Sound editrate=48000/1 origin=0 length=400 phys=0",
                "  track 2 name=\"Empty\" datakind=omfi:data:Sound editrate=48000/1 origin=0 length=50 phys=0"}));
  std::vector<std::string> components;
  // Component lines are indented by six spaces; the indent and everything from " datakind" on are
  // cut away.
  for (const std::string& l : lines)
    if (l.rfind("      @", 0) == 0) components.push_back(l.substr(6, l.find(" datakind") - 6));
  // The dissolve overlaps both neighbours, so its length is taken off once: 100 + 50 + 100 - 50 +
  // 100 + 100 = 400. The clip placed at 200 is listed at 250, after the dissolve, yet the filler
  // behind it starts at 300.
  EXPECT_EQ(components, (std::vector<std::string>{"@0 SCLP len=100", "@100 FILL len=50", "@150 SCLP len=100",
                                                   "@200 TRAN len=50", "@250 SCLP len=100", "@300 FILL len=100",
                                                   "@0 SCLP len=0", "@0 FILL len=50"}));
  // The cut point lies halfway through the dissolve, 25 of 50.
  EXPECT_EQ(Containing(lines, "TRAN len=50 datakind=omfi:data:Sound cut=25").size(), 1u);
}

// The composition's name comes from a file: cleaned of what a file name must not hold, it names
// a file inside the folder, never one beside or above it. The composition keeps its own name.
TEST(CompositionWriter, TheNameIsCleanedBeforeItJoinsTheFolder) {
  LogCapture log;
  TempDir dir;
  // The target is a folder within the temporary one, so a file written one level up would still
  // land where the last check looks.
  const std::string inner = dir.File("inner");
  ASSERT_TRUE(std::filesystem::create_directory(inner));
  struct Case {
    const char* name;
    const char* file;  // in the folder
  } cases[] = {{"../escaped", ".._escaped"}, {"..\\up", ".._up"}, {"a/b:c*d", "a_b_c_d"}};
  // Each separator, colon or asterisk becomes one underscore while dots stay, so "../escaped"
  // turns into ".._escaped".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      COMFFormat format;
      SourceComposition source(c.name);
      IMediaComposition* written = format.CreateComposition(&source, (inner + "/").c_str(), nullptr);
      ASSERT_NE(written, nullptr);
      EXPECT_EQ(written->GetName(), c.name);
      written->Close();
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(inner + "/" + c.file));
    const std::vector<std::string> lines = Lines(ListOmfFile(inner + "/" + c.file));
    // The name stored inside the file is the uncleaned one.
    EXPECT_EQ(Containing(lines, std::string("kind=COMP name=\"") + c.name + "\"").size(), 1u);
  }
  // Anything besides "inner" in the outer folder means a name climbed out of its target.
  std::vector<std::string> outside;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) outside.push_back(entry.path().filename().string());
  EXPECT_EQ(outside, (std::vector<std::string>{"inner"}));
}

TEST(CompositionWriter, AFileThatCannotBeCreatedIsRaised) {
  LogCapture log;
  COMFFormat format;
  SourceComposition source("Mix");
  // Stays false both when nothing is thrown and when the code thrown is 0; an exception that is
  // not an int escapes the catch and fails the test.
  bool raised = false;
  try {
    format.CreateComposition(&source, "no-such-folder/none/", nullptr);
  } catch (int code) {
    raised = code != 0;
  }
  EXPECT_TRUE(raised);
}

}  // namespace
