// kxnodeclassw_reader.cpp - reading XML nodes through the cursor of a FileStoreW.
//
// The reader recurses once per nested tag. Each call knows the depth of the node it fills, counted from the
// root of the tree, and a tag deeper than kMaxDepth is refused, so a crafted file with a very deep nesting
// ends in a clear error instead of a stack overflow; the trees it builds can then be printed, copied and
// destroyed by the recursive walks of the other files within the same bound.
#include "support/kxnodeclassw.h"

#include "core/char16.h"
#include "support/filestorew.h"

#include <memory>
#include <new>
#include <string>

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
    return loadNodeTreeAt(source, flags, depthInTree());
}

int KXNodeClassW::loadNodeTreeAsChildren(KXNodeClassW& node, FileStoreW& source, std::uint32_t flags) {
    return loadNodeTreeAsChildrenAt(node, source, flags, node.depthInTree());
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

int KXNodeClassW::loadNodeTreeAsChildrenAt(KXNodeClassW& node, FileStoreW& source, std::uint32_t flags, int depth) {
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
        result = last->loadNodeTreeAt(source, flags, depth + 1);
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

int KXNodeClassW::loadNodeTreeAt(FileStoreW& source, std::uint32_t flags, int depth) {
    if (flags & kLoadAsChildren) return loadNodeTreeAsChildrenAt(*this, source, flags, depth);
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
            textOne_->text = std::make_unique<StrStoreExW>();
            source.readToStringOnLine(*textOne_->text, kind->end, FileStoreW::kOnCursorLine);
            return kLoadRead;
        }
        setType(kTypeTextMulti);
        textMulti_->lines = std::make_unique<FileStoreW>();
        const bool ranOut = source.readToString(textMulti_->lines.get(), kind->end, FileStoreW::kOnCursorLine) ==
                            FileStoreW::kReadRanOut;
        fitToEntries(*textMulti_->lines);
        if (ranOut) {
            recordError(kind->errorId, kind->errorText);
            return kind->result;
        }
        return kLoadRead;
    }

    if (source.charAtCursor() != u'<') {
        if (source.charLaterOnLine(u'<', FileStoreW::kOnCursorLine)) {
            setType(kTypeTextOne);
            textOne_->text = std::make_unique<StrStoreExW>();
            source.readToCharOnLine(textOne_->text.get(), u'<', FileStoreW::kOnCursorLine);
            textOne_->text->decodeEntities();
            return kLoadRead;
        }
        // Up to the next "<" across lines; the part before it stays open as the last line. Running into the
        // end of the input is no error for text.
        setType(kTypeTextMulti);
        textMulti_->lines = std::make_unique<FileStoreW>();
        source.readToChar(textMulti_->lines.get(), u'<', FileStoreW::kOnCursorLine | FileStoreW::kAddDecodeEntities);
        fitToEntries(*textMulti_->lines);
        return kLoadRead;
    }

    if (source.peekNextChar(FileStoreW::kPeekSkipSpace) == u'/') return kLoadAtEndTag;
    return readTag(source, flags & ~kLoadStart, depth);
}

// The cursor is on the "<" of a start tag.
int KXNodeClassW::readTag(FileStoreW& source, std::uint32_t flags, int depth) {
    StrStoreW token;
    source.readToken(token, FileStoreW::kTokenPlainName);   // the "<"
    source.readToken(token, FileStoreW::kTokenXmlName);
    if (depth > kMaxDepth) {
        const std::u16string text = u"KXNodeClassW::loadNodeTree(): tag \"" + token.toU16String() +
                                    u"\" nested more than " + decimalText(kMaxDepth) + u" levels deep" +
                                    nearLine(source);
        recordError(kErrTooDeep, text.c_str());
        return kLoadTooDeep;
    }
    setAttribute(&token, kNameStrStore, nullptr, kAttrNoValue);

    StrStoreW name;
    for (;;) {
        source.readToken(token, FileStoreW::kTokenXmlName);
        if (tokenIs(token, u'/')) {
            source.readToken(token, FileStoreW::kTokenPlainName);
            if (!tokenIs(token, u'>')) {
                const std::u16string text = u"KXNodeClassW::loadNodeTree(): missing '>' after '/'" + nearLine(source);
                recordError(kErrSlashWithoutGt, text.c_str());
            }
            fitToEntries(tag_->attributes);
            return kLoadRead;
        }
        if (tokenIs(token, u'>')) {
            fitToEntries(tag_->attributes);
            break;
        }
        name = token;
        source.readToken(token, FileStoreW::kTokenPlainName);
        if (!tokenIs(token, u'=')) {
            const std::u16string text = u"KXNodeClassW::loadNodeTree(): missing '=' for attribute \"" +
                                        name.toU16String() + u"\" for tag \"" + tag_->tagName->toU16String() +
                                        u"\"" + nearLine(source);
            recordError(kErrMissingEquals, text.c_str());
            return kLoadMissingEquals;
        }
        source.readToken(token, FileStoreW::kTokenPlainName);
        setAttribute(&name, kNameStrStore, &token, kAttrValueStrStore);   // decoded on access
    }

    for (;;) {
        auto child = std::make_unique<KXNodeClassW>();
        const int result = child->loadNodeTreeAt(source, flags, depth + 1);
        if (result == kLoadRead) {
            if (child->type != kTypeSkipped) adoptChild(std::move(child));
            continue;
        }
        addErrorsOf(*child);
        if (result == kLoadAtEndTag) {
            child.reset();
            return readEndTag(source);
        }
        if (result == kLoadAtEnd) {
            const std::u16string text = u"KXNodeClassW::loadNodeTree(): ran into end of file before end tag for \"" +
                                        tag_->tagName->toU16String() + u"\".";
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
int KXNodeClassW::readEndTag(FileStoreW& source) {
    StrStoreW token;
    source.readToken(token, FileStoreW::kTokenPlainName);
    if (!tokenIs(token, u'<')) {
        recordError(kErrEndTagNoLt, u"KXNodeClassW::loadNodeTree(): '<' for end tag not found where expected");
    }
    source.readToken(token, FileStoreW::kTokenPlainName);
    if (!tokenIs(token, u'/')) {
        recordError(kErrEndTagNoSlash, u"KXNodeClassW::loadNodeTree(): '/' for end tag not found where expected");
    }
    source.readToken(token, FileStoreW::kTokenXmlName);
    const StrStoreW& tagText = *tag_->tagName;
    if (token.view() == tagText.view()) {
        source.readToken(token, FileStoreW::kTokenPlainName);
        if (!tokenIs(token, u'>')) {
            recordError(kErrEndTagNoGt, u"KXNodeClassW::loadNodeTree(): '>' for end tag not found where expected");
        }
    } else {
        const std::u16string text = u"KXNodeClassW::loadNodeTree(): found misplaced end tag for \"" +
                                    token.toU16String() + u"\"" + nearLine(source) + u" - end tag for \"" +
                                    tagText.toU16String() + u"\" should come first";
        recordError(kErrMisplacedEndTag, text.c_str());
    }
    return errors && errors->hasError ? kLoadBadEndTag : kLoadRead;
}
