// fileassociations.cpp - the shell registration of the web file types and the browser's view-source viewer.
#include "editor/fileassociations.h"

#include "core/char16.h"
#include "editor/tkxtipform.h"
#include "engine/include/zolengine_ids.h"
#include "platform/base/folders.h"
#include "platform/base/programstart.h"
#include "platform/base/registrystore.h"
#include "platform/base/savefile.h"
#include "platform/ui/messagebox.h"
#include "program/enginebinding.h"
#include "program/interfaceclass.h"
#include "program/kxtdinfo.h"
#include "program/prgclass.h"
#include "program/taskdialogs.h"
#include "program/volatileclass.h"
#include "support/kxregistryexw.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

/// The answer of the first custom button of the open-with question.
constexpr int kAnswerOpenInEditor = 100;

// Home of the installation settings that GetPathFromRegistry reads: the folder and the names of
// the two programs.
constexpr const char16_t* kInstallKey = u"\\Software\\Brackenfold\\Zolvane v4";
// Ends in a backslash so that an extension or class name can be appended directly. The helpers
// here open it under the current user, so registering file types concerns one account.
constexpr const char16_t* kClassesKey = u"\\Software\\Classes\\";
// A subkey of kViewSourceKey. Its default value is the program Internet Explorer starts for "View
// Source".
constexpr const char16_t* kEditorNameKey =
    u"\\SOFTWARE\\Microsoft\\Internet Explorer\\View Source Editor\\Editor Name";
constexpr const char16_t* kViewSourceKey = u"\\SOFTWARE\\Microsoft\\Internet Explorer\\View Source Editor";
// On 64-bit Windows, 32-bit programs see their own copy of the machine-wide software settings
// under Wow6432Node, so a 32-bit browser needs the viewer set here as well.
constexpr const char16_t* kWowEditorNameKey =
    u"\\SOFTWARE\\Wow6432Node\\Microsoft\\Internet Explorer\\View Source Editor\\Editor Name";
constexpr const char16_t* kWowViewSourceKey =
    u"\\SOFTWARE\\Wow6432Node\\Microsoft\\Internet Explorer\\View Source Editor";
// The presence of this key decides whether the second pair of viewer keys is handled at all.
constexpr const char16_t* kWowKey = u"\\SOFTWARE\\Wow6432Node";
// Name of the value that holds the earlier viewer, beside the default value in the same key. Its
// presence also marks the key as already taken over, so renaming it would cut off the restore for
// existing registrations.
constexpr const char16_t* kKeptViewer = u"ZOLOldDefaultValue";

constexpr const char16_t* kValidateCaption = u"&Validate with Zolvane";
constexpr const char16_t* kEditCaption = u"&Edit with Zolvane";
// "%1" is replaced by the shell with the document's path; the quotes keep a path with blanks in
// one argument.
constexpr const char16_t* kValidateArguments = u" -v \"%1\"";
constexpr const char16_t* kEditArguments = u" -o \"%1\"";

constexpr const char16_t* kPrivilegesFooter =
    u"This program may need to have higher privileges or be run with administrator privileges so that the registry "
    u"changes can be made.";
constexpr const char16_t* kRunAsAdministratorFooter =
    u"You may be able to run this program with administrator privileges by right-clicking on the program shortcut "
    u"or EXE and choosing 'Run as administrator'.";
constexpr const char16_t* kProblemText =
    u"A problem occurred making the needed changes. Administrator privileges may be required.";

/// One extension of the registration, with the group whose failure is reported together.
struct AssociationRow {
    // Compared by its text while the table is walked, and shown to the user in the error dialog.
    const char16_t* group;
    const char16_t* extension;
    // Used when the extension has no class yet; an existing class keeps its place.
    const char16_t* progId;
    const char16_t* description;
    bool validate;  ///< the Validate verb is added too
};

// Rows of one group must stay next to each other: addFileAssociations closes a group as soon as
// the name changes, so a split group would be counted and reported twice. An extension added here
// also needs a row in kRemovals, or its verbs would stay behind, and one in kMediaTypes, or the
// desktop would not hear of it.
constexpr AssociationRow kAssociations[] = {
    {u"htm/html", u".htm", u"htmlfile", u"Hypertext Document", true},
    {u"htm/html", u".html", u"htmlfile", u"Hypertext Document", true},
    {u"xht/xhtml", u".xht", u"htmlfile", u"Hypertext Document", true},
    {u"xht/xhtml", u".xhtml", u"htmlfile", u"Hypertext Document", true},
    {u"css", u".css", u"cssfile", u"Cascading Style Sheet", true},
    {u"smi", u".smi", u"smilfile", u"SMIL Document", true},
    {u"wml", u".wml", u"wmlfile", u"WML Document", true},
    {u"smil", u".smil", u"smilfile", u"SMIL Document", true},
    {u"rt", u".rt", u"rtfile", u"RealText Clip", true},
    {u"txt", u".txt", u"txtfile", u"Text Document", false},
    {u"txt", u".htaccess", u"htaccessfile", u"Web Server Config File", false},
    {u"asp", u".asp", u"aspfile", u"Active Server Document", true},
    {u"php", u".php4", u"phpfile", u"PHP Hypertext Processor Document", true},
    {u"php", u".php3", u"phpfile", u"PHP Hypertext Processor Document", true},
    {u"php", u".php", u"phpfile", u"PHP Hypertext Processor Document", true},
    {u"cfm", u".cfm", u"cfmlfile", u"Cold Fusion Document", false},
    {u"cfml", u".cfml", u"cfmlfile", u"Cold Fusion Document", false},
    {u"shtml", u".shtml", u"shtmlfile", u"Server Parsed Hypertext Document", true},
    {u"shtm", u".shtm", u"shtmlfile", u"Server Parsed Hypertext Document", true},
};
// Must equal the number of distinct group names in kAssociations. It is the error count at which
// the whole registration is reported as failed; if it were too high, a complete failure would be
// announced as a success with errors.
constexpr int kAssociationGroups = 14;

// One verb to take away from the class of one extension.
struct VerbRow {
    const char16_t* extension;
    const char16_t* verb;
};

/// The removal list, in its order; ".scp" and ".lst" are removed too but never count as failures.
constexpr VerbRow kRemovals[] = {
    {u".htm", kValidateVerb},  {u".html", kValidateVerb}, {u".xht", kValidateVerb},   {u".xhtml", kValidateVerb},
    {u".asp", kValidateVerb},  {u".php3", kValidateVerb}, {u".php4", kValidateVerb},  {u".php", kValidateVerb},
    {u".shtml", kValidateVerb}, {u".shtm", kValidateVerb}, {u".scp", kValidateVerb},  {u".lst", kValidateVerb},
    {u".css", kValidateVerb},  {u".cfm", kValidateVerb},  {u".cfml", kValidateVerb},  {u".htm", kEditVerb},
    {u".css", kEditVerb},      {u".html", kEditVerb},     {u".asp", kEditVerb},       {u".php3", kEditVerb},
    {u".php4", kEditVerb},     {u".php", kEditVerb},      {u".cfm", kEditVerb},       {u".cfml", kEditVerb},
    {u".shtm", kEditVerb},     {u".shtml", kEditVerb},    {u".smi", kValidateVerb},   {u".smil", kValidateVerb},
    {u".rt", kValidateVerb},   {u".wml", kValidateVerb},  {u".smi", kEditVerb},       {u".smil", kEditVerb},
    {u".rt", kEditVerb},       {u".wml", kEditVerb},      {u".txt", kEditVerb},       {u".htaccess", kEditVerb},
};

/// The desktop's media type of each registered extension, with the description its MIME package gives it.
struct MediaTypeRow {
    const char16_t* extension;
    const char* mediaType;
};

// Several extensions may share a type: .htm, .html, .shtml and .shtm all give "text/html". The
// type lists drop such repeats through addOnce, while the glob list keeps one entry per extension.
constexpr MediaTypeRow kMediaTypes[] = {
    {u".htm", "text/html"},
    {u".html", "text/html"},
    {u".xht", "application/xhtml+xml"},
    {u".xhtml", "application/xhtml+xml"},
    {u".css", "text/css"},
    {u".smi", "application/smil+xml"},
    {u".smil", "application/smil+xml"},
    {u".wml", "text/vnd.wap.wml"},
    {u".rt", "text/vnd.rn-realtext"},
    {u".txt", "text/plain"},
    {u".htaccess", "text/x-apache-htaccess"},
    {u".asp", "application/x-asp"},
    {u".php4", "application/x-php"},
    {u".php3", "application/x-php"},
    {u".php", "application/x-php"},
    {u".cfm", "text/x-coldfusion"},
    {u".cfml", "text/x-coldfusion"},
    {u".shtml", "text/html"},
    {u".shtm", "text/html"},
};

int showDialog(QWidget* window, const std::u16string& text, const char16_t* caption, std::uint32_t type,
               const char16_t* instruction, const char16_t* footer) {
    // The footer is optional and null leaves it out. All dialogs made through this helper also ask
    // to be brought to the foreground.
    KXTDInfo info;
    if (footer) info.setFooterInformation(footer, 0);
    return showTaskDialog(window, text.c_str(), caption, type | kMbSetForeground, instruction, &info);
}

std::string toUtf8(const std::u16string& text) { return utf16ToUtf8(text); }

std::u16string fileNameOf(const std::u16string& path) {
    const std::size_t slash = path.rfind(u'/');
    // A path without a slash is its own file name.
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

std::u16string folderOf(const std::u16string& path) {
    const std::size_t slash = path.rfind(u'/');
    // The result has no trailing slash, except for the root itself: "/usr/bin" gives "/usr", while
    // "/usr" gives "/". A path without a slash gives "/" as well.
    return slash == std::u16string::npos || slash == 0 ? std::u16string(u"/") : path.substr(0, slash);
}

/// The file a path ends at after every link; empty when it does not exist.
std::string realFile(const std::string& path) {
    char resolved[PATH_MAX];
    // realpath fails for a path that does not exist, and that becomes the empty string. Callers
    // have to test for it before comparing two results, since two failures would look equal.
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

/// The program the registration starts when the installation settings say nothing: the installed bin/zolvane
/// that links to the running program (the program folder is lib/zolvane/ or lib/<arch>/zolvane/), else the
/// running program itself.
std::u16string defaultProgramPath() {
    const std::u16string running = programPath();
    const std::string runningFile = realFile(toUtf8(running));
    std::u16string folder = folderOf(running);
    // Three steps up cover both layouts. From /usr/lib/zolvane the second step reaches /usr and
    // tries /usr/bin/zolvane; with an architecture folder in between, the third step does. The
    // loop stops early at the root.
    for (int up = 0; up < 3 && folder.size() > 1; ++up) {
        folder = folderOf(folder);
        const std::u16string candidate = folder + u"/bin/zolvane";
        // Comparing resolved files accepts a bin entry that leads to this running program and
        // passes over a different installation of the same name. The path of the link is returned,
        // not its target.
        if (!runningFile.empty() && realFile(toUtf8(candidate)) == runningFile) return candidate;
    }
    return running;
}

/// The default value of key under HKEY_CURRENT_USER when it is a non-empty text; empty otherwise (missing key,
/// a value of another type, a failing store).
std::u16string readDefaultText(const std::u16string& key) {
    try {
        RegistryStore store(RegistryRoot::CurrentUser);
        // Opened read-only, so asking about a key does not create it.
        if (!store.openKeyReadOnly(key)) return {};
        RegistryValue value;
        // The empty name stands for a key's default value. Data of another type is treated as
        // absent because the callers expect text.
        if (!store.readValue(u"", value) || value.type != RegistryDataType::String) return {};
        return value.text();
    } catch (const ERegistryException&) {
        return {};
    }
}

bool writeDefaultText(const std::u16string& key, std::u16string_view text) {
    try {
        RegistryStore store(RegistryRoot::CurrentUser);
        // Missing keys on the way are created, which is how new classes and verbs come into being.
        // A store exception is turned into false, so callers can carry on with the next entry.
        if (!store.openKey(key, /*canCreate=*/true)) return false;
        store.writeString(u"", text);
        return true;
    } catch (const ERegistryException&) {
        return false;
    }
}

std::u16string classKey(std::u16string_view name) { return joinText({kClassesKey, name}); }

std::u16string verbKey(std::u16string_view progId, std::u16string_view verb) {
    return joinText({kClassesKey, progId, u"\\shell\\", verb});
}

/// The command line of a verb: a path already in double quotes is followed by one blank, any other is quoted.
std::u16string commandLine(std::u16string_view program, std::u16string_view arguments) {
    // Checks the first character alone. addFileAssociations passes the path in quotes already, and
    // quoting it again would break the command.
    if (!program.empty() && program.front() == u'"') return joinText({program, u" ", arguments});
    return joinText({u"\"", program, u"\" ", arguments});
}

/// The verbs' program paths from the installation settings; false (after its dialog) when they cannot be read.
bool readProgramPaths(QWidget* window, StrStoreW& validator, StrStoreW& editor) {
    StrStoreW name;
    // The name is scratch space for both calls. Stopping at the first failure keeps the user from
    // seeing the same dialog twice.
    if (!GetPathFromRegistry(window, name, validator, u"ValidatorEXE")) return false;
    return GetPathFromRegistry(window, name, editor, u"EditorEXE");
}

void showAddFailure(QWidget* window) {
    showDialog(window,
               u"The Zolvane file associations could not be added successfully to the registry.\n\nIn some cases, "
               u"reinstalling Zolvane with the setup program may correct the problem.",
               u"Zolvane: Error", kMbIconError, u"Error adding file associations.", kPrivilegesFooter);
}

void showAddSuccess(QWidget* window, int errors) {
    std::u16string text = u"The Zolvane file associations were successfully added to the registry.";
    // Some groups failed but not all of them, so the result still counts as a success, with a note
    // added. The wording follows the count: "1 error", "2 errors".
    if (errors > 0) {
        text += joinText({u"\n\nNOTE: ", decimalText(errors), errors == 1 ? u" error" : u" errors",
                          u" occurred so not all associations may have been added successfully."});
    }
    showDialog(window, text, u"Zolvane: Success", kMbIconInformation, u"Success!",
               u"You may need to restart Internet Explorer to see the new edit command in Internet Explorer.");
}

// ---- the desktop's files -------------------------------------------------------------------------------------------

/// What the file classes hold for the desktop: the media types with each verb, and the Validate verb's program.
struct DesktopModel {
    std::vector<std::string> editTypes;
    std::vector<std::string> validateTypes;
    // One entry per extension with at least one verb; a media type appears as often as it has such
    // extensions.
    std::vector<std::pair<std::string, std::u16string>> globs;  ///< media type, extension
};

void addOnce(std::vector<std::string>& list, const std::string& item) {
    // Keeps the order of first appearance, so the written desktop files come out the same for the
    // same registration.
    for (const std::string& present : list)
        if (present == item) return;
    list.push_back(item);
}

bool verbPresent(std::u16string_view extension, std::u16string_view verb) {
    // Goes from the extension to its class and from there to the verb, the same path the
    // registration took. An extension without a class has no verbs.
    const std::u16string progId = readDefaultText(classKey(extension));
    if (progId.empty()) return false;
    try {
        RegistryStore store(RegistryRoot::CurrentUser);
        // Tests the "command" subkey, since a verb key without one could not start anything. What
        // the command runs is not looked at.
        return store.keyExists(verbKey(progId, verb) + u"\\command");
    } catch (const ERegistryException&) {
        return false;
    }
}

DesktopModel readDesktopModel() {
    DesktopModel model;
    // The model is read back from the registry instead of from the table of associations. The
    // desktop files therefore show what was really registered, also after a partial failure or a
    // removal.
    for (const MediaTypeRow& row : kMediaTypes) {
        const bool edit = verbPresent(row.extension, kEditVerb);
        const bool validate = verbPresent(row.extension, kValidateVerb);
        if (edit) addOnce(model.editTypes, row.mediaType);
        if (validate) addOnce(model.validateTypes, row.mediaType);
        if (edit || validate) model.globs.emplace_back(row.mediaType, row.extension);
    }
    return model;
}

std::string escapeXml(std::string_view text) {
    std::string out;
    // Each input character is handled once, so the ampersand of an inserted entity is not escaped
    // again. The apostrophe needs no entry because the attributes written here are in double
    // quotes.
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

/// Writes text to path through a temporary copy, so a failed write never leaves half a file.
bool writeWholeFile(const std::string& path, const std::string& text) {
    SaveFile file;
    if (file.open(path, /*append=*/false, SaveFile::kNoFollow) != 0) return false;
    // Returning before commit leaves the target as it was. A short write counts as a failure, so a
    // full disk does not replace a good file.
    if (std::fwrite(text.data(), 1, text.size(), file.stream()) != text.size()) return false;
    return file.commit() == 0;
}

/// Removes path; changed tells whether there was a file to remove.
bool removeFile(const std::string& path, bool& changed) {
    if (unlink(path.c_str()) == 0) {
        changed = true;
        return true;
    }
    // A file that is already gone is the wanted outcome and counts as success, but changed stays
    // as it was, so this alone does not start a cache refresh.
    return errno == ENOENT;
}

std::string joinedTypes(const std::vector<std::string>& types) {
    std::string out;
    // Desktop entry lists end each item with a semicolon, the last one included:
    // "text/html;text/css;".
    for (const std::string& type : types) out += type + ";";
    return out;
}

/// A desktop entry of the same kind as the program's own, listed under "Open With" only.
std::string desktopEntry(std::string_view name, const std::string& exec, const std::vector<std::string>& types) {
    // exec goes in as it is, so it must already have passed desktopExecArgument; the types come
    // from kMediaTypes and need no escaping.
    return joinText({"[Desktop Entry]\nType=Application\nName=", name,
                     "\nGenericName=Web Document Editor\nComment=Edit and check HTML, XHTML, CSS, PHP and text "
                     "documents\nExec=",
                     exec, "\nIcon=zolvane\nTerminal=false\nNoDisplay=true\nCategories=Development;WebDevelopment;\n"
                     "MimeType=",
                     joinedTypes(types), "\n"});
}

bool writeOrRemoveEntry(const std::string& path, std::string_view name, const std::string& exec,
                        const std::vector<std::string>& types, bool& changed) {
    // An entry without types or without a program would offer nothing that works, so an older one
    // is deleted. This is also how a removal of the associations reaches the desktop.
    if (types.empty() || exec.empty()) return removeFile(path, changed);
    // Set before the write, so the caches are refreshed even when writing fails.
    changed = true;
    return writeWholeFile(path, desktopEntry(name, exec, types));
}

std::string mimePackage(const DesktopModel& model) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    std::vector<std::string> written;
    // Visits the globs in order and, at the first one of a type, writes the element with all
    // extensions of that type. For "text/html" that is one element with up to four patterns; later
    // globs of the type are skipped through the written list.
    for (const auto& [type, extension] : model.globs) {
        bool seen = false;
        for (const std::string& done : written) seen = seen || done == type;
        if (seen) continue;
        written.push_back(type);
        out += "  <mime-type type=\"" + escapeXml(type) + "\">\n";
        for (const auto& [otherType, otherExtension] : model.globs)
            if (otherType == type) out += "    <glob pattern=\"*" + escapeXml(toUtf8(otherExtension)) + "\"/>\n";
        out += "  </mime-type>\n";
    }
    out += "</mime-info>\n";
    return out;
}

/// Starts a cache refresher on folder when it is installed and the folder exists; its outcome does not matter to
/// the registration.
void refreshDesktopCache(const char* program, const std::string& folder) {
    struct stat st {};
    // On a removal the folder may not exist, because it is created only when there is something to
    // register.
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    const std::string path = findOnPath(program);
    // The program's path is passed again as the first argument, as usual for argument lists,
    // followed by the folder. The child is handed over for background reaping, so it does not
    // linger as a zombie.
    if (!path.empty()) startProgram(path, {path, folder}, {}, ChildWait::kReapInBackground);
}

}  // namespace

// Escapes twice, since the Exec line is read in two layers. For /opt/a$b 100% the first pass gives
// "/opt/a\$b 100%" in quotes, the second doubles the backslash and the percent sign: "/opt/a\\$b
// 100%%". Swapping the passes would leave the backslashes of the quoting layer single.
std::string desktopExecArgument(const std::u16string& argument) {
    std::string quoted = "\"";
    for (const char16_t c : argument) {
        // A control character, such as a line break, could end the Exec line and start another
        // key. The empty result means the argument cannot be expressed, and callers then write no
        // entry for it.
        if (c < 0x20 || c == 0x7F) return {};
        // These four characters keep a special meaning inside double quotes in an Exec argument
        // and need a backslash.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += '\\';
        quoted += utf16ToUtf8(std::u16string_view(&c, 1));
    }
    quoted += '"';
    // The Exec value is itself a string value: its backslashes are escaped once more, and "%" stands for a field
    // code unless doubled.
    std::string out;
    for (const char c : quoted) {
        if (c == '\\') out += "\\\\";
        else if (c == '%') out += "%%";
        else out += c;
    }
    return out;
}

// Builds the path from two settings, the installation folder and the program name stored under
// valueName. Both buffers are first filled from defaultProgramPath. The path is put together even
// when a read failed, so callers have to go by the returned value and not by whether the path is
// empty.
bool GetPathFromRegistry(QWidget* window, StrStoreW& name, StrStoreW& path, const char16_t* valueName) {
    const std::u16string program = defaultProgramPath();
    bool ok = false;
    {
        // The inner block closes the registry before the failure dialog opens, so no key is held
        // while the user reads it.
        KXRegistryExW registry(/*fallback=*/true);
        ok = registry.openKey(kInstallKey, /*canCreate=*/true);
        StrStoreW folder{std::u16string_view(folderOf(program))};
        // Each read depends on the success so far, so one failure makes the whole result false.
        if (ok) ok = registry.readString(u"InstallDirV160", folder, 0);
        std::u16string_view folderText = folder.view();
        // One trailing separator of either kind is dropped before "/" is added, so "/usr/bin" and
        // "/usr/bin/" both lead to "/usr/bin/".
        if (!folderText.empty() && (folderText.back() == u'/' || folderText.back() == u'\\'))
            folderText.remove_suffix(1);
        const std::u16string folderPath = joinText({folderText, u"/"});
        path.setStringAndStringLength(folderPath.c_str(), static_cast<int>(folderPath.size()));
        const std::u16string programName = fileNameOf(program);
        name.setStringAndStringLength(programName.c_str(), static_cast<int>(programName.size()));
        if (ok) ok = registry.readString(valueName, name, 0);
        path.append(name);
    }
    // The failure is reported here, so callers need no message of their own for it.
    if (!ok) {
        showDialog(window,
                   u"GetPathFromRegistry() failed. The registry is missing expected entries. Please try reinstalling "
                   u"Zolvane using the setup program.",
                   u"Zolvane: GetPathFromRegistry() Failed", kMbIconError, u"Failed!", nullptr);
    }
    return ok;
}

// Finds or creates the class of the extension, then writes the verb below it. Repeating the call
// with the same arguments writes the same values again, so adding the associations twice is
// harmless.
bool addFileAssociation(const char16_t* extension, const char16_t* caption, const char16_t* programPath,
                        const char16_t* arguments, const char16_t* defaultProgId, const char16_t* verb,
                        const char16_t* description) {
    const std::u16string extensionKey = classKey(char16View(extension));
    std::u16string progId = readDefaultText(extensionKey);
    // An extension that already has a class keeps it, so its icon and default action survive and
    // the verb is merely added. The description is written only when the class has none.
    if (!progId.empty()) {
        if (readDefaultText(classKey(progId)).empty() && !writeDefaultText(classKey(progId), char16View(description)))
            return false;
    } else {
        if (!writeDefaultText(extensionKey, char16View(defaultProgId))) return false;
        if (!writeDefaultText(classKey(char16View(defaultProgId)), char16View(description))) return false;
        // Reading the link back confirms that the extension now leads to a class before a verb is
        // put under it.
        progId = readDefaultText(extensionKey);
        if (progId.empty()) return false;
    }
    const std::u16string key = verbKey(progId, char16View(verb));
    // Both values are written before the result is formed, so a failed caption does not keep the
    // command from being stored.
    const bool captionWritten = writeDefaultText(key, char16View(caption));
    const bool commandWritten =
        writeDefaultText(key + u"\\command", commandLine(char16View(programPath), char16View(arguments)));
    return captionWritten && commandWritten;
}

void addFileAssociations(QWidget* window, int offerLater, std::uint32_t flags) {
    std::u16string question =
        u"Would you like to add associations and actions to the registry so that you can right-click on an HTML "
        u"document and edit it or validate it with Zolvane?\n\n";
    if (offerLater) {
        question += u"If you decide not to do this now, you can do it later by selecting 'Add File ssociations to the "
                    u"Registry' in the 'Options->File Associations' menu.\n\n";
    }
    question += u"Answering 'Yes' is recommended.";
    // Closing the dialog in any way other than "Yes" ends here, before anything has been read or
    // written.
    if (showDialog(window, question, u"Zolvane: Add Associations To The Registry?", kMbButtonsYesNo | kMbIconQuestion,
                   u"Add file associations?",
                   u"This will also let you edit or validate the document from the edit button of Internet Explorer "
                   u"v5.0 and above.") != kIdYes) {
        return;
    }
    StrStoreW validator;
    StrStoreW editor;
    const bool pathsRead = readProgramPaths(window, validator, editor);
    int errors = 0;
    if (pathsRead) {
        // Quoted here once for all rows; commandLine sees the leading quote and adds none of its
        // own.
        const std::u16string program = joinText({u"\"", validator.view(), u"\""});
        const char16_t* group = nullptr;
        bool groupOk = true;
        // Counts and reports at most one error per group, however many of its extensions and verbs
        // failed. If .htm and .html both fail, the user sees one dialog for "htm/html". Before the
        // first row group is null and nothing is reported.
        const auto endGroup = [&] {
            if (!group || groupOk) return;
            ++errors;
            showDialog(window,
                       joinText({u"An error occurred attempting to add the associations for ", group, u" files."}),
                       u"Zolvane: Error", kMbIconError, u"Error adding file associations.", kPrivilegesFooter);
        };
        for (const AssociationRow& row : kAssociations) {
            // A new name closes the previous group before its state is reset; in the other order
            // its failure would be lost.
            if (!group || char16Compare(group, row.group) != 0) {
                endGroup();
                group = row.group;
                groupOk = true;
            }
            // Rows with validate set to false, such as .txt, get the Edit verb alone.
            if (row.validate &&
                !addFileAssociation(row.extension, kValidateCaption, program.c_str(), kValidateArguments, row.progId,
                                    kValidateVerb, row.description)) {
                groupOk = false;
            }
            // Tried even when the Validate verb failed, so one error does not cost the user the
            // other command.
            if (!addFileAssociation(row.extension, kEditCaption, program.c_str(), kEditArguments, row.progId,
                                    kEditVerb, row.description)) {
                groupOk = false;
            }
        }
        // The last group has no following row to close it, so it is closed by hand.
        endGroup();
        // Has to come after the registry writes, because the desktop files are made from what the
        // registry then holds. A failure here is not part of the error count.
        writeDesktopAssociationFiles();
    }
    // Without the flag the function ends quietly, with one exception: when the program paths could
    // not be read and there is a window, the failure is still shown.
    if (!(flags & kAssociationsShowResult) && (pathsRead || !window)) return;
    // Only when all groups failed, or none could be tried, is it a failure. With 3 of 14 groups
    // failing the success text appears with "3 errors".
    if (!pathsRead || errors >= kAssociationGroups) showAddFailure(window);
    else showAddSuccess(window, errors);
}

// Takes away the verb and leaves the class, its description and the extension's link to it in
// place, since other programs may rely on them.
bool removeShellVerb(const char16_t* extension, const char16_t* verb) {
    const std::u16string progId = readDefaultText(classKey(char16View(extension)));
    // Without a class there is nothing to look under, and this counts as not removed.
    if (progId.empty()) return false;
    const std::u16string key = verbKey(progId, char16View(verb));
    try {
        RegistryStore store(RegistryRoot::CurrentUser);
        // deleteKey answers false for a key that is not there, which counts as deleted.
        store.deleteKey(key + u"\\command");
        // The subkey goes before the key that contains it, so the verb key has no "command" left
        // below it when its turn comes.
        store.deleteKey(key);
        // Success is judged by the key being gone, not by the answers of the two deletions.
        // Removing a verb a second time therefore succeeds as long as the class exists.
        return !store.keyExists(key);
    } catch (const ERegistryException&) {
        return false;
    }
}

bool removeFileAssociations(QWidget* window, std::uint32_t flags) {
    StrStoreW validator;
    StrStoreW editor;
    // The paths themselves are not needed for removing. A failure makes the result false, but the
    // loop below still runs.
    bool removed = readProgramPaths(window, validator, editor);
    for (const VerbRow& row : kRemovals) {
        const bool ok = removeShellVerb(row.extension, row.verb);
        const std::u16string_view extension = char16View(row.extension);
        // One failed row does not stop the others; the flag remembers it for the final message.
        if (!ok && extension != u".scp" && extension != u".lst") removed = false;
    }
    // Comes after the loop, so the desktop files are rebuilt from a registry that no longer has
    // the verbs, and entries without types get deleted.
    if (!writeDesktopAssociationFiles()) removed = false;
    if (!(flags & kAssociationsShowResult)) return removed;
    if (removed) {
        showDialog(window, u"The Zolvane file associations were successfully removed from the registry.",
                   u"Zolvane: Success", kMbIconInformation, u"Success!", nullptr);
    } else {
        showDialog(window,
                   u"Not all Zolvane file associations were successfully removed from the registry.\n\nSome or all "
                   u"file associations may have already been removed or this program may need to have higher "
                   u"privileges or be run with administrator privileges so that the registry changes can be made.",
                   u"Zolvane: Status", kMbIconInformation, u"Not all associations removed.", nullptr);
    }
    return removed;
}

// Brings the desktop files in line with the registry, so the same call serves adding and removing.
// It writes up to three files, two desktop entries and one MIME package, and goes on after a
// failure so that one bad file does not leave the others outdated.
bool writeDesktopAssociationFiles() {
    const std::u16string data = userDataFolder();
    // A relative folder would put the files below whatever the current folder happens to be, so it
    // is refused.
    if (data.empty() || data.front() != u'/') return false;
    const std::string applications = toUtf8(data + u"/applications");
    const std::string packages = toUtf8(data + u"/mime/packages");
    const DesktopModel model = readDesktopModel();
    const bool anything = !model.globs.empty();
    // Folders are created only when something is to be written, so a removal does not leave empty
    // ones behind. Mode 0700 limits new folders to their owner.
    if (anything &&
        (!createFolderPath(data + u"/applications", 0700) || !createFolderPath(data + u"/mime/packages", 0700))) {
        return false;
    }

    StrStoreW validator;
    StrStoreW unused;
    std::string validateExec;
    // The Validate verb needs a validator of its own: this program has no switch that validates without a window.
    if (!model.validateTypes.empty() && GetPathFromRegistry(nullptr, unused, validator, u"ValidatorEXE")) {
        const std::string validatorFile = realFile(toUtf8(std::u16string(validator.view())));
        const std::string ownFile = realFile(toUtf8(programPath()));
        const std::string argument = desktopExecArgument(std::u16string(validator.view()));
        // Compares the resolved files, so a link to this program is recognised as this program. If
        // any condition fails validateExec stays empty, and writeOrRemoveEntry deletes the
        // Validate entry instead of writing it.
        if (!validatorFile.empty() && validatorFile != ownFile && !argument.empty())
            validateExec = argument + " -v %f";
    }
    const std::string editArgument = desktopExecArgument(defaultProgramPath());
    // The desktop replaces "%f" with the path of one file. It stands outside the quoted argument,
    // where field codes are expanded. An empty argument leaves the whole command empty and so
    // removes the entry.
    const std::string editExec = editArgument.empty() ? std::string() : editArgument + " %f";

    bool changed = false;
    bool ok = writeOrRemoveEntry(applications + "/zolvane-edit.desktop", "Edit with Zolvane", editExec,
                                 model.editTypes, changed);
    // The call stands to the left of &&, so it runs even when the first entry failed. The package
    // lines below keep the same order for the same reason.
    ok = writeOrRemoveEntry(applications + "/zolvane-validate.desktop", "Validate with Zolvane", validateExec,
                            model.validateTypes, changed) &&
         ok;
    const std::string package = packages + "/zolvane-web-types.xml";
    if (anything) {
        changed = true;
        ok = writeWholeFile(package, mimePackage(model)) && ok;
    } else {
        ok = removeFile(package, changed) && ok;
    }
    // The desktop's caches are refreshed only when a file of ours changed: a removal with nothing registered
    // starts nothing.
    if (changed) {
        refreshDesktopCache("update-desktop-database", applications);
        // This tool takes the mime folder, the parent of the packages folder the file was written
        // to.
        refreshDesktopCache("update-mime-database", toUtf8(data + u"/mime"));
    }
    return ok;
}

// ---- the view-source viewer ---------------------------------------------------------------------------------------

namespace {

/// One key of making the viewer: the viewer program's path becomes the default value, and the viewer there first
/// is kept in kKeptViewer (once). A key without a default value keeps an empty text, so that restoring leaves it
/// without one instead of bringing back this program. firstViewer: the default value read (out, first pass) or to
/// put in a key without one (in, second pass).
bool makeViewerKey(QWidget* owner, KXRegistryExW& registry, const char16_t* keyPath, bool openInEditor,
                   std::u16string& firstViewer, bool secondPass) {
    // Opens or creates the viewer key on the caller's registry object. GetPathFromRegistry uses an
    // object of its own, so this key stays open meanwhile.
    const bool opened = registry.registry().openKey(char16View(keyPath), /*canCreate=*/true);
    StrStoreW name;
    StrStoreW viewer;
    const bool found = GetPathFromRegistry(owner, name, viewer, openInEditor ? u"EditorEXE" : u"ValidatorEXE");
    if (!opened || !found) {
        // The key is closed on this way out too, because the caller goes on to use or destroy the
        // same registry object.
        registry.closeKey();
        return false;
    }
    RegistryStore& store = registry.registry();
    RegistryValue value;
    const bool hasDefault = store.readValue(u"", value);
    // In the second pass a key without a default value is given the viewer found in the first
    // pass. The steps below then move it to kKeptViewer like any other earlier viewer.
    if (secondPass && !hasDefault) {
        store.writeString(u"", firstViewer);
    } else if (!secondPass) {
        // Has to be read before the default value is replaced, or the second pass would receive
        // this program's own path as the earlier viewer.
        firstViewer = hasDefault && value.type == RegistryDataType::String ? value.text() : std::u16string();
    }
    // An existing kept value is left alone. On a second run the default value is already this
    // program, and keeping that would lose the real earlier viewer.
    if (!store.valueExists(kKeptViewer)) {
        if (store.valueExists(u"")) store.renameValue(u"", kKeptViewer);
        else store.writeString(kKeptViewer, u"");
    }
    // Written last, after the former default value has been moved out of the way.
    store.writeString(u"", viewer.view());
    registry.closeKey();
    return true;
}

void offerViewerOptionChange(QWidget* owner) {
    volatileclass* state = prg ? prg->runtimeState : nullptr;
    const EngineEntryPoints& engine = engineEntryPoints();
    // Without a run-time state the handle is -1, which fails the first test below, so the engine
    // is not called.
    const int configuration = state ? state->configurationHandle : -1;
    // The order of the conditions matters: the dialog comes last, so the question is asked only if
    // both entry points are bound and the option is on at present.
    if (configuration >= 0 && engine.ZOLGetFlag && engine.ZOLSetFlag &&
        engine.ZOLGetFlag(configuration, ZOLENGINE_OPTION_CLASSIC_OPTIONS, ZOLENGINE_CLASSIC_OPEN_IN_EDITOR) != 0 &&
        showDialog(owner,
                   u"To open in Notepad (or the configured viewer) the 'Open in editor instead' option in the Classic "
                   u"page of the Validator Engine Options should be disabled.",
                   u"Zolvane: Disable Option and Save?", kMbButtonsYesNo | kMbIconQuestion,
                   u"Disable this option now and save the validator options?", nullptr) == kIdYes) {
        engine.ZOLSetFlag(configuration, ZOLENGINE_OPTION_CLASSIC_OPTIONS, ZOLENGINE_CLASSIC_OPEN_IN_EDITOR, 0);
        // Stores the changed option. When this entry point is not bound, the change applies to the
        // configuration in memory and is not saved here.
        if (engine.ZOLWriteToRegistry) engine.ZOLWriteToRegistry(engineWindowHandle(owner), configuration, 0);
    }
    // The tip does not depend on the answer above. TipFlags is passed by address, so the tip can
    // record there what the user chose about it.
    if (prg && prg->interfaceSettings) {
        showTip(nullptr,
                u"If you hold down the shift key while selecting 'View Source' in Internet Explorer, then the source "
                u"document will be displayed without validating it. This feature can be enabled or disabled in the "
                u"Validator Engine Options (it is enabled by default).\n\nAlso, the output viewer can be changed in "
                u"the 'Classic' page of the Validator Engine Options. The default is Notepad.",
                &prg->interfaceSettings->TipFlags, interfaceclass::kTipViewSource, 0);
    }
}

}  // namespace

void setSourceViewer(QWidget* owner) {
    KXTDInfo info;
    info.setFooterInformation(u"Registry changes which may require administrator privileges will be made unless "
                              u"canceled.",
                              0);
    // The order of the buttons sets their answers: the first one added is answered with 100, the
    // value of kAnswerOpenInEditor. Swapping the two calls would swap their meaning.
    info.addButton(u"Open in &Editor");
    info.addButton(u"Use &Notepad");
    info.flags |= KXTDInfo::kCancel | KXTDInfo::kNoOk;
    const int answer = showTaskDialog(
        owner,
        u"Select 'Open in Editor' to open the source in Zolvane's editor. Select 'Use Notepad' to validate the source "
        u"and display the results in Notepad (unless configured to use a different viewer).\n\nSelecting 'Use "
        u"Notepad' will result in using the older method that was used in Zolvane v8.0 and earlier.",
        u"Zolvane: What Would You Like Zolvane to Do?", kMbIconQuestion | kMbSetForeground,
        u"What would you like Zolvane to do when choosing 'View Source' in Internet Explorer?", &info);
    // Anything below the first custom button is not a choice, so it leaves the registry untouched,
    // as Cancel does.
    if (answer == kIdCancel || answer < kAnswerOpenInEditor) return;
    const bool openInEditor = answer == kAnswerOpenInEditor;

    bool ok = false;
    try {
        KXRegistryExW registry(/*fallback=*/false);
        // The viewer is set for the whole machine, not for one account, which is why administrator
        // rights may be needed.
        registry.setRootKey(RegistryRoot::LocalMachine);
        const bool wow = registry.keyExists(kWowKey);
        std::u16string firstViewer;
        ok = makeViewerKey(owner, registry, kEditorNameKey, openInEditor, firstViewer, false);
        // The second pair of keys is tried only after the first succeeded, since it may need
        // firstViewer from that pass.
        if (ok && wow) ok = makeViewerKey(owner, registry, kWowEditorNameKey, openInEditor, firstViewer, true);
    } catch (const ERegistryException&) {
        // A store exception ends in the same problem dialog as an ordinary failure.
        ok = false;
    }
    if (!ok) {
        showDialog(owner, kProblemText, u"Zolvane: Problem", kMbIconError, u"A problem occurred.",
                   kRunAsAdministratorFooter);
        return;
    }
    showDialog(owner, u"", u"Zolvane", kMbIconInformation,
               u"This change usually takes effect immediately. However, if it does not, then please try restarting "
               u"Internet Explorer.",
               nullptr);
    // The engine's "open in editor" option works against the Notepad choice, so the question about
    // it is asked in that case alone.
    if (!openInEditor) offerViewerOptionChange(owner);
}

// Undoes makeViewerKey for one key. found is only ever set to false here, so the caller has to
// start it as true and can pass the same variable to both passes.
void restoreSourceViewerKey(QWidget* window, KXRegistryExW& registry, const char16_t* editorNameKey,
                            const char16_t* viewSourceKey, bool silent, bool& found, bool& success, bool secondPass) {
    RegistryStore& store = registry.registry();
    // Opened without creating, so a restore does not add the key it is meant to clean up. A key
    // without kKeptViewer was not taken over, or has been restored already, and its default value
    // is left alone.
    if (store.openKey(char16View(editorNameKey), /*canCreate=*/false) && store.valueExists(kKeptViewer)) {
        RegistryValue kept;
        store.readValue(kKeptViewer, kept);
        const std::u16string keptText = kept.type == RegistryDataType::String ? kept.text() : std::u16string();
        // The default value has to go first, because the kept value is about to be renamed to that
        // empty name.
        store.deleteValue(u"");
        success = !store.valueExists(u"");
        // The kept value is touched only once the default value is really gone. If deleting
        // failed, it stays in place and the restore can be tried again.
        if (success) {
            // An empty text means there was no viewer before, so the key is left without a default
            // value.
            if (!keptText.empty()) store.renameValue(kKeptViewer, u"");
            else store.deleteValue(kKeptViewer);
        }
    } else {
        // Missing data is reported in the first pass alone, so the user sees this message at most
        // once.
        if (!silent && !secondPass) {
            showDialog(window,
                       u"If there was a previously specified source viewer, then it could not be restored because it "
                       u"has already been restored or because it is unknown.",
                       u"Zolvane: Restore Source Viewer Failed", kMbIconError, u"The restore may have failed.",
                       nullptr);
        }
        found = false;
    }
    registry.closeKey();
    // Closed first, then deleted from the inside out: the outer key can only become empty after
    // the inner one is gone. Keys that still hold something stay.
    registry.deleteKeyIfEmpty(editorNameKey);
    registry.deleteKeyIfEmpty(viewSourceKey);
}

void restoreSourceViewer(QWidget* window, std::uint32_t flags) {
    const bool silent = (flags & kSourceViewerSilent) != 0;
    // In silent mode the question is skipped and the restore starts at once; the closing messages
    // are left out too.
    if (!silent &&
        showDialog(window, u"Would you like to restore the source viewer in Internet Explorer?",
                   u"Zolvane: Restore Source Viewer in Internet Explorer?", kMbButtonsYesNo | kMbIconQuestion,
                   u"Restore source viewer?", u"Making this registry change may require administrator privileges.") !=
            kIdYes) {
        return;
    }
    try {
        KXRegistryExW registry(/*fallback=*/false);
        registry.setRootKey(RegistryRoot::LocalMachine);
        bool found = true;
        bool success = true;
        restoreSourceViewerKey(window, registry, kEditorNameKey, kViewSourceKey, silent, found, success, false);
        // The 32-bit keys are visited even when the first pass found nothing to restore.
        if (registry.keyExists(kWowKey)) {
            restoreSourceViewerKey(window, registry, kWowEditorNameKey, kWowViewSourceKey, silent, found, success,
                                   /*secondPass=*/true);
        }
        // When the first pass found no kept viewer its own message has already been shown, so no
        // second one follows.
        if (silent || !found) return;
        if (success) {
            showDialog(window,
                       u"This change usually takes effect immediately. However, if it does not, then please try "
                       u"restarting Internet Explorer.",
                       u"Zolvane: Source Viewer Restored", kMbIconInformation, u"A browser restart may be needed.",
                       nullptr);
        } else {
            showDialog(window, kProblemText, u"Zolvane: Restore Source Viewer Failed", kMbIconError,
                       u"The restore failed.", kRunAsAdministratorFooter);
        }
    } catch (const ERegistryException&) {
        // A failing store ends the restore quietly.
    }
}
