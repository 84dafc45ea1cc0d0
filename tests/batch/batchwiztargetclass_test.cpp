// batchwiztargetclass_test.cpp - tests of batch targets: defaults, creation from links, the order of targets and
// duplicates, the flag letters and display strings, setters and the saved flag, copies, the list operations and
// the companion's row.
#include "batch/batchwiztargetclass.h"

#include "core/char16.h"
#include "program/batchwizclass.h"
#include "tests/testsupport/programtest.h"
#include "tests/testsupport/tempfolder.h"

#include "platform/ui/modalreply.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using T = BatchWizTargetClass;

/// A target of the given type flags and text, without companion.
std::unique_ptr<T> makeTarget(std::uint32_t type, const char16_t* text) {
    // The type is added to the default flags, not put in their place. Text and request are filled
    // directly, without createTarget or setString, so a test controls exactly what the target
    // holds.
    auto target = std::make_unique<T>();
    target->flags |= type;
    target->text.setString(text);
    if (type & T::kUrl) {
        // Only URL targets get a request. Tests that touch request->postData or
        // request->acceptLanguage therefore have to start from kUrl.
        target->request = std::make_unique<fileinfoextraclass>();
        target->request->url.setString(text);
    }
    return target;
}

/// A view that records what it is asked.
class RecordingView : public TargetListView {
public:
    // The text is stored as a copy, so a recorded call stays readable after its target is deleted.
    // For a deletion, listRow goes to -1, as a real view would leave a target that has no row any
    // more.
    void updateListItem(BatchWizTargetClass& target, std::uint16_t flags) override {
        calls.push_back({target.text.toU16String(), flags});
        if (flags & kRowDelete && target.extra) target.extra->listRow = -1;
    }
    // The counter goes up and down in pairs; 0 at the end of a test shows that each beginUpdate
    // met its endUpdate.
    void beginUpdate() override { ++updates; }
    void endUpdate() override { --updates; }
    // Any value but 0 would do: 0 is the neutral icon given without a view, so 7 proves that the
    // view was asked.
    std::int32_t getIconIndex(const BatchWizTargetClass&) override { return 7; }

    struct Call {
        std::u16string text;
        std::uint16_t flags;
    };
    std::vector<Call> calls;
    int updates = 0;
};

// The result is copied into a string while the local store is still alive, so callers may keep it.
std::u16string aux(T& target, std::uint16_t what) {
    StrStoreW out;
    return target.getStringAux(out, what).toU16String();
}

}  // namespace

TEST(BatchWizTarget, NewTargetHasDefaultsAndUniqueAnchor) {
    T a;
    T b;
    EXPECT_EQ(a.flags, 0x3FC00010u);
    EXPECT_EQ(a.flags2, 0u);
    EXPECT_EQ(a.errors, -1);
    EXPECT_EQ(a.misspellings, -1);
    EXPECT_EQ(a.badLinks, 0);
    EXPECT_EQ(a.depthLimit, -1);
    EXPECT_EQ(a.reportPage, -1);
    EXPECT_EQ(a.resultHandle, -1);
    EXPECT_EQ(a.reportAnchor.view().substr(0, 1), u"p");
    // Two targets alive at the same time must differ here, or links to their places in a report
    // would collide.
    EXPECT_NE(a.reportAnchor.view(), b.reportAnchor.view());
    EXPECT_EQ(a.getStatus(T::kStatusIcon), 0);   // no view: the neutral icon
    EXPECT_EQ(a.getStatus(T::kStatusNoMessages), 1);
    EXPECT_EQ(a.getStatus(T::kStatusDepthLimit), -1);
    // A selector that getStatus does not know gives -1, the same value as an unset limit.
    EXPECT_EQ(a.getStatus(0x8000), -1);
}

TEST(BatchWizTarget, FlagLettersAndResultsText) {
    struct Case {
        std::uint32_t type;
        bool post;
        bool credentials;
        std::uint32_t extraFlags;
        const char16_t* letters;
    };
    const Case cases[] = {
        {0, false, false, 0, u""},
        {T::kFile, false, false, 0, u"F"},
        {T::kFolder | T::kSubfolders, false, false, T::kFollowLinks, u"DIL"},
        {T::kUrl, false, true, 0, u"UP"},
        {T::kUrl, true, true, T::kNeverValidate, u"UOPN"},
        {T::kFile, false, false, T::kFollowLinks | T::kNeverValidate, u"FLN"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        auto t = makeTarget(cases[i].type, u"/x");
        t->flags |= cases[i].extraFlags;
        if (cases[i].post) t->request->postData = std::make_unique<StrStoreW>(u"a=1");
        if (cases[i].credentials) t->setValue(nullptr, 1, T::kValueCredentialsFlag);
        EXPECT_EQ(aux(*t, T::kAuxFlagLetters), cases[i].letters);
    }

    T t;
    // errors is still -1, the mark of a target without results, so the text stays empty instead of
    // showing zeros.
    EXPECT_EQ(aux(t, T::kAuxResults), u"");   // not processed
    t.errors = 150;
    t.warnings = 3;
    // Each count is held to two digits: 150 errors show as 99e and 3 warnings as 03w. Misspellings
    // are still at -1 here and appear as 00m, not as a negative number.
    EXPECT_EQ(aux(t, T::kAuxResults), u"99e,03w,00b,00m");
    EXPECT_EQ(aux(t, T::kAuxProcess), u"Yes");
    // The flags are printed in decimal: 1069547536 is the default 0x3FC00010. Setting the counts
    // has not changed them.
    EXPECT_EQ(aux(t, T::kAuxDebugLine), u"target: \"\", flags: 1069547536, flags2: 0");
    EXPECT_THROW(aux(t, T::kAuxDebugRaise), Exception);
    EXPECT_THROW(t.setString(u"x", T::kStringDebug), Exception);
}

TEST(BatchWizTarget, ShortNamesAndNormalizedTexts) {
    const std::u16string longSegment(100, u'a');
    struct Case {
        std::uint32_t type;
        std::u16string text;
        std::u16string shortName;
        std::u16string normalized;
    };
    // The short name leaves out query and fragment and has at most 80 units, 77 of the name plus
    // three dots. The normalized text is cut at the last slash, even one inside a query: ?x=1/y#f
    // becomes ?x=1. For a folder the closing slash is passed over first, so /a/b/ gives b and /a.
    // A colon ends the path part only where there is no slash: x:c.htm gives c.htm, but /a/b:c.htm
    // gives b:c.htm.
    const Case cases[] = {
        {T::kUrl, u"http://h/a/b.htm?x=1/y#f", u"b.htm", u"http://h/a/b.htm?x=1"},
        {T::kUrl, u"http://h/", u"http://h/", u"http:/"},
        {T::kUrl, u"http://h/" + longSegment, longSegment.substr(0, 77) + u"...", u"http://h"},
        {T::kFile, u"  /a/b/c.htm  ", u"c.htm  ", u"/a/b"},
        {T::kFolder, u"/a/b/", u"b", u"/a"},
        {T::kFile, u"/c.htm", u"c.htm", u"/"},
        {T::kFile, u"c.htm", u"c.htm", u"c.htm"},
        {T::kFile, u"/a/b:c.htm", u"b:c.htm", u"/a"},
        {T::kFile, u"x:c.htm", u"c.htm", u"x:c.htm"},
        {0, u"//server", u"server", u"//server"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        auto t = makeTarget(cases[i].type, cases[i].text.c_str());
        EXPECT_EQ(aux(*t, T::kAuxShortName), cases[i].shortName);
        EXPECT_EQ(aux(*t, T::kAuxNormalized), cases[i].normalized);
    }
    // A folder's closing slashes end no name; the root folder keeps its one.
    for (const auto& [folder, shortName] : {std::pair<const char16_t*, const char16_t*>{u"/a/b//", u"b"},
                                            std::pair<const char16_t*, const char16_t*>{u"/", u"/"}}) {
        auto t = makeTarget(T::kFolder, folder);
        EXPECT_EQ(aux(*t, T::kAuxShortName), shortName);
    }
}

TEST(BatchWizTarget, CreateFromFollowedLink) {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    // The folder really exists on disk. Its path has no closing slash, so the text alone could not
    // tell it from a file.
    const std::u16string dir = utf8ToUtf16(folder.path().string());
    auto page = makeTarget(T::kUrl, u"http://h/");
    page->request->acceptLanguage.setString(u"de");
    page->flags |= T::kFollowLinks;
    page->depthLimit = 2;
    struct Case {
        std::u16string link;
        std::uint32_t type;
        std::u16string text;
    };
    // The scheme is recognized in any case, but the text keeps its spelling and loses only the
    // fragment. A closing slash is enough for a folder, existing or not. What is neither a web
    // address nor a local path stays untyped and is still created.
    const Case cases[] = {
        {u"HTTPS://h/a.htm#part", T::kUrl, u"HTTPS://h/a.htm"},
        {u"/srv/site/", T::kFolder, u"/srv/site/"},
        {dir, T::kFolder, dir},                       // an existing folder without its "/"
        {u"/srv/site/a.htm", T::kFile, u"/srv/site/a.htm"},
        {u"mailto:a@b.c", 0, u"mailto:a@b.c"},
        {u"C:\\site\\a.htm", 0, u"C:\\site\\a.htm"},  // no drive letters here
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        auto t = T::createTarget(nullptr, cases[i].link.c_str(), page.get(), T::kCreateFromLink | T::kCreateNoCompanion);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->flags & T::kTypeBits, cases[i].type);
        EXPECT_EQ(t->text.view(), cases[i].text);
        EXPECT_EQ(t->parent, page.get());
        // The limit is handed on unchanged: the new target has 2 like its page, not 1. Counting
        // the levels is not done at creation.
        EXPECT_EQ(t->depthLimit, 2);
        EXPECT_TRUE(t->flags & T::kFollowLinks);
        // The page has a request in each round, yet only a URL link receives one; it is a new
        // request that takes over the language and not the page's own.
        EXPECT_EQ(t->request != nullptr, cases[i].type == T::kUrl);
        if (t->request) {
            EXPECT_EQ(t->request->acceptLanguage.view(), u"de");
            EXPECT_EQ(t->request->referrer.view(), u"http://h/");  // the page the link was found on
        }
        EXPECT_FALSE(t->extra);
    }
    // A page reached through a redirect refers by its final address; a local page without a request by none.
    page->request->flags |= fileinfoextraclass::kRedirected;
    // The flag and the address belong together: kRedirected tells that location, not the page's
    // own text, is where the page was finally found.
    page->request->location.setString(u"http://h/moved/");
    auto moved = T::createTarget(nullptr, u"http://h/b.htm", page.get(), T::kCreateFromLink | T::kCreateNoCompanion);
    ASSERT_TRUE(moved && moved->request);
    EXPECT_EQ(moved->request->referrer.view(), u"http://h/moved/");
    auto local = makeTarget(T::kFile, u"/srv/site/index.htm");
    auto fromLocal = T::createTarget(nullptr, u"http://h/c.htm", local.get(), T::kCreateFromLink | T::kCreateNoCompanion);
    ASSERT_TRUE(fromLocal && fromLocal->request);
    EXPECT_TRUE(fromLocal->request->referrer.isEmpty());
    // A link needs the page it was found on; with a null parent nothing is created. A null text
    // likewise gives an empty pointer instead of an exception.
    EXPECT_FALSE(T::createTarget(nullptr, u"http://h/", nullptr, T::kCreateFromLink));
    EXPECT_FALSE(T::createTarget(nullptr, static_cast<const char16_t*>(nullptr), nullptr, T::kCreateFile));
    auto withCompanion = T::createTarget(nullptr, u"/a", nullptr, T::kCreateFolder | T::kCreateWithSubfolders);
    ASSERT_TRUE(withCompanion->extra);
    // The mask 0xF keeps the type and subfolder bits and drops the defaults, whose lowest set bit
    // is 0x10.
    EXPECT_EQ(withCompanion->flags & 0xF, T::kFolder | T::kSubfolders);
}

TEST(BatchWizTarget, CompareTargetsOrderAndEquality) {
    // The order of a list: untyped, URLs, folders, files; the files of a folder before those of its subfolders.
    BatchTargetList list;
    const struct {
        std::uint32_t type;
        const char16_t* text;
    } added[] = {{T::kFile, u"/a/b/z.htm"}, {T::kFile, u"/a/y.htm"}, {T::kFolder, u"/a/"},
                 {T::kUrl, u"http://h/"},    {0, u"mailto:x"},        {T::kFile, u"/a/B/a.htm"}};
    // insertTarget takes over the target and finds its place itself, so the mixed order of the
    // array must not matter.
    for (const auto& a : added) insertTarget(nullptr, list, makeTarget(a.type, a.text));
    std::vector<std::u16string> order;
    for (T* t : list) order.push_back(t->text.toU16String());
    // The last two files show that folders compare without case: /a/B and /a/b count as one
    // folder, so a.htm comes before z.htm by name. With case, the two folders would be told apart
    // before the names were looked at.
    EXPECT_EQ(order, (std::vector<std::u16string>{u"mailto:x", u"http://h/", u"/a/", u"/a/y.htm", u"/a/B/a.htm",
                                                  u"/a/b/z.htm"}));
    EXPECT_EQ(list.clean, 0);

    // Pairs that are equal (0) or not.
    const auto url = [](const char16_t* text) { return makeTarget(T::kUrl, text); };
    struct Pair {
        const char* name;
        std::unique_ptr<T> a, b;
        std::uint8_t options;
        bool equal;
    };
    // Filled by push_back, because a Pair owns its targets and can be moved but not copied, which
    // an initializer list would require.
    std::vector<Pair> pairs;
    pairs.push_back({"file paths differ in case", makeTarget(T::kFile, u"/A/x.htm"), makeTarget(T::kFile, u"/a/X.htm"), 0,
                     true});
    pairs.push_back({"URLs differ in case", url(u"http://h/A"), url(u"http://h/a"), 0, false});
    pairs.push_back({"URLs differ in case, caseless", url(u"http://h/A"), url(u"http://h/a"), 1, true});
    {
        Pair p{"POST data differs", url(u"http://h/"), url(u"http://h/"), 0, false};
        // One side has POST data and the other has none at all; that already makes two targets of
        // the same address, since the requests differ.
        p.b->request->postData = std::make_unique<StrStoreW>(u"q=1");
        pairs.push_back(std::move(p));
    }
    {
        Pair p{"accept-language differs", url(u"http://h/"), url(u"http://h/"), 0, true};
        p.b->request->acceptLanguage.setString(u"fr");
        pairs.push_back(std::move(p));
    }
    {
        Pair p{"agent differs", url(u"http://h/"), url(u"http://h/"), 0, false};
        p.b->setString(u"other agent", T::kStringAgent);
        pairs.push_back(std::move(p));
    }
    {
        Pair p{"user differs, one without credentials flag", url(u"http://h/"), url(u"http://h/"), 0, true};
        p.a->setString(u"ann", T::kStringUserName);
        // Only one side gets the flag, so the different user names are left out of the comparison.
        // In the next pair both sides have it, and the same names make the targets unequal.
        p.a->setValue(nullptr, 1, T::kValueCredentialsFlag);
        p.b->setString(u"bob", T::kStringUserName);
        pairs.push_back(std::move(p));
    }
    {
        Pair p{"user differs, both with credentials", url(u"http://h/"), url(u"http://h/"), 0, false};
        p.a->setString(u"ann", T::kStringUserName);
        p.b->setString(u"bob", T::kStringUserName);
        p.a->setValue(nullptr, 1, T::kValueCredentialsFlag);
        p.b->setValue(nullptr, 1, T::kValueCredentialsFlag);
        pairs.push_back(std::move(p));
    }
    for (Pair& p : pairs) {
        SCOPED_TRACE(p.name);
        // Both directions are tested, since a sorted list needs a comparison that changes its sign
        // when the arguments are swapped. A function that gave 1 for any difference would pass the
        // equality check and fail this one.
        const int ab = T::compareTargets(*p.a, *p.b, p.options);
        const int ba = T::compareTargets(*p.b, *p.a, p.options);
        EXPECT_EQ(ab == 0, p.equal);
        EXPECT_EQ(ab < 0, ba > 0);   // antisymmetric
    }
}

// The list comparators by name, and the unsorted search with its two sentinels.
TEST(BatchWizTarget, NamedComparatorsAndTheUnsortedSearch) {
    auto upper = makeTarget(T::kUrl, u"http://h/A");
    auto lower = makeTarget(T::kUrl, u"http://h/a");
    EXPECT_NE(compareTargetsCallback(upper.get(), lower.get()), 0);  // URLs with case
    // Despite its name, this comparator is the more tolerant one: it treats /A and /a of a URL as
    // equal, as option 1 of compareTargets does.
    EXPECT_EQ(compareTargetsExact(upper.get(), lower.get()), 0);     // ... and without

    BatchTargetList list;
    // An empty or null list means that nothing was found, while a missing target or comparator is
    // an error of the call. The two sentinels keep these apart, so callers must test for both
    // before using the result as an index.
    EXPECT_EQ(findTargetUnsorted(&list, lower.get(), &compareTargetsCallback), kFindTargetNone);
    EXPECT_EQ(findTargetUnsorted(nullptr, lower.get(), &compareTargetsCallback), kFindTargetNone);
    EXPECT_EQ(findTargetUnsorted(&list, nullptr, &compareTargetsCallback), kFindTargetNoArgument);
    EXPECT_EQ(findTargetUnsorted(&list, lower.get(), nullptr), kFindTargetNoArgument);
    // Out of the comparator's order: the file first, then the two URLs.
    list.addPointer(makeTarget(T::kFile, u"/site/x.htm").release());
    list.addPointer(makeTarget(T::kUrl, u"http://h/b").release());
    list.addPointer(makeTarget(T::kUrl, u"http://h/A").release());
    EXPECT_EQ(findTargetUnsorted(&list, lower.get(), &compareTargetsCallback), kFindTargetNone);
    // The list holds /A and the search asks for /a, so the comparator decides: the one with case
    // finds nothing, the caseless one gives index 2, the last entry.
    EXPECT_EQ(findTargetUnsorted(&list, lower.get(), &compareTargetsExact), 2);
    EXPECT_EQ(findTargetUnsorted(&list, upper.get(), &compareTargetsCallback), 2);
    auto file = makeTarget(T::kFile, u"/SITE/X.htm");
    // File paths ignore case under this comparator too, so /SITE/X.htm matches the entry at index
    // 0.
    EXPECT_EQ(findTargetUnsorted(&list, file.get(), &compareTargetsCallback), 0);
}

TEST(BatchWizTarget, TextChangeReordersByTheNewFolder) {
    auto a = makeTarget(T::kFile, u"/b/x.htm");
    auto b = makeTarget(T::kFile, u"/c/x.htm");
    // Comparing before the change matters: if a target keeps its folder from an earlier
    // comparison, setString has to discard it. A folder /b left over would still sort a in front
    // of /c.
    EXPECT_LT(T::compareTargets(*a, *b, 0), 0);
    a->setString(u"/d/x.htm", T::kStringText);
    EXPECT_GT(T::compareTargets(*a, *b, 0), 0);
    EXPECT_EQ(aux(*a, T::kAuxNormalized), u"/d");
}

TEST(BatchWizTarget, AddTargetToListRefusesDuplicates) {
    BatchTargetList list;
    EXPECT_EQ(addTargetToList(nullptr, nullptr, u"/a", T::kCreateFile), kAddNoList);
    EXPECT_EQ(addTargetToList(nullptr, &list, static_cast<const char16_t*>(nullptr), T::kCreateFile), kAddNoSource);
    // Options that name no type create no target, and this has its own result, apart from a
    // missing list or text.
    EXPECT_EQ(addTargetToList(nullptr, &list, u"/a", 0), kAddCreateFailed);
    BatchWizTargetClass* added = nullptr;
    EXPECT_EQ(addTargetToList(nullptr, &list, u"/site/Page.htm", T::kCreateFile, &added), kAddAdded);
    ASSERT_TRUE(added);
    EXPECT_EQ(list.clean, 0);

    ModalReplyScript script;
    // The answer has to be ready before the call, because the duplicate message is shown while
    // addTargetToList runs.
    script.reply(1);
    EXPECT_EQ(addTargetToList(nullptr, &list, u"/SITE/page.htm", T::kCreateFile | kAddDuplicateMessage, &added),
              kAddDuplicate);
    // A refusal also clears the out pointer. It still pointed to the first target, and a caller
    // could otherwise take that for the one just added.
    EXPECT_EQ(added, nullptr);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].caption, u"Zolvane: Target Already Exists");
    EXPECT_EQ(script.shown()[0].instruction, u"Target already exists.");
    EXPECT_EQ(script.shown()[0].text, u"Can't add the target \"/SITE/page.htm\" because it already exists.");
    EXPECT_EQ(addTargetToList(nullptr, &list, u"http://h/A", T::kCreateUrl), kAddAdded);
    EXPECT_EQ(addTargetToList(nullptr, &list, u"http://h/a", T::kCreateUrl), kAddAdded);
    EXPECT_EQ(addTargetToList(nullptr, &list, u"http://h/a", T::kCreateUrl), kAddDuplicate);
    // One file and the two URLs that differ in case; the refused repeats left no entry. The last
    // repeat was added without kAddDuplicateMessage, so it was reported by its result alone.
    EXPECT_EQ(list.inarray, 3u);
}

// Added in any order, targets land in compareTargets order, and a repeat is refused wherever its equal sits
// (in front, in the middle, last; in another case for files).
TEST(BatchWizTarget, AddTargetToListKeepsOrderInAnyAddingOrder) {
    std::vector<std::u16string> texts;
    for (int i = 0; i < 60; ++i) {
        texts.push_back(u"/d" + decimalText(i % 7) + u"/p" + decimalText(i) + u".htm");
        texts.push_back(u"http://h/" + decimalText(i));
    }
    std::vector<int> order(texts.size());
    // There are 120 texts, and 37 has no common factor with 120, so each index comes up exactly
    // once: 0, 37, 74, 111, 28 and so on. The order is mixed but the same in each run.
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>((i * 37) % order.size());
    BatchTargetList list;
    for (const int i : order) {
        const std::uint16_t type = texts[i][0] == u'/' ? T::kCreateFile : T::kCreateUrl;
        ASSERT_EQ(addTargetToList(nullptr, &list, texts[i].c_str(), type), kAddAdded);
    }
    ASSERT_EQ(list.inarray, texts.size());
    // Strictly less, not less or equal: neighbours that compare equal would mean that a duplicate
    // had slipped in.
    for (std::uint32_t i = 1; i < list.inarray; ++i) EXPECT_LT(T::compareTargets(*list[i - 1], *list[i], 0), 0);
    for (const std::u16string& text : texts) {
        const bool file = text[0] == u'/';
        std::u16string again = text;
        // Changes /d0/p0.htm to /D0/p0.htm, the same file for the comparison. URLs are repeated
        // unchanged, since another case would make them new targets.
        if (file) again[1] = u'D';
        EXPECT_EQ(addTargetToList(nullptr, &list, again.c_str(), file ? T::kCreateFile : T::kCreateUrl),
                  kAddDuplicate);
    }
    EXPECT_EQ(list.inarray, texts.size());
}

// insertTargets leaves the list as insertTarget for each target in turn would, the order of equal targets (file
// paths that differ in case) included: into an empty list and one holding equals already, in order, shuffled,
// with many equals, with null entries.
TEST(BatchWizTarget, InsertTargetsOrdersAsOneByOne) {
    struct Case {
        const char* name;
        int listed;    // targets in the list before
        int added;
        int distinct;  // texts the targets are drawn from (0: each its own, in order; -1: kPool)
    };
    // Folders that end within a few units of each other, differ in case, beyond ASCII too, or not at all.
    static const char16_t* const kPool[] = {u"/a/x.htm",        u"/A/x.htm",        u"/ab/x.htm",
                                            u"/a/b/x.htm",      u"/\u00C9t\u00E9/x.htm", u"/\u00E9T\u00C9/x.htm",
                                            u"/abcdefgh/x.htm", u"/abcdefgi/x.htm", u"/x.htm",
                                            u"/ABCDEFGH/y.htm", u"/abcdefgh/X.HTM"};
    const Case cases[] = {{"nothing", 0, 0, 0},         {"in order", 0, 50, 0},       {"after a list", 30, 40, 0},
                          {"shuffled", 0, 300, 100000}, {"many equals", 0, 300, 12},
                          {"equals of the list", 40, 200, 9}, {"all equal", 5, 64, 1},
                          {"folders alike", 3, 200, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint32_t seed = 7;
        // With distinct at 0 the numbers start at 100000, so all have six digits and their text
        // order is their numeric order. Otherwise the seed picks the text: it wraps at 32 bits,
        // which is defined for unsigned numbers, and is shifted by 8 because the low bits of such
        // a generator repeat quickly.
        const auto text = [&](int i) {
            if (c.distinct == 0) return u"/d/p" + decimalText(100000 + i) + u".htm";
            seed = seed * 1103515245u + 12345u;
            if (c.distinct < 0) return std::u16string(kPool[(seed >> 8) % std::size(kPool)]);
            std::u16string t = u"/d" + decimalText((seed >> 8) % c.distinct) + u"/p.htm";
            if (seed & 0x10000) t[1] = u'D';   // another case, the same target
            return t;
        };
        // Each target twice with the same text and number: one for each way of adding.
        BatchTargetList oneByOne, atOnce;
        std::vector<std::unique_ptr<T>> batch;
        for (int i = 0; i < c.listed + c.added; ++i) {
            // Called once for each number, since a call moves the seed on. Both targets must be
            // made from this one text, or the two lists would hold different targets.
            const std::u16string t = text(i);
            auto a = makeTarget(T::kFile, t.c_str());
            auto b = makeTarget(T::kFile, t.c_str());
            // errors serves as a serial number here. Targets with equal texts can be told apart by
            // it, which makes their order among each other visible.
            a->errors = b->errors = i;
            insertTarget(nullptr, oneByOne, std::move(a));
            if (i < c.listed) {
                insertTarget(nullptr, atOnce, std::move(b));
            } else {
                batch.push_back(std::move(b));
                // Null entries are mixed in and have to be skipped. With 30 listed and 40 added
                // they follow numbers 34, 51 and 68, and the equal counts below prove that they
                // take no place.
                if (i % 17 == 0) batch.push_back(nullptr);
            }
        }
        // The single insertions marked the list as changed, so the mark is set back; otherwise the
        // last check could not tell what insertTargets did.
        atOnce.clean = 1;
        insertTargets(atOnce, std::move(batch));
        ASSERT_EQ(atOnce.inarray, oneByOne.inarray);
        std::vector<int> expected, got;
        for (std::uint32_t i = 0; i < oneByOne.inarray; ++i) {
            expected.push_back(oneByOne[i]->errors);
            got.push_back(atOnce[i]->errors);
        }
        EXPECT_EQ(got, expected);
        // An empty batch must leave the list marked as saved; one with targets marks it as
        // changed.
        EXPECT_EQ(atOnce.clean, c.added == 0 ? 1 : 0);
    }
}

TEST(BatchWizTarget, SettersMarkTheListOnlyOnChange) {
    BatchTargetList list;
    T t;
    list.clean = 1;
    t.setValue(&list, -7, T::kValueDepthLimit);
    EXPECT_EQ(t.depthLimit, -1);
    EXPECT_EQ(list.clean, 1);   // -7 became -1, the value it had
    t.setValue(&list, 3, T::kValueDepthLimit);
    EXPECT_EQ(list.clean, 0);
    // The mark is set back before each further step, because a setter only clears it and a former
    // change would hide a missing or needless one.
    list.clean = 1;
    t.setValue(&list, static_cast<std::int32_t>(t.flags), T::kValueFlags);
    EXPECT_EQ(list.clean, 1);
    t.setValue(&list, static_cast<std::int32_t>(t.flags & ~T::kProcess), T::kValueFlags);
    EXPECT_EQ(list.clean, 0);
    EXPECT_EQ(aux(t, T::kAuxProcess), u"No");

    // An empty message creates no error store. It comes into being with the first real text and
    // then carries the id for a failed target.
    t.setString(u"", T::kStringError);
    EXPECT_FALSE(t.errorStore);
    t.setString(u"engine said no", T::kStringError);
    ASSERT_TRUE(t.errorStore);
    EXPECT_EQ(t.errorStore->id, T::kErrorTargetFailed);
    t.setString(nullptr, T::kStringText);   // null: nothing
    EXPECT_TRUE(t.text.isEmpty());
}

TEST(BatchWizTarget, PoolsShareOneCopyAndFollowFlagTakesTheBase) {
    auto a = makeTarget(T::kUrl, u"http://h/dir/page.htm");
    auto b = makeTarget(T::kFile, u"/srv/dir/page.htm");
    // The result is the state before the call: false at first, then true although the same value
    // is set again.
    EXPECT_FALSE(a->changeFlag(T::kFollowLinks, true, 1));
    EXPECT_TRUE(a->changeFlag(T::kFollowLinks, true, 1));
    ASSERT_TRUE(a->limitTo);
    // The base is the folder of the page with its closing slash, for URLs and files alike. It
    // limits which links are followed and is filled in by setting the flag, without a call for
    // kStringLimitTo.
    EXPECT_EQ(a->limitTo->view(), u"http://h/dir/");
    b->changeFlag(T::kFollowLinks, true, 1);
    ASSERT_TRUE(b->limitTo);
    EXPECT_EQ(b->limitTo->view(), u"/srv/dir/");
    b->setString(u"http://h/dir/", T::kStringLimitTo);
    // The pointers are compared, not the texts: b was given an equal text of its own and still has
    // to end up with the entry a uses.
    EXPECT_EQ(a->limitTo, b->limitTo);   // one pooled copy
    // Null removes the limit here, whereas null for kStringText is ignored.
    b->setString(nullptr, T::kStringLimitTo);
    EXPECT_EQ(b->limitTo, nullptr);

    auto copy = a->copy(T::kCopyEnabled | T::kCopySettings | T::kCloneNoCompanion);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->limitTo, a->limitTo);
    // A copy names its source as parent, so the source has to outlive it wherever the parent is
    // read, as appendParentInfo does below. The pooled limit is shared, but the request is a
    // separate object that can change by itself.
    EXPECT_EQ(copy->parent, a.get());
    ASSERT_TRUE(copy->request);
    EXPECT_NE(copy->request.get(), a->request.get());
    EXPECT_EQ(copy->request->url.view(), u"http://h/dir/page.htm");
    // Without any flags there is nothing to copy, and the result is empty.
    EXPECT_FALSE(a->copy(0));
    auto odd = makeTarget(T::kUrl, u"HTTP://H/a/../b");
    // Normalizing lowers scheme and host and resolves the dots: /a/../b becomes /b. Without the
    // flag the text is taken over unchanged.
    EXPECT_EQ(odd->clone(T::kCloneNormalizeUrl | T::kCloneNoCompanion)->text.view(), u"http://h/b");
    EXPECT_EQ(odd->clone(T::kCloneNoCompanion)->text.view(), u"HTTP://H/a/../b");
    StrStoreW message(u"Failed.");
    copy->appendParentInfo(message);
    EXPECT_EQ(message.view(), u"Failed. The parent target is \"http://h/dir/page.htm\".");
}

TEST(BatchWizTarget, RemoveAndFind) {
    BatchTargetList list;
    insertTarget(nullptr, list, makeTarget(T::kFile, u"/a"));
    insertTarget(nullptr, list, makeTarget(T::kFile, u"/b"));
    // Takes ownership before the removal, while the list still holds the pointer. That only works
    // because removeTargetAt drops the entry without deleting the target.
    std::unique_ptr<T> taken(list[0]);
    EXPECT_EQ(findTargetIndex(list, taken.get()), 0);
    list.clean = 1;
    // Two entries have the indexes 0 and 1, so 2 is just past the end and is refused without
    // touching the list.
    EXPECT_FALSE(removeTargetAt(list, 2));
    EXPECT_TRUE(removeTargetAt(list, 0));   // not deleted: taken owns it now
    EXPECT_EQ(list.inarray, 1u);
    // Removing does not mark the list as changed, unlike inserting; a caller that wants the mark
    // has to set it.
    EXPECT_EQ(list.clean, 1);
    EXPECT_EQ(findTargetIndex(list, taken.get()), -1);
}

class BatchWizTargetProgram : public ProgramTest {};

TEST_F(BatchWizTargetProgram, CompanionRowGoesWithItsTargetExceptAtShutDown) {
    start();
    RecordingView view;
    setTargetListView(&view);
    BatchTargetList list;
    // Both options have to be on before the target is added: kAddSubfoldersByOption reads them at
    // that moment, and they give the folder its subfolder and follow flags.
    prg->batchSettings->optionFlags |= 0x400000 | 0x400;
    BatchWizTargetClass* added = nullptr;
    ASSERT_EQ(addTargetToList(nullptr, &list, u"/site/", T::kCreateFolder | kAddSubfoldersByOption, &added),
              kAddAdded);
    EXPECT_EQ(added->flags & (T::kSubfolders | T::kFollowLinks), T::kSubfolders | T::kFollowLinks);
    ASSERT_TRUE(added->limitTo);
    // A folder is its own base, so the limit is its full text and not the folder above it.
    EXPECT_EQ(added->limitTo->view(), u"/site/");
    // The row has to exist before its cell can be refreshed, so the creation comes first and the
    // flags cell second.
    ASSERT_EQ(view.calls.size(), 2u);
    EXPECT_EQ(view.calls[0].flags, TargetListView::kRowCreate | TargetListView::kRowResort);
    EXPECT_EQ(view.calls[1].flags, TargetListView::kRowFlagsCell);
    EXPECT_EQ(added->getStatus(T::kStatusIcon), 7);

    view.calls.clear();
    added->extra->listRow = 0;   // stands for a row
    clearTargetList(&list, &view);
    // Exactly one deletion is expected. The view sets listRow to -1 when asked, so the end of the
    // target must not ask for the same row again.
    ASSERT_EQ(view.calls.size(), 1u);
    EXPECT_EQ(view.calls[0].flags, TargetListView::kRowDelete);
    EXPECT_EQ(view.updates, 0);

    view.calls.clear();
    auto closing = T::createTarget(nullptr, u"/x", nullptr, T::kCreateFile);
    closing->extra->listRow = 0;
    // Has to be set before the reset, since the target looks at it while being destroyed. The row
    // number is 0, so without the closing state a deletion would be recorded.
    state().closing = 1;
    closing.reset();
    EXPECT_TRUE(view.calls.empty());
    state().closing = 0;
    // The view is a local object, so the registration must be withdrawn before the test ends and
    // leaves a dangling pointer.
    setTargetListView(nullptr);
}

TEST_F(BatchWizTargetProgram, ListOptionChangesMarkTheWindowList) {
    start();
    // The options know no list of their own to mark; they reach the window's list through the
    // state, so it has to be in place first.
    state().batchTargets = std::make_unique<BatchTargetList>();
    batchwizclass2 options;
    state().batchTargets->clean = 1;
    // A new options object has an empty exclude text, so this sets what is already there and must
    // not count as a change.
    options.setString(batchwizclass2::kStringExcludeStrings, u"");
    EXPECT_EQ(state().batchTargets->clean, 1);   // the same text
    options.setString(batchwizclass2::kStringExcludeStrings, u"/skip*");
    EXPECT_EQ(state().batchTargets->clean, 0);
    state().batchTargets->clean = 1;
    options.setString(batchwizclass2::kStringReportScripts, u"s.js");
    EXPECT_EQ(state().batchTargets->clean, 0);
    state().batchTargets.reset();
}
