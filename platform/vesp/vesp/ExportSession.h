// Host SDK: the objects of an export session, operations in the host's order.
#pragma once

#include "vesp/Basics.h"

namespace vesp {

// Pure interfaces like this one are called through their virtual table, so the declaration order
// is part of the contract with the host. Inserting, removing or moving a method shifts the slots
// after it, and a call would then land in a different host function.
class ExportKeyframes : public Object {
 public:
  virtual std::int32_t GetCount() = 0;
  // Both results come back through pointers, so both must name writable storage. The position is
  // 64 bits wide; keep it in an int64 on the plug-in side.
  virtual bool GetKeyframe(std::int32_t index, float* value, std::int64_t* position) = 0;
};

class ExportComponent : public Object {
 public:
  // The text of a String is valid only while the String lives, so hold the object in a Ref for as
  // long as its GetText() pointer is in use.
  virtual String* GetComponentID() = 0;
  virtual String* GetDisplayName() = 0;
  virtual std::int32_t GetParameterCount() = 0;
  virtual bool GetParameterValue(std::int32_t index, float* value) = 0;
  virtual String* GetParameterName(std::int32_t index) = 0;
  virtual ExportKeyframes* GetKeyframes(std::int32_t index) = 0;
};

class ExportFade : public Object {
 public:
  virtual std::int64_t GetStartTime() = 0;
  virtual std::int64_t GetEndTime() = 0;
};

class ExportClip : public Object {
 public:
  virtual std::int32_t GetID() = 0;
  virtual std::int32_t GetFileID() = 0;
  virtual std::int64_t GetInPoint() = 0;
  virtual std::int64_t GetDuration() = 0;
  virtual std::int64_t GetStart() = 0;
  virtual String* GetName() = 0;
  // Both neighbours are given as plain numbers, not as objects, so holding this clip keeps no
  // reference on them.
  virtual std::int32_t GetCrossFadeHeadClipID() = 0;
  virtual std::int32_t GetCrossFadeTailClipID() = 0;
  // Test the pointer before use: Ref's operator-> does no check of its own, only its bool
  // conversion tells whether an object is held.
  virtual ExportFade* GetFadeIn() = 0;
  virtual ExportFade* GetFadeOut() = 0;
  virtual ExportComponent* GetGainComponent() = 0;
};

class ExportTrack : public Object {
 public:
  virtual std::int32_t GetKind() = 0;
  virtual String* GetName() = 0;
  virtual std::int32_t GetChannelCount() = 0;
  virtual std::int32_t GetAutomationMode() = 0;
  virtual std::int32_t GetClipCount() = 0;
  virtual ExportClip* GetClip(std::int32_t index) = 0;
  virtual ExportComponent* GetTrackComponent() = 0;
  virtual ExportComponent* GetPanner() = 0;
};

class SourceFile : public Object {
 public:
  virtual std::int32_t GetID() = 0;
  virtual std::int64_t GetSampleCount() = 0;
  virtual String* GetPath() = 0;
};

class ExportSession : public Object {
 public:
  virtual MessageList* GetMessageList() = 0;
  // Non-zero: go on; 0: the user asked to stop.
  virtual std::uint8_t ReportProgress(std::uint32_t percent, std::uint32_t total, std::int32_t messageNumber,
                                      const char16_t* text) = 0;
  virtual String* GetName() = 0;
  virtual std::int32_t GetSampleRate() = 0;
  virtual std::int32_t GetBitDepth() = 0;
  virtual std::int32_t GetSourceFileCount() = 0;
  // The argument is an index for counting through the list, not the number that
  // SourceFile::GetID() answers.
  virtual SourceFile* GetSourceFile(std::int32_t index) = 0;
  virtual std::int32_t GetTrackCount() = 0;
  virtual ExportTrack* GetTrack(std::int32_t index) = 0;
  // All five answers go through pointers and nothing is returned, so a failure cannot be seen
  // here. The two flags are bytes, whereas ImportSession::SetTimeFormatState takes bool; a
  // non-zero byte converts to true.
  virtual void GetTimeFormat(std::int32_t* timeFormat, std::int32_t* frameRate, std::uint8_t* ntsc,
                             std::uint8_t* dropFrame, std::int32_t* extra) = 0;
  virtual std::int64_t GetStartOffset() = 0;
  virtual float ConvertKeyframeValue(float hostValue) = 0;
  virtual bool GetEmbedMedia() = 0;
};

}  // namespace vesp
