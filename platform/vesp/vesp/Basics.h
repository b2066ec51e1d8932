// Host SDK: registration, session open request, strings and the message list.
#pragma once

#include "vesp/Object.h"

namespace vesp {

class String : public Object {
 public:
  virtual std::int32_t GetLength() = 0;       // UTF-16 units, terminator excluded
  virtual const char16_t* GetText() = 0;      // zero-terminated, valid while the string lives
};

class Registrar : public Object {
 public:
  virtual std::int32_t SetOption(std::int32_t option, std::int32_t value) = 0;
  virtual std::int32_t SetIdentity(const char* guid, const char16_t* displayName) = 0;
  virtual std::int32_t AddFileTypeA(const char16_t* typeName, const char16_t* const* extensions,
                                    std::int32_t count) = 0;
  virtual std::int32_t AddFileTypeB(const char16_t* typeName, const char16_t* const* extensions,
                                    std::int32_t count) = 0;
};

class SessionOpenRequest : public Object {
 public:
  virtual String* GetPath() = 0;
};

class MessageList : public Object {
 public:
  virtual void AddError(std::int32_t number) = 0;
  virtual void AddWarning(std::int32_t number) = 0;
  virtual void AddWarningText(const char16_t* text) = 0;
};

}  // namespace vesp
