// inserterdefaults.cpp - the built-in configuration files of the five inserters, written into the per-user data
// folder the first time an inserter needs its file.
//
// Each is a small starting point the user edits (Options > Inserters > Edit Configuration): common tags, CSS
// properties, script and PHP snippets. "|" marks where the selection goes; "\r" is a new line, "\t" a tab and "\b"
// an unindent.
#include "editor/inserterclass.h"

#include "core/char16.h"
#include "platform/base/folders.h"
#include "platform/base/savefile.h"
#include "program/prgclass.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Holds the starting menus of the inserters as XML literals and writes one to disk when an
// inserter's default file is missing. buildToolbar calls installDefaultInserterFile after the path
// is settled and before loading, so even the first load reads a real file that the user can edit.
// The literals are used for nothing else here, so a change to one reaches newly created files and
// leaves existing ones as they are. A kind needs both a file name and a literal to be installed.
const char kHtml[] = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<zoltaginserterconfiguration>
  <tag menu="Block" inserttext="&lt;p&gt;|&lt;/p&gt;" hint="Paragraph" />
  <tag menu="Block" inserttext="&lt;div&gt;|&lt;/div&gt;" hint="Division" />
  <tag menu="Block" inserttext="&lt;blockquote&gt;|&lt;/blockquote&gt;" />
  <tag menu="Block" inserttext="&lt;pre&gt;|&lt;/pre&gt;" />
  <tag menu="Block" flags="4" />
  <tag menu="Block" submenu="Headings" inserttext="&lt;h1&gt;|&lt;/h1&gt;" />
  <tag menu="Block" submenu="Headings" inserttext="&lt;h2&gt;|&lt;/h2&gt;" />
  <tag menu="Block" submenu="Headings" inserttext="&lt;h3&gt;|&lt;/h3&gt;" />
  <tag menu="Block" submenu="Headings" inserttext="&lt;h4&gt;|&lt;/h4&gt;" />
  <tag menu="Block" submenu="Lists" caption="Unordered list" inserttext="&lt;ul&gt;\r&lt;li&gt;|&lt;/li&gt;\r&lt;/ul&gt;" />
  <tag menu="Block" submenu="Lists" caption="Ordered list" inserttext="&lt;ol&gt;\r&lt;li&gt;|&lt;/li&gt;\r&lt;/ol&gt;" />
  <tag menu="Block" submenu="Lists" caption="List items from lines" inserttext="|" prependeachline="&lt;li&gt;" appendeachline="&lt;/li&gt;" hint="Puts each selected line in a list item" />
  <tag menu="Inline" inserttext="&lt;strong&gt;|&lt;/strong&gt;" />
  <tag menu="Inline" inserttext="&lt;em&gt;|&lt;/em&gt;" />
  <tag menu="Inline" inserttext="&lt;code&gt;|&lt;/code&gt;" />
  <tag menu="Inline" inserttext="&lt;span&gt;|&lt;/span&gt;" />
  <tag menu="Inline" caption="Link" inserttext="&lt;a href=&quot;|&quot;&gt;&lt;/a&gt;" />
  <tag menu="Inline" caption="Image" inserttext="&lt;img src=&quot;|&quot; alt=&quot;&quot;&gt;" flags="64" />
  <tag menu="Inline" caption="Line break" inserttext="&lt;br&gt;" flags="64" />
  <tag menu="Entities" caption="&amp;nbsp;" inserttext="&amp;nbsp;" flags="2" hint="Non-breaking space (Shift inserts the character)" />
  <tag menu="Entities" caption="&amp;amp;" inserttext="&amp;amp;" flags="2" hint="Ampersand (Shift inserts the character)" />
  <tag menu="Entities" caption="&amp;lt;" inserttext="&amp;lt;" flags="2" />
  <tag menu="Entities" caption="&amp;gt;" inserttext="&amp;gt;" flags="2" />
  <tag menu="Entities" caption="&amp;copy;" inserttext="&amp;copy;" flags="2" />
  <tag menu="Inserter" caption="Edit Configuration" command="1" image="2" />
  <tag menu="Inserter" caption="Reload Configuration" command="2" />
  <tag menu="Inserter" caption="Hide" flags="8" image="1" />
</zoltaginserterconfiguration>
)xml";

// The XML declaration follows the opening parenthesis directly, because XML allows nothing before
// it, not even a line break. In a raw literal "\r", "\t" and "\b" stay as a backslash and a
// letter, and that is how they reach the file. The "Rule" item shows their use: with "h1"
// selected, "| {\r\t\r\b}" gives "h1 {", a line holding a tab, and "}" back at the outer indent.
const char kCss[] = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<zoltaginserterconfiguration>
  <tag menu="Box" inserttext="margin: |;" />
  <tag menu="Box" inserttext="padding: |;" />
  <tag menu="Box" inserttext="border: 1px solid |;" />
  <tag menu="Box" inserttext="width: |;" />
  <tag menu="Box" inserttext="height: |;" />
  <tag menu="Box" inserttext="display: |;" />
  <tag menu="Text" inserttext="color: |;" />
  <tag menu="Text" inserttext="font-family: |;" />
  <tag menu="Text" inserttext="font-size: |;" />
  <tag menu="Text" inserttext="font-weight: bold;" />
  <tag menu="Text" inserttext="text-align: |;" />
  <tag menu="Text" inserttext="line-height: |;" />
  <tag menu="Background" inserttext="background-color: |;" />
  <tag menu="Background" inserttext="background-image: url(|);" />
  <tag menu="Rules" caption="Rule" inserttext="| {\r\t\r\b}" hint="A rule: the selection becomes its selector" />
  <tag menu="Rules" caption="Media query" inserttext="@media (max-width: |) {\r\t\r\b}" />
  <tag menu="Rules" caption="Comment" inserttext="/* | */" image="41" />
  <tag menu="Inserter" caption="Edit Configuration" command="1" image="2" />
  <tag menu="Inserter" caption="Reload Configuration" command="2" />
  <tag menu="Inserter" caption="Hide" flags="8" image="1" />
</zoltaginserterconfiguration>
)xml";

// Markup is escaped once for the XML attribute, so "&lt;!-- | --&gt;" is read back as "<!-- |
// -->". The second sample works line by line: selected lines "a" and "b" become "<p>a</p>" and
// "<p>b</p>". The closing "Inserter" menu is the same in all five literals and gives a fresh
// toolbar its own edit, reload and hide items.
const char kUser[] = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<zoltaginserterconfiguration>
  <tag menu="User" caption="Sample: comment" inserttext="&lt;!-- | --&gt;" image="41" hint="Edit this inserter's configuration to add your own items" />
  <tag menu="User" caption="Sample: wrap lines in paragraphs" inserttext="|" prependeachline="&lt;p&gt;" appendeachline="&lt;/p&gt;" />
  <tag menu="Inserter" caption="Edit Configuration" command="1" image="2" />
  <tag menu="Inserter" caption="Reload Configuration" command="2" />
  <tag menu="Inserter" caption="Hide" flags="8" image="1" />
</zoltaginserterconfiguration>
)xml";

// The "xml" delimiter matters here: items such as the getElementById one contain a closing
// parenthesis followed by a quote, which would end a raw string without a delimiter. Double quotes
// inside an attribute have to be written as "&quot;", and the "<" of the for loop as "&lt;", or
// the file would not be well-formed.
const char kJavaScript[] = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<zoltaginserterconfiguration>
  <tag menu="Script" caption="Script element" inserttext="&lt;script&gt;\r|\r&lt;/script&gt;" />
  <tag menu="Script" caption="External script" inserttext="&lt;script src=&quot;|&quot;&gt;&lt;/script&gt;" />
  <tag menu="Statements" caption="function" inserttext="function |() {\r\t\r\b}" />
  <tag menu="Statements" caption="if" inserttext="if (|) {\r\t\r\b}" />
  <tag menu="Statements" caption="for" inserttext="for (let i = 0; i &lt; |; i++) {\r\t\r\b}" />
  <tag menu="Statements" caption="try/catch" inserttext="try {\r\t|\r\b} catch (error) {\r\t\r\b}" />
  <tag menu="DOM" inserttext="document.getElementById(&quot;|&quot;)" />
  <tag menu="DOM" inserttext="document.querySelector(&quot;|&quot;)" />
  <tag menu="DOM" inserttext="addEventListener(&quot;|&quot;, () =&gt; {});" />
  <tag menu="Inserter" caption="Edit Configuration" command="1" image="2" />
  <tag menu="Inserter" caption="Reload Configuration" command="2" />
  <tag menu="Inserter" caption="Hide" flags="8" image="1" />
</zoltaginserterconfiguration>
)xml";

// The PHP open tag is escaped like other markup, since a bare "<" is not allowed in an attribute
// value. Single quotes, as in the include item, can stand unescaped because the attributes are
// delimited by double quotes.
const char kPhp[] = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<zoltaginserterconfiguration>
  <tag menu="PHP" caption="PHP block" inserttext="&lt;?php\r|\r?&gt;" />
  <tag menu="PHP" caption="echo" inserttext="&lt;?php echo |; ?&gt;" />
  <tag menu="PHP" caption="Escaped echo" inserttext="&lt;?php echo htmlspecialchars(|); ?&gt;" />
  <tag menu="Statements" caption="if" inserttext="if (|) {\r\t\r\b}" />
  <tag menu="Statements" caption="foreach" inserttext="foreach (| as $value) {\r\t\r\b}" />
  <tag menu="Statements" caption="function" inserttext="function |() {\r\t\r\b}" />
  <tag menu="Statements" caption="include" inserttext="require_once '|';" />
  <tag menu="Inserter" caption="Edit Configuration" command="1" image="2" />
  <tag menu="Inserter" caption="Reload Configuration" command="2" />
  <tag menu="Inserter" caption="Hide" flags="8" image="1" />
</zoltaginserterconfiguration>
)xml";

}  // namespace

// The text is static and null-terminated, so the caller may keep the pointer and must not free it.
// The cases have to cover the same kinds as inserterclass::defaultFileName; a kind known to only
// one of the two makes installDefaultInserterFile return false.
const char* defaultInserterConfiguration(std::int32_t kind) noexcept {
    switch (kind) {
    case inserterclass::kHtml: return kHtml;
    case inserterclass::kCss: return kCss;
    case inserterclass::kUser: return kUser;
    case inserterclass::kJavaScript: return kJavaScript;
    case inserterclass::kPhp: return kPhp;
    default: return nullptr;
    }
}

// Writes nothing unless the inserter points at its own default path. buildToolbar ignores the
// result: if no file could be made, the load that follows fails and takes care of the reporting.
bool installDefaultInserterFile(const inserterclass& inserter) {
    const char16_t* name = inserterclass::defaultFileName(inserter.kind);
    const char* content = defaultInserterConfiguration(inserter.kind);
    // An empty data folder has to stop here, because the join below would otherwise yield a path
    // in the root directory, such as "/cssinsertercfg.txt".
    if (!name || !content || !prg || prg->globalConfig.dataFolder.isEmpty()) return false;
    std::u16string defaultPath(prg->globalConfig.dataFolder.view());
    defaultPath += u'/';
    defaultPath += name;
    // Only the inserter's own default file, and only when it is missing.
    if (inserter.configFile.view() != defaultPath) return false;
    // The file calls below take bytes, so the UTF-16 path is converted once and used for both the
    // test and the write.
    const std::string path = utf16ToUtf8(defaultPath);
    struct stat info {};
    // lstat does not follow links, so a symbolic link counts as existing even when its target is
    // missing, and it is left alone. A failure of any kind, not just a missing file, goes on to
    // the creation attempt.
    if (lstat(path.c_str(), &info) == 0) return true;
    // The folder may not exist yet on a first run. Mode 0700 gives access to the owner alone.
    if (!createFolderPath(std::u16string(prg->globalConfig.dataFolder.view()), 0700)) return false;
    // Zero is the success value, turned into true here.
    return createFileOnce(path, content) == 0;
}
