// enginewindows.cpp - the engine's windows, shown through the optional window library.
#include "engine/enginewindows.h"

#include "core/char16.h"
#include "engine/configuration.h"
#include "engine/engineglobal.h"
#include "engine/include/zolengine_ids.h"
#include "engine/job.h"
#include "engine/jobinput.h"
#include "engine/optiontable.h"
#include "engine/programflags.h"
#include "engine/settingsfile.h"
#include "engine/tools.h"
#include "engine/ui/engineui.h"
#include "platform/base/enginewindowmarker.h"
#include "platform/base/folders.h"
#include "platform/base/shellopen.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <sys/stat.h>

namespace engine {
namespace {

using engineui::FieldKind;

/// A process that runs Qt Widgets has this library loaded; in any other there can be no window to show.
constexpr const char* kWidgetsLibrary = "libQt6Widgets.so.6";
// The cap is 1,048,576 bytes (1 MiB); importProgramFlags hands it to readFileBytes, so a wrongly
// chosen huge file is not taken whole into memory.
constexpr std::uint64_t kMaxProgramFlagsFileBytes = 1 << 20;
// Each filter is a label with its pattern in parentheses, and ";;" separates one filter from the
// next, as Qt's file dialogs expect.
constexpr const char16_t* kOptionsFilter = u"Options files (*.cfg);;All files (*)";
constexpr const char16_t* kProgramFlagsFilter = u"Program flag files (*.cfg);;All files (*)";

/// The window library's table, loaded once; null when it cannot be had in this process.
const engineui::Functions* loadWindowLibrary() {
    // RTLD_NOLOAD only looks: it loads nothing into a process without Qt Widgets.
    if (!::dlopen(kWidgetsLibrary, RTLD_NOW | RTLD_NOLOAD)) return nullptr;
    // dladdr on this function's own address names the shared object that contains it, so the
    // window library is looked for beside the engine, wherever that was installed.
    Dl_info info {};
    if (::dladdr(reinterpret_cast<const void*>(&loadWindowLibrary), &info) == 0 || !info.dli_fname) return nullptr;
    std::string path = info.dli_fname;
    const std::size_t slash = path.rfind('/');
    // The slash is kept: "/opt/app/libx.so" gives "/opt/app/" plus the library's name. Without a
    // slash the bare name remains, and dlopen then goes through its usual search path.
    path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + engineui::kLibraryName;
    // Never unloaded: its windows' code may still be on a stack when the engine is released.
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!library) return nullptr;
    // A missing entry symbol leaves entry null, which makes functions null, so one test below
    // covers a missing symbol, a null table and a table of another version.
    const auto entry = reinterpret_cast<engineui::EntryFunction>(::dlsym(library, engineui::kEntryName));
    const engineui::Functions* functions = entry ? entry() : nullptr;
    // The version is compared before any function of the table is used, because a table of another
    // version may be laid out differently.
    if (!functions || functions->version != engineui::kInterfaceVersion) return nullptr;
    return functions;
}

/// The window library when windows may open on this thread, else null.
const engineui::Functions* windows() {
    // The static makes the load happen once, even when several threads arrive together, and a null
    // outcome is remembered too. Whether windows may open is asked anew at each call, as the
    // answer depends on the calling thread.
    static const engineui::Functions* const functions = loadWindowLibrary();
    return functions && functions->canShowWindows() ? functions : nullptr;
}

// Guards the opener of testOpener, which openWithDesktop copies and setDesktopOpenerForTests
// replaces. As a function-local static it is constructed at its first use, whatever the order of
// static initialisation elsewhere.
std::mutex& openerMutex() {
    static std::mutex mutex;
    return mutex;
}

// Hands out a reference, so the caller must hold openerMutex until it has finished reading or
// assigning. An empty function means that the ordinary shellOpen is used.
DesktopOpener& testOpener() {
    static DesktopOpener opener;  // guarded by openerMutex
    return opener;
}

/// The page a caller's page mask opens: 0, 1 and 4 the general page, 2 (the proxy) link checking.
OptionPage pageOfMask(std::int32_t mask) {
    // The mask is compared as a whole value, not bit by bit, so a value that equals none of these
    // constants, such as a negative one, opens the general page.
    switch (mask) {
    case ZOLENGINE_OPTIONS_PAGE_PROXY:
    case ZOLENGINE_OPTIONS_PAGE_LINK_CHECKING: return OptionPage::LinkChecking;
    case ZOLENGINE_OPTIONS_PAGE_TOOLS: return OptionPage::Tools;
    case ZOLENGINE_OPTIONS_PAGE_MESSAGE_IDS: return OptionPage::MessageIds;
    case ZOLENGINE_OPTIONS_PAGE_PATH_MAPPING: return OptionPage::PathMapping;
    case ZOLENGINE_OPTIONS_PAGE_PROGRAM_FLAGS: return OptionPage::ProgramFlags;
    case ZOLENGINE_OPTIONS_PAGE_STYLE_FLAGS: return OptionPage::StyleFlags;
    case ZOLENGINE_OPTIONS_PAGE_SPELLING: return OptionPage::Spelling;
    default: return OptionPage::General;
    }
}

// Takes a snapshot of the configuration for the window to edit. The fields follow the order of
// configurationOptions, and takeOptionsWindow later pairs the edited copy with the snapshot by
// position, so that order is part of the contract between the two.
engineui::OptionsWindow optionsWindowOf(Configuration& configuration, std::int32_t pageMask) {
    engineui::OptionsWindow window;
    // Counts through the enumerators from General to Spelling, so these must stay consecutive,
    // with a new page placed between the two, or this loop's bounds must change with them.
    for (auto page = static_cast<int>(OptionPage::General); page <= static_cast<int>(OptionPage::Spelling); ++page) {
        window.pages.emplace_back(optionPageName(static_cast<OptionPage>(page)));
    }
    window.page = static_cast<std::int32_t>(pageOfMask(pageMask));
    std::u16string buffer;
    if (const char16_t* name = configuration.text(ZOLENGINE_OPTION_CONFIGURATION_NAME, buffer)) {
        window.configurationName = name;
    }
    for (const OptionDef& def : configurationOptions()) {
        // An option without a page or without a label is not offered in the window, and so
        // accepting the window never writes it.
        if (def.page == OptionPage::None || !def.label) continue;
        engineui::OptionField field;
        field.id = def.id;
        field.page = static_cast<std::int32_t>(def.page);
        field.label = def.label;
        switch (def.kind) {
        case OptionKind::Flags:
            field.kind = FieldKind::Check;
            field.mask = def.windowMask;
            // Only the answer 1 counts as set; whatever else flag answers shows as an unchecked
            // box.
            field.checked = configuration.flag(def.id, def.windowMask) == 1;
            window.fields.push_back(std::move(field));
            break;
        case OptionKind::NumberedFlags:
            // One option of this kind becomes a check box for each program flag, numbered from 1
            // to kProgramFlagCount. All share the option's id, and mask carries the flag's number
            // rather than a bit: flag 5 has mask 5, not 0x10.
            for (std::int32_t number = 1; number <= kProgramFlagCount; ++number) {
                // Copied, not moved, because field is the template for the flags still to come in
                // this loop.
                engineui::OptionField flag = field;
                flag.kind = FieldKind::Check;
                flag.mask = static_cast<std::uint32_t>(number);
                flag.label = programFlagDescription(number);
                flag.checked = configuration.flag(def.id, flag.mask) == 1;
                window.fields.push_back(std::move(flag));
            }
            break;
        case OptionKind::Integer:
            field.kind = FieldKind::Number;
            field.minimum = def.minimum;
            field.maximum = def.maximum;
            // The window starts from a number within the range. With a maximum of 100, a stored
            // 500 is shown as 100; if the user leaves it, before and after both hold 100 and the
            // stored 500 is not overwritten.
            field.number = std::clamp(configuration.integer(def.id), def.minimum, def.maximum);
            window.fields.push_back(std::move(field));
            break;
        case OptionKind::Text: {
            field.kind = FieldKind::Text;
            // The buffer is shared by all the text options of this loop, so it is emptied before
            // each one is read.
            buffer.clear();
            const char16_t* text = configuration.text(def.id, buffer);
            field.text = text ? text : u"";
            window.fields.push_back(std::move(field));
            break;
        }
        }
    }
    return window;
}

/// Writes the fields the user changed; fields left as they were keep their value as it was set or defaulted.
void takeOptionsWindow(Configuration& configuration, const engineui::OptionsWindow& before,
                       const engineui::OptionsWindow& after) {
    if (before.fields.size() != after.fields.size()) return;  // the window changes values, never the list
    // The fields are paired by index, which holds because after began as a copy of before and the
    // sizes were found equal.
    for (std::size_t i = 0; i < after.fields.size(); ++i) {
        const engineui::OptionField& was = before.fields[i];
        const engineui::OptionField& now = after.fields[i];
        switch (now.kind) {
        case FieldKind::Check:
            // The mask goes back as optionsWindowOf set it: bits for an ordinary flag option, the
            // flag's number for a program flag.
            if (now.checked != was.checked) configuration.setFlag(now.id, now.mask, now.checked);
            break;
        case FieldKind::Number:
            if (now.number != was.number) {
                // The bounds come from before, not from what the window handed back, so the range
                // is the option's own: with a maximum of 100, an answer of 250 is written as 100.
                configuration.setInteger(now.id, std::clamp(now.number, was.minimum, was.maximum));
            }
            break;
        case FieldKind::Text:
            if (now.text != was.text) configuration.setText(now.id, now.text);
            break;
        }
    }
}

// The local buffer ends with this call, so the text is copied into a string of its own. A missing
// value and an empty one both come back as an empty string, and callers cannot tell them apart.
std::u16string configurationText(Configuration& configuration, std::int32_t id) {
    std::u16string buffer;
    const char16_t* text = configuration.text(id, buffer);
    return text ? std::u16string(text) : std::u16string();
}

/// A file chosen in a dialog, starting at proposed (the user's data folder when empty); nothing when cancelled.
std::optional<std::u16string> chooseFile(const engineui::Functions& ui, std::intptr_t owner, bool save,
                                         const char16_t* caption, const char16_t* filter, std::u16string proposed) {
    // The same structure carries the request in and the answer out: path holds the starting place
    // before the call and the chosen file after it.
    engineui::FileChoice choice;
    choice.save = save;
    choice.caption = caption;
    choice.filter = filter;
    choice.path = proposed.empty() ? userDataFolder() : std::move(proposed);
    // An accepted dialog that leaves the path empty counts as cancelled, so callers that get a
    // value have a path to work with.
    if (!ui.chooseFile(owner, choice) || choice.path.empty()) return std::nullopt;
    return choice.path;
}

// Asks for a file, proposing the configuration's current options file. A cancelled dialog answers
// -1; otherwise the answer is that of saveOptionsFile.
std::int32_t saveAs(const engineui::Functions& ui, std::intptr_t owner, Configuration& configuration) {
    const auto path = chooseFile(ui, owner, /*save=*/true, u"Save Options File As", kOptionsFilter,
                                 configurationText(configuration, ZOLENGINE_OPTION_CONFIGURATION_FILE));
    return path ? configuration.saveOptionsFile(*path) : -1;
}

std::int32_t exportProgramFlags(const engineui::Functions& ui, std::intptr_t owner, Configuration& configuration) {
    const auto path = chooseFile(ui, owner, /*save=*/true, u"Export Program Flags", kProgramFlagsFilter, {});
    if (!path) return -1;
    // The states are in flag order but indexed from 0: flag 1 is states[0], flag 2 is states[1].
    std::vector<bool> states;
    for (std::int32_t number = 1; number <= kProgramFlagCount; ++number) {
        states.push_back(configuration.flag(ZOLENGINE_OPTION_PROGRAM_FLAGS, static_cast<std::uint32_t>(number)) == 1);
    }
    std::u16string error;
    // A failed write answers -1 just as a cancelled dialog does; the error text is not passed on
    // to the caller.
    return writeSettingsFile(*path, utf16ToUtf8(programFlagsFileText(states)), error) ? 0 : -1;
}

// Reads and parses the whole file before it sets the first flag, so a cancelled dialog, an
// unreadable file or one that does not parse leaves the configuration as it was.
std::int32_t importProgramFlags(const engineui::Functions& ui, std::intptr_t owner, Configuration& configuration) {
    const auto path = chooseFile(ui, owner, /*save=*/false, u"Import Program Flags", kProgramFlagsFilter, {});
    if (!path) return -1;
    std::string bytes;
    std::u16string error;
    if (!readFileBytes(*path, kMaxProgramFlagsFileBytes, bytes, error)) return -1;
    const auto flags = parseProgramFlagsFile(bytes, error);
    if (!flags) return -1;
    // Only the numbers the parser returned are set; a flag it did not return keeps its state.
    for (const auto& [number, on] : *flags) {
        configuration.setFlag(ZOLENGINE_OPTION_PROGRAM_FLAGS, static_cast<std::uint32_t>(number), on);
    }
    return 0;
}

constexpr const char16_t* kQuickHelpText =
    u"Each message of a check has a message ID. Right-click a message in the results window to change how "
    u"messages with its ID are shown: as an error, a warning, a comment or a message, or not at all. A message "
    u"can also be hidden by its exact text.\n\nMessages of the HTML check also belong to program flags, families "
    u"of messages that can be switched off together on the Program Flags page of the options window.\n\nThe "
    u"settings are kept in the message ID settings file, which the configuration editor edits.";

}  // namespace

std::int32_t openOptionsWindow(std::intptr_t owner, Configuration& configuration, std::int32_t page) {
    const engineui::Functions* ui = windows();
    if (!ui) return 0;
    // The snapshot is kept unchanged beside the copy the window edits; the comparison of the two
    // is what tells a changed field from an untouched one.
    const engineui::OptionsWindow before = optionsWindowOf(configuration, page);
    engineui::OptionsWindow after = before;
    bool accepted = false;
    {
        // The marker lives only in this block, so it is given up as soon as the window closes,
        // before anything is written to the configuration.
        const EngineWindowMarker marker;
        accepted = ui->optionsWindow(owner, after);
    }
    // Cancelling needs no undoing, since the window worked on after alone and the configuration
    // has not been touched yet.
    if (!accepted) return 0;
    takeOptionsWindow(configuration, before, after);
    return 1;
}

std::int32_t openConfigurationEditor(std::intptr_t owner, Configuration& configuration, std::int32_t page) {
    const engineui::Functions* ui = windows();
    if (!ui) return -1;
    // The order matters: page is an index into this list, and the reloads after the window refer
    // to the files by position.
    std::vector<engineui::ConfigurationFile> files = {
        {u"Message IDs", configurationText(configuration, ZOLENGINE_OPTION_MESSAGE_ID_CONFIG_FILE)},
        {u"Pretty Print Profiles", configurationText(configuration, ZOLENGINE_OPTION_TIDY_PROFILES_FILE)},
        {u"Link Checker", configurationText(configuration, ZOLENGINE_OPTION_LINK_CHECKER_CONFIG_FILE)},
    };
    {
        const EngineWindowMarker marker;
        // With three files, pages 0 to 2 are used as given; -1 or 3 opens the first file.
        ui->configurationEditor(owner, files, page >= 0 && page < static_cast<std::int32_t>(files.size()) ? page : 0);
    }
    // The settings of a file saved are read again, as the menu's reload operations read them.
    if (files[0].saved) configuration.operation(ZOLENGINE_OPERATION_RELOAD_MESSAGE_IDS);
    if (files[1].saved) configuration.operation(ZOLENGINE_OPERATION_RELOAD_TIDY_PROFILES);
    return 0;
}

std::optional<std::int32_t> windowOperation(std::intptr_t owner, Configuration& configuration, std::int32_t op) {
    // This first switch sorts the operations: the five that must choose or may need a file go on
    // below, clean and reset are finished here, and the rest are handed back. Clean thus works
    // where no window can open.
    switch (op) {
    case ZOLENGINE_OPERATION_SAVE_AS:
    case ZOLENGINE_OPERATION_SAVE:
    case ZOLENGINE_OPERATION_LOAD_FILE:
    case ZOLENGINE_OPERATION_EXPORT_PROGRAM_FLAGS:
    case ZOLENGINE_OPERATION_IMPORT_PROGRAM_FLAGS:
        break;
    case ZOLENGINE_OPERATION_CLEAN:
        configuration.forgetOptionsFile();
        return 0;
    case ZOLENGINE_OPERATION_RESET: {
        const engineui::Functions* ui = windows();
        // Without a window the user cannot be asked, so nothing is reset and the answer is 0, the
        // same as for a refusal. Note that 0 means done for clean but not done here.
        if (!ui || !ui->confirm(owner, u"Zolvane: Reset Options", u"Reset all options?",
                                u"Every engine option goes back to its default value. Your option files are not "
                                u"changed.\n\nDo you want to reset the options?")) {
            return 0;
        }
        configuration.resetToDefaults();
        return 1;
    }
    default:
        // An empty optional is not a failure: it tells the caller that the operation is not one of
        // these.
        return std::nullopt;
    }
    const engineui::Functions* ui = windows();
    if (!ui) return -1;
    switch (op) {
    case ZOLENGINE_OPERATION_SAVE: {
        const std::u16string file = configurationText(configuration, ZOLENGINE_OPTION_CONFIGURATION_FILE);
        // A configuration that has no options file yet is saved as by Save As; one that has a file
        // is written there without a dialog.
        return file.empty() ? saveAs(*ui, owner, configuration) : configuration.saveOptionsFile(file);
    }
    case ZOLENGINE_OPERATION_SAVE_AS:
        return saveAs(*ui, owner, configuration);
    case ZOLENGINE_OPERATION_LOAD_FILE: {
        const auto path = chooseFile(*ui, owner, /*save=*/false, u"Load Options File", kOptionsFilter,
                                     configurationText(configuration, ZOLENGINE_OPTION_CONFIGURATION_FILE));
        return path ? configuration.loadOptionsFile(*path) : -1;
    }
    case ZOLENGINE_OPERATION_EXPORT_PROGRAM_FLAGS:
        return exportProgramFlags(*ui, owner, configuration);
    // Only the import can arrive here, as the first switch lets five operations through and the
    // other four have their cases above. An operation added there needs its own case here, or it
    // would run the import.
    default:
        return importProgramFlags(*ui, owner, configuration);
    }
}

std::shared_ptr<Result> prettyPrintDialog(std::intptr_t owner, Configuration& configuration, Job& job) {
    if (job.integer(ZOLENGINE_JOB_KIND) != ZOLENGINE_JOBKIND_TIDY) return nullptr;
    // A batch run goes on with the profile already current, so that it does not stop to wait for
    // the user.
    if (job.flag(ZOLENGINE_JOB_FLAGS, ZOLENGINE_JOBFLAG_BATCH_RUN) == 1) return nullptr;
    const engineui::Functions* ui = windows();
    if (!ui) return nullptr;
    std::vector<std::u16string> names;
    std::vector<std::u16string> hints;
    std::u16string buffer;
    // The list's length is not asked for: the indexes are tried from 0 until one has no name.
    for (std::int32_t index = 0;; ++index) {
        const char16_t* name = configuration.listText(ZOLENGINE_OPTION_TIDY_PROFILE_NAMES, index, buffer);
        if (!name) break;
        // The name is copied into the vector before the hint is read, because that call is given
        // the same buffer.
        names.emplace_back(name);
        const char16_t* hint = configuration.listText(ZOLENGINE_OPTION_TIDY_PROFILE_HINTS, index, buffer);
        // A profile without a hint gets an empty one, which keeps names and hints the same length,
        // so that one index fits both.
        hints.emplace_back(hint ? hint : u"");
    }
    if (names.empty()) return nullptr;  // nothing to choose: the run uses the built-in options
    const std::u16string current = configurationText(configuration, ZOLENGINE_OPTION_TIDY_PROFILE);
    const auto found = std::find(names.begin(), names.end(), current);
    // The position of the current profile is preselected: with the names A, B and C and the
    // current profile C it is 2. A current profile that is not in the list preselects the first.
    const auto currentIndex = static_cast<std::int32_t>(found == names.end() ? 0 : found - names.begin());
    const std::int32_t chosen = ui->choosePrettyPrintProfile(owner, names, hints, currentIndex);
    // An index outside the list means that the user cancelled. Returning a result instead of null
    // is what keeps the job from running.
    if (chosen < 0 || chosen >= static_cast<std::int32_t>(names.size())) return untouchedToolResult();
    // The choice is written into the configuration itself, not only into this job, so it is also
    // the profile preselected the next time.
    configuration.setText(ZOLENGINE_OPTION_TIDY_PROFILE, names[static_cast<std::size_t>(chosen)]);
    return nullptr;
}

std::int32_t displayMessage(std::intptr_t owner, std::int32_t id, std::int32_t argument) {
    // Unknown ids are turned away before the window library is asked for, so they answer -1
    // whether or not a window can open.
    if (id != ZOLENGINE_MESSAGE_QUICK_HELP && id != ZOLENGINE_ABOUT_BOX && id != ZOLENGINE_CONFIRM_TIDY) return -1;
    const engineui::Functions* ui = windows();
    if (!ui) return 0;
    switch (id) {
    case ZOLENGINE_MESSAGE_QUICK_HELP:
        ui->showText(owner, u"Zolvane: Message Options", u"Message options", kQuickHelpText);
        return 1;
    case ZOLENGINE_ABOUT_BOX: {
        std::u16string version;
        const char16_t* text = EngineGlobal::instance().text(ZOLENGINE_VERSION_TEXT, version);
        const std::u16string about = u"Zolvane checking engine, version " + std::u16string(text ? text : u"") +
                                     u"\n\nChecks HTML, CSS and links; Pretty Print and Fix stands on libtidy.";
        return ui->aboutBox(owner, about, argument == 1) ? 1 : 0;
    }
    // The check at the top leaves only ZOLENGINE_CONFIRM_TIDY for this branch.
    default:
        // Pretty Print and Fix on a document type it is not made for: libtidy would wrap the text in an HTML page.
        return ui->confirm(owner, u"Zolvane: Pretty Print and Fix", u"Run Pretty Print and Fix on this document?",
                           u"Pretty Print and Fix is made for HTML and XHTML documents. On a document of another "
                           u"type it may wrap the text in an HTML page.\n\nDo you want to run it anyway?")
                   ? 1
                   : 0;
    }
}

std::int32_t displayHelp(std::intptr_t owner, std::int32_t id, std::int32_t number) {
    // The id and the number are checked first, so programFlagDescription and
    // programFlagExplanation are asked only about numbers that isProgramFlag accepts.
    if (id != ZOLENGINE_EXPLAIN_PROGRAM_FLAG || !isProgramFlag(number)) return -1;
    const engineui::Functions* ui = windows();
    if (!ui) return -1;
    const std::u16string caption = u"Zolvane: Program Flag " + utf8ToUtf16(std::to_string(number));
    ui->showText(owner, caption, programFlagDescription(number), programFlagExplanation(number));
    return 0;
}

std::int32_t showHelpTopic(std::u16string_view topic) {
    // A topic is a file name of the documentation folder: a path or a parent reference could reach elsewhere.
    if (topic.empty() || topic == u"." || topic == u".." || topic.find_first_of(u"/\\") != std::u16string_view::npos) {
        return -1;
    }
    const std::u16string path = programFolder() + u"/Documentation/" + std::u16string(topic);
    struct stat info {};
    // The topic must be an existing regular file; a folder of that name is refused. stat follows
    // symbolic links, so a link to a regular file passes.
    if (::stat(utf16ToUtf8(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
    return openWithDesktop(path) ? 0 : -1;
}

bool openWithDesktop(const std::u16string& target) {
    // The opener is copied under the lock and called after the lock is released. Called while it
    // was held, an opener that itself came back to openWithDesktop or setDesktopOpenerForTests
    // would lock the same non-recursive mutex twice, and a slow one would hold up other threads.
    DesktopOpener opener;
    {
        std::lock_guard lock(openerMutex());
        opener = testOpener();
    }
    return opener ? opener(target) : shellOpen(target).opened;
}

void setDesktopOpenerForTests(DesktopOpener opener) {
    std::lock_guard lock(openerMutex());
    // Calls of openWithDesktop that have already taken their copy finish with the former opener;
    // later ones get this one.
    testOpener() = std::move(opener);
}

}  // namespace engine
