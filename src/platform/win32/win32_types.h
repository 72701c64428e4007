// The Windows types the backend's headers name, declared as the system's headers declare them
// (STRICT handles: a pointer to a structure of each handle's own), so that those headers need no
// <windows.h>: the backend's .cpp files include it themselves. A declaration here that differed
// from the system's would not compile in those files.
#pragma once

#include <cstdint>

using BOOL = int;
using WORD = unsigned short;
using UINT = unsigned int;
using DWORD = unsigned long;
using COLORREF = DWORD;
#ifdef _WIN64
using UINT_PTR = unsigned long long;
using LONG_PTR = long long;
#else
using UINT_PTR = unsigned int;
using LONG_PTR = long;
#endif
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;

using HANDLE = void*;
using HGLOBAL = HANDLE;
using HGDIOBJ = void*;
struct HWND__;
using HWND = HWND__*;
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
struct HKEY__;
using HKEY = HKEY__*;
struct HDC__;
using HDC = HDC__*;
struct HFONT__;
using HFONT = HFONT__*;
struct HBRUSH__;
using HBRUSH = HBRUSH__*;
struct HBITMAP__;
using HBITMAP = HBITMAP__*;
struct HICON__;
using HICON = HICON__*;

struct tagRECT;
using RECT = tagRECT;
struct tagSIZE;
using SIZE = tagSIZE;
struct tagWNDCLASSEXW;
using WNDCLASSEXW = tagWNDCLASSEXW;
struct tagPAINTSTRUCT;
using PAINTSTRUCT = tagPAINTSTRUCT;
