// What the Win32 backend makes of a failed system call, as plain functions of the codes Windows
// reports: no system header here, so that the native unit tests check the same decisions the exe
// takes.
#pragma once

#include <cstdint>

namespace zel::platform::win32::decide {

// Windows error codes (winerror.h) and NT status values (ntstatus.h) the decisions read.
inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorSharingViolation = 32;
inline constexpr std::uint32_t kErrorLockViolation = 33;
inline constexpr std::uint32_t kErrorAlreadyExists = 183;
inline constexpr std::uint32_t kStatusDeletePending = 0xC0000056;

// What opening the file to be replaced for deletion, every sharing allowed, tells of it after the
// replacement was denied.
enum class Target {
  Openable,          // nothing refuses this program: what denied it was a moment's hold
  Held,              // another program has it open without sharing its deletion
  DeletePending,     // it is being deleted; its last handle is still open
  Gone,              // it is not there any more
  ReadOnlyOrFolder,  // a read-only file or a folder stands there
  Denied,            // this program may not delete it: the folder's rights, Controlled Folder Access
};

// Whether replacing a file that failed with `error` may pass when tried again soon. Another
// program holding the file open (a sharing or lock violation) lets go. Access denied has many
// causes: it passes when the file to be replaced is held, being deleted or mapped for a moment
// (the desktop reading the wallpaper bitmap, a virus scanner reading a new file), and stays when
// the file is read-only or a folder, or when the rights deny it (a folder under Program Files,
// Controlled Folder Access): then the save fails at once.
constexpr bool replace_may_pass(std::uint32_t error, Target target) {
  if (error == kErrorSharingViolation || error == kErrorLockViolation) return true;
  if (error != kErrorAccessDenied) return false;
  return target == Target::Openable || target == Target::Held || target == Target::DeletePending ||
         target == Target::Gone;
}

// Whether creating the single-instance mutex says that an instance runs already: the mutex exists,
// or it exists but this process may not open it (the first instance runs elevated, or as another
// user of the same session).
constexpr bool instance_runs(bool got_handle, std::uint32_t error) {
  return got_handle ? error == kErrorAlreadyExists : error == kErrorAccessDenied;
}

}  // namespace zel::platform::win32::decide
