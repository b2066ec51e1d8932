// The hold an export keeps on its target file from before the write until its sources are
// deleted, so that two exports to one file never interleave.
#pragma once

#include <string>

#include "os/os_services.h"

class TargetLock {
 public:
  explicit TargetLock(std::string target);
  ~TargetLock();
  TargetLock(const TargetLock&) = delete;
  TargetLock& operator=(const TargetLock&) = delete;

  bool held() const { return m_lock != os::kInvalidHandle; }
  // Another export is writing the target now.
  bool busy() const { return m_busy; }
  std::uint32_t error() const { return m_error; }  // why it is not held

 private:
  std::string m_target;
  os::FileHandle m_lock;
  bool m_busy = false;
  std::uint32_t m_error = 0;
};
