// result.h - the result of a run (handle made by ZOLRunJob): counts, flags, messages, links, outline and tag counts.
//
// A run fills the result once before its handle is handed out; afterwards callers only read it, apart from the
// line write-back (15001), the base address (9004) and their requests (6005, 6021, 6022). Those go through the
// object's mutex like every read.
#pragma once

#include "engine/checkreport.h"
#include "engine/engineobject.h"
#include "engine/linkresolver.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

class KXURL;

namespace engine {

/// The display name of a message type (27000): "Error", "Warning", "Comment" or "Message"; null for another.
const char16_t* messageTypeName(std::int32_t type) noexcept;
/// The prefix text of a message code (27003): the name of its result group, or empty when the code has none;
/// null for a negative code (no message has one).
const char16_t* messageCodePrefix(std::int32_t code) noexcept;

/// The note 9005 under messages that stand for several (ZOLENGINE_CODE_NOTE).
inline constexpr const char16_t* kCombinedMessagesNote =
    u"Similar messages were combined: the count after the type says how often the message occurred, and its "
    u"first place is shown.";

/// A run that has produced nothing yet answers the declared defaults: every count 0, no flags, empty lists.
class Result : public EngineObject {
public:
    Result() noexcept;
    ~Result() override;

    /// Takes a check's report; documentLocation is the document's address or path (8004, else 8000), against
    /// which links are made absolute when the document names no base. Sets the counts from the messages, and
    /// the status of local links (checked on disk now). With combineSimilar each repeat of a message (same type,
    /// ID and text) is folded into its first occurrence, which counts the repeats (15018) and asks for the note
    /// (9005); the list keeps the order of first occurrences, and every occurrence is kept aside for 6022.
    void adopt(CheckReport report, std::u16string documentLocation, bool combineSimilar = false);

protected:
    const char16_t* listTextLocked(std::int32_t id, std::int32_t index) override;
    std::int32_t indexedIntegerLocked(std::int32_t id, std::int32_t index) override;
    std::int32_t setIndexedIntegerLocked(std::int32_t id, std::int32_t index, std::int32_t value) override;
    /// 6021 set to 1 gives up what the batch report no longer reads: the outline, the tag counts, the links, the
    /// export lines and the occurrences kept aside from folding. The counts, the messages, the note and the title
    /// and description stay.
    /// 6022 set to 1 lists every occurrence again where the messages were folded (nothing after 6021), as a check
    /// without folding lists them: the message count and the note follow; the counts by type are the same.
    std::int32_t setIntegerLocked(std::int32_t id, std::int32_t value) override;
    /// A new base address (9004) is worked out again at its next use.
    std::int32_t setTextLocked(std::int32_t id, std::u16string_view text) override;
    std::int32_t namedIntegerLocked(std::int32_t id, std::u16string_view name) override;
    const char16_t* arrayTextLocked(std::int32_t id, std::int32_t array, std::int32_t element) override;
    std::int32_t arrayIntegerLocked(std::int32_t id, std::int32_t array, std::int32_t element) override;
    /// 42001: the absolute form of a link text, or empty with the reason in 9006.
    const char16_t* textForLocked(std::int32_t id, std::u16string_view argument, std::u16string& buffer) override;

private:
    /// The base that links are resolved against, worked out once for each base address given.
    struct Base {
        bool current = false;        // worked out for the base address and the report in use
        std::unique_ptr<KXURL> url;  // null when there is none
        std::u16string why;          // the reason when there is none
        LinkResolver resolver;       // resolves the common link forms against url without a parse
    };

    const CheckMessage* message(std::int32_t number) const;
    /// The base in use: 9004, else the document's base element (against its location), else its location; worked
    /// out again after adopt and after 9004 was set.
    const Base& base();
    /// Works out the base as base() describes it; false with the reason in why when there is none.
    bool findBase(KXURL& base, std::u16string& why) const;
    /// The absolute address of link against the base in use; false with the reason in why.
    bool absoluteAddress(std::u16string_view link, std::u16string& out, std::u16string& why);
    void buildExportsLocked();
    /// The counts by type (every occurrence a message stands for), the message count and the note, from the
    /// messages listed.
    void countMessagesLocked();

    CheckReport report_;
    std::deque<CheckMessage> everyMessage_;  // every occurrence while report_.messages holds them folded; else empty
    std::u16string documentLocation_;
    std::vector<std::u16string> xmlLines_;  // built on the first read, again after a line write-back
    std::vector<std::u16string> csvLines_;
    bool exportsCurrent_ = false;
    std::u16string scratch_;  // an outline line as it is read
    Base base_;
};

}  // namespace engine
