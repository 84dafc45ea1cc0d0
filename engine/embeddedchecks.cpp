// embeddedchecks.cpp - finding the style sheets, style attributes and scripts of a page and checking them.
#include "engine/embeddedchecks.h"

#include "core/char16.h"
#include "core/entities.h"
#include "engine/csscheck.h"
#include "engine/include/zolengine_ids.h"
#include "engine/jscheck.h"
#include "engine/mediatypes.h"
#include "engine/syntaxmessages.h"
#include "engine/tagscanner.h"

#include <algorithm>
#include <vector>

namespace engine {
namespace {

// Walks the markup of a page and hands the CSS and JavaScript found in it to the matching checker.
// scanMarkup drives an EmbeddedScan: tag() checks a style attribute at once and notes in pending_
// when a style or script element opens, and the next text() takes that note as its cue to check
// the content. Before every check the message sink is given the document offset the code starts
// at, so messages land on page positions. The code is passed on as views into the document, except
// attribute values holding an ampersand, which are first decoded into a buffer.
enum class Content { None, Style, Script };

/// The value of the named attribute of tag; present false when the tag has none.
struct AttributeValue {
    bool present = false;
    std::u16string_view value;
};

// Walks the attributes in order and stops at the first match, so of two attributes with one name
// the later is ignored, as HTML has it.
AttributeValue attribute(std::u16string_view text, const ScannedTag& tag, std::u16string_view lowerName) {
    for (const ScannedAttribute& a : tag.attributes) {
        if (tagscan::sameName(text, a.nameBegin, a.nameEnd, lowerName)) {
            // An attribute written without a value gives present true and a view that does not
            // point into the text.
            return {true, a.hasValue ? text.substr(a.valueBegin, a.valueEnd - a.valueBegin) : std::u16string_view()};
        }
    }
    return {};
}

std::u16string_view trimmed(std::u16string_view s) {
    while (!s.empty() && tagscan::isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && tagscan::isSpace(s.back())) s.remove_suffix(1);
    return s;
}

bool styleType(std::u16string_view type) {
    // Parameters are cut off first: "text/css; charset=utf-8" is compared as "text/css". Without a
    // semicolon, find gives npos and substr keeps the whole type.
    const std::u16string_view t = trimmed(type.substr(0, type.find(u';')));
    // Empty covers a missing type, one without a value and one of spaces only; all mean CSS.
    return t.empty() || asciiEqualNoCase(t, u"text/css");
}

bool scriptType(std::u16string_view type) {
    const std::u16string_view t = trimmed(type);
    return t.empty() || asciiEqualNoCase(t, u"module") || mediaTypeClass(ZOLENGINE_IS_JAVASCRIPT_TYPE, t) == 1;
}

class EmbeddedScan {
public:
    EmbeddedScan(std::u16string_view document, const EmbeddedChecks& checks, std::deque<CheckMessage>& out)
        : document_(document), checks_(checks), places_(document), css_(out, places_), script_(out, places_) {
        useCssMessageKind(css_);
        useJavaScriptMessageKind(script_);
    }

    void text(std::size_t begin, std::size_t end) {
        const Content content = pending_;
        // The note is used up here, so a second run of text after the same start tag is not
        // checked.
        pending_ = Content::None;
        if (content == Content::None) return;
        // "<![CDATA[ ... ]]>" around the whole content, as XHTML pages write it.
        std::size_t from = begin;
        std::size_t to = end;
        std::size_t first = begin;
        while (first < end && tagscan::isSpace(document_[first])) ++first;
        // The length is capped at what is left before end, so the comparison never takes in
        // characters beyond this content.
        if (document_.substr(first, std::min<std::size_t>(9, end - first)) == u"<![CDATA[") {
            from = first + 9;
            // The last "]]>" closes the section, so an earlier one inside the code stays part of
            // it; with none, the code runs to end. With begin 100 and the content
            // "<![CDATA[a{}]]>", from is 109, to is 112 and the code is "a{}".
            const std::size_t close = document_.substr(from, end - from).rfind(u"]]>");
            if (close != std::u16string_view::npos) to = from + close;
        }
        const std::u16string_view code = document_.substr(from, to - from);
        if (content == Content::Style) {
            css_.setOrigin(from);
            checkCss(code, CssInput::StyleSheet, css_);
        } else {
            script_.setOrigin(from);
            checkJavaScript(code, script_);
        }
    }

    void markup(std::size_t, std::size_t) { pending_ = Content::None; }

    void tag(const ScannedTag& tag) {
        pending_ = Content::None;
        if (tag.endTag) return;
        if (checks_.css) {
            const AttributeValue style = attribute(document_, tag, u"style");
            if (style.present && !style.value.empty()) checkStyleAttribute(style.value);
        }
        if (checks_.css && tagscan::sameName(document_, tag.nameBegin, tag.nameEnd, u"style") &&
            styleType(attribute(document_, tag, u"type").value)) {
            pending_ = Content::Style;
        } else if (checks_.javaScript && tagscan::sameName(document_, tag.nameBegin, tag.nameEnd, u"script") &&
                   scriptType(attribute(document_, tag, u"type").value)) {
            pending_ = Content::Script;
        }
    }

private:
    void checkStyleAttribute(std::u16string_view value) {
        // The value is a view into document_, so the distance between the two pointers is its
        // document offset.
        const auto base = static_cast<std::size_t>(value.data() - document_.data());
        // Without an ampersand, positions in the value and the page differ by base alone, and no
        // copy or offset table is needed.
        if (value.find(u'&') == std::u16string_view::npos) {
            css_.setOrigin(base);
            checkCss(value, CssInput::Declarations, css_);
            return;
        }
        // The characters the references stand for, each with the document offset it came from.
        decoded_.clear();
        offsets_.clear();
        for (std::size_t i = 0; i < value.size();) {
            char16_t c = value[i];
            std::size_t length = 1;
            if (c == u'&') {
                // One unit more than is ever copied, and zero-filled, so the window ends in a zero
                // even when the value stops soon after the ampersand.
                char16_t window[kEntityWindow + 1] = {};
                const std::size_t n = std::min(kEntityWindow, value.size() - i - 1);
                std::copy_n(value.data() + i + 1, n, window);
                int referenceLength = 0;
                const char16_t decoded = decodeEntityAt(window, &referenceLength, 0);
                // When nothing decodes, the ampersand stays as an ordinary character and the loop
                // moves on by one.
                if (decoded != 0 && referenceLength > 0) {
                    c = decoded;
                    length = static_cast<std::size_t>(referenceLength) + 1;
                }
            }
            decoded_.push_back(c);
            // For "a&quot;b" at base 50, with a reference length of 5, the decoded text has three
            // characters with offsets 50, 51 and 57.
            offsets_.push_back(base + i);
            i += length;
        }
        // One entry past the last character, so the end of the decoded text has a page position
        // too; 58 in that example.
        offsets_.push_back(base + value.size());
        css_.setOrigin(base, offsets_);
        checkCss(decoded_, CssInput::Declarations, css_);
    }

    std::u16string_view document_;
    const EmbeddedChecks& checks_;
    // Declared before css_ and script_, which are handed it in the constructor: members are built
    // in this order.
    TextPlaces places_;
    SyntaxMessages css_;
    SyntaxMessages script_;
    Content pending_ = Content::None;
    std::u16string decoded_;
    std::vector<std::size_t> offsets_;
};

}  // namespace

void checkEmbeddedCode(std::u16string_view document, const EmbeddedChecks& checks, std::deque<CheckMessage>& out) {
    if (!checks.css && !checks.javaScript) return;
    EmbeddedScan scan(document, checks, out);
    scanMarkup(document, scan);
}

}  // namespace engine
