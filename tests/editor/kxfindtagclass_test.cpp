// kxfindtagclass_test.cpp - the matching-tag scanner's walks, Find Matching Tag's search, the end tag to insert
// and to type, over in-memory text with small read windows (so the walks cross window edges) and over an edit
// document (whole-line reads, surrogate pairs).
#include "editor/kxfindtagclass.h"

#include "platform/edit/editdocument.h"

#include <gtest/gtest.h>

#include <string>

namespace {

/// "|" marks the caret; it is taken out of the text.
struct Caret {
    std::u16string text;
    std::int32_t caret = 0;
};

Caret marked(std::u16string_view text) {
    Caret out;
    for (char16_t c : text) {
        if (c == u'|')
            out.caret = static_cast<std::int32_t>(out.text.size());
        else
            out.text.push_back(c);
    }
    return out;
}

std::string narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

/// A found tag as "name", "/name" for an end tag, "?" for an empty name.
std::string shownTag(const KXFindTagClass& scan) {
    return (scan.isEndTag() ? "/" : "") + (scan.tagName().empty() ? std::string("?") : narrow(scan.tagName()));
}

/// The windows the walks run with: tiny ones cross their edges within every case, the default one never does.
constexpr std::int32_t kWindows[] = {4, 7, KXFindTagClass::kDefaultWindow};

}  // namespace

struct WalkCase {
    const char16_t* text;   // "|" is where the scanner starts
    const char* names;      // the tags found in order: "name" or "/name", "!" suffix for self-closing
};

TEST(KXFindTagClass, PreviousTagWalksOverCommentsQuotesAndDeclarations) {
    const WalkCase cases[] = {
        {u"<p>a</p>|", "/p p"},
        {u"<img alt='say \"hi\"' />|", "img!"},                    // a double quote inside single quotes
        {u"<a title=\"x > y\">t</a>|", "/a a"},                    // a ">" inside a quoted value
        {u"<p>it's <b>x</b>|", "/b b p"},                          // an apostrophe in text is text
        {u"<div><!-- <p> --></div>|", "/div div"},                 // a tag inside a comment
        {u"<!DOCTYPE html><html>|", "html"},                       // a declaration is passed
        {u"<?php x ?><br/>|", "br!"},
        {u"</>|", "/?!"},                                          // an end tag without a name is a tag
        {u"<|", ""},                                               // a lone "<" at offset 0
        {u"|<p>", "p"},                                            // the unit at the start counts, none before
        {u"x\"<p>|", "p"},                                         // an unmatched quote outside tags
        {u"<a href=\"x>|", ""},                                    // an unterminated quote swallows the rest
        {u"-->|", ""},                                             // a comment end without a start
        {u"<p\r\n class=x\r\n/>|", "p!"},                          // a tag across lines
    };
    for (const WalkCase& c : cases) {
        for (std::int32_t window : kWindows) {
            SCOPED_TRACE(narrow(c.text) + " window " + std::to_string(window));
            const Caret at = marked(c.text);
            const StringTagScanText text(at.text);
            KXFindTagClass scan(text, at.caret, window);
            std::string found;
            while (scan.findPreviousTag()) {
                if (!found.empty()) found += ' ';
                found += shownTag(scan) + (scan.isSelfClosing() ? "!" : "");
            }
            EXPECT_EQ(found, c.names);
            EXPECT_EQ(scan.cursor(), -1);
        }
    }
}

TEST(KXFindTagClass, NextTagHasNoQuoteTrackingAndSkipsComments) {
    const WalkCase cases[] = {
        {u"|<a title=\"<y\">t</a>", "a y /a"},   // a "<" and a letter in a value counts forwards
        {u"|<!-- <p> --><div>", "div"},
        {u"|<!DOCTYPE html><P>", "? P"},         // a declaration comes back with an empty name
        {u"|<!-- never closed <p>", ""},
        {u"|a < b", "?"},                         // a lone "<" too
        {u"<p>|", ""},
    };
    for (const WalkCase& c : cases) {
        for (std::int32_t window : kWindows) {
            SCOPED_TRACE(narrow(c.text) + " window " + std::to_string(window));
            const Caret at = marked(c.text);
            const StringTagScanText text(at.text);
            KXFindTagClass scan(text, at.caret, window);
            std::string found;
            while (scan.findNextTag()) {
                if (!found.empty()) found += ' ';
                found += shownTag(scan);
            }
            EXPECT_EQ(found, c.names);
        }
    }
}

TEST(KXFindTagClass, TagAtCursorAndTagEnd) {
    struct Case {
        const char16_t* text;
        std::uint32_t stop;
        bool found;
        const char* name;
        bool endTag;
    };
    const Case cases[] = {
        {u"<p>|x", 0, true, "p", false},                   // right after ">": walks back over it
        {u"<p>|x", KXFindTagClass::kStopAtTagEnd, false, "", false},
        {u"<div class=|\"a\">", KXFindTagClass::kStopAtTagEnd, true, "div", false},
        {u"</|", KXFindTagClass::kStopAtTagEnd, true, "", true},
        {u"x</ul|>", 0, true, "ul", true},
        {u"< p|>", 0, false, "", false},                  // "<" and a blank starts no tag
        {u"|", 0, false, "", false},
        {u"abc|", 0, false, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.text));
        const Caret at = marked(c.text);
        const StringTagScanText text(at.text);
        KXFindTagClass scan(text, at.caret, 4);
        EXPECT_EQ(scan.findTagAtCursor(c.stop), c.found);
        if (c.found) {
            EXPECT_EQ(narrow(scan.tagName()), c.name);
            EXPECT_EQ(scan.isEndTag(), c.endTag);
            EXPECT_EQ(scan.cursor(), scan.nameOffset());
        } else {
            EXPECT_EQ(scan.cursor(), at.caret);   // put back where it started
        }
    }
    // ">" inside a quoted value is passed; "/" before the ">" (blanks between) makes the tag self-closing.
    const std::u16string tag = u"<a href=\"a>b\" title='>'>x<br  / >";
    const StringTagScanText text(tag);
    KXFindTagClass scan(text, 2, 5);
    ASSERT_TRUE(scan.findTagEnd());
    EXPECT_EQ(scan.closeOffset(), static_cast<std::int32_t>(tag.find(u"'>x") + 1));
    EXPECT_FALSE(scan.isSelfClosing());
    ASSERT_TRUE(scan.findTagEnd());
    EXPECT_EQ(scan.closeOffset(), static_cast<std::int32_t>(tag.size() - 1));
    EXPECT_TRUE(scan.isSelfClosing());
    EXPECT_FALSE(scan.findTagEnd());
    EXPECT_EQ(scan.closeOffset(), -1);
}

TEST(FindMatchingTag, MessagesAndPartners) {
    struct Case {
        const char16_t* text;
        const char16_t* message;
        const char16_t* partner;   // the text from the partner's name on, or null when nothing is found
    };
    const Case cases[] = {
        {u"<p|>a<p>b</p></p>.", u"Found possible matching end tag - </p> - skipped 1 contained \"p\" element.",
         u"p>."},
        {u"|<P>a</p>", u"Found possible matching end tag - </p>", u"p>"},
        {u"x<p>te|xt</p>", u"Found possible matching end tag - </p>", u"p>"},   // plain text after the tag
        {u"<div><div><div></div></div></div|>",
         u"Found possible matching start tag - <div> - skipped 2 contained \"div\" elements.", u"div><div><div>"},
        {u"<P>a</p|>", u"Found possible matching start tag - <p>", u"P>a</p>"},
        {u"<p><!-- </p> -->a</p|>.", u"Found possible matching start tag - <p>", u"p><!--"},
        {u"<p><p></p><p></p></p|>", u"Found possible matching start tag - <p> - skipped 1 contained \"p\" element.",
         u"p><p></p><p></p></p>"},
        {u"<a title=\"<a\">x<|/a></a>", u"Found possible matching start tag - <a>", u"a title"},
        {u"<a title=\"<a\">x</a><|/a>", u"Can't find matching <a> start tag - reached top of document.", nullptr},
        {u"<b|r>text", u"Can't find matching </br> end tag - reached end of document.", nullptr},
        {u"<b|r/>", u"This tag has no end tag. It is in the form <br ... />", nullptr},
        {u"<br| />", u"This tag has no end tag. It is in the form <br ... />", nullptr},
        {u"<p title=\"x|", u"Can't find end of tag to search for - reached end of document.", nullptr},
        {u"a</p|>", u"Can't find matching <p> start tag - reached top of document.", nullptr},
        {u"</|>", u"Can't find tag to search for.", nullptr},
        {u"text|", u"Can't find tag to search for.", nullptr},
        {u"|", u"Can't find tag to search for.", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.text));
        const Caret at = marked(c.text);
        const StringTagScanText text(at.text);
        const MatchingTagSearch search = findMatchingTag(text, at.caret);
        EXPECT_EQ(narrow(search.message), narrow(c.message));
        EXPECT_EQ(search.found, c.partner != nullptr);
        if (c.partner && search.found) {
            const std::u16string_view partner(c.partner);
            EXPECT_EQ(narrow(at.text.substr(static_cast<std::size_t>(search.offset), partner.size())), narrow(partner));
        }
    }
}

TEST(FindEndTagToInsert, InnermostOpenElement) {
    struct Case {
        const char16_t* text;
        bool typed;
        int status;
        const char* name;
        bool afterEndTagStart;
    };
    constexpr int kFound = EndTagSearch::kFound;
    const Case cases[] = {
        {u"<div><p>text</p>|", false, kFound, "div", false},
        {u"<ul><li><ul><li>x</li></ul></li>|", false, kFound, "ul", false},   // one closed name per end tag
        {u"<p>text<br>|", false, kFound, "p", false},                          // br may not end
        {u"<P>x<br/>|", false, kFound, "P", false},                            // the name as written
        {u"<p><script>if (a</div>) x = '<b>';</script>|", false, kFound, "p", false},
        {u"<div>\n|<p>", false, kFound, "div", false},                         // a caret at a line's start
        {u"<b>bold</|", false, kFound, "b", true},                             // after a bare "</"
        {u"<b>bold</|", true, kFound, "b", true},
        {u"<em><!-- <i> -->|", false, kFound, "em", false},
        {u"<a href=\"x|", false, EndTagSearch::kCaretInTag, "", false},
        {u"<p cl|ass=x>", false, EndTagSearch::kCaretInTag, "", false},
        {u"<p></p>|", false, EndTagSearch::kNoneOpen, "", false},
        {u"|<p>", false, EndTagSearch::kNoneOpen, "", false},
        {u"|", false, EndTagSearch::kNoneOpen, "", false},
    };
    const auto mayEnd = [](std::u16string_view name) { return name != u"br"; };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.text));
        const Caret at = marked(c.text);
        const StringTagScanText text(at.text);
        const EndTagSearch search = findEndTagToInsert(text, at.caret, c.typed, mayEnd);
        EXPECT_EQ(search.status, c.status);
        if (c.status == kFound) {
            EXPECT_EQ(narrow(search.name), c.name);
            EXPECT_EQ(search.afterEndTagStart, c.afterEndTagStart);
        }
    }
}

TEST(FindEndTagToInsert, DeepNestingStaysLinear) {
    // 100,000 nested elements, every one closed but the outermost: the closed names are counted, not searched.
    std::u16string text = u"<section>";
    for (int i = 0; i < 100000; ++i) text += u"<div>";
    for (int i = 0; i < 100000; ++i) text += u"</div>";
    const StringTagScanText scanText(text);
    const EndTagSearch search =
        findEndTagToInsert(scanText, static_cast<std::int32_t>(text.size()), false, nullptr);
    EXPECT_EQ(search.status, EndTagSearch::kFound);
    EXPECT_EQ(narrow(search.name), "section");
    const MatchingTagSearch match = findMatchingTag(scanText, 10);   // on the first div
    EXPECT_TRUE(match.found);
    EXPECT_EQ(narrow(match.message),
              "Found possible matching end tag - </div> - skipped 99999 contained \"div\" elements.");
}

TEST(EndTagToAutoType, NameBeforeTypedTagEnd) {
    struct Case {
        const char16_t* line;
        const char* name;
    };
    const Case cases[] = {
        {u"<p class=\"x\"", "p"}, {u"  <td", "td"}, {u"<h1 ", "h1"}, {u"<br/", ""}, {u"<br /  ", ""},
        {u"<!--x--", ""},         {u"</p", ""},     {u"<p>a<b", "b"}, {u"a > b", ""}, {u"<p.x", ""},
        {u"", ""},                {u"<", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.line));
        EXPECT_EQ(narrow(endTagToAutoType(c.line)), c.name);
    }
}

TEST(EditDocumentTagScanText, ReadsWholeLinesAroundSurrogatePairs) {
    // Pairs before and inside the tags: every offset the scanner reports is a UTF-16 offset of the document.
    EditDocument document;
    const std::u16string text = u"\U0001F600<p>\n\U0001F600\U0001F600 x\n<b>\U0001F600</b></p>";
    document.setText(text);
    const EditDocumentTagScanText scanText(document);
    ASSERT_EQ(scanText.length(), static_cast<std::int32_t>(text.size()));
    for (std::int32_t from = 0; from < scanText.length(); ++from) {
        std::u16string out;
        const std::int32_t start = scanText.read(from, 3, out);
        ASSERT_LE(start, from);
        ASSERT_GT(start + static_cast<std::int32_t>(out.size()), std::min(from + 2, scanText.length() - 1));
        EXPECT_EQ(out, text.substr(static_cast<std::size_t>(start), out.size()));
    }
    const MatchingTagSearch search = findMatchingTag(scanText, 3);
    ASSERT_TRUE(search.found);
    EXPECT_EQ(text.substr(static_cast<std::size_t>(search.offset), 2), u"p>");
    KXFindTagClass scan(scanText, scanText.length(), 4);
    ASSERT_TRUE(scan.findPreviousTag());
    EXPECT_EQ(scan.tagOffset(), static_cast<std::int32_t>(text.rfind(u"</p>")));
}

TEST(EditDocumentTagScanText, TypingAtTheEndOfATenMegabyteLine) {
    // One line of 10 MB: the line is read whole once per search, and every search still answers.
    EditDocument document;
    std::u16string text = u"<div><p title=\"a\">";
    text.append(10u * 1024 * 1024, u'x');
    text += u"</";
    document.setText(text);
    const EditDocumentTagScanText scanText(document);
    const EndTagSearch typed = findEndTagToInsert(scanText, scanText.length(), true, nullptr);
    EXPECT_EQ(typed.status, EndTagSearch::kFound);
    EXPECT_EQ(narrow(typed.name), "p");
    EXPECT_EQ(narrow(findMatchingTag(scanText, 1).message),
              "Can't find matching </div> end tag - reached end of document.");
    EXPECT_EQ(narrow(findMatchingTag(scanText, scanText.length()).message), "Can't find tag to search for.");
}
