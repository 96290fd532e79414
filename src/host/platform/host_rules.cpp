/*
 * Bounds wide arguments, reduces exit codes to two values and exposes owned strings as argv.
 */
#include "host/platform/host_rules.h"

#include <utility>

namespace kivo::host {

std::u16string_view boundedArgument(const char16_t* text) {
    if (text == nullptr)
        return {};
    std::size_t length = 0;
    // The cap is tested first, so unterminated text is not read past it.
    while (length < kMaxArgumentUnits && text[length] != u'\0')
        ++length;
    return {text, length};
}

int hostExitCode(int applicationCode) {
    return applicationCode == 0 ? 0 : 1;
}

ArgumentVector::ArgumentVector(std::vector<std::string> arguments) : _arguments(std::move(arguments)) {
    _pointers.reserve(_arguments.size() + 1);
    // Taken after the move, since a short string's characters may move with it.
    for (std::string& argument : _arguments)
        _pointers.push_back(argument.data());
    _pointers.push_back(nullptr);
}

} // namespace kivo::host
