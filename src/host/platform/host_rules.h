#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kivo::host {

// The longest argument the host converts, in UTF-16 units: the longest command line
// Windows hands a process. Anything beyond is cut off.
inline constexpr std::size_t kMaxArgumentUnits = 32767;

// The part of a wide argument the host converts: up to its first zero unit and at most
// kMaxArgumentUnits units. An absent argument is empty.
std::u16string_view boundedArgument(const char16_t* text);

// The exit code of the process for the application's own: 0 when it ended normally,
// 1 for any failure, so that scripts and installers see only the two.
int hostExitCode(int applicationCode);

// UTF-8 arguments (program name first) in the argc/argv shape the application's entry
// routine takes. The strings live as long as this object.
class ArgumentVector {
public:
    explicit ArgumentVector(std::vector<std::string> arguments);
    ArgumentVector(const ArgumentVector&) = delete;
    ArgumentVector& operator=(const ArgumentVector&) = delete;

    int count() const { return static_cast<int>(_arguments.size()); }
    // Null-terminated, as C's argv.
    char** values() { return _pointers.data(); }

private:
    std::vector<std::string> _arguments;
    std::vector<char*> _pointers;
};

} // namespace kivo::host
