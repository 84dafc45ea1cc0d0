// kxnodeclassw_reader.cpp - reading XML nodes through the cursor of a FileStoreW.
//
// The reader recurses once per nested tag. Each call knows the depth of the node it fills, counted from the
// root of the tree, and a tag deeper than kMaxDepth is refused, so a crafted file with a very deep nesting
// ends in a clear error instead of a stack overflow; the trees it builds can then be printed, copied and
// destroyed by the recursive walks of the other files within the same bound.
//
// A tag's name and attributes are gathered in the read's scratch and kept as one packed record; a multi-line
// text whose pieces need no decoding is kept packed too (kxnodeclassw_p.h). The tokens are read into strings
// of the scratch, so reading a tag allocates its node and its block and little else.
#include "support/kxnodeclassw.h"
#include "support/kxnodeclassw_p.h"

#include "core/char16.h"
#include "core/numbercheck.h"
#include "support/filestorew.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

bool tokenIs(const StrStoreW& token, char16_t c) noexcept { return token.length == 1 && token.buffer[0] == c; }

// " near/on line " and the cursor's line number.
std::u16string nearLine(const FileStoreW& source) { return u" near/on line " + decimalText(source.cursor.line); }

// Comments and CDATA sections: the markers around their text and what a missing end records.
struct EnclosedKind {
    const char16_t* start;
    const char16_t* end;
    std::uint32_t nodeFlag;
    int errorId;
    const char16_t* errorText;
    int result;
};

constexpr EnclosedKind kComment = {u"<!--", u"-->", KXNodeClassW::kFlagComment, KXNodeClassW::kErrOpenComment,
                                   u"KXNodeClassW::loadNodeTree(): missing '-->' after '<!--'",
                                   KXNodeClassW::kLoadOpenComment};
constexpr EnclosedKind kCData = {u"<![CDATA[", u"]]>", KXNodeClassW::kFlagCData, KXNodeClassW::kErrOpenCData,
                                 u"KXNodeClassW::loadNodeTree(): missing ']]>' after '<![CDATA['",
                                 KXNodeClassW::kLoadOpenCData};

// A list read whole rarely grows again, so it keeps exactly its entries: the room a first block leaves for
// growth (30 slots) is a large part of a small node's memory. Giving it back is optional: when the smaller
// block cannot be had, the list keeps the one it has.
template <class T>
void fitToEntries(PointerArrayManagerT<T>& list) {
    try {
        list.shrinkArrayLength();
    } catch (const EOutOfMemoryError&) {
        // the list is as it was
    }
}

}  // namespace

struct KXNodeClassW::ReadScratch {
    // Made on the first tag, so a read that fails before it allocates nothing here.
    std::optional<StrStoreW> token;
    std::optional<StrStoreW> name;
    std::u16string texts;                  ///< the packed texts of the tag being read
    std::vector<std::uint32_t> lengths;    ///< two a entry: name, value (kPackedNoValue: none)

    StrStoreW& tokenString() {
        if (!token) token.emplace();
        return *token;
    }
    StrStoreW& nameString() {
        if (!name) name.emplace();
        return *name;
    }
    void addEntry(const StrStoreW& entryName, const StrStoreW* value) {
        lengths.push_back(entryName.length);
        lengths.push_back(value ? value->length : kxnode::kPackedNoValue);
        texts.append(entryName.view());
        texts.push_back(0);
        if (value) {
            texts.append(value->view());
            texts.push_back(0);
        }
    }
};

ErrorStoreW& KXNodeClassW::errorStore() {
    if (!errors) errors = std::make_unique<ErrorStoreW>();
    return *errors;
}

void KXNodeClassW::recordError(int id, const char16_t* text) { errorStore().addError(id, text); }

void KXNodeClassW::addErrorsOf(const KXNodeClassW& child) {
    if (child.errors && child.errors->hasError) errorStore() += *child.errors;
}

int KXNodeClassW::depthInTree() const noexcept {
    int depth = 0;
    for (const KXNodeClassW* p = parent; p; p = p->parent) ++depth;
    return depth;
}

int KXNodeClassW::loadNodeTree(FileStoreW& source, std::uint32_t flags) {
    ReadScratch scratch;
    return loadNodeTreeAt(source, flags, depthInTree(), scratch);
}

int KXNodeClassW::loadNodeTreeAsChildren(KXNodeClassW& node, FileStoreW& source, std::uint32_t flags) {
    ReadScratch scratch;
    return loadNodeTreeAsChildrenAt(node, source, flags, node.depthInTree(), scratch);
}

int KXNodeClassW::loadFromFile(const char16_t* name, std::uint32_t flags) {
    FileStoreW store;
    if (loadFileEx(store, name, u"rb", -1, FileStoreW::kLoadSniffCharset) != 1) {
        errors.reset();
        if (store.errors) errorStore() += *store.errors;
        return kLoadFileUnreadable;
    }
    return loadNodeTree(store, flags | kLoadStart);
}

int KXNodeClassW::loadNodeTreeAsChildrenAt(KXNodeClassW& node, FileStoreW& source, std::uint32_t flags, int depth,
                                           ReadScratch& scratch) {
    flags &= ~kLoadAsChildren;
    KXNodeClassW* last = nullptr;
    int result = kLoadRead;
    for (;;) {
        try {
            last = node.addChild(nullptr, 0);
        } catch (const Exception&) {
            last = nullptr;
        } catch (const std::bad_alloc&) {
            last = nullptr;
        }
        if (!last) {
            node.recordError(kErrLoadingChild, u"loadNodeTreeAsChildren(): error loading child");
            return kLoadAddChildFailed;
        }
        result = last->loadNodeTreeAt(source, flags, depth + 1, scratch);
        if (result != kLoadRead) break;
        flags &= ~kLoadStart;
        if (last->type == kTypeSkipped) node.removeChild(last);
    }
    if (result < 0 || result == kLoadAtEndTag) {
        node.addErrorsOf(*last);
        node.recordError(kErrLoadingChild, u"loadNodeTreeAsChildren(): error loading child");
    }
    node.removeChild(last);
    return result;
}

int KXNodeClassW::loadNodeTreeAt(FileStoreW& source, std::uint32_t flags, int depth, ReadScratch& scratch) {
    if (flags & kLoadAsChildren) return loadNodeTreeAsChildrenAt(*this, source, flags, depth, scratch);
    errors.reset();

    if (flags & kLoadStart) {
        source.cursor.extent = -1;
        source.cursor.line = 1;
        source.cursor.column = -1;
        source.skipWhiteSpace();
        if (source.matchAtCursor(u"<?xml", 0)) {
            // The declaration's content (version, encoding) is not looked at; the file was decoded already.
            StrStoreExW declaration;
            if (!source.readToStringOnLine(declaration, u"?>", FileStoreW::kOnCursorLine)) return kLoadBadDeclaration;
            source.skipWhiteSpace();
        }
    }
    if (source.atEnd()) return kLoadAtEnd;

    for (const EnclosedKind* kind : {&kComment, &kCData}) {
        if (!source.matchAtCursor(kind->start, FileStoreW::kMatchMovePast)) continue;
        this->flags |= kind->nodeFlag;
        // Comment and CDATA text stays raw: no references are decoded.
        if (source.stringLaterOnLine(kind->end, FileStoreW::kOnCursorLine)) {
            setType(kTypeTextOne);
            textOne_.text = std::make_unique<StrStoreExW>();
            source.readToStringOnLine(*textOne_.text, kind->end, FileStoreW::kOnCursorLine);
            return kLoadRead;
        }
        setType(kTypeTextMulti);
        textMulti_.lines = std::make_unique<FileStoreW>();
        const bool ranOut = source.readToString(textMulti_.lines.get(), kind->end, FileStoreW::kOnCursorLine) ==
                            FileStoreW::kReadRanOut;
        fitToEntries(*textMulti_.lines);
        if (ranOut) {
            recordError(kind->errorId, kind->errorText);
            return kind->result;
        }
        return kLoadRead;
    }

    if (source.charAtCursor() != u'<') {
        if (source.charLaterOnLine(u'<', FileStoreW::kOnCursorLine)) {
            setType(kTypeTextOne);
            textOne_.text = std::make_unique<StrStoreExW>();
            source.readToCharOnLine(textOne_.text.get(), u'<', FileStoreW::kOnCursorLine);
            textOne_.text->decodeEntities();
            return kLoadRead;
        }
        // Up to the next "<" across lines; the part before it stays open as the last line. Running into the
        // end of the input is no error for text.
        if (readPackedText(source)) return kLoadRead;
        setType(kTypeTextMulti);
        textMulti_.lines = std::make_unique<FileStoreW>();
        source.readToChar(textMulti_.lines.get(), u'<', FileStoreW::kOnCursorLine | FileStoreW::kAddDecodeEntities);
        fitToEntries(*textMulti_.lines);
        return kLoadRead;
    }

    if (source.peekNextChar(FileStoreW::kPeekSkipSpace) == u'/') return kLoadAtEndTag;
    return readTag(source, flags & ~kLoadStart, depth, scratch);
}

// A multi-line text up to the next "<" whose pieces hold no "&" and no line break (the white space between
// tags, mostly) is kept as a PackedLines block: the pieces are those readToChar would add to a store, found
// by the same walk, and the cursor is moved by readToChar itself. False, with nothing read, for any other text.
bool KXNodeClassW::readPackedText(FileStoreW& source) {
    std::u16string joined;
    std::uint32_t pieces = 0;
    bool lastOpen = false;
    auto addPiece = [&](std::u16string_view piece) {
        if (pieces++ != 0) joined.push_back(u'\n');
        joined.append(piece);
        return piece.find_first_of(u"&\r\n") == std::u16string_view::npos;
    };
    std::uint32_t c = source.cursor.column < 1 ? 0 : static_cast<std::uint32_t>(source.cursor.column - 1);
    for (std::uint32_t l = static_cast<std::uint32_t>(source.cursor.line) - 1; l < source.inarray; ++l, c = 0) {
        const std::u16string_view line = source[l]->view();
        c = std::min<std::uint32_t>(c, static_cast<std::uint32_t>(line.size()));
        const std::size_t at = line.find(u'<', c);
        if (at == std::u16string_view::npos) {
            if (!addPiece(line.substr(c))) return false;
            continue;
        }
        if (at != 0) {
            if (!addPiece(line.substr(c, at - c))) return false;
            lastOpen = true;
        }
        break;
    }

    if (const std::uintptr_t word = pieces ? kxnode::inlineLinesWord(joined, lastOpen) : 0) {
        freePayload();
        payload_ = word;
    } else {
        void* block = ::operator new(sizeof(kxnode::PackedLines) + joined.size() * sizeof(char16_t));
        auto* packed = new (block) kxnode::PackedLines();
        packed->units = static_cast<std::uint32_t>(joined.size());
        packed->pieces = pieces;
        packed->lastOpen = lastOpen ? 1 : 0;
        if (!joined.empty()) {
            std::memcpy(reinterpret_cast<char16_t*>(packed + 1), joined.data(), joined.size() * sizeof(char16_t));
        }
        freePayload();
        payload_ = reinterpret_cast<std::uintptr_t>(block) | kTypeTextMulti;
    }
    type = kTypeTextMulti;
    isTag = 0;
    source.readToChar(nullptr, u'<', FileStoreW::kOnCursorLine);
    return true;
}

// The cursor is on the "<" of a start tag.
int KXNodeClassW::readTag(FileStoreW& source, std::uint32_t flags, int depth, ReadScratch& scratch) {
    StrStoreW& token = scratch.tokenString();
    source.readToken(token, FileStoreW::kTokenPlainName);   // the "<"
    source.readToken(token, FileStoreW::kTokenXmlName);
    if (depth > kMaxDepth) {
        const std::u16string text = u"KXNodeClassW::loadNodeTree(): tag \"" + token.toU16String() +
                                    u"\" nested more than " + decimalText(kMaxDepth) + u" levels deep" +
                                    nearLine(source);
        recordError(kErrTooDeep, text.c_str());
        return kLoadTooDeep;
    }
    // The entries are gathered in the scratch and become the tag's packed record once the start tag is read
    // (or found faulty); the children below read into the same scratch afterwards.
    scratch.texts.clear();
    scratch.lengths.clear();
    scratch.addEntry(token, nullptr);
    const std::size_t nameUnits = token.length;
    auto tagNameText = [&scratch, nameUnits] { return scratch.texts.substr(0, nameUnits); };
    auto keepEntries = [&] {
        adoptPackedTag(scratch.lengths.data(), static_cast<std::uint32_t>(scratch.lengths.size() / 2),
                       scratch.texts);
    };

    StrStoreW& name = scratch.nameString();
    for (;;) {
        bool quotedName = false;
        source.readToken(token, FileStoreW::kTokenXmlName, &quotedName);
        if (!quotedName && tokenIs(token, u'/')) {
            keepEntries();
            source.readToken(token, FileStoreW::kTokenPlainName);
            if (!tokenIs(token, u'>')) {
                const std::u16string text = u"KXNodeClassW::loadNodeTree(): missing '>' after '/'" + nearLine(source);
                recordError(kErrSlashWithoutGt, text.c_str());
            }
            return kLoadRead;
        }
        if (!quotedName && tokenIs(token, u'>')) {
            keepEntries();
            break;
        }
        name = token;
        source.readToken(token, FileStoreW::kTokenPlainName);
        // A quoted name, or one that is not all name characters (a zero character, or a name the tokenizer gives
        // back empty), would be printed back as a name no reader takes: the tag is faulty, as one without "=".
        const std::u16string_view nameText = name.view();
        const bool nameOk = !quotedName && !nameText.empty() &&
                            std::all_of(nameText.begin(), nameText.end(), isXmlNameChar);
        if (!nameOk || !tokenIs(token, u'=')) {
            const std::u16string text = u"KXNodeClassW::loadNodeTree(): missing '=' for attribute \"" +
                                        name.toU16String() + u"\" for tag \"" + tagNameText() + u"\"" +
                                        nearLine(source);
            keepEntries();
            recordError(kErrMissingEquals, text.c_str());
            return kLoadMissingEquals;
        }
        source.readToken(token, FileStoreW::kTokenPlainName);
        scratch.addEntry(name, &token);   // decoded on access
    }

    for (;;) {
        auto child = std::make_unique<KXNodeClassW>();
        const int result = child->loadNodeTreeAt(source, flags, depth + 1, scratch);
        if (result == kLoadRead) {
            if (child->type != kTypeSkipped) adoptChild(std::move(child));
            continue;
        }
        addErrorsOf(*child);
        if (result == kLoadAtEndTag) {
            child.reset();
            return readEndTag(source, scratch);
        }
        if (result == kLoadAtEnd) {
            const std::u16string text = u"KXNodeClassW::loadNodeTree(): ran into end of file before end tag for \"" +
                                        std::u16string(tagNameView()) + u"\".";
            recordError(kErrMissingEndTag, text.c_str());
            return kLoadMissingEndTag;
        }
        // A failed child keeps what it read below it.
        if (child->childCount() > 0) adoptChild(std::move(child));
        recordError(kErrChildFailed, u"KXNodeClassW::loadNodeTree(): failed for a child node");
        return kLoadChildFailed;
    }
}

// The cursor is on the "<" of an end tag; this node is the tag it should close.
int KXNodeClassW::readEndTag(FileStoreW& source, ReadScratch& scratch) {
    StrStoreW& token = scratch.tokenString();
    source.readToken(token, FileStoreW::kTokenPlainName);
    if (!tokenIs(token, u'<')) {
        recordError(kErrEndTagNoLt, u"KXNodeClassW::loadNodeTree(): '<' for end tag not found where expected");
    }
    source.readToken(token, FileStoreW::kTokenPlainName);
    if (!tokenIs(token, u'/')) {
        recordError(kErrEndTagNoSlash, u"KXNodeClassW::loadNodeTree(): '/' for end tag not found where expected");
    }
    source.readToken(token, FileStoreW::kTokenXmlName);
    const std::u16string_view tagText = tagNameView();
    if (token.view() == tagText) {
        source.readToken(token, FileStoreW::kTokenPlainName);
        if (!tokenIs(token, u'>')) {
            recordError(kErrEndTagNoGt, u"KXNodeClassW::loadNodeTree(): '>' for end tag not found where expected");
        }
    } else {
        const std::u16string text = u"KXNodeClassW::loadNodeTree(): found misplaced end tag for \"" +
                                    token.toU16String() + u"\"" + nearLine(source) + u" - end tag for \"" +
                                    std::u16string(tagText) + u"\" should come first";
        recordError(kErrMisplacedEndTag, text.c_str());
    }
    return errors && errors->hasError ? kLoadBadEndTag : kLoadRead;
}
