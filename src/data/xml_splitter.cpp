/*
 * Finds where an XML text arriving in chunks can be cut between the direct children of its root,
 * without building a tree or validating. The scan is a state machine that jumps from one '<' to
 * the next, tracks element depth, and reports the place just behind the root's start tag and
 * behind the latest complete child. Mode, depth, open quote and root name stay in the object
 * between calls. Each call therefore has to go on at the byte where the last one stopped, with the
 * unread bytes still in front of the new ones.
 */
#include "data/xml_splitter.h"

#include <cstring>

namespace kivo {
namespace {

// Where `pattern` starts in data[from, size), or npos.
size_t findIn(std::string_view data, qsizetype from, std::string_view pattern) {
    return data.find(pattern, size_t(from));
}

// `at` must not lie past the end of data: the subtraction is unsigned and would wrap.
bool startsWith(std::string_view data, size_t at, std::string_view prefix) {
    return data.size() - at >= prefix.size() && data.compare(at, prefix.size(), prefix) == 0;
}

// The end of a tag starting at `from` ('>' outside quoted values), or npos if not in data yet.
size_t tagEnd(std::string_view data, size_t from) {
    for (size_t i = from; i < data.size(); ++i) {
        const char c = data[i];
        if (c == '>')
            return i;
        // A '>' may stand inside an attribute value, so quoted values are jumped over whole. A
        // quote not closed yet makes the tag count as incomplete.
        if (c == '"' || c == '\'') {
            const size_t close = data.find(c, i + 1);
            if (close == std::string_view::npos)
                return std::string_view::npos;
            i = close;
        }
    }
    return std::string_view::npos;
}

bool isNameEnd(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>';
}

} // namespace

// Offsets in the result count from the start of data, not from `from`.
XmlSplitter::Scan XmlSplitter::scan(std::string_view data, qsizetype from) {
    Scan result;
    size_t i = size_t(from);
    const size_t n = data.size();
    // Leaves the scan at `at`, to be resumed there when more data has come.
    const auto stopAt = [&](size_t at) {
        result.scannedTo = qsizetype(at);
        return result;
    };
    // Skips to the end of a comment, CDATA section or instruction; a terminator that may
    // straddle the end of the data is looked for again next time.
    const auto skipTo = [&](std::string_view terminator, Mode after) {
        const size_t end = findIn(data, qsizetype(i), terminator);
        if (end == std::string_view::npos) {
            // Holds back one byte less than the terminator: with 100 bytes and a three-byte
            // terminator the next search starts at 98. The max keeps i from moving back into the
            // section's opening, whose dashes could otherwise pass for part of the end.
            i = std::max(i, n - std::min(n, terminator.size() - 1));
            return false;
        }
        i = end + terminator.size();
        _mode = after;
        return true;
    };

    while (i < n) {
        switch (_mode) {
        case Mode::Done:
            return stopAt(n);
        case Mode::Comment:
            if (!skipTo("-->", Mode::Content))
                return stopAt(i);
            continue;
        case Mode::PrologComment:
            if (!skipTo("-->", Mode::Prolog))
                return stopAt(i);
            continue;
        case Mode::CData:
            if (!skipTo("]]>", Mode::Content))
                return stopAt(i);
            continue;
        case Mode::Pi:
            if (!skipTo("?>", Mode::Content))
                return stopAt(i);
            continue;
        case Mode::PrologPi:
            if (!skipTo("?>", Mode::Prolog))
                return stopAt(i);
            continue;
        case Mode::Doctype:
            for (; i < n; ++i) {
                const char c = data[i];
                if (_quote) {
                    if (c == _quote)
                        _quote = 0;
                } else if (c == '"' || c == '\'') {
                    _quote = c;
                } else if (c == '[') {
                    // Declarations in the internal subset have a '>' of their own, which must not
                    // end the DOCTYPE.
                    _inSubset = true;
                } else if (c == ']') {
                    _inSubset = false;
                } else if (c == '>' && !_inSubset) {
                    _mode = Mode::Prolog;
                    ++i;
                    break;
                }
            }
            continue;
        case Mode::Prolog:
        case Mode::Content: {
            const void* found = std::memchr(data.data() + i, '<', n - i);
            if (!found)
                return stopAt(n);
            const size_t open = size_t(static_cast<const char*>(found) - data.data());
            // Enough bytes to tell "<![CDATA[" and "<!DOCTYPE" from the rest.
            if (n - open < 9)
                return stopAt(open);
            const bool prolog = _mode == Mode::Prolog;
            const char next = data[open + 1];
            if (next == '!') {
                if (startsWith(data, open, "<!--")) {
                    _mode = prolog ? Mode::PrologComment : Mode::Comment;
                    i = open + 4;
                } else if (!prolog && startsWith(data, open, "<![CDATA[")) {
                    _mode = Mode::CData;
                    i = open + 9;
                } else if (prolog && startsWith(data, open, "<!DOCTYPE")) {
                    _mode = Mode::Doctype;
                    i = open + 9;
                } else {
                    i = open + 2; // not XML; the piece's parser will say so
                }
                continue;
            }
            if (next == '?') {
                _mode = prolog ? Mode::PrologPi : Mode::Pi;
                i = open + 2;
                continue;
            }
            // Mode and depth change only once the whole tag is here, so an incomplete one can be
            // read again from its '<' without being counted twice.
            const size_t end = tagEnd(data, open + 1);
            if (end == std::string_view::npos)
                return stopAt(open);
            i = end + 1;
            if (next == '/') {
                if (prolog)
                    continue; // an end tag before any root: not XML
                // The root itself is not counted: its children open at depth 0, so a child's end
                // tag brings the depth back to 0 and allows a cut, while the root's own end tag
                // gives -1 and ends the scan.
                if (--_depth < 0) {
                    _mode = Mode::Done;
                    return stopAt(n);
                }
                if (_depth == 0)
                    result.lastCut = qsizetype(i);
                continue;
            }
            // A self-closing tag leaves the depth alone; at depth 0 it is a complete child, and so
            // a cut, by itself.
            const bool empty = data[end - 1] == '/';
            if (prolog) {
                size_t nameEnd = open + 1;
                while (nameEnd < end && !isNameEnd(data[nameEnd]))
                    ++nameEnd;
                _rootName.assign(data.substr(open + 1, nameEnd - open - 1));
                result.prologueEnd = qsizetype(i);
                // A self-closing root has no children, so there is nothing left to cut.
                _mode = empty ? Mode::Done : Mode::Content;
                if (empty)
                    return stopAt(n);
                continue;
            }
            if (!empty)
                ++_depth;
            else if (_depth == 0)
                result.lastCut = qsizetype(i);
            continue;
        }
        }
    }
    return stopAt(i);
}

} // namespace kivo
