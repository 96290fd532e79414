#pragma once

// The Windows side of the host, apart from its entry point, for the host and its tests.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace kivo::host {

// The icon group of the program's resources.
inline constexpr int kIconResource = 101;

// Started from a console, the program writes to it; started under a debugger without
// one, it gets a console of its own; otherwise it has none.
void attachToConsole();

// A wide text as UTF-8, converted by the system: at most the first 32 767 units up to a
// zero; empty when absent or when it holds invalid UTF-16 (a lone surrogate).
std::string toUtf8(const wchar_t* text);

// The arguments after the program name in a command line, split by the system's rules
// and converted with toUtf8; empty when the line cannot be split.
std::vector<std::string> argumentsFromCommandLine(const wchar_t* commandLine);

// A DWORD value of the registry, when it exists.
std::optional<DWORD> readRegistryDword(HKEY root, const wchar_t* key, const wchar_t* name);

// Whether a title bar should be dark for the user's "AppsUseLightTheme" value; none keeps
// the system's default.
std::optional<bool> darkTitleBarFor(std::optional<DWORD> appsUseLightTheme);

// Makes the window's title bar follow the user's light or dark app setting.
void applyTitleBarTheme(HWND window);

} // namespace kivo::host
