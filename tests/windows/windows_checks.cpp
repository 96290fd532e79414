// The Windows side of the host, run on Windows or under wine.
#include "checks.h"
#include "host/platform/host_rules.h"
#include "host/platform/windows_host.h"
#include "kivo_version.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using kivo::host::kMaxArgumentUnits;

// Copies unit by unit, which is enough because wchar_t is 16 bits on Windows: a surrogate pair
// stays two units, and a lone surrogate in a test table reaches the host unchanged.
std::wstring widen(const std::u16string& text) {
    return std::wstring(text.begin(), text.end());
}

// Checks the conversion of one argument. An unpaired surrogate anywhere empties the whole result
// instead of being replaced or skipped, so "a", a lone low surrogate and "b" give "" and not "ab".
void testToUtf8() {
    struct Case {
        const char* name;
        std::optional<std::u16string> text;
        std::string expected;
    };
    // The limit counts UTF-16 units, not characters or UTF-8 bytes. With limit - 1 letters before
    // a pair, only its first half fits and the result is empty; with limit - 2 letters both halves
    // fit and the result has limit + 2 bytes.
    const std::size_t limit = kMaxArgumentUnits;
    const std::vector<Case> cases{
        {"absent", std::nullopt, ""},
        {"empty", u"", ""},
        {"ascii", u"--play", "--play"},
        {"greek", u"\u03a9", "\xce\xa9"},
        {"persian", u"\u0633\u0644\u0627\u0645", "\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85"},
        {"surrogate pair", u"\U0001F600", "\xf0\x9f\x98\x80"},
        {"lone high surrogate", std::u16string(1, char16_t(0xD800)), ""},
        {"lone low surrogate", u"a" + std::u16string(1, char16_t(0xDC00)) + u"b", ""},
        {"pair the wrong way round", std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, ""},
        {"cut at the first zero", std::u16string(u"ab\0cd", 5), "ab"},
        {"cut at the limit", std::u16string(limit + 10, u'a'), std::string(limit, 'a')},
        // The limit splits the pair: what is left ends in a lone surrogate.
        {"pair across the limit", std::u16string(limit - 1, u'a') + u"\U0001F600", ""},
        {"pair just inside the limit", std::u16string(limit - 2, u'a') + u"\U0001F600",
         std::string(limit - 2, 'a') + "\xf0\x9f\x98\x80"},
    };
    for (const Case& c : cases) {
        // The wide copy lives in a local so that its pointer stays valid during the call. An
        // absent text is handed over as a null pointer, which keeps it a separate case from the
        // empty string.
        const std::wstring wide = c.text ? widen(*c.text) : std::wstring();
        const std::string got = kivo::host::toUtf8(c.text ? wide.c_str() : nullptr);
        // Hex makes unprintable bytes visible in a failure, and 16 bytes are enough to tell cases
        // apart without printing the texts that are as long as the limit.
        check(got == c.expected, std::string("toUtf8: ") + c.name + " gave " + hex(got.substr(0, 16)));
    }
}

// Checks how a whole command line is split and converted. The expected lists leave out the program
// name, so a line holding only the program, and an empty line, both give an empty list.
void testCommandLine() {
    struct Case {
        const char* name;
        std::u16string line;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {"program only", u"KivoPlayer.exe", {}},
        {"empty line", u"", {}},
        {"options in order", u"KivoPlayer.exe --play live:12 --start 60", {"--play", "live:12", "--start", "60"}},
        {"quoted program and argument", u"\"C:\\Program Files\\Kivo\\KivoPlayer.exe\" \"two words\" x",
         {"two words", "x"}},
        {"empty argument kept", u"KivoPlayer.exe a \"\" b", {"a", "", "b"}},
        {"backslashes before a quote", u"KivoPlayer.exe a\\\\\\\"b c:\\dir\\", {"a\\\"b", "c:\\dir\\"}},
        {"unicode", u"KivoPlayer.exe \u03a9\U0001F600 \u0633\u0644\u0627\u0645",
         {"\xce\xa9\xf0\x9f\x98\x80", "\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85"}},
        {"unconvertible argument is empty in its place",
         u"KivoPlayer.exe a x" + std::u16string(1, char16_t(0xD800)) + u" b", {"a", "", "b"}},
    };
    for (const Case& c : cases) {
        const std::wstring line = widen(c.line);
        check(kivo::host::argumentsFromCommandLine(line.c_str()) == c.expected,
              std::string("command line: ") + c.name);
    }
}

void testTitleBarTheme() {
    // The value says whether apps use the light theme, so 0 means dark and any other number, such
    // as 2, means light. Without a value there is no answer, which differs from false.
    const std::vector<std::pair<std::optional<DWORD>, std::optional<bool>>> cases{
        {std::nullopt, std::nullopt}, {0, true}, {1, false}, {2, false}};
    for (const auto& [value, dark] : cases)
        check(kivo::host::darkTitleBarFor(value) == dark,
              "title bar for " + (value ? std::to_string(*value) : std::string("no value")));

    // The registry read, against a key of the test's own.
    const wchar_t* key = L"Software\\KivoPlayerTest\\Personalize";
    HKEY handle = nullptr;
    // RegCreateKeyExW opens the key if it already exists, so remains of an interrupted run don't
    // fail this step.
    check(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr) ==
              ERROR_SUCCESS,
          "registry: test key created");
    const DWORD dark = 0;
    RegSetValueExW(handle, L"AppsUseLightTheme", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dark), sizeof dark);
    const wchar_t text[] = L"0";
    // The text "0" with its terminator takes 4 bytes, the same as a DWORD, so its size alone
    // doesn't give it away: the read has to look at the value's type to refuse it.
    RegSetValueExW(handle, L"AsText", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
    RegCloseKey(handle);
    // Compared with DWORD(0) rather than tested for truth: an empty optional is not equal to 0, so
    // a failed read can't pass for the stored zero.
    check(kivo::host::readRegistryDword(HKEY_CURRENT_USER, key, L"AppsUseLightTheme") == DWORD(0),
          "registry: value read");
    check(!kivo::host::readRegistryDword(HKEY_CURRENT_USER, key, L"Missing"), "registry: missing value");
    check(!kivo::host::readRegistryDword(HKEY_CURRENT_USER, key, L"AsText"), "registry: text is no DWORD");
    check(!kivo::host::readRegistryDword(HKEY_CURRENT_USER, L"Software\\KivoPlayerTest\\Nowhere", L"X"),
          "registry: missing key");
    // Deletes from the test's parent key down, so neither Personalize nor the key above it stays
    // in the user's registry.
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\KivoPlayerTest");
}

// Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
// vector, which then shows up as failed header checks.
std::vector<unsigned char> readFile(const char* path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Reads a value at a byte offset. memcpy is used because a header field need not be aligned for T,
// and an offset whose value would run past the end gives zero, so a short file fails a comparison
// instead of being read out of bounds.
template <typename T> T at(const std::vector<unsigned char>& bytes, std::size_t offset) {
    T value{};
    if (offset + sizeof(T) <= bytes.size())
        std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// Walks the PE header by hand from the file's bytes: the 4 bytes at 0x3c give the offset of the
// signature, and the other fields are found relative to it.
void testExecutableHeader(const char* player) {
    const std::vector<unsigned char> image = readFile(player);
    const auto pe = at<std::uint32_t>(image, 0x3c);
    check(at<std::uint32_t>(image, pe) == 0x00004550, "header: PE signature");
    check(at<std::uint16_t>(image, pe + 4) == IMAGE_FILE_MACHINE_AMD64, "header: x64 machine");
    // The signature takes 4 bytes and the file header 20, so the optional header starts 24 bytes
    // on. The subsystem field lies 68 bytes into it.
    const std::size_t optional = pe + 24;
    check(at<std::uint16_t>(image, optional) == IMAGE_NT_OPTIONAL_HDR64_MAGIC, "header: 64-bit image");
    check(at<std::uint16_t>(image, optional + 68) == IMAGE_SUBSYSTEM_WINDOWS_GUI, "header: GUI subsystem");
}

// Copies a resource out of the module, so the text outlives FreeLibrary. The size comes from
// SizeofResource because resource data has no terminator and an icon group contains zero bytes. A
// missing resource gives an empty string.
std::string resourceText(HMODULE module, LPCWSTR type, LPCWSTR name) {
    const HRSRC found = FindResourceW(module, name, type);
    if (found == nullptr)
        return {};
    const auto* data = static_cast<const char*>(LockResource(LoadResource(module, found)));
    return data != nullptr ? std::string(data, SizeofResource(module, found)) : std::string();
}

// Looks a name up in one fixed language and code page table of the version block. The pointer that
// comes back points into the block, so the text is copied; a missing name or an empty value gives
// an empty string.
std::wstring versionString(const std::vector<char>& block, const wchar_t* name) {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
    if (!VerQueryValueW(block.data(), path.c_str(), &value, &length) || length == 0)
        return {};
    return std::wstring(static_cast<const wchar_t*>(value));
}

void testResources(const char* player) {
    // Loaded as data, the player's entry point doesn't run and its imports aren't resolved; only
    // its resources are reachable.
    const HMODULE module =
        LoadLibraryExA(player, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    check(module != nullptr, "resources: the player loads as data");
    if (module == nullptr)
        return;

    // The icon group: a 6-byte header, then 14 bytes per image (width 0 means 256).
    const std::string group = resourceText(module, RT_GROUP_ICON, MAKEINTRESOURCEW(kivo::host::kIconResource));
    // Byte 4 is the low byte of the image count, and the entries start at 6, 20, 34 and so on. The
    // cast matters for width 128, which a signed char would turn into -128. The sizes are compared
    // as a list, so their order in the resource counts too.
    std::vector<int> sizes;
    for (std::size_t i = 0; group.size() >= 6 && i < static_cast<unsigned char>(group[4]); ++i) {
        const std::size_t entry = 6 + i * 14;
        if (entry < group.size())
            sizes.push_back(group[entry] == 0 ? 256 : static_cast<unsigned char>(group[entry]));
    }
    check(sizes == std::vector<int>{16, 24, 32, 48, 64, 128, 256}, "resources: icon 101 in seven sizes");

    const std::string manifest = resourceText(module, RT_MANIFEST, MAKEINTRESOURCEW(1));
    for (const char* wanted : {"PerMonitorV2", "level=\"asInvoker\"", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"})
        check(manifest.find(wanted) != std::string::npos, std::string("manifest: ") + wanted);
    const std::string identity = "version=\"" KIVO_VERSION "." + std::to_string(KIVO_BUILD_NUMBER) + "\"";
    check(manifest.find(identity) != std::string::npos, "manifest: " + identity);
    FreeLibrary(module);

    DWORD ignored = 0;
    // A size of 0 means there is no version block. The second call is then skipped and the
    // function returns before anything queries the empty buffer.
    const DWORD size = GetFileVersionInfoSizeA(player, &ignored);
    std::vector<char> block(size);
    check(size > 0 && GetFileVersionInfoA(player, 0, size, block.data()), "version: block present");
    if (size == 0)
        return;
    const std::vector<std::pair<const wchar_t*, std::wstring>> strings{
        {L"ProductName", L"Kivo Player"},         {L"FileDescription", L"Kivo Player"},
        {L"InternalName", L"KivoPlayer"},         {L"OriginalFilename", L"KivoPlayer.exe"},
        {L"ProductVersion", L"" KIVO_FULL_VERSION}, {L"FileVersion", L"" KIVO_FULL_VERSION},
    };
    for (const auto& [name, expected] : strings) {
        const std::wstring got = versionString(block, name);
        check(got == expected, "version: " + std::string(name, name + std::wcslen(name)));
    }
    // Stays null if the query fails, which the check below tests before it reads any field.
    void* fixed = nullptr;
    UINT length = 0;
    VerQueryValueW(block.data(), L"\\", &fixed, &length);
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    // MAKELONG takes the low word first, so 1.2 is stored as 0x00010002, with patch and build
    // packed the same way in the second half. Each part has 16 bits.
    check(info != nullptr && info->dwFileVersionMS == MAKELONG(KIVO_VERSION_MINOR, KIVO_VERSION_MAJOR) &&
              info->dwFileVersionLS == MAKELONG(KIVO_BUILD_NUMBER, KIVO_VERSION_PATCH) &&
              info->dwProductVersionMS == info->dwFileVersionMS && info->dwProductVersionLS == info->dwFileVersionLS,
          "version: " KIVO_VERSION "." + std::to_string(KIVO_BUILD_NUMBER));
}

// What is left of a finished player process; the lines carry no line ends.
struct Run {
    DWORD exitCode = 0;
    std::vector<std::string> lines;
};

// Starts the player with a command line the way Explorer or a console would, its
// standard output on a pipe.
std::optional<Run> runPlayer(const char* player, const std::u16string& arguments, const char* probeExit) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return std::nullopt;
    // Both ends were created inheritable. Only the write end is meant for the child, so the read
    // end is taken out of inheritance.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    // Set in this process because the child is started with a null environment block and so
    // inherits ours. Each run overwrites the value of the one before.
    SetEnvironmentVariableA("KIVO_PROBE_EXIT", probeExit);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    const std::string path(player);
    // The quotes keep a path with spaces in one piece, since CreateProcessW takes the program from
    // this line. The path is widened byte by byte, which fits ASCII paths. The string is not const
    // because CreateProcessW may write into it.
    std::wstring line = L"\"" + std::wstring(path.begin(), path.end()) + L"\" " + widen(arguments);
    PROCESS_INFORMATION process{};
    const BOOL started =
        CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    // The pipe reports its end only when every write handle is closed. With this copy left open,
    // the read loop below would never finish.
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        return std::nullopt;
    }
    std::string output;
    char buffer[4096];
    DWORD read = 0;
    // Reads before waiting for the process: a child that fills the pipe blocks until someone
    // reads, and waiting first would then hang both sides.
    while (ReadFile(readEnd, buffer, sizeof buffer, &read, nullptr) && read > 0)
        output.append(buffer, read);
    CloseHandle(readEnd);
    // The output can end before the process does, and the exit code is final only once the process
    // has ended.
    WaitForSingleObject(process.hProcess, INFINITE);
    Run run;
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::size_t start = 0;
    // Splits at line feeds and drops the carriage return that text mode output puts before them.
    // Text after the last line feed is not kept.
    for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string text = output.substr(start, end - start);
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        run.lines.push_back(text);
    }
    return run;
}

// Runs the player with the probe as its application, which prints one "arg" line in hex per
// argument and then the terminator line. The exit code asked of the probe passes through the host,
// so 7 comes back as 1.
void testPlayerRuns(const char* player) {
    struct Case {
        const char* name;
        std::u16string arguments;
        const char* applicationExit;
        DWORD expectedExit;
        std::vector<std::string> expectedArguments; // after the program name
    };
    const std::vector<Case> cases{
        {"no arguments, normal end", u"", "0", 0, {}},
        {"arguments in order, as UTF-8", u"--demo \"two words\" \u03a9\U0001F600", "0", 0,
         {"--demo", "two words", "\xce\xa9\xf0\x9f\x98\x80"}},
        {"empty argument kept", u"--play live:1 \"\"", "0", 0, {"--play", "live:1", ""}},
        {"application failure ends with 1", u"x", "1", 1, {"x"}},
        {"any other failure ends with 1 too", u"", "7", 1, {}},
    };
    for (const Case& c : cases) {
        const std::string name = std::string("player run: ") + c.name;
        const std::optional<Run> run = runPlayer(player, c.arguments, c.applicationExit);
        check(run.has_value(), name + ": started");
        if (!run)
            continue;
        check(run->exitCode == c.expectedExit, name + ": exit code " + std::to_string(run->exitCode));
        // Hex keeps spaces and non-ASCII bytes unambiguous, and an empty argument still has its
        // own line, "arg " with nothing after it.
        std::vector<std::string> expected{"arg " + hex("KivoPlayer.exe")};
        for (const std::string& argument : c.expectedArguments)
            expected.push_back("arg " + hex(argument));
        expected.push_back("terminated 1");
        std::vector<std::string> got = run->lines;
        // The program name is the full path: compare its file name only.
        const std::string suffix = expected.front().substr(4);
        // The 14 characters of the file name are 28 hex digits, compared with the end of the first
        // line. The size test comes first so that the subtraction can't wrap. A line that doesn't
        // match stays as it is and fails the comparison below.
        if (!got.empty() && got.front().size() >= suffix.size() &&
            got.front().compare(got.front().size() - suffix.size(), suffix.size(), suffix) == 0)
            got.front() = expected.front();
        check(got == expected, name + ": arguments");
    }
}

} // namespace

// The first three tests need no file; the others work on the executable at the given path. A
// failed check doesn't stop the run, and results reach main only through the counters behind
// check.
void runWindowsChecks(const char* player) {
    testToUtf8();
    testCommandLine();
    testTitleBarTheme();
    testExecutableHeader(player);
    testResources(player);
    testPlayerRuns(player);
}
