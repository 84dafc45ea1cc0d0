// kxurl_test.cpp - tests of the URL parser and serialiser, hosts, IPv6 addresses, domains and links in text.
#include "support/kxurl.h"

#include "core/kxalloc.h"
#include "tests/testsupport/stringtest.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

// Collects the serialisation in a fresh StrStoreW and converts it to std::u16string, so the tests
// can compare it with a plain literal. The default flags of 0 leave nothing out: query and
// fragment stay in the text, as the expected results in the tables assume.
std::u16string serialized(const KXURL& url, flags_t flags = 0) {
    StrStoreW out;
    url.serialize(out, flags);
    return out.toU16String();
}

// Tests url.error before it reaches for the message, because a parse that records nothing leaves
// error null. Both that state and an error without a message come out as an empty string, the same
// value a ParseCase uses for "no message expected".
std::u16string lastMessage(const KXURL& url) {
    return url.error && url.error->message ? url.error->message->toU16String() : std::u16string();
}

// One table row. The input and base pointers go straight to KXURL::parse, and a row with ok set to
// false carries an empty result only as filler, since expectParses compares the result on success
// alone.
struct ParseCase {
    const char16_t* input;
    const char16_t* base;     // null: no base
    bool ok;
    std::u16string result;    // the serialisation after a successful parse
    std::u16string message;   // the last message recorded, empty for none
};

// Runs each row on new KXURL objects, so no row depends on the one before. An ASSERT returns from
// this function, so a base that fails to parse ends the whole table and leaves the later rows
// unchecked; the EXPECT lines let the loop go on.
void expectParses(const ParseCase* cases, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const ParseCase& c = cases[i];
        // The rows have no names, so the index, counted from 0, is how a failure is traced back to
        // its row. Inserting a row in the middle of a table shifts the numbers of those after it.
        SCOPED_TRACE(testing::Message() << "case " << i);
        // Declared outside the condition because the parse below still needs its address. When the
        // row names no base, a null pointer is passed instead of this unparsed object, so "no
        // base" is what gets tested and not "an empty base".
        KXURL base;
        if (c.base) {
            ASSERT_TRUE(base.parse(c.base, nullptr));
        }
        KXURL url;
        EXPECT_EQ(url.parse(c.input, c.base ? &base : nullptr), c.ok);
        if (c.ok) {
            EXPECT_EQ(serialized(url), c.result);
        }
        EXPECT_EQ(lastMessage(url), c.message);
        // hasError follows the message and not the return value. A tolerated mistake such as a
        // space in a query gives true together with hasError, and a refusal without a message, as
        // for "1:\\x", gives false without it.
        EXPECT_EQ(url.error && url.error->hasError, !c.message.empty());
    }
}

}  // namespace

TEST(KXURL, ParsesAndSerialisesTypicalUrls) {
    const ParseCase cases[] = {
        {u"http://Ab.CD:0080/a/./b/../c?x y#z", nullptr, true, u"http://ab.cd/a/c?x%20y#z",
         u"invalid URL character in query"},
        {u"https://user:pw@Example.com:8443/p?q=1#f", nullptr, true, u"https://user:pw@example.com:8443/p?q=1#f", u""},
        {u"https://h:443/", nullptr, true, u"https://h/", u""},
        {u"ftp://h:00021", nullptr, true, u"ftp://h/", u""},
        {u"http://h:000", nullptr, true, u"http://h:0/", u""},
        {u"http://h:", nullptr, true, u"http://h/", u""},
        {u"http://h:99999999999/", nullptr, true, u"http://h:99999999999/", u""},  // no range for ports
        {u"ws://h:80/x", nullptr, true, u"ws://h/x", u""},
        {u"gopher://h:70/", nullptr, true, u"gopher://h/", u""},
        {u"http://h", nullptr, true, u"http://h/", u""},
        {u"http://h/a/..", nullptr, true, u"http://h/", u""},
        {u"http://h/a/%2E%2e/b/%2e", nullptr, true, u"http://h/b/", u""},
        {u"http://h/a//b/", nullptr, true, u"http://h/a//b/", u""},
        {u"http://h/?", nullptr, true, u"http://h/?", u""},
        {u"http://h/#", nullptr, true, u"http://h/#", u""},
        {u"http://@h/", nullptr, true, u"http://h/", u""},
        {u"http://:@h/", nullptr, true, u"http://:@h/", u""},
        {u"http://a:b:c@h/", nullptr, true, u"http://a:b:c@h/", u""},
        {u"http://%41.com/", nullptr, true, u"http://a.com/", u""},
        {u"http://[0:0:0:0:0:0:0:1]/", nullptr, true, u"http://[::1]/", u""},
        {u"http://[::1]:8080/", nullptr, true, u"http://[::1]:8080/", u""},
        {u"http://[::1.2.3.4]/", nullptr, true, u"http://[::102:304]/", u""},
        {u"http://b\u00FCcher.de/\u00E4?\u00E4#\u00E4", nullptr, true,
         u"http://xn--bcher-kva.de/%C3%A4?%C3%A4#%C3%A4", u""},
        {u"mailto:x~y", nullptr, true, u"mailto:x~y", u""},
        {u"h2o:x", nullptr, true, u"h2o:x", u""},
        {u"Mailto:A?b#c", nullptr, true, u"mailto:A?b#c", u""},
        {u"a+b-c.d:x", nullptr, true, u"a+b-c.d:x", u""},
        {u"mailto:\u00E9", nullptr, true, u"mailto:%C3%A9", u""},
    };
    expectParses(cases, std::size(cases));
}

TEST(KXURL, ResolvesAgainstABase) {
    // A relative path replaces the last segment of the base path: "x/y" against "/p/q" drops "q"
    // and gives "/p/x/y". Surplus ".." segments stop at the root. "?z" keeps the path and replaces
    // the query, while an empty input keeps the query and loses the fragment. "http:x" is relative
    // because its scheme equals the base's; "https:x" differs, so "x" becomes a host. "1:x" cannot
    // start with a scheme, as a digit comes first, and so needs a base.
    const ParseCase cases[] = {
        {u"x/y", u"http://h/p/q", true, u"http://h/p/x/y", u""},
        {u"/r", u"http://h/p/q", true, u"http://h/r", u""},
        {u"//o/r", u"http://h/p/q", true, u"http://o/r", u""},
        {u"?z", u"http://h/p/q?a", true, u"http://h/p/q?z", u""},
        {u"#f", u"http://h/p/q?a", true, u"http://h/p/q?a#f", u""},
        {u"", u"http://h/p/q?a#b", true, u"http://h/p/q?a", u""},
        {u"..", u"http://h/p/q", true, u"http://h/", u""},
        {u"../../../x", u"http://h/p/q", true, u"http://h/x", u""},
        {u"x", u"http://u:p@h:81/p/q", true, u"http://h:81/p/x", u""},  // the base's user name is not copied
        {u"http:x", u"http://h/p/q", true, u"http://h/p/x", u"missing //"},
        {u"http://o/x", u"http://h/p/q", true, u"http://o/x", u""},
        {u"https:x", u"http://h/p/q", true, u"https://x/", u"missing first '/' in authority"},
        {u"x", u"file:///C:/d/f.htm", true, u"file:///C:/d/x", u""},
        {u"/x", u"file:///C:/d/f.htm", true, u"file:///x", u""},
        {u"file:x", u"http://h/p/q", true, u"file://h/p/x", u""},  // "file" copies from any special base
        {u"file:x", u"http://h:81/p/q", true, u"file://h/p/x", u""},  // but not the port (found by fuzzing)
        {u"x/y", u"mailto:a", false, u"", u"base URL is not a relative scheme so can't compute URL"},
        {u"x/y", nullptr, false, u"", u"base URL not available so can't compute URL"},
        {u"", nullptr, false, u"", u"base URL not available so can't compute URL"},
        {u"1:x", nullptr, false, u"", u"base URL not available so can't compute URL"},
    };
    expectParses(cases, std::size(cases));
}

TEST(KXURL, RecordsEveryNonFatalMessage) {
    // Each row succeeds and still leaves a message. The repair depends on the character: TAB, LF
    // and CR are dropped, a backslash is taken as "/", and others are percent-encoded or kept as
    // written. A broken percent sequence such as "%zz" stays as it is in the output. The parts
    // differ too: a space becomes "%20" in path and query but remains a space in a fragment and in
    // scheme data.
    const ParseCase cases[] = {
        {u"mailto:a b", nullptr, true, u"mailto:a b", u"bad character in scheme data section"},
        {u"mailto:a\tb", nullptr, true, u"mailto:ab", u"bad character in scheme data section"},
        {u"mailto:%zz", nullptr, true, u"mailto:%zz", u"bad '%' encoding sequence in scheme data section"},
        {u"http:foo", u"http://h/", true, u"http://h/foo", u"missing //"},
        {u"http:foo", nullptr, true, u"http://foo/", u"missing first '/' in authority"},
        {u"http:/foo", nullptr, true, u"http://foo/", u"missing second '/' in authority"},
        {u"http:///foo", nullptr, true, u"http://foo/", u"encountered bad '/' or '\\' character in authority"},
        {u"http:\\\\foo", nullptr, true, u"http://foo/", u"encountered bad '/' or '\\' character in authority"},
        {u"http://a@b@c/", nullptr, true, u"http://a%40b@c/", u"extra '@' in authority"},
        {u"http://a\tb@c/", nullptr, true, u"http://ab@c/", u"invalid TAB, LF, or CR character in authority"},
        {u"http://a^b@c/", nullptr, true, u"http://a^b@c/", u"invalid character"},
        {u"http://a b@c/", nullptr, true, u"http://a%20b@c/", u"invalid character"},
        {u"http://a%zz@c/", nullptr, true, u"http://a%zz@c/", u"bad '%' encoding sequence in authority"},
        {u"http://a%4@c/", nullptr, true, u"http://a%4@c/", u"bad '%' encoding sequence in authority"},
        {u"\\x", u"http://h/p", true, u"http://h/x", u"invalid backslash ('\\') character (should be '/')"},
        {u"/\\o/x", u"http://h/p", true, u"http://o/x", u"invalid backslash ('\\') character (should be '/')"},
        {u"http://h\\x", nullptr, true, u"http://h/x",
         u"invalid '\\' character at start of relative path (should be '/')"},
        {u"http://h/a\\b", nullptr, true, u"http://h/a/b",
         u"invalid backslash ('\\') character in path (should be '/')"},
        {u"file://ser\tver/x", nullptr, true, u"file://server/x", u"invalid TAB, LF, or CR character in file host"},
        {u"http://ho\nst/", nullptr, true, u"http://host/", u"invalid TAB, LF, or CR character in hostname"},
        {u"http://h:8\r1/", nullptr, true, u"http://h:81/", u"invalid TAB, LF, or CR character in port"},
        {u"http://h/a\tb", nullptr, true, u"http://h/ab", u"invalid TAB, LF, or CR character in path"},
        {u"http://h/<", nullptr, true, u"http://h/%3C", u"invalid '<' character in path"},
        {u"http://h/>", nullptr, true, u"http://h/%3E", u"invalid '>' character in path"},
        {u"http://h/a^b", nullptr, true, u"http://h/a^b", u"invalid URL character in path"},
        {u"http://h/a b`{", nullptr, true, u"http://h/a%20b%60{", u"invalid URL character in path"},
        {u"http://h/%zz", nullptr, true, u"http://h/%zz", u"bad '%' encoding sequence in path"},
        {u"http://h/%4", nullptr, true, u"http://h/%4", u"bad '%' encoding sequence in path"},
        {u"http://h/?a\tb", nullptr, true, u"http://h/?ab", u"invalid TAB, LF, or CR character in query"},
        {u"http://h/?a b\"<>`", nullptr, true, u"http://h/?a%20b%22%3C%3E%60", u"invalid URL character in query"},
        {u"http://h/?%zz", nullptr, true, u"http://h/?%zz", u"bad '%' encoding sequence in query"},
        {u"http://h/#a\tb", nullptr, true, u"http://h/#ab", u"invalid TAB, LF, or CR character in fragment"},
        {u"http://h/#a b", nullptr, true, u"http://h/#a b", u"invalid URL character in fragment"},
        {u"http://h/#%zz", nullptr, true, u"http://h/#%zz", u"bad '%' encoding sequence in fragment"},
        {u"http://h/#a#b", nullptr, true, u"http://h/#a#b", u"invalid URL character in fragment"},
    };
    expectParses(cases, std::size(cases));
}

TEST(KXURL, FatalErrorsStopTheParse) {
    const ParseCase cases[] = {
        {u"http://x:8a/", nullptr, false, u"", u"invalid character in port; fatal error"},
        {u"http://", nullptr, false, u"", u"host is missing"},
        {u"http:", nullptr, false, u"", u"host is missing"},
        {u"http://u@/", nullptr, false, u"", u"host is missing"},
        {u"http://[::1", nullptr, false, u"", u"host starts with '[' but has missing ']'"},
        {u"http://[::1]x/", nullptr, false, u"", u"host starts with '[' but has missing ']'"},
        {u"http://[1:2]/", nullptr, false, u"", u"IPv6 address does not have 8 pieces"},
        {u"http://a%zz/", nullptr, false, u"", u"host contains bad % encoding(s)"},
        {u"http://a%00/", nullptr, false, u"", u"host contains bad % encoding(s)"},
        {u"http://\u0101%41/", nullptr, false, u"", u"host contains bad % encoding(s)"},
        {u"http://a b/", nullptr, false, u"", u"host contains invalid character"},
        {u"http://a%2fb/", nullptr, false, u"", u"host contains invalid character"},
        {u"http://a[b]/", nullptr, false, u"", u"host contains invalid character"},
        {u"http://a..b/", nullptr, false, u"",
         u"domain contains a label of 0 length (perhaps an invalid '..' sequence)"},
        {u"http://a./", nullptr, false, u"", u"domain contains a label of 0 length (perhaps an invalid '..' sequence)"},
        {u"http://[::1.2.3.]/", nullptr, false, u"", u"IPv4 part of IPv6 address does not have enough dots"},
        {u"http://[::1.2.]/", nullptr, false, u"", u"IPv4 part of IPv6 address does not have enough dots"},
        {u"http://[::1.]/", nullptr, false, u"", u"IPv4 part of IPv6 address does not have enough dots"},
        {u"http://\u0378/", nullptr, false, u"", u"error in domain name"},
        {u"file://\xD800/", nullptr, false, u"", u"error in domain name"},  // a lone surrogate
    };
    expectParses(cases, std::size(cases));
}

TEST(KXURL, FileUrlsAndWindowsPaths) {
    // Windows paths are turned into file URLs without a message, and "#" in them is encoded as
    // "%23", since it would otherwise start a fragment and cut the file name. "C|" is rewritten to
    // "C:" only as the first path segment: "/a/C|" keeps its bar. The same drive records no
    // message when it was read as a host, but does when it was read as a path.
    const ParseCase cases[] = {
        {u"C:\\dir\\file.htm", nullptr, true, u"file:///C:/dir/file.htm", u""},
        {u"c:\\a b\\#1.htm", nullptr, true, u"file:///c:/a%20b/%231.htm", u""},
        {u"\\\\server\\share\\x.htm", nullptr, true, u"file://server/share/x.htm", u""},
        {u"file:///C:/dir/file.htm", nullptr, true, u"file:///C:/dir/file.htm", u""},
        {u"file://C|/x", nullptr, true, u"file:///C:/x", u""},  // the drive came through the file host
        {u"file:///C|/x", nullptr, true, u"file:///C:/x", u"invalid URL character in path"},
        {u"file:c|/x", nullptr, true, u"file:///c:/x", u"invalid URL character in path"},
        {u"file:///a/C|", nullptr, true, u"file:///a/C|", u"invalid URL character in path"},
        {u"file://Server/x", nullptr, true, u"file://server/x", u""},
        {u"file:///a%20b.htm", nullptr, true, u"file:///a%20b.htm", u""},
        {u"File:/x?q#f", nullptr, true, u"file:///x?q#f", u""},
        // No base: the parts the relative state would copy stay absent.
        {u"file:x", nullptr, true, u"file:///x", u""},
        {u"file:", nullptr, true, u"file:///", u""},
        {u"file:?q", nullptr, true, u"file:///?q", u""},
        {u"file:#f", nullptr, true, u"file:///#f", u""},
        {u"file://C%7C/x", nullptr, false, u"", u"host contains invalid character"},  // found by fuzzing
        {u"\\\\s|\\x", nullptr, false, u"", u"host contains invalid character"},
        {u"http://s%7C/x", nullptr, true, u"http://s|/x", u""},
        {u"1:\\x", nullptr, false, u"", u""},  // neither a drive nor a URL: refused without a message
        {u"\\\\", nullptr, false, u"", u""},
    };
    expectParses(cases, std::size(cases));

    // The table compares text alone; this part looks at how the drive path is stored, namely with
    // the drive as a path segment of its own.
    KXURL url;
    ASSERT_TRUE(url.parse(u"C:\\dir\\file.htm", nullptr));
    EXPECT_EQ(text(url.scheme), u"file");
    EXPECT_TRUE(url.flags & KXURL::kRelative);
    EXPECT_TRUE(!url.host || url.host->isEmpty());
    // An ASSERT, because the next lines index path[0] to path[2] and must not run on a shorter
    // array.
    ASSERT_EQ(url.path.inarray, 3u);
    EXPECT_EQ(text(*url.path[0]), u"C:");
    EXPECT_EQ(text(*url.path[1]), u"dir");
    EXPECT_EQ(text(*url.path[2]), u"file.htm");
}

// A character outside the Basic Multilingual Plane becomes its four-byte UTF-8 sequence in every part; a lone
// surrogate becomes U+FFFD. The pair's first unit is not a URL code point, so the part's message is recorded.
// A valid surrogate pair is one URL code point: it is encoded as its four UTF-8 bytes and records no message.
TEST(KXURL, EncodesCharactersOutsideTheBasicPlaneAsFourBytes) {
    // U+1F600 becomes F0 9F 98 80, so "a", the pair and "b" give "a%F0%9F%98%80b". U+FFFD becomes
    // EF BF BD. In the units D83D D83D DE00 the first has no low half after it and is replaced,
    // and the other two then form a pair. DE00 D83D is the wrong way round and gives two
    // replacements. The row with a pair in its base also depends on the pair being silent, because
    // a base that recorded a message is not used.
    const ParseCase cases[] = {
        {u"http://h/a\U0001F600b/c", nullptr, true, u"http://h/a%F0%9F%98%80b/c", u""},
        {u"http://h/?a\U0001F600b", nullptr, true, u"http://h/?a%F0%9F%98%80b", u""},
        {u"http://h/#a\U0001F600b", nullptr, true, u"http://h/#a%F0%9F%98%80b", u""},
        {u"http://a\U0001F600b@h/", nullptr, true, u"http://a%F0%9F%98%80b@h/", u""},
        {u"http://u:a\U0001F600b@h/", nullptr, true, u"http://u:a%F0%9F%98%80b@h/", u""},
        {u"x:a\U0001F600b", nullptr, true, u"x:a%F0%9F%98%80b", u""},
        {u"\U0001F600", u"http://h/p", true, u"http://h/%F0%9F%98%80", u""},
        {u"http://h/\U00010000\U0010FFFD", nullptr, true, u"http://h/%F0%90%80%80%F4%8F%BF%BD", u""},
        // A noncharacter of a supplementary plane is no URL code point.
        {u"http://h/\U0001FFFE", nullptr, true, u"http://h/%F0%9F%BF%BE", u"invalid URL character in path"},
        // A page address holding a pair is a usable base.
        {u"b", u"http://h/\U0001F600/a", true, u"http://h/%F0%9F%98%80/b", u""},
        // A pair at the end of the text, and at the end of the user information.
        {u"http://h/#\U0001F600", nullptr, true, u"http://h/#%F0%9F%98%80", u""},
        {u"http://u:\U0001F600@h/", nullptr, true, u"http://u:%F0%9F%98%80@h/", u""},
        // Lone surrogates: a high one at the end or before another character, a low one, a low before a high,
        // and a high before a pair.
        {u"http://h/\xD83D", nullptr, true, u"http://h/%EF%BF%BD", u"invalid URL character in path"},
        {u"http://h/\xD83Dx", nullptr, true, u"http://h/%EF%BF%BDx", u"invalid URL character in path"},
        {u"http://h/\xDE00", nullptr, true, u"http://h/%EF%BF%BD", u"invalid URL character in path"},
        {u"http://h/#\xDE00\xD83D", nullptr, true, u"http://h/#%EF%BF%BD%EF%BF%BD",
         u"invalid URL character in fragment"},
        {u"http://h/#\xD83D\xD83D\xDE00", nullptr, true, u"http://h/#%EF%BF%BD%F0%9F%98%80",
         u"invalid URL character in fragment"},
        {u"http://h/?\xDC00", nullptr, true, u"http://h/?%EF%BF%BD", u"invalid URL character in query"},
        {u"http://h/?\xD83D", nullptr, true, u"http://h/?%EF%BF%BD", u"invalid URL character in query"},
        {u"x:\xD800", nullptr, true, u"x:%EF%BF%BD", u"bad character in scheme data section"},
        {u"http://\xD800@h/", nullptr, true, u"http://%EF%BF%BD@h/", u"invalid character"},
        {u"http://u:\xDC00@h/", nullptr, true, u"http://u:%EF%BF%BD@h/", u"invalid character"},
    };
    expectParses(cases, std::size(cases));
}

TEST(KXURL, PartsAfterAParse) {
    // One object is used for the three parses below, so each block also checks that the previous
    // one left nothing behind.
    KXURL url;
    ASSERT_TRUE(url.parse(u"http://a@b@c/", nullptr));
    EXPECT_EQ(text(url.username), u"a%40b");
    // The password is a pointer, and null means that no ":" was read in the user information. That
    // is distinct from an empty password, which the next block checks.
    EXPECT_FALSE(url.password);
    EXPECT_EQ(text(*url.host), u"c");
    EXPECT_TRUE(url.flags & KXURL::kAtSeen);

    ASSERT_TRUE(url.parse(u"https://u:@h:8/a/b?q#f", nullptr));
    EXPECT_EQ(text(url.scheme), u"https");
    EXPECT_EQ(text(url.username), u"u");
    // "u:" has a colon with nothing after it, so the password exists and is empty. The serialiser
    // needs this difference to keep the colon. The ASSERT guards the dereference on the next line.
    ASSERT_TRUE(url.password);
    EXPECT_TRUE(url.password->isEmpty());
    // The port is kept as text and without the colon. It is present here because 8 is not the
    // default port of https.
    EXPECT_EQ(text(url.port), u"8");
    EXPECT_EQ(url.path.inarray, 2u);
    EXPECT_EQ(text(*url.query), u"q");
    EXPECT_EQ(text(*url.fragment), u"f");
    EXPECT_FALSE(url.error);  // created only by a message

    // A new parse starts from nothing: no parts and no message of the one before.
    ASSERT_TRUE(url.parse(u"mailto:x", nullptr));
    // mailto is not a special scheme, so neither kRelative nor the kAtSeen of the first parse may
    // remain. What follows the colon goes to schemeData, and host, port and path stay unused.
    EXPECT_EQ(url.flags, 0u);
    EXPECT_TRUE(url.username.isEmpty());
    EXPECT_FALSE(url.password || url.query || url.fragment);
    EXPECT_TRUE(!url.host || url.host->isEmpty());
    EXPECT_TRUE(url.port.isEmpty());
    EXPECT_EQ(url.path.inarray, 0u);
    EXPECT_EQ(text(url.schemeData), u"x");

    // A null input is refused with false, with or without a base being given.
    EXPECT_FALSE(url.parse(nullptr, nullptr));
}

// Each "@" but the last one in the authority is kept as "%40" in the user information, in the user name or in
// the password, whichever is being read; the host follows the last.
TEST(KXURL, UserInformationWithSeveralAts) {
    // In "a@b:c@h" the first "@" comes before the colon and goes into the user name, giving
    // "a%40b" and the password "c". In "a:b@c@h" it comes after the colon, so the password becomes
    // "b%40c". "u@h@/" has nothing after its last "@", hence no host. Once the authority has
    // ended, as in "h/a@b?c@d#e@f", an "@" is an ordinary character and is left alone.
    const ParseCase cases[] = {
        {u"http://a:b@c@h/", nullptr, true, u"http://a:b%40c@h/", u"extra '@' in authority"},
        {u"http://a@b:c@h/", nullptr, true, u"http://a%40b:c@h/", u"extra '@' in authority"},
        {u"http://@@h/", nullptr, true, u"http://%40@h/", u"extra '@' in authority"},
        {u"http://a@b@c@h:81/p", nullptr, true, u"http://a%40b%40c@h:81/p", u"extra '@' in authority"},
        {u"http://a\t@b@h/", nullptr, true, u"http://a%40b@h/", u"extra '@' in authority"},
        {u"http://a@b\t@h/", nullptr, true, u"http://a%40b@h/", u"invalid TAB, LF, or CR character in authority"},
        {u"http://u@h@/", nullptr, false, u"", u"host is missing"},
        {u"http://u@h/a@b?c@d#e@f", nullptr, true, u"http://u@h/a@b?c@d#e@f", u""},
    };
    expectParses(cases, std::size(cases));
}

// One object parsed again and again holds the last parse alone, whatever the ones before left in its strings.
TEST(KXURL, AReusedUrlHoldsOnlyItsLastParse) {
    KXURL url;
    // Fills user name, password, four path segments, query and fragment, so that the shorter URL
    // parsed next would show leftovers in any of them.
    ASSERT_TRUE(url.parse(u"http://user:pw@h/a/b/c/d?q#f", nullptr));
    ASSERT_TRUE(url.parse(u"http://h/x", nullptr));
    EXPECT_EQ(serialized(url), u"http://h/x");
    EXPECT_EQ(url.path.inarray, 1u);
    EXPECT_FALSE(url.password || url.query || url.fragment);
    EXPECT_TRUE(url.username.isEmpty());

    // ".." removes "b" and "%2e" counts as ".", so the path ends as "a", "longer-segment" and "d".
    // The middle segment is longer than anything in the path before it, which tests growth in a
    // reused string as well.
    ASSERT_TRUE(url.parse(u"https://H/a/b/../longer-segment/%2e/d", nullptr));
    ASSERT_EQ(url.path.inarray, 3u);
    EXPECT_EQ(text(*url.path[1]), u"longer-segment");
    EXPECT_EQ(text(*url.path[2]), u"d");

    // Serialising into one of the URL's own parts reads every part before any is overwritten.
    url.serialize(*url.path[1], 0);
    // The expected text contains "longer-segment", the old value of the very string that is
    // written to. If the target were cleared or filled step by step while the path is read, that
    // segment would be missing or garbled.
    EXPECT_EQ(text(*url.path[1]), u"https://h/a/longer-segment/d");
}

TEST(KXURL, SerialiseCanLeaveOutQueryAndFragment) {
    KXURL url;
    // The two flags are separate bits. Each one takes its part out together with the leading "?"
    // or "#", and leaves the other part in place; combined they leave scheme, host and path.
    ASSERT_TRUE(url.parse(u"http://h/p?q#f", nullptr));
    EXPECT_EQ(serialized(url, KXURL::kSerializeNoFragment), u"http://h/p?q");
    EXPECT_EQ(serialized(url, KXURL::kSerializeNoQuery), u"http://h/p#f");
    EXPECT_EQ(serialized(url, KXURL::kSerializeNoQuery | KXURL::kSerializeNoFragment), u"http://h/p");
}

TEST(KXURL, ABaseWithAMessageCountsAsNoBase) {
    // A true return from parse is not enough to make a URL usable as a base. This one parses and
    // serialises, but the message left by the space in its path is enough for the relative parse
    // below to treat it as absent.
    KXURL base;
    ASSERT_TRUE(base.parse(u"http://h/a b", nullptr));  // records "invalid URL character in path"
    KXURL url;
    EXPECT_FALSE(url.parse(u"x", &base));
    EXPECT_EQ(lastMessage(url), u"base URL not available so can't compute URL");
}

TEST(KXURL, FailedCopyOfTheBasePathIsWrapped) {
    // The base has three segments so that the relative parse has a path to copy: "one" and "two"
    // are kept and "three" gives way to "x".
    KXURL base;
    ASSERT_TRUE(base.parse(u"http://h/one/two/three", nullptr));
    KXURL url;
    bool thrown = false;
    // The test does not know which allocation belongs to the path copy, so it moves the failure on
    // by one each round until the wrapped exception shows up. The limit of 40 ends the loop if it
    // never does, and the check after the loop then reports it. The same url is reused throughout,
    // so a parse also has to cope with what an interrupted one left.
    for (std::uint32_t n = 1; n < 40 && !thrown; ++n) {
        try {
            // Lives inside the try block, so it is destroyed before the catch body runs and before
            // the next round begins.
            KXAllocFailure failure(n);
            url.parse(u"x", &base);
        } catch (const Exception& e) {
            // Failures outside the path copy raise EOutOfMemoryError itself; the copy wraps its failure.
            if (e.className() == std::u16string_view(u"Exception")) {
                // Reached only when the class name is exactly "Exception". The catch clause also
                // takes derived classes such as EOutOfMemoryError; those are ignored and the loop
                // tries the next position.
                thrown = true;
                EXPECT_TRUE(e.message().starts_with(u"20120817126: ")) << e.what();
            }
        }
    }
    EXPECT_TRUE(thrown);
    // With no failure set, the object that went through the interrupted parses must give a full
    // and correct result, with no half-copied segments from before.
    ASSERT_TRUE(url.parse(u"x", &base));
    EXPECT_EQ(serialized(url), u"http://h/one/two/x");
}

TEST(KXURL, NormalizeTargetUrl) {
    // The one-argument form works in place: it parses the text and writes back the serialisation.
    // The scheme and host are lowered, port 80 goes as the default for http, and "a/.." cancels
    // out.
    StrStoreW target(u"HTTP://Example.COM:80/a/../b");
    EXPECT_EQ(normalizeTargetUrl(target), 1);
    EXPECT_EQ(text(target), u"http://example.com/b");

    // On failure the result is 0 and the text is left exactly as it was, so the caller still has
    // the original. This differs from parseHost, which empties its output.
    StrStoreW bad(u"http://x:8a/");
    EXPECT_EQ(normalizeTargetUrl(bad), 0);
    EXPECT_EQ(text(bad), u"http://x:8a/");

    // The two-argument form reads from a separate source and writes to its first argument. A null
    // source counts as a failure and likewise keeps the old text. The source may also be a Windows
    // path, since it goes through the same kind of conversion as in the file URL tests.
    StrStoreW out(u"old");
    EXPECT_EQ(normalizeTargetUrl(out, nullptr), 0);
    EXPECT_EQ(text(out), u"old");
    EXPECT_EQ(normalizeTargetUrl(out, u"C:\\d\\x.htm"), 1);
    EXPECT_EQ(text(out), u"file:///C:/d/x.htm");
}

TEST(KXURL, SpecialSchemesAndDefaultPorts) {
    // A null port means that getDefaultPort must return null. The file row has special set to true
    // and a null port, so a null result must not be read as "not a special scheme".
    struct SchemeCase {
        const char16_t* input;
        bool special;
        const char16_t* port;
    };
    const SchemeCase cases[] = {
        {u"http://h/", true, u"80"},   {u"https://h/", true, u"443"}, {u"ftp://h/", true, u"21"},
        {u"file:///x", true, nullptr}, {u"gopher://h/", true, u"70"}, {u"ws://h/", true, u"80"},
        {u"wss://h/", true, u"443"},   {u"mailto:x", false, nullptr}, {u"httpx:x", false, nullptr},
    };
    for (const SchemeCase& c : cases) {
        SCOPED_TRACE(std::u16string_view(c.input).size());
        KXURL url;
        ASSERT_TRUE(url.parse(c.input, nullptr));
        EXPECT_EQ(isSpecialScheme(url), c.special);
        if (c.port) {
            // Wrapped in a string view so that the characters are compared. Two bare pointers
            // would be compared by address, which says nothing about the text.
            EXPECT_EQ(std::u16string_view(getDefaultPort(url)), c.port);
        } else {
            EXPECT_EQ(getDefaultPort(url), nullptr);
        }
    }

    // These rows test raw text that has not been parsed. The colon is part of the match, so "http"
    // and "ws" alone give false, and so does "httpx:", where another letter comes before the
    // colon. Case does not matter.
    struct StartCase {
        const char16_t* text;
        bool special;
    };
    const StartCase starts[] = {{u"HTTPS:x", true}, {u"wss:x", true},    {u"File:", true},  {u"httpx:x", false},
                                {u"mailto:x", false}, {u"http", false},   {u"", false},      {u"ws", false}};
    for (const StartCase& c : starts) EXPECT_EQ(startsWithSpecialScheme(c.text), c.special) << c.special;
    EXPECT_FALSE(startsWithSpecialScheme(nullptr));
}

TEST(KXURL, UrlCodePoints) {
    // The values above ASCII sit at the edges of the ranges: U+D7FF and U+E000 enclose the
    // surrogates, and U+FDCF and U+FDF0 enclose the noncharacters U+FDD0 to U+FDEF. The other list
    // holds the matching values just inside.
    for (const char16_t c : std::u16string_view(u"aZ09!$&'()*+,-./:;=?@_~\u00A0\uD7FF\uE000\uFDCF\uFDF0\uFFFD")) {
        EXPECT_TRUE(isUrlCodePoint(c)) << static_cast<int>(c);
    }
    const char16_t others[] = {u' ', u'"', u'#', u'%', u'<', u'>', u'[', u'\\', u']', u'^', u'`', u'{', u'|', u'}',
                              0x7F, 0x9F, 0xD800, 0xDFFF, 0xFDD0, 0xFDEF, 0xFFFE, 0xFFFF, 0};
    for (const char16_t c : others) {
        EXPECT_FALSE(isUrlCodePoint(c)) << static_cast<int>(c);
    }
}

// ---- hosts, IPv6, domains -------------------------------------------------------------------------------------

TEST(KXURLHost, ParsesHosts) {
    struct HostCase {
        std::u16string_view input;
        bool ok;
        std::u16string host;
        std::u16string message;
    };
    // Decoding comes before the domain mapping: "%C3%A4" yields the UTF-8 bytes of U+00E4, which
    // then becomes "xn--4ca". It happens once, so "a%25b" turns into "a%b" and is refused for the
    // "%". In "[1:0::]" the written zero and those behind "::" join into one run, giving "[1::]".
    const HostCase cases[] = {
        {u"Example.COM", true, u"example.com", u""},
        {u"a+b", true, u"a+b", u""},
        {u"%61%62", true, u"ab", u""},
        {u"%C3%A4", true, u"xn--4ca", u""},
        {u"\uFF21\uFF22", true, u"ab", u""},  // full-width letters map to ASCII
        {u"a\u3002b", true, u"a.b", u""},
        {u"[1:0::]", true, u"[1::]", u""},
        {u"", false, u"", u"host is missing"},
        {u"[", false, u"", u"host starts with '[' but has missing ']'"},
        {u"[]", false, u"", u"IPv6 address does not have 8 pieces"},
        {u"%", false, u"", u"host contains bad % encoding(s)"},
        {u"a@b", false, u"", u"host contains invalid character"},
        {u"a%25b", false, u"", u"host contains invalid character"},
    };
    for (const HostCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "host of length " << c.input.size());
        // Starts with text so that a refused host can be seen to empty the output. With an empty
        // string here, a parser that never touched its output on failure would pass as well.
        StrStoreW host(u"old");
        ErrorStoreW errors;
        EXPECT_EQ(parseHost(host, c.input, &errors), c.ok);
        EXPECT_EQ(text(host), c.host);
        if (!c.ok) {
            ASSERT_TRUE(errors.message);
            EXPECT_EQ(text(*errors.message), c.message);
        }
    }
    StrStoreW host;
    EXPECT_FALSE(parseHost(host, u"[::1", nullptr));  // messages may go nowhere
}

// Names of ASCII letters, digits, "-" and "." at the limits of label and name length.
TEST(KXURLHost, PlainNamesAtTheLengthLimits) {
    const std::u16string label63(63, u'a');
    const std::u16string label64(64, u'a');
    const std::u16string longSecond = u"x." + label64;
    // Three labels of 63, three dots and a last label of 61 make 189 + 3 + 61 = 253, the longest
    // name accepted. The extra "b" in name254 lengthens the last label to 62, still a valid
    // length, so only the total can be the reason for the refusal.
    const std::u16string name253 = label63 + u"." + label63 + u"." + label63 + u"." + std::u16string(61, u'b');
    const std::u16string name254 = name253 + u"b";
    struct HostCase {
        // The view does not own its text. The label and name strings above must therefore outlive
        // the table, which they do as locals of the same test.
        std::u16string_view input;
        bool ok;
        std::u16string host;
        std::u16string message;
    };
    const HostCase cases[] = {
        {label63, true, label63, u""},
        {label64, false, u"", u"domain contains a label greater than 63 characters"},
        {longSecond, false, u"", u"domain contains a label greater than 63 characters"},
        {name253, true, name253, u""},
        {name254, false, u"", u"domain length (excluding root label and its dot) exceeds 253 characters"},
        {u"a.", false, u"", u"domain contains a label of 0 length (perhaps an invalid '..' sequence)"},
        {u".a", false, u"", u"domain contains a label of 0 length (perhaps an invalid '..' sequence)"},
        {u"Www.Ex-Ample9.COM", true, u"www.ex-ample9.com", u""},
    };
    for (const HostCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "host of length " << c.input.size());
        StrStoreW host(u"old");
        ErrorStoreW errors;
        EXPECT_EQ(parseHost(host, c.input, &errors), c.ok);
        EXPECT_EQ(text(host), c.host);
        // Unlike the previous test, this also checks accepted names, where no message may have
        // been recorded.
        EXPECT_EQ(errors.message ? text(*errors.message) : std::u16string(), c.message);
    }
}

TEST(KXURLHost, ParsesAndSerialisesIPv6Addresses) {
    struct V6Case {
        std::u16string_view text;
        std::u16string canonical;  // empty: refused with the message
        std::u16string message;
    };
    const V6Case cases[] = {
        {u"0:0:0:0:0:0:0:1", u"::1", u""},
        {u"1:0:0:0:0:0:0:1", u"1::1", u""},
        {u"1:0:0:0:0:0:0:0", u"1::", u""},
        {u"::", u"::", u""},
        {u"1:0:0:2:0:0:0:3", u"1:0:0:2::3", u""},
        {u"1:0:0:2:0:0:3:4", u"1::2:0:0:3:4", u""},  // the first of two longest runs
        {u"1:0:2:3:4:5:6:7", u"1:0:2:3:4:5:6:7", u""},  // a single zero piece is not compressed
        {u"ABCD:EF01:0:0:0:0:0:0FFF", u"abcd:ef01::fff", u""},
        {u"1:2:3:4:5:6:7::", u"1:2:3:4:5:6:7:0", u""},
        {u"::1.2.3.4", u"::102:304", u""},
        {u"::ffff:255.0.0.1", u"::ffff:ff00:1", u""},
        {u"1:2:3:4:5:6:1.2.3.4", u"1:2:3:4:5:6:102:304", u""},
        {u":1::", u"", u"IPv6 address starts with \":\" instead of \"::\""},
        {u"1:2:3:4:5:6:7:8:9", u"", u"IPv6 address has too many pieces"},
        {u"1:2:3:4:5:6:7:1.2.3.4", u"", u"IPv6 address has too many pieces"},
        {u"1::2::3", u"", u"IPv6 address has invalid ':' character"},
        {u"::.1.2.3", u"", u"IPv6 address has invalid '.' character"},
        {u"1:", u"", u"IPv6 address has invalid ':' at end"},
        {u"::g", u"", u"IPv6 address has invalid character"},
        {u"12345::", u"", u"IPv6 address has invalid character"},
        {u"1:2:3", u"", u"IPv6 address does not have 8 pieces"},
        {u"", u"", u"IPv6 address does not have 8 pieces"},
        {u"::1.x.2.3", u"", u"IPv6 address has invalid character where ASCII digit expected"},
        {u"::1.02.3.4", u"", u"an IPv4 part of IPv6 address has a leading zero or is greater than 255"},
        {u"::256.1.1.1", u"", u"an IPv4 part of IPv6 address has a leading zero or is greater than 255"},
        {u"::1.2.3", u"", u"IPv4 part of IPv6 address does not have enough dots"},
        {u"::1.2.3.", u"", u"IPv4 part of IPv6 address does not have enough dots"},
        {u"::1.2.", u"", u"IPv4 part of IPv6 address does not have enough dots"},
        {u"::1.", u"", u"IPv4 part of IPv6 address does not have enough dots"},
        {u"::1.2.3.4x", u"", u"parse error in IPv4 part of IPv6 address"},
    };
    for (const V6Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "address of length " << c.text.size());
        IPv6Pieces pieces{};
        ErrorStoreW errors;
        // An empty canonical text doubles as the mark for "must be refused", which works because
        // even the all-zero address has the text "::".
        EXPECT_EQ(parseIPv6Address(pieces, c.text, &errors), !c.canonical.empty());
        if (c.canonical.empty()) {
            ASSERT_TRUE(errors.message);
            EXPECT_EQ(text(*errors.message), c.message);
        } else {
            EXPECT_FALSE(errors.hasError);
        }
        // Runs the same address through the function that parses and serialises in one step. It
        // takes no error store, so a refusal shows only as an emptied output; the "old" text would
        // give away an output left untouched.
        StrStoreW out(u"old");
        normalizeIPv6Address(out, c.text, 0);
        EXPECT_EQ(text(out), c.canonical);
    }

    StrStoreW out;
    // Serialises pieces directly, without a parse. Pieces are written without leading zeros, so
    // 0x20 becomes "20", and the five zeros in the middle become "::". The flag adds the brackets
    // that a URL host needs, and normalizeIPv6Address accepts it too.
    serializeIPv6Address(out, IPv6Pieces{0x20, 0xdb8, 0, 0, 0, 0, 0, 1}, kIPv6Brackets);
    EXPECT_EQ(text(out), u"[20:db8::1]");
    normalizeIPv6Address(out, u"0::0", kIPv6Brackets);
    EXPECT_EQ(text(out), u"[::]");
}

TEST(KXURLHost, DomainToAscii) {
    const std::u16string label63(63, u'a');
    const std::u16string label64(64, u'a');
    const std::u16string name253 = label63 + u"." + label63 + u"." + label63 + u"." + std::u16string(61, u'b');
    const std::u16string name254 = name253 + u"b";
    // The encoded label has "xn--", the 60 plain letters and a "-" before any digits for the
    // umlaut. That is already 65 characters, although the text given is only 61 long.
    const std::u16string longUnicode = u"\u00E4" + std::u16string(60, u'a');  // fits 63 only before encoding

    struct DomainCase {
        std::u16string text;
        bool std3;
        bool checkLengths;
        std::u16string result;  // empty: refused with the message
        std::u16string message;
    };
    const DomainCase cases[] = {
        {u"Ab.CD", false, true, u"ab.cd", u""},
        {u"B\u00DCcher.de", false, true, u"xn--bcher-kva.de", u""},
        {u"fa\u00DF.de", false, true, u"xn--fa-hia.de", u""},  // non-transitional: the sharp s stays
        {u"a\uFF0Eb\uFF61c", false, true, u"a.b.c", u""},
        {u"a b", false, true, u"a b", u""},  // the host parser refuses the space afterwards
        {u"a_b", true, true, u"", u"error in domain name"},
        {u"-ab", true, true, u"", u"error in domain name"},
        {u"a\u00E4_", true, true, u"", u"error in domain name"},
        {u"\u0378", false, true, u"", u"error in domain name"},
        {u"\u00E4 b", false, true, u"", u"punycode conversion of a label failed"},
        {u"a..b", false, true, u"", u"domain contains a label of 0 length (perhaps an invalid '..' sequence)"},
        {u"a.", false, true, u"", u"domain contains a label of 0 length (perhaps an invalid '..' sequence)"},
        {u"a.\u00AD", false, true, u"", u"domain contains a label of 0 length (perhaps an invalid '..' sequence)"},
        {u"a..b", false, false, u"a..b", u""},
        {label63, false, true, label63, u""},
        {label64, false, true, u"", u"domain contains a label greater than 63 characters"},
        {label64, false, false, label64, u""},
        {longUnicode, false, true, u"", u"domain contains a label greater than 63 characters"},
        {longUnicode, false, false, u"", u"punycode conversion of a label failed"},
        {name253, false, true, name253, u""},
        {name254, false, true, u"", u"domain length (excluding root label and its dot) exceeds 253 characters"},
        {std::u16string(1024, u'a'), false, false, u"", u"error in domain name"},
    };
    for (const DomainCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "domain of length " << c.text.size());
        StrStoreW out(u"old");
        ErrorStoreW errors;
        // The expected return value is derived from the result text, so a row cannot describe a
        // conversion that succeeds with an empty name.
        EXPECT_EQ(domainToASCII(out, c.text, c.std3, c.checkLengths, &errors), !c.result.empty());
        EXPECT_EQ(text(out), c.result);
        if (c.result.empty()) {
            ASSERT_TRUE(errors.message);
            EXPECT_EQ(text(*errors.message), c.message);
        } else {
            EXPECT_FALSE(errors.hasError);
        }
    }
}

TEST(KXURLHost, IdnToAsciiAndAsciiOnly) {
    // idnToAscii converts in place and reports success. The second argument acts like std3 in the
    // domain table: with true, "a_b" is refused. The string then keeps its text, whereas
    // domainToASCII empties its output on failure.
    StrStoreW s(u"B\u00FCcher.Example");
    EXPECT_TRUE(idnToAscii(s, false));
    EXPECT_EQ(text(s), u"xn--bcher-kva.example");
    StrStoreW bad(u"a_b");
    EXPECT_FALSE(idnToAscii(bad, true));
    EXPECT_EQ(text(bad), u"a_b");

    // U+007F is the last ASCII character and U+0080 the first beyond it. An empty string gives
    // false as well, so a false result does not prove that a non-ASCII character is present.
    EXPECT_TRUE(isAsciiOnly(StrStoreW(u"a\u007F")));
    EXPECT_FALSE(isAsciiOnly(StrStoreW(u"a\u0080")));
    EXPECT_FALSE(isAsciiOnly(StrStoreW(u"")));
}

// ---- file URLs of strings --------------------------------------------------------------------------------------

TEST(KXURLFile, FileUrlToPathAndBack) {
    // The conversion is done in place and decodes percent sequences. A drive letter decides the
    // form: with "C:" the leading slash goes and the others become backslashes, while the path
    // without a drive below keeps its slashes.
    StrStoreW s(u"file:///C:/dir/x%20y.htm");
    EXPECT_TRUE(fileUrlToPath(s));
    EXPECT_EQ(text(s), u"C:\\dir\\x y.htm");

    StrStoreW posix(u"file:///a%20b.htm");
    EXPECT_TRUE(fileUrlToPath(posix));
    EXPECT_EQ(text(posix), u"/a b.htm");

    // A URL of another scheme is refused and stays unchanged, so the caller can go on using it as
    // a web address.
    StrStoreW web(u"http://h/x");
    EXPECT_FALSE(fileUrlToPath(web));
    EXPECT_EQ(text(web), u"http://h/x");

    // The same output string serves all the calls below, so each result must fully replace the one
    // before.
    StrStoreW url(u"old");
    EXPECT_TRUE(pathToFileUrl(url, u"/a b.htm"));
    EXPECT_EQ(text(url), u"file:///a%20b.htm");
    EXPECT_TRUE(pathToFileUrl(url, u"C:\\d\\x.htm"));
    EXPECT_EQ(text(url), u"file:///C:/d/x.htm");
    EXPECT_TRUE(pathToFileUrl(url, u"http://h/"));  // already a URL
    EXPECT_EQ(text(url), u"http://h/");
    // A relative path has no base to be resolved against and is refused. Here the output is
    // emptied, so the URL of the previous call cannot be mistaken for the result.
    EXPECT_FALSE(pathToFileUrl(url, u"relative\\x"));
    EXPECT_TRUE(url.isEmpty());
    EXPECT_FALSE(pathToFileUrl(url, nullptr));
}

TEST(KXURLFile, OverLongWindowsPathsAreRefused) {
    const std::u16string fits = u"C:\\" + std::u16string(2083 - 11, u'a');  // "file:///C:/" + name = 2,083
    // One more letter makes the resulting URL 2,084 characters long, the first length that is
    // refused.
    const std::u16string tooLong = fits + u"a";
    KXURL url;
    EXPECT_TRUE(url.parse(fits.c_str(), nullptr));
    EXPECT_FALSE(url.parse(tooLong.c_str(), nullptr));
    // The refusal leaves no error object at all, so code that reports failures must not count on a
    // message being there.
    EXPECT_FALSE(url.error);
}

// ---- web addresses in text -------------------------------------------------------------------------------------

TEST(KXURLLinks, FindNextUrl) {
    // Both positions count UTF-16 units, and end is the index of the last unit of the address, not
    // the one after it. When nothing is found the result is -1 and end keeps its earlier value,
    // which is why those rows expect the -7 set below.
    struct FindCase {
        const char16_t* text;
        int start;
        int found;
        int end;
    };
    const FindCase cases[] = {
        {u"see http://a.b/c. now", 0, 4, 15},
        {u"HTTPS://a.b", 0, 0, 10},
        {u"(http://a.b/c)", 0, 1, 12},
        {u"http://a.b/c),", 0, 0, 12},  // only one character is dropped
        {u"http://a#b#c", 0, 0, 9},
        {u"http://a/%41%4x", 0, 0, 11},
        {u"http://a/\u00E9\U0001F600", 0, 0, 11},  // both units of the pair
        {u"http://", 0, 0, 6},
        {u"http:/a https://b", 0, 8, 16},
        {u"xhttp://a http://b", 1, 1, 8},
        {u"http://a http://b", 1, 9, 16},
        {u"http://a", -5, 0, 7},
        {u"no address", 0, -1, -7},
        {u"http://a", 8, -1, -7},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << ", expected " << c.found);
        // A value that no found address can produce, so an end that was never written is told
        // apart from a real position.
        int end = -7;
        EXPECT_EQ(findNextUrl(StrStoreW(c.text), c.start, &end), c.found);
        EXPECT_EQ(end, c.end);
    }
    // The end pointer is optional; the start position is returned all the same.
    EXPECT_EQ(findNextUrl(StrStoreW(u"http://a"), 0, nullptr), 0);
}

TEST(KXURLLinks, LinkifyUrls) {
    struct LinkCase {
        const char16_t* text;
        bool escapeHref;
        std::u16string result;
    };
    const LinkCase cases[] = {
        {u"see http://a.b/c.", false, u"see <a href=\"http://a.b/c\">http://a.b/c</a>."},
        {u"http://x https://y", false, u"<a href=\"http://x\">http://x</a> <a href=\"https://y\">https://y</a>"},
        {u"a http:// b", false, u"a http:// b"},
        {u"https:// then http://z", false, u"https:// then <a href=\"http://z\">http://z</a>"},
        {u"http://h/?a=1&b=2", true, u"<a href=\"http://h/?a=1&amp;b=2\">http://h/?a=1&b=2</a>"},
        {u"http://h/?a=1&b=2", false, u"<a href=\"http://h/?a=1&b=2\">http://h/?a=1&b=2</a>"},
        {u"HTTP://H", false, u"<a href=\"HTTP://H\">HTTP://H</a>"},
        // A code point beyond the Basic Multilingual Plane continues the address; a lone surrogate ends it.
        {u"http://h/\U0001F600x y", false, u"<a href=\"http://h/\U0001F600x\">http://h/\U0001F600x</a> y"},
        {u"http://h/a\xD800" u"z", false, u"<a href=\"http://h/a\">http://h/a</a>\xD800" u"z"},
        {u"no links here", false, u"no links here"},
        {u"", false, u""},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "escape " << c.escapeHref << ", result length " << c.result.size());
        // linkifyUrls rewrites this string in place, so each row needs its own copy of the text.
        // Text without an address, and the empty string, must come back unchanged.
        StrStoreW s(c.text);
        linkifyUrls(s, c.escapeHref);
        EXPECT_EQ(text(s), c.result);
    }
}
