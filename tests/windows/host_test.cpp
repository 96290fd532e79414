// The host's rules, as plain tables: built natively for the rules every system shares,
// and cross-compiled for Windows x64 (run under wine) for the Windows side, including
// KivoPlayer.exe itself: its resources, its PE header and the arguments it hands on.
//   host_test                     the shared rules
//   host_windows_test.exe KivoPlayer.exe  everything, on Windows or under wine
//   host_windows_test.exe --ready         prints a marker: wine can run programs
#include "checks.h"
#include "host/platform/host_rules.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

int passed = 0;
int failed = 0;

std::u16string repeated(std::size_t count, char16_t unit) {
    return std::u16string(count, unit);
}

void testBoundedArgument() {
    struct Case {
        const char* name;
        std::optional<std::u16string> text; // none: an absent argument
        std::size_t expected;
    };
    const std::size_t limit = kivo::host::kMaxArgumentUnits;
    const std::vector<Case> cases{
        {"absent", std::nullopt, 0},
        {"empty", u"", 0},
        {"plain", u"--demo", 6},
        {"cut at the first zero", std::u16string(u"ab\0cd", 5), 2},
        {"one below the limit", repeated(limit - 1, u'a'), limit - 1},
        {"longer than the limit", repeated(limit + 100, u'a'), limit},
    };
    for (const Case& c : cases) {
        const char16_t* text = c.text ? c.text->c_str() : nullptr;
        check(kivo::host::boundedArgument(text).size() == c.expected, std::string("bounded: ") + c.name);
    }
    // Exactly the limit with no terminator after it: nothing past the limit is read
    // (a sanitizer build sees a read past the end).
    const std::vector<char16_t> full(limit, u'x');
    check(kivo::host::boundedArgument(full.data()).size() == limit, "bounded: the limit without terminator");
}

void testExitCodes() {
    const std::vector<std::pair<int, int>> cases{{0, 0}, {1, 1}, {7, 1}, {-1, 1}, {255, 1}};
    for (const auto& [application, expected] : cases)
        check(kivo::host::hostExitCode(application) == expected,
              "exit code for " + std::to_string(application));
}

void testArgumentVector() {
    const std::vector<std::vector<std::string>> cases{
        {},
        {"KivoPlayer"},
        {"KivoPlayer", "--demo", "", "two words", "\xce\xa9"},
    };
    for (const auto& arguments : cases) {
        kivo::host::ArgumentVector argv(arguments);
        const std::string name = "argv of " + std::to_string(arguments.size());
        check(argv.count() == static_cast<int>(arguments.size()), name + ": count");
        check(argv.values()[argv.count()] == nullptr, name + ": terminated");
        for (std::size_t i = 0; i < arguments.size(); ++i)
            check(argv.values()[i] == arguments[i], name + ": argument " + std::to_string(i));
    }
}

} // namespace

void check(bool ok, const std::string& what) {
    if (ok) {
        ++passed;
        return;
    }
    ++failed;
    std::printf("FAIL: %s\n", what.c_str());
}

std::string hex(const std::string& bytes) {
    std::string out;
    char digits[3];
    for (const char c : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(c));
        out += digits;
    }
    return out;
}

int main(int argc, char** argv) {
#ifdef _WIN32
    if (argc == 2 && std::string(argv[1]) == "--ready") {
        std::printf("kivo-wine-ready\n");
        return 0;
    }
#endif
    testBoundedArgument();
    testExitCodes();
    testArgumentVector();
#ifdef _WIN32
    if (argc < 2) {
        std::printf("usage: host_windows_test.exe PATH_TO_KivoPlayer.exe\n");
        return 2;
    }
    runWindowsChecks(argv[1]);
#else
    (void)argc;
    (void)argv;
#endif
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
