// xmlwellformed_test.cpp - the quick well-formedness scan: the well-formed XHTML it vouches for, and each construct
// that must leave the answer to libtidy's XML parse, either because libtidy reports something there or because
// the scan does not read it. That libtidy reports nothing on what the scan vouches for is held by the fuzz target
// xmlwellformed_fuzz, whose seeds replay as a test.
#include "engine/xmlwellformed.h"

#include "tests/engine/repeattext.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs engine::certainlyWellFormedXml over two tables, one whose texts must get true and one whose
// texts must get false. The answers are not mirror images: true vouches for the text, while false
// merely withholds that, so the second table also holds correct XML such as a CDATA section.
// Fragments passed through page get a declaration, a doctype and a root element that the first
// table shows to be accepted, so a refusal of such a row points at the fragment. Some limits are
// fixed from both sides by a row in each table.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n";
// Both identifiers are filled in, because an empty system identifier is refused by a row of the
// second table. No line break follows, so the root tag stands directly against the doctype.
const std::string kDoctype =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">";

/// A page of the declaration, the doctype and a root element holding body.
std::string page(const std::string& body) {
    // The body goes in unescaped, which lets a row plant broken markup or a bare '&' inside an
    // otherwise accepted page. The line feed after the root's end tag is deliberate input too:
    // blanks there must not cost a page its true answer.
    return kDeclaration + kDoctype + "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>T</title></head>" +
           "<body>" + body + "</body></html>\n";
}

// Several rows sit at the edge of what is accepted. Ten '>' in one value pass here and eleven fail
// in the next test; the reference to U+10FFFD passes here and one to U+110000 fails there. When a
// limit of the scan changes, both tables have to move together.
TEST(XmlWellFormed, WellFormedPagesAreVouchedFor) {
    const struct {
        const char* what;
        // An owned string, since many rows are built at run time by page and repeat.
        std::string text;
    } cases[] = {
        {"a page of the common parts", page("<p class=\"x\" id='y'>a<br />b</p><hr/>")},
        {"the five entities and numeric references", page("<p title=\"&lt;&quot;&#10;\">&amp;&gt;&apos;&#x2014;"
                                                          "&#169;&#x10FFFD;</p>")},
        {"UTF-8 text of every length", page("<p>caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80</p>")},
        {"comments, also around the root", "<!-- a -->\n<r><!-- b - c > d &x --></r>\n<!-- e -->\n"},
        {"tabs and line feeds between tags and attributes", "<r\ta=\"1\"\nb=\"2\" >\n\t<s/>\n</r >\n"},
        {"names with colons, dots, digits and dashes", "<x:r xmlns:x=\"u\" x:a-1.b=\"v\"><h1/></x:r>"},
        {"elements HTML parses in its own way", "<r><script>a</script><style>p{}</style><pre> x </pre></r>"},
        {"a '>' in text and up to ten in one value", "<r a=\"" + repeat(">", 10) + "\">a > b</r>"},
        {"a doctype without identifiers", "<!DOCTYPE html><r/>"},
        {"a system doctype", "<!DOCTYPE r SYSTEM \"r.dtd\"><r/>"},
        {"a public identifier alone", "<!DOCTYPE r PUBLIC \"-//A//B\"><r/>"},
        {"a declaration of version alone", "<?xml version='1.0'?><r/>"},
        {"deep nesting", repeat("<d>", 10000) + repeat("</d>", 10000)},
    };
    for (const auto& c : cases) {
        // The row's description is attached to a failure, because the text itself may run to tens
        // of thousands of characters.
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(engine::certainlyWellFormedXml(c.text));
    }
}

// A row moves to the other table only if the scan learns to read its construct and libtidy's XML
// parse reports nothing on it. Being correct XML is not enough: a repeated attribute differing in
// case is legal there, yet stays here because libtidy reports it.
TEST(XmlWellFormed, WhatItCannotVouchForIsLeftToLibtidy) {
    const struct {
        const char* what;
        // A string with its own length can hold a zero byte. That row passes the length 8 (three
        // characters, the zero, four more); without it the text would stop after "<r>" and test an
        // unclosed element instead.
        std::string text;
    } cases[] = {
        // Faults of well-formedness.
        {"an empty element written as in HTML", page("<p>one<br>two</p>")},
        {"an end tag left out", page("<p>one<p>two</p>")},
        {"misnested elements", page("<b><i>x</b></i>")},
        {"an end tag of another case", "<r></R>"},
        {"an end tag never opened", "<r></s></r>"},
        {"elements left open at the end", "<r><s>"},
        {"an unquoted attribute", "<r a=1/>"},
        {"an attribute without a value", "<r a/>"},
        {"a repeated attribute", "<r a=\"1\" a=\"2\"/>"},
        {"an attribute repeated in another case, which libtidy reports", "<r a=\"1\" A=\"2\"/>"},
        {"attributes without a blank between them", "<r a=\"1\"b=\"2\"/>"},
        {"blanks around '='", "<r a = \"1\"/>"},
        {"a '<' in a value", "<r a=\"<\"/>"},
        {"an '&' that starts no reference", page("<p>a & b</p>")},
        {"a reference without its ';'", page("<p>&amp</p>")},
        {"an HTML entity", page("<p>&nbsp;</p>")},
        {"a hexadecimal reference with a capital X, which libtidy does not know", "<r>&#X41;</r>"},
        {"a reference to a C1 control, which libtidy replaces", "<r>&#128;</r>"},
        {"a reference to a control character", "<r>&#1;</r>"},
        {"a reference to a surrogate", "<r>&#xD800;</r>"},
        {"a reference past U+10FFFF", "<r>&#x110000;</r>"},
        {"a reference of too many digits", "<r>&#00000065;</r>"},
        {"text outside the root element", "<r/>text"},
        {"a second root element", "<r/><s/>"},
        {"no root element", "<!-- only a comment -->"},
        {"an empty text", ""},
        // What libtidy reports in attribute values, found by the fuzz target.
        {"a line break in a value, which libtidy reports in an address", "<a href=\"a\nb\">x</a>"},
        {"a run of spaces in a value, which libtidy reports in an address", "<a href=\"a  b\">x</a>"},
        {"a tab in a value", "<r a=\"a\tb\"/>"},
        {"more than ten '>' in a value, taken for a lost quote", "<r a=\"" + repeat(">", 11) + "\"/>"},
        // What libtidy reports in a doctype, found by the fuzz target.
        {"a system identifier with a space, which libtidy reports as an address", "<!DOCTYPE r SYSTEM \"a b\"><r/>"},
        {"an empty system identifier", "<!DOCTYPE r PUBLIC \"-//A//B\" \"\"><r/>"},
        {"a doctype after the root element", "<r/><!DOCTYPE r>"},
        {"two doctypes", "<!DOCTYPE r><!DOCTYPE r><r/>"},
        {"an internal subset", "<!DOCTYPE r [<!ENTITY e \"x\">]><r/>"},
        {"a doctype keyword in lower case", "<!doctype r><r/>"},
        // Comments.
        {"a '--' inside a comment", "<r><!-- a -- b --></r>"},
        {"a comment ending in '--->'", "<r><!-- a ---></r>"},
        {"an unclosed comment", "<r><!-- a</r>"},
        // Constructs the scan does not read.
        {"a CDATA section", "<r><![CDATA[x]]></r>"},
        {"a processing instruction", "<r><?pi x?></r>"},
        {"a declaration of another encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r/>"},
        {"a declaration after blanks", " <?xml version=\"1.0\"?><r/>"},
        {"a byte order mark", "\xEF\xBB\xBF<r/>"},
        {"a carriage return", "<r>\r\n</r>"},
        {"a control character", "<r>\x01</r>"},
        {"a zero byte", std::string("<r>\0</r>", 8)},
        {"a C1 control in UTF-8", "<r>\xC2\x85</r>"},
        {"a noncharacter", "<r>\xEF\xBF\xBF</r>"},
        {"an overlong UTF-8 form", "<r>\xC0\xAF</r>"},
        {"a UTF-8 surrogate", "<r>\xED\xA0\x80</r>"},
        {"a cut UTF-8 sequence", "<r>\xE2\x80</r>"},
        {"a byte that is not UTF-8", "<r>\xFF</r>"},
        {"a tag name of another first character", "<_r/>"},
        {"a tag with more attributes than the repeat check reads",
         [] {
             std::string tag = "<r";
             // Yields a0 to a64, 65 different names, each with a blank before it and a quoted
             // value. The tag therefore breaks neither the repeat rule nor the blank rule, and its
             // number of attributes is what gets it refused.
             for (int i = 0; i < 65; ++i) tag += " a" + std::to_string(i) + "=\"v\"";
             return tag + "/>";
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(engine::certainlyWellFormedXml(c.text));
    }
}

}  // namespace
