#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <cstddef>
#include <optional>

namespace kivo::phone {

// The longest body a phone may send, in characters (UTF-16 units) after decoding.
inline constexpr qsizetype kMaxBodyChars = 16384;
// No UTF-8 text of kMaxBodyChars characters takes more bytes than this; anything
// longer is refused by the HTTP layer before it is read.
inline constexpr std::size_t kMaxBodyBytes = 3 * kMaxBodyChars;

inline constexpr char kFailureReply[] = R"({"ok":false,"error":"Something went wrong. Try again."})";
inline constexpr char kAlreadyChecking[] = "The TV is already checking an account. Wait a moment.";

// Counts the characters of a UTF-8 body while it arrives, so a long body is refused
// before it is kept whole.
class BodyMeter {
public:
    void add(const char* data, std::size_t size);
    qsizetype chars() const { return _chars; }
    bool tooLong() const { return _chars > kMaxBodyChars; }

private:
    qsizetype _chars = 0;
};

enum class BodyError { TooLong, Unreadable };

// The details of a sent body: strict UTF-8, then JSON; every member becomes a trimmed
// text (null becomes empty, other values their textual form); JSON that is not an
// object gives no details.
struct ParsedBody {
    std::optional<QVariantMap> details;
    std::optional<BodyError> error;
};
ParsedBody parseBody(const QByteArray& body);

// {"ok":true,"error":null} for none, {"ok":false,"error":"…"} for a message.
QByteArray replyJson(const std::optional<QString>& message);

} // namespace kivo::phone
