/*
 * Holds the target's lock for the object's lifetime; m_target must be initialised first because
 * m_lock reads it.
 */
#include "plugin/TargetLock.h"

#include <utility>

TargetLock::TargetLock(std::string target) : m_target(std::move(target)), m_lock(os::LockTarget(m_target)) {
  if (held()) return;
  m_error = os::GetLastError();
  m_busy = m_error == os::kErrSharingViolation;
}

TargetLock::~TargetLock() {
  if (held()) os::UnlockTarget(m_lock, m_target);
}
