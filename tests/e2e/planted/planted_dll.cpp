// A DLL a test plants beside the program under the name of a system DLL. Loaded into a process,
// it leaves a trace: "<its own path>.loaded", a line with the path of the process's program.
// It exports nothing, so a process that took it for the system's DLL finds none of its functions.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  wchar_t trace[MAX_PATH + 8], host[MAX_PATH];
  const DWORD n = GetModuleFileNameW(self, trace, MAX_PATH);
  const DWORD m = GetModuleFileNameW(nullptr, host, MAX_PATH);
  if (n == 0 || n >= MAX_PATH || m == 0 || m >= MAX_PATH) return TRUE;
  lstrcatW(trace, L".loaded");
  HANDLE f = CreateFileW(trace, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr);
  if (f != INVALID_HANDLE_VALUE) {
    DWORD wrote = 0;
    WriteFile(f, host, m * sizeof(wchar_t), &wrote, nullptr);
    WriteFile(f, L"\r\n", 2 * sizeof(wchar_t), &wrote, nullptr);
    CloseHandle(f);
  }
  return TRUE;
}
