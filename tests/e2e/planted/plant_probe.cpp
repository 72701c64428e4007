// The control of the planted-DLL test: a program in the planted folder that loads DLLs by name
// the way a program does that leaves the search order as it is.
//   plant_probe.exe [--system32] NAME.dll...
// --system32 first restricts the search as zel_vazu.exe does at its start. Prints each name with
// the path it was loaded from; the exit code is the number of names that did not load.
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  int k = 1;
  if (argc > 1 && lstrcmpW(argv[1], L"--system32") == 0) {
    using SetDirs = BOOL(WINAPI*)(DWORD);
    if (auto f = reinterpret_cast<SetDirs>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories"))))
      f(LOAD_LIBRARY_SEARCH_SYSTEM32);
    SetDllDirectoryW(L"");
    ++k;
  }
  int missing = 0;
  for (; k < argc; ++k) {
    wchar_t path[MAX_PATH] = L"-";
    HMODULE h = LoadLibraryW(argv[k]);
    if (h)
      GetModuleFileNameW(h, path, MAX_PATH);
    else
      ++missing;
    std::wprintf(L"%ls %ls\n", argv[k], path);
  }
  return missing;
}
