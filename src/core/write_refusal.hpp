#pragma once
// The refusal of a failed file write, from the system's error: a write that
// found no room is told apart, so that a page need not read the system's words.
#include "core/refusal.hpp"

#include <cerrno>
#include <system_error>

namespace velbrook {

// ENOSPC, or EDQUOT where the system has quotas.
constexpr bool is_disk_full(int error_number) {
#ifdef EDQUOT
  if (error_number == EDQUOT) return true;
#endif
  return error_number == ENOSPC;
}

// The same for a std::filesystem error, whose code is the system's own
// (errno here, a Windows error code there): judged by its portable condition.
inline bool is_disk_full(const std::error_code& error) {
  const std::error_condition condition = error.default_error_condition();
  return condition.category() == std::generic_category() && is_disk_full(condition.value());
}

constexpr Refusal write_refusal(int error_number) {
  return is_disk_full(error_number) ? Refusal::DiskFull : Refusal::Failed;
}
inline Refusal write_refusal(const std::error_code& error) {
  return is_disk_full(error) ? Refusal::DiskFull : Refusal::Failed;
}

}  // namespace velbrook
