// Every operation of every host kind sits in the slot a host's table gives it: the C++ kinds of
// the SDK headers against the C tables of the C test host, operation by operation.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "host_tables.h"
#include "vesp/SessionInterface.h"

namespace {

// A virtual destructor would take table slots of its own between Release and the operations.
template <class... Kinds>
constexpr bool NoVirtualDestructor = (!std::has_virtual_destructor_v<Kinds> && ...);
static_assert(NoVirtualDestructor<vesp::Object, vesp::String, vesp::Registrar, vesp::SessionOpenRequest,
                                  vesp::MessageList, vesp::ExportSession, vesp::SourceFile, vesp::ExportTrack,
                                  vesp::ExportClip, vesp::ExportFade, vesp::ExportComponent, vesp::ExportKeyframes,
                                  vesp::ImportSession, vesp::MediaAsset, vesp::ImportTrack, vesp::ImportClip,
                                  vesp::ImportFade, vesp::ImportComponent, vesp::ImportKeyframes>,
              "a host kind must not have a virtual destructor");

// The table slot of a virtual member function. GCC and MinGW both follow the Itanium C++ ABI: a
// pointer to a virtual member holds 1 + the byte offset of its slot, followed by the adjustment.
template <class Member>
std::ptrdiff_t SlotOf(Member member) {
  static_assert(sizeof(Member) == 2 * sizeof(void*), "an Itanium pointer to member function");
  struct {
    std::uintptr_t pointer;
    std::ptrdiff_t adjustment;
  } raw;
  std::memcpy(&raw, &member, sizeof raw);
  if ((raw.pointer & 1) == 0) return -1;  // not virtual
  return static_cast<std::ptrdiff_t>((raw.pointer - 1) / sizeof(void*));
}

// A virtual added by a derived class takes the first slot past its base's table, so its slot is
// the number of slots the kind has: an operation appended after the host's last one shows here.
template <class Kind>
struct Extended : Kind {
  virtual void PastTheEnd() {}
};

struct Slot {
  const char* name;
  std::ptrdiff_t cxx;   // slot of the C++ operation
  std::ptrdiff_t host;  // slot of the C table's field
};

#define SLOT(Kind, Op)                                                                                              \
  Slot {                                                                                                            \
#Kind "::" #Op, SlotOf(&vesp::Kind::Op), static_cast < std::ptrdiff_t>(offsetof(Kind##Ops, Op) / sizeof(void*)) \
  }
#define COUNTED(Kind) SLOT(Kind, AddRef), SLOT(Kind, Release)

struct KindTable {
  const char* kind;
  std::size_t tableSlots;   // fields of the C table
  std::ptrdiff_t cxxSlots;  // slots of the C++ kind
  std::vector<Slot> slots;
};

#define KIND(Kind, ...)                                                                  \
  KindTable {                                                                            \
    #Kind, sizeof(Kind##Ops) / sizeof(void*), SlotOf(&Extended<vesp::Kind>::PastTheEnd), \
        {COUNTED(Kind), __VA_ARGS__}                                                     \
  }

TEST(SlotOrderTest, EveryHostOperationSitsInTheHostsSlot) {
  const std::vector<KindTable> kinds = {
      KIND(String, SLOT(String, GetLength), SLOT(String, GetText)),
      KIND(Registrar, SLOT(Registrar, SetOption), SLOT(Registrar, SetIdentity), SLOT(Registrar, AddFileTypeA),
           SLOT(Registrar, AddFileTypeB)),
      KIND(SessionOpenRequest, SLOT(SessionOpenRequest, GetPath)),
      KIND(MessageList, SLOT(MessageList, AddError), SLOT(MessageList, AddWarning), SLOT(MessageList, AddWarningText)),
      KIND(ExportKeyframes, SLOT(ExportKeyframes, GetCount), SLOT(ExportKeyframes, GetKeyframe)),
      KIND(ExportComponent, SLOT(ExportComponent, GetComponentID), SLOT(ExportComponent, GetDisplayName),
           SLOT(ExportComponent, GetParameterCount), SLOT(ExportComponent, GetParameterValue),
           SLOT(ExportComponent, GetParameterName), SLOT(ExportComponent, GetKeyframes)),
      KIND(ExportFade, SLOT(ExportFade, GetStartTime), SLOT(ExportFade, GetEndTime)),
      KIND(ExportClip, SLOT(ExportClip, GetID), SLOT(ExportClip, GetFileID), SLOT(ExportClip, GetInPoint),
           SLOT(ExportClip, GetDuration), SLOT(ExportClip, GetStart), SLOT(ExportClip, GetName),
           SLOT(ExportClip, GetCrossFadeHeadClipID), SLOT(ExportClip, GetCrossFadeTailClipID),
           SLOT(ExportClip, GetFadeIn), SLOT(ExportClip, GetFadeOut), SLOT(ExportClip, GetGainComponent)),
      KIND(ExportTrack, SLOT(ExportTrack, GetKind), SLOT(ExportTrack, GetName), SLOT(ExportTrack, GetChannelCount),
           SLOT(ExportTrack, GetAutomationMode), SLOT(ExportTrack, GetClipCount), SLOT(ExportTrack, GetClip),
           SLOT(ExportTrack, GetTrackComponent), SLOT(ExportTrack, GetPanner)),
      KIND(SourceFile, SLOT(SourceFile, GetID), SLOT(SourceFile, GetSampleCount), SLOT(SourceFile, GetPath)),
      KIND(ExportSession, SLOT(ExportSession, GetMessageList), SLOT(ExportSession, ReportProgress),
           SLOT(ExportSession, GetName), SLOT(ExportSession, GetSampleRate), SLOT(ExportSession, GetBitDepth),
           SLOT(ExportSession, GetSourceFileCount), SLOT(ExportSession, GetSourceFile),
           SLOT(ExportSession, GetTrackCount), SLOT(ExportSession, GetTrack), SLOT(ExportSession, GetTimeFormat),
           SLOT(ExportSession, GetStartOffset), SLOT(ExportSession, ConvertKeyframeValue),
           SLOT(ExportSession, GetEmbedMedia)),
      KIND(ImportKeyframes, SLOT(ImportKeyframes, AddKeyframe)),
      KIND(ImportComponent, SLOT(ImportComponent, GetKeyframes), SLOT(ImportComponent, SetComponentID),
           SLOT(ImportComponent, SetDisplayName), SLOT(ImportComponent, SetParameterName),
           SLOT(ImportComponent, SetParameterValue)),
      KIND(ImportFade, SLOT(ImportFade, SetStartTime), SLOT(ImportFade, SetEndTime), SLOT(ImportFade, SetFadeType),
           SLOT(ImportFade, SetCurveParameter), SLOT(ImportFade, SetCurveOption)),
      KIND(ImportClip, SLOT(ImportClip, SetMediaAssetID), SLOT(ImportClip, SetStart), SLOT(ImportClip, SetInPoint),
           SLOT(ImportClip, SetDuration), SLOT(ImportClip, CreateFadeIn), SLOT(ImportClip, SetCrossFadeHeadClipID),
           SLOT(ImportClip, SetCrossFadeTailClipID), SLOT(ImportClip, CreateFadeOut),
           SLOT(ImportClip, GetGainComponent), SLOT(ImportClip, SetName)),
      KIND(ImportTrack, SLOT(ImportTrack, SetName), SLOT(ImportTrack, SetTrackOption),
           SLOT(ImportTrack, SetChannelCount), SLOT(ImportTrack, SetKind), SLOT(ImportTrack, SetTrackNumber),
           SLOT(ImportTrack, GetPanner), SLOT(ImportTrack, SetPanAutomated), SLOT(ImportTrack, SetAutomationMode),
           SLOT(ImportTrack, SetEnvelopeRange), SLOT(ImportTrack, GetTrackComponent), SLOT(ImportTrack, CreateClip)),
      KIND(MediaAsset, SLOT(MediaAsset, SetPath)),
      KIND(ImportSession, SLOT(ImportSession, GetMessageList), SLOT(ImportSession, ReportProgress),
           SLOT(ImportSession, SetDescription), SLOT(ImportSession, SetSampleRate), SLOT(ImportSession, SetChannelMode),
           SLOT(ImportSession, CreateMediaAsset), SLOT(ImportSession, CreateTrack),
           SLOT(ImportSession, SetTimeFormatState), SLOT(ImportSession, CompleteImport),
           SLOT(ImportSession, SetStartOffset), SLOT(ImportSession, GetAssetFolder),
           SLOT(ImportSession, ConvertGainValue), SLOT(ImportSession, ResolveFileLocator)),
  };
  ASSERT_EQ(kinds.size(), 18u);
  for (const KindTable& kind : kinds) {
    SCOPED_TRACE(kind.kind);
    // Every field of the host's table is named once, so no operation of it goes unchecked.
    EXPECT_EQ(kind.slots.size(), kind.tableSlots);
    EXPECT_EQ(kind.cxxSlots, static_cast<std::ptrdiff_t>(kind.tableSlots)) << "slots the host's table lacks";
    for (std::size_t i = 0; i < kind.slots.size(); ++i) {
      const Slot& slot = kind.slots[i];
      EXPECT_EQ(slot.host, static_cast<std::ptrdiff_t>(i)) << slot.name << ": the host table's order";
      EXPECT_EQ(slot.cxx, slot.host) << slot.name;
    }
  }
}

// The plug-in's own object keeps its seven slots, the destructor first (two with this ABI).
TEST(SlotOrderTest, SessionInterfaceKeepsItsSlots) {
  using vesp::SessionInterface;
  EXPECT_TRUE(std::has_virtual_destructor_v<SessionInterface>);
  EXPECT_EQ(SlotOf(&SessionInterface::Initialize), 2);
  EXPECT_EQ(SlotOf(&SessionInterface::Startup), 3);
  EXPECT_EQ(SlotOf(&SessionInterface::Shutdown), 4);
  EXPECT_EQ(SlotOf(&SessionInterface::SessionOpen), 5);
  EXPECT_EQ(SlotOf(&SessionInterface::ImportSession), 6);
  EXPECT_EQ(SlotOf(&SessionInterface::ExportSession), 7);
}

}  // namespace
