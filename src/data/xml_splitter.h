#pragma once

#include <QtGlobal>
#include <string>
#include <string_view>

namespace kivo {

// Finds the places in an XML document, read front to back in pieces, where it can be
// cut between two children of the root element: each piece between two such cuts then
// parses on its own once it is given the document's prologue (everything up to and
// including the root's start tag) in front and the root's end tag behind. This is what
// lets a guide be parsed on several cores at once.
//
// It is a lexer, not a parser: it knows comments, CDATA sections, processing
// instructions, the document type declaration, quoted attribute values and element
// depth, which is all that decides where a cut is safe. It checks nothing; a document
// that is not well-formed is still reported by the parsers of its pieces.
class XmlSplitter {
public:
    struct Scan {
        qsizetype lastCut = -1;     // the last cut found in this scan, or -1
        qsizetype scannedTo = 0;    // everything before this is scanned; resume here
        qsizetype prologueEnd = -1; // set by the scan that passed the root's start tag
    };

    // Scans data[from, size) on from the state the previous scan left (offsets are
    // within `data`; after the caller drops a prefix it shifts `from` to match). Stops
    // early at a token that is not complete yet.
    Scan scan(std::string_view data, qsizetype from);

    bool rootSeen() const {
        return _mode != Mode::Prolog && _mode != Mode::PrologComment && _mode != Mode::PrologPi &&
               _mode != Mode::Doctype;
    }
    const std::string& rootName() const { return _rootName; }

private:
    enum class Mode { Prolog, PrologComment, PrologPi, Doctype, Content, Comment, CData, Pi, Done };

    Mode _mode = Mode::Prolog;
    int _depth = 0;         // open elements inside the root
    char _quote = 0;        // the open quote inside the document type declaration
    bool _inSubset = false; // inside the declaration's [ ... ]
    std::string _rootName;
};

} // namespace kivo
