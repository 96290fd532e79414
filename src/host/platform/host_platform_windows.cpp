#include "host/platform/host_platform.h"
#include "host/platform/host_rules.h"
#include "host/platform/windows_host.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <dwmapi.h>
#include <io.h>
#include <iostream>
#include <objbase.h>
#include <shellapi.h>

namespace kivo::host {

namespace {

// DWM window attributes by number: older SDK headers lack the names.
constexpr DWORD kImmersiveDarkMode = 20;
constexpr DWORD kCloak = 13;

constexpr wchar_t kPersonalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

bool usable(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// A GUI program gets no standard streams of its own: a console it attaches to or makes
// becomes their target. Streams the starter redirected (to a file or a pipe) stay as they are.
void routeStreamsToConsole(bool output, bool error) {
    if (output && std::freopen("CONOUT$", "w", stdout) == nullptr)
        _dup2(_fileno(stdout), 1);
    if (error && std::freopen("CONOUT$", "w", stderr) == nullptr)
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
}

// The top-level windows the host looks after, touched only on the UI thread.
std::vector<HWND>& knownWindows() {
    static std::vector<HWND> windows;
    return windows;
}

bool isKnown(HWND window) {
    const auto& windows = knownWindows();
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

bool isThemeChange(const MSG& message) {
    if (message.message == WM_DWMCOLORIZATIONCOLORCHANGED)
        return true;
    // Switching light and dark apps announces itself as this setting change.
    return message.message == WM_SETTINGCHANGE && message.lParam != 0 &&
           std::wcscmp(reinterpret_cast<const wchar_t*>(message.lParam), L"ImmersiveColorSet") == 0;
}

void setCloaked(HWND window, bool cloaked) {
    const BOOL value = cloaked ? TRUE : FALSE;
    DwmSetWindowAttribute(window, kCloak, &value, sizeof value);
}

void setIcon(HWND window) {
    const HINSTANCE module = GetModuleHandleW(nullptr);
    const auto load = [module](int metricX, int metricY) {
        return static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                                             GetSystemMetrics(metricX), GetSystemMetrics(metricY),
                                             LR_DEFAULTCOLOR | LR_SHARED));
    };
    if (const HICON big = load(SM_CXICON, SM_CYICON))
        SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    if (const HICON small = load(SM_CXSMICON, SM_CYSMICON))
        SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
}

std::vector<std::string> hostArguments() {
    std::vector<std::string> arguments;
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = 0;
    while ((length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) ==
               path.size() &&
           path.size() < kMaxArgumentUnits)
        path.resize(path.size() * 2);
    path.resize(length);
    arguments.push_back(toUtf8(path.c_str()));
    std::vector<std::string> rest = argumentsFromCommandLine(GetCommandLineW());
    arguments.insert(arguments.end(), rest.begin(), rest.end());
    return arguments;
}

} // namespace

void attachToConsole() {
    const bool outputSet = usable(GetStdHandle(STD_OUTPUT_HANDLE));
    const bool errorSet = usable(GetStdHandle(STD_ERROR_HANDLE));
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        routeStreamsToConsole(!outputSet, !errorSet);
        return;
    }
    if (IsDebuggerPresent() && AllocConsole())
        routeStreamsToConsole(true, true);
}

std::string toUtf8(const wchar_t* text) {
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    const std::u16string_view units = boundedArgument(reinterpret_cast<const char16_t*>(text));
    if (units.empty())
        return {};
    const auto wide = reinterpret_cast<const wchar_t*>(units.data());
    const int count = static_cast<int>(units.size());
    const int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, count, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return {};
    std::string utf8(static_cast<std::size_t>(length), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, count, utf8.data(), length, nullptr, nullptr) <= 0)
        return {};
    return utf8;
}

std::vector<std::string> argumentsFromCommandLine(const wchar_t* commandLine) {
    int count = 0;
    wchar_t** split = CommandLineToArgvW(commandLine, &count);
    if (split == nullptr)
        return {};
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(toUtf8(split[i]));
    LocalFree(split);
    return arguments;
}

std::optional<DWORD> readRegistryDword(HKEY root, const wchar_t* key, const wchar_t* name) {
    DWORD value = 0;
    DWORD size = sizeof value;
    if (RegGetValueW(root, key, name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

std::optional<bool> darkTitleBarFor(std::optional<DWORD> appsUseLightTheme) {
    if (!appsUseLightTheme)
        return std::nullopt;
    return *appsUseLightTheme == 0;
}

void applyTitleBarTheme(HWND window) {
    const std::optional<bool> dark =
        darkTitleBarFor(readRegistryDword(HKEY_CURRENT_USER, kPersonalizeKey, L"AppsUseLightTheme"));
    if (!dark)
        return;
    const BOOL value = *dark ? TRUE : FALSE;
    DwmSetWindowAttribute(window, kImmersiveDarkMode, &value, sizeof value);
}

void windowCreated(std::uintptr_t nativeWindow) {
    const auto window = reinterpret_cast<HWND>(nativeWindow);
    knownWindows().push_back(window);
    // Kept off screen (cloaked) until its first frame, so the user never sees an empty window.
    setCloaked(window, true);
    setIcon(window);
    applyTitleBarTheme(window);
}

void windowFirstFrame(std::uintptr_t nativeWindow) {
    setCloaked(reinterpret_cast<HWND>(nativeWindow), false);
}

bool nativeMessage(void* message, std::intptr_t*) {
    const MSG& msg = *static_cast<const MSG*>(message);
    if (msg.message == WM_NCDESTROY) {
        auto& windows = knownWindows();
        windows.erase(std::remove(windows.begin(), windows.end(), msg.hwnd), windows.end());
    } else if (isThemeChange(msg) && isKnown(msg.hwnd)) {
        applyTitleBarTheme(msg.hwnd);
    }
    // Qt still sees every message: the host only adds to its handling.
    return false;
}

} // namespace kivo::host

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    kivo::host::attachToConsole();
    // The UI thread is a single-threaded apartment: the shell's dialogs and drag and drop need one.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const int code = kivo::host::runHost(kivo::host::hostArguments());
    if (SUCCEEDED(com))
        CoUninitialize();
    return code;
}
