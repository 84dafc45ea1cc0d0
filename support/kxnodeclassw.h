// kxnodeclassw.h - the system's XML node tree with its reader and writer.
//
// A node is a text (one line or several), a comment, a CDATA section or a tag. A tag's attributes are located
// strings; entry 0 is the tag name. Every node owns its children, payload, attachment and errors; parent is a
// borrowed back pointer. The reader works through the cursor of a FileStoreW and refuses tags nested more than
// kMaxDepth levels below the root of the tree, so the recursions over a tree that was read (printing,
// copying, destruction) stay within a fixed stack depth.
//
// A tree is used by one thread at a time: reading an attribute's value may fill its decoded-value cache, and
// asking for the attribute entries of a tag or the lines of a text that was read may build them (below).
//
// Memory of a tree read from a file: a tag keeps its name and attributes as one packed record in the block of
// its payload, and a multi-line text whose pieces hold no references keeps them in one small block (a short
// run of white space in the node itself). The attribute entries and the FileStoreW of such a text are built
// from those records the first time a caller asks for them (tag(), attributes(), tagName(), the attribute
// calls but peekAttribute, textMulti()). The reader, the printer, copying and the searches by tag name use the
// records.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/errorstorew.h"
#include "core/pointerarraymanagert.h"
#include "core/strstoreexw.h"
#include "core/strstorew.h"

class FileStoreW;
namespace kxnode {
struct LinesView;
}

/// One attribute of a tag, or the tag name as entry 0. The located string's text is the attribute's name.
class KXNodeAttributeStoreW : public StrStoreExW {
public:
    /// Bit of the first owner value: the entry has no value (the tag name, attributes set without one).
    static constexpr std::int32_t kNoValue = 1;

    mutable std::unique_ptr<StrStoreW> decodedValue;   ///< references decoded; null until needed or set
    std::unique_ptr<StrStoreExW> rawValue;              ///< as read or set; null for no value
    mutable std::uint8_t plain = 0;                     ///< set when rawValue was found to hold no "&"

    KXNodeAttributeStoreW() = default;
    /// A deep copy: the name with its locations and owner values, both values and the plain flag.
    KXNodeAttributeStoreW(const KXNodeAttributeStoreW& source);
    KXNodeAttributeStoreW& operator=(const KXNodeAttributeStoreW&) = delete;

    bool hasNoValue() const noexcept;
    void setNoValue(bool on) noexcept;

    /// The value with its character references decoded. With the plain flag the raw value; else the decoded
    /// value when there is one; a raw value without "&" sets the plain flag and is returned; otherwise a
    /// decoded copy of the raw value is made, kept and returned. Null when there is neither value.
    const StrStoreW* getValue() const;
};

/// A namespace declared on a tag by an "xmlns" or "xmlns:prefix" attribute.
class KXNodeNamespaceW {
public:
    KXNodeAttributeStoreW* attribute = nullptr;   ///< the declaring attribute; borrowed from the tag
    StrStoreW prefix;                             ///< empty for "xmlns"
    StrStoreW uri;                                ///< the attribute's decoded value when it was declared
};

/// Owned by a node that carries one; a node with an attachment cannot be copied.
class KXNodeAttachment {
public:
    virtual ~KXNodeAttachment() = default;
};

class KXNodeClassW {
public:
    // Node types.
    static constexpr std::int32_t kTypeNone = 0;
    static constexpr std::int32_t kTypeTextOne = 1;     ///< one-line text, payload KXNodeStuff_Text_One
    static constexpr std::int32_t kTypeTextMulti = 2;   ///< multi-line text, payload KXNodeStuff_Text_Multi
    static constexpr std::int32_t kTypeTag = 3;         ///< payload KXNodeStuff_Tag
    static constexpr std::int32_t kTypeSkipped = 4;     ///< no payload

    // Node flags.
    static constexpr std::uint32_t kFlagKeepLayout = 1;   ///< printed without added line breaks or indentation
    static constexpr std::uint32_t kFlagComment = 2;      ///< the text is a comment
    static constexpr std::uint32_t kFlagCData = 4;        ///< the text is a CDATA section

    // Flags of loadNodeTree.
    static constexpr std::uint32_t kLoadStart = 1;        ///< the input starts here: an XML declaration is allowed
    static constexpr std::uint32_t kLoadAsChildren = 2;   ///< read every node up to the end as children

    // Results of loadNodeTree, loadNodeTreeAsChildren and loadFromFile.
    static constexpr int kLoadRead = 0;                 ///< a node was read
    static constexpr int kLoadAtEndTag = 1;             ///< an end tag is next; the cursor stays on its "<"
    static constexpr int kLoadAtEnd = 2;                ///< the input ended; nothing was read
    static constexpr int kLoadChildFailed = -2;
    static constexpr int kLoadBadEndTag = -3;
    static constexpr int kLoadBadDeclaration = -4;      ///< no "?>" on the declaration's line; no error text
    static constexpr int kLoadAddChildFailed = -5;
    static constexpr int kLoadMissingEndTag = -6;
    static constexpr int kLoadMissingEquals = -7;
    static constexpr int kLoadOpenComment = -8;
    static constexpr int kLoadOpenCData = -9;
    static constexpr int kLoadTooDeep = -10;            ///< a tag lies more than kMaxDepth levels below the root
    static constexpr int kLoadFileUnreadable = -100;    ///< loadFromFile: the file could not be read

    /// saveToFile: the file could not be written.
    static constexpr int kSaveFailed = -100;

    /// Deepest level, counted from the root of the tree (level 0), at which the reader accepts a tag.
    static constexpr int kMaxDepth = 256;

    // Error identifiers recorded by the reader.
    static constexpr int kErrOpenComment = 2004120900;
    static constexpr int kErrOpenCData = 2004120901;
    static constexpr int kErrSlashWithoutGt = 2004120703;
    static constexpr int kErrMissingEquals = 2004120705;
    static constexpr int kErrEndTagNoLt = 2002071600;
    static constexpr int kErrEndTagNoSlash = 2002071601;
    static constexpr int kErrMisplacedEndTag = 2002071602;
    static constexpr int kErrEndTagNoGt = 2002071603;
    static constexpr int kErrMissingEndTag = 2004120704;
    static constexpr int kErrChildFailed = 2002071604;
    static constexpr int kErrLoadingChild = 2004120702;
    static constexpr int kErrTooDeep = 2026121300;

    /// Payload of a one-line text.
    struct KXNodeStuff_Text_One {
        std::unique_ptr<StrStoreExW> text;   ///< null until set
    };
    /// Payload of a multi-line text; the store's last-line-open flag tells whether the next content followed
    /// on the same line.
    struct KXNodeStuff_Text_Multi {
        std::unique_ptr<FileStoreW> lines;   ///< null until set
        KXNodeStuff_Text_Multi();
        ~KXNodeStuff_Text_Multi();
    };
    /// Payload of a tag.
    struct KXNodeStuff_Tag {
        std::uintptr_t unused = 0;                               ///< a word tags do not use
        PointerArrayManagerT<KXNodeAttributeStoreW> attributes;   ///< owning; entry 0 is the tag name
        std::unique_ptr<SpecificLocationW> location;             ///< null unless set by the caller
        PointerArrayManagerT<KXNodeNamespaceW> namespaces;       ///< owning
        KXNodeAttributeStoreW* tagName = nullptr;                ///< entry 0 of attributes
    };

    /// Print arguments of printNodeTree.
    struct KXNodeprintNodeTreeArgs {
        /// Flags: write the plain declaration first; write the declaration text first. Each is cleared once
        /// it is written, so only the root writes it.
        static constexpr std::uint32_t kPlainDeclaration = 1;
        static constexpr std::uint32_t kGivenDeclaration = 2;

        FileStoreW* target = nullptr;              ///< receives the lines; borrowed
        std::int32_t level = 0;                    ///< indentation level of the node printed; -1 none
        std::uint32_t flags = 0;
        StrStoreW indent;                          ///< work text of the indentation
        std::unique_ptr<StrStoreW> declaration;    ///< the declaration text of kGivenDeclaration; may be null
        void* locations = nullptr;                 ///< a location table no caller uses
    };

    std::uint8_t isTag = 0;                                             ///< 1 exactly when type is kTypeTag
    std::int32_t type = kTypeNone;
    std::uint32_t flags = 0;                                            ///< kFlag...
    std::int32_t index = -1;                                            ///< position in the parent's children
    std::unique_ptr<KXNodeAttachment> attachment;                       ///< normally null
    std::unique_ptr<PointerArrayManagerT<KXNodeClassW>> children;       ///< created on the first child
    KXNodeClassW* parent = nullptr;                                     ///< borrowed; null for a root
    std::intptr_t userValue = 0;                                        ///< the caller's; pointer wide
    std::unique_ptr<ErrorStoreW> errors;                                ///< errors of the last read; may be null

    /// An empty node: type 0, no payload, no children, no parent, index -1.
    KXNodeClassW();
    /// Frees the children, the attachment, the errors and the payload.
    ~KXNodeClassW();
    KXNodeClassW(const KXNodeClassW&) = delete;

    /// Deep copy of the source and its subtree. Nothing on self-assignment. The target forgets its parent
    /// and index; children, errors, flags, type, user value, attributes (names with locations, values, plain
    /// flags) and texts are copied; namespaces and the tag's location are not. Raises Exception "2012061302"
    /// when the source or a node below it holds an attachment; the target is then unchanged, as it is when
    /// an allocation fails.
    KXNodeClassW& operator=(const KXNodeClassW& source);

    /// Frees the old payload and sets the type, isTag and a new empty payload for types 1, 2 and 3.
    void setType(std::int32_t newType);

    // Payloads; null when the node is not of that type. textMulti builds the lines of a text read packed,
    // and tag the attribute entries of a tag read packed; both raise what that allocation raises.
    KXNodeStuff_Text_One* textOne() const noexcept;
    KXNodeStuff_Text_Multi* textMulti() const;
    KXNodeStuff_Tag* tag() const;
    /// The attribute list of a tag (entry 0 is its name), or null. Remove entries with removeAttribute,
    /// which also drops the namespace an entry declared. Builds the entries of a tag read packed.
    PointerArrayManagerT<KXNodeAttributeStoreW>* attributes() const;
    /// The tag name, or null when the node is not a tag. Builds the entries of a tag read packed.
    const KXNodeAttributeStoreW* tagName() const;
    /// The tag name's text, from the packed record or the entry, without building the entries; empty when the
    /// node is not a tag. Valid until the node changes.
    std::u16string_view tagNameView() const noexcept;
    /// Number of children.
    std::uint32_t childCount() const noexcept { return children ? children->inarray : 0; }
    /// The child at index, or null.
    KXNodeClassW* child(std::uint32_t i) const noexcept { return children ? children->getPointer(i) : nullptr; }

    // Children.
    /// Flag of addChild: return an existing child tag of exactly that name instead of adding one.
    static constexpr std::uint32_t kAddExisting = 1;
    /// Appends and returns a new child (parent and index set). With a name the child becomes a tag of that
    /// name, and with kAddExisting an existing child tag of exactly that name is returned instead.
    KXNodeClassW* addChild(const char16_t* name, std::uint32_t flags);
    /// Deletes the child (its index is looked up when it is -1 or wrong) and renumbers the later children.
    /// False when the node is not one of the children.
    bool removeChild(KXNodeClassW* child);
    /// Removes every child tag whose name equals name exactly; returns how many.
    int removeChildren(const char16_t* name);
    /// The first child tag named name: case-sensitive when exact is 1, else ignoring case. Null name: null.
    KXNodeClassW* findChild(const char16_t* name, int exact) const;

    // Attributes.
    /// Kinds of the name given to setAttribute.
    static constexpr int kNameText = 0;         ///< const char16_t*
    static constexpr int kNameStrStoreEx = 1;   ///< const StrStoreExW*, its locations kept
    static constexpr int kNameStrStore = 2;     ///< const StrStoreW*
    /// Flags of setAttribute and setAttributeValue.
    static constexpr std::uint32_t kAttrNoValue = 1;        ///< setAttribute: no value (implied by a null value)
    static constexpr std::uint32_t kAttrAddMissing = 1;     ///< setAttributeValue: add the attribute when missing
    static constexpr std::uint32_t kAttrValueStrStore = 2;     ///< the value is a const StrStoreW*
    static constexpr std::uint32_t kAttrValueStrStoreEx = 4;   ///< the value is a const StrStoreExW*, located
    static constexpr std::uint32_t kAttrValueDecoded = 8;      ///< store the value as already decoded
    /// Flags of the attribute searches.
    static constexpr std::uint32_t kFindSkipTagName = 1;   ///< findAttribute, findAttributeNoCase
    static constexpr std::uint32_t kFindNoCase = 2;        ///< getAttributeValueObject, getAttributeInt
    static constexpr std::uint32_t kFindDigitsOnly = 4;    ///< getAttributeValueObject, getAttributeInt
    static constexpr std::uint32_t kFindNotBlank = 8;      ///< findAttributeNoCase

    /// Appends an attribute entry and returns it; the node becomes a tag first when it is not one, and the
    /// first entry of a tag is its name. The name is of nameKind (another kind gives an empty name); a null
    /// value means kAttrNoValue, which sets the entry's no-value flag and ignores the value. The value is of
    /// the kind its flags say (a text without either) and becomes the raw value, or with kAttrValueDecoded
    /// the decoded value. A name "xmlns" (empty prefix) or "xmlns:" and a prefix also declares a namespace.
    KXNodeAttributeStoreW* setAttribute(const void* name, int nameKind, const void* value, std::uint32_t flags);
    /// setAttribute with a name and a value text (null: no value).
    KXNodeAttributeStoreW* setAttribute(const char16_t* name, const char16_t* value, std::uint32_t flags = 0) {
        return setAttribute(name, kNameText, value, flags);
    }
    /// Replaces the value of the attribute named name exactly (the tag name excluded) by value as its decoded
    /// value: 1. When it is missing, kAttrAddMissing adds it so (2); otherwise 0.
    int setAttributeValue(const char16_t* name, const char16_t* value, std::uint32_t flags);
    /// The entry named exactly name (equal length and code units); kFindSkipTagName leaves out the tag name.
    /// Null when there is none, the name is null or the node is not a tag.
    KXNodeAttributeStoreW* findAttribute(const char16_t* name, std::uint32_t flags) const;
    /// Deletes the first attribute named exactly name (the tag name excluded) with the namespace it declared.
    /// False when there is none.
    bool removeAttribute(const char16_t* name);
    /// As findAttribute, ignoring case; with kFindNotBlank an entry counts only when its value holds a
    /// character that is not white space.
    KXNodeAttributeStoreW* findAttributeNoCase(const char16_t* name, std::uint32_t flags) const;
    /// The decoded value of the attribute whose name is the nameLength characters at name (the tag name
    /// excluded); null when it is missing or has no value.
    const char16_t* getAttributeValue(const char16_t* name, int nameLength) const;
    /// getAttributeValue with the name's whole length.
    const char16_t* getAttributeValue(const char16_t* name) const;
    /// The decoded value of the attribute named name (the tag name excluded), found exactly or with
    /// kFindNoCase ignoring case. With kFindDigitsOnly only a value of decimal digits (the empty one
    /// included) counts. Null otherwise.
    const StrStoreW* getAttributeValueObject(const char16_t* name, std::uint32_t flags) const;
    // Results of peekAttribute.
    static constexpr int kPeekMissing = 0;
    static constexpr int kPeekNoValue = 1;
    static constexpr int kPeekValue = 2;
    /// The first attribute named exactly name (the tag name excluded), read without building the entries of a
    /// tag read packed, so that a tag only read keeps its record: kPeekValue with its decoded value in value
    /// (when not null), kPeekNoValue when it has no value, kPeekMissing when there is none, the name is null or
    /// the node is not a tag. value is left alone unless the answer is kPeekValue.
    int peekAttribute(const char16_t* name, StrStoreW* value) const;
    /// Calls visit for every attribute but the tag name, in order, with its decoded value (null when it has no
    /// value), read as peekAttribute reads: a tag only read keeps its record. The value is valid during the call.
    void peekAttributes(const std::function<void(std::u16string_view name, const StrStoreW* value)>& visit) const;
    /// getAttributeValueObject read as a decimal number (leading white space, a sign, the leading digits);
    /// -1 when there is no value.
    std::int32_t getAttributeInt(const char16_t* name, std::uint32_t flags) const;

    // Reading (kxnodeclassw_reader.cpp).
    /// Reads one node at the source's cursor into this node (a fresh one: the callers read into new nodes).
    /// kLoadStart puts the cursor on line 1 first and passes over an XML declaration; kLoadAsChildren reads
    /// every node up to the end as children (loadNodeTreeAsChildren). Returns a kLoad... result; the
    /// messages of a failure are in errors, with those of the failing children before them.
    int loadNodeTree(FileStoreW& source, std::uint32_t flags);
    /// Reads nodes as children of node until the input ends or an end tag comes; the result of the last read
    /// (kLoadAtEnd for a whole document read without fault).
    static int loadNodeTreeAsChildren(KXNodeClassW& node, FileStoreW& source, std::uint32_t flags);
    /// Reads the file with its encoding detected (a declared charset included), then loadNodeTree with
    /// flags | kLoadStart. kLoadFileUnreadable, with the file's error in errors, when it cannot be read.
    int loadFromFile(const char16_t* name, std::uint32_t flags);
    int loadFromFile(const StrStoreW& name, std::uint32_t flags) { return loadFromFile(name.c_str(), flags); }

    // Writing (kxnodeclassw_writer.cpp).
    /// Prints this node and its subtree into args.target; nothing when the target is null.
    void printNodeTree(KXNodeprintNodeTreeArgs& args) const;
    /// Prints the tree at level into a new store and saves it through a temporary file with the code page,
    /// byte-order mark (-1: the store's choice) and CR LF line breaks. Flags 1 or 2 write the declaration
    /// first, naming UTF-8 for code page 65001. Returns 0, or kSaveFailed.
    int saveToFile(const StrStoreW& name, int codePage, int bom, int level, std::uint32_t flags) const;
    int saveToFile(const char16_t* name, int codePage, int bom, int level, std::uint32_t flags) const;

private:
    struct ReadScratch;   // the reader's work strings, shared by every node of one read

    int loadNodeTreeAt(FileStoreW& source, std::uint32_t flags, int depth, ReadScratch& scratch);
    static int loadNodeTreeAsChildrenAt(KXNodeClassW& node, FileStoreW& source, std::uint32_t flags, int depth,
                                        ReadScratch& scratch);
    int readTag(FileStoreW& source, std::uint32_t flags, int depth, ReadScratch& scratch);
    int readEndTag(FileStoreW& source, ReadScratch& scratch);
    bool readPackedText(FileStoreW& source);
    void addErrorsOf(const KXNodeClassW& child);
    void recordError(int id, const char16_t* text);
    ErrorStoreW& errorStore();
    int depthInTree() const noexcept;
    void adoptChild(std::unique_ptr<KXNodeClassW> child);

    void copyTreeFrom(const KXNodeClassW& source);
    void takeContentOf(KXNodeClassW& other) noexcept;
    void printOwnPart(KXNodeprintNodeTreeArgs& args) const;
    void printPackedTag(KXNodeprintNodeTreeArgs& args) const;

    // Payload (kxnodeclassw_p.h has the packed records).
    KXNodeStuff_Tag* tagStuff() const noexcept;
    /// True when the node is a multi-line text held packed (its lines not built).
    bool hasPackedLines() const noexcept;
    /// The pieces of a text held packed; buffer may hold them. Call only when hasPackedLines.
    kxnode::LinesView packedLinesView(std::u16string& buffer) const;
    /// Builds the attribute entries of a tag read packed; nothing when they are built already. On failure
    /// the record stays and the tag is as it was.
    void unpackAttributes() const;
    /// Builds the lines of a multi-line text read packed.
    void unpackLines() const;
    /// Frees the payload; the node holds none afterwards (type and isTag are left to the caller).
    void freePayload() noexcept;
    /// Makes the node a tag whose entries are held in a packed record of count entries: lengths holds the
    /// name's and the value's length of each (kPackedNoValue: none), texts every name and value with a zero
    /// behind it. The old payload is freed once the new one is had.
    void adoptPackedTag(const std::uint32_t* lengths, std::uint32_t count, std::u16string_view texts);
    /// Makes the node a tag holding a copy of another tag's live packed record.
    void adoptRecordCopy(const void* record);

    // The payload kind (the type it was made for: 0, 1, 2 or 3) in the two low bits; above them the block of
    // a tag (its KXNodeStuff_Tag and packed record) or the packed lines of a multi-line text (may be none),
    // or for kind 2 the lines themselves when they fit in the word (kxnodeclassw_p.h).
    std::uintptr_t payload_ = 0;
    mutable KXNodeStuff_Text_One textOne_;       ///< used with kind 1
    mutable KXNodeStuff_Text_Multi textMulti_;   ///< used with kind 2
};

/// The XML declaration: kind 1 "<?xml version=\"1.0\"?>", kind 2 the one naming UTF-8; null for other kinds.
const char16_t* xmlPrologText(int kind) noexcept;

/// Deletes, in node's subtree, every text child that holds only white space: the indentation a printed tree
/// leaves between tags. Comments and CDATA sections stay. A tree kept from a read and printed again then
/// prints as it was read, without blank lines growing at each round.
void removeBlankTextChildren(KXNodeClassW& node);

/// True when the text holds a character that is not white space (null: false).
bool isNotBlank(const char16_t* text) noexcept;
/// True when the text is not empty and holds only white space (null: false).
bool isAllBlank(const char16_t* text) noexcept;
