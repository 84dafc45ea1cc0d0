// errorreports.cpp - the reports built on showTaskDialog: failed engine calls, failed functions, printer errors
// and save errors.
#include "program/errorreports.h"

#include "core/char16.h"
#include "core/errorstorew.h"
#include "core/exception.h"
#include "core/strstorew.h"
#include "engine/include/zolengine_ids.h"
#include "platform/base/savefile.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/zolapplication.h"
#include "program/enginebinding.h"
#include "program/kxtdinfo.h"
#include "program/mainwindowservices.h"
#include "program/prgclass.h"
#include "program/programlinks.h"
#include "program/taskdialogs.h"

#include <QApplication>

#include <iterator>
#include <string>

namespace {

// Builds the texts of error reports and shows most of them in a dialog. reportEngineError turns
// the bit of a failed engine call into text and caption, from the table of fixed rows or from
// configFileErrorText, adds the support footer and picks the dialog. ZOLError words its cases and
// hands them to reportFunctionError, which shows them. The printer and save builders show nothing:
// they fill a string, and in some cases a footer, for their caller to display.
struct EngineErrorRow {
    std::uint32_t bit;
    const char16_t* text;
    const char16_t* caption;
};

/// The reports whose text is fixed; bits 0x1 and 0x10 add engine texts and are built apart.
constexpr EngineErrorRow kEngineErrors[] = {
    {kEngineErrorConfigEditor, u"The Configuration Editor could not be opened.",
     u"Zolvane: Error Opening Configuration Editor"},
    {kEngineErrorNewHandle, u"ZOLGetNewHandle() or GetNewHandle() failed.", u"Zolvane: ZOLGetNewHandle() Failed"},
    {kEngineErrorSetInteger, u"ZOLSetInteger() failed.", u"Zolvane: ZOLSetInteger() Failed"},
    {kEngineErrorRunJob, u"ZOLRunJob() failed.", u"Zolvane: ZOLRunJob() Failed"},
    {kEngineErrorFreeHandle, u"ZOLFreeHandle() failed.", u"Zolvane: ZOLFreeHandle() Failed"},
    {kEngineErrorSetString, u"ZOLSetStringW() failed.", u"Zolvane: ZOLSetStringW() Failed"},
    {kEngineErrorGetFlag, u"ZOLGetFlag() failed.", u"Zolvane: ZOLGetFlag() Failed"},
    {kEngineErrorSetFlag, u"ZOLSetFlag() failed.", u"Zolvane: ZOLSetFlag() Failed"},
    {kEngineErrorSetString3, u"ZOLSetString3() failed.", u"Zolvane: ZOLSetString3() Failed"},
};

/// The footer of the engine reports: the system's own link to the support form, the only markup in it.
std::u16string engineErrorFooter() {
    const std::u16string form = supportFormAddress();
    // Without the maker's host there is no form to link to: the same words without the link.
    if (form.empty())
        return u"Please contact Brackenfold LLC if you believe that you've found a bug or need assistance.";
    // The address ends up inside a quoted attribute of markup, so it is escaped first; a quote in
    // it would otherwise end the attribute early, and an ampersand could be read as the start of
    // an entity.
    StrStoreW address;
    StrStoreW::escapeHtml(address, StrStoreW(form), nullptr, 0);
    return u"Please <a href=\"" + address.toU16String() +
           u"\">contact Brackenfold LLC</a> if you believe that you've found a bug or need assistance.";
}

/// The text of bit 0x1, naming the configuration file the engine tried to load.
void configFileErrorText(StrStoreW& text) {
    // The file name is asked of the configuration held at this moment, so the report must be made
    // before another configuration takes its place.
    const std::int32_t configuration = heldConfigurationHandle();
    const EngineEntryPoints& engine = engineEntryPoints();
    const char16_t* fileName =
        engine.ZOLGetStringW ? engine.ZOLGetStringW(configuration, ZOLENGINE_OPTION_CONFIGURATION_FILE) : nullptr;
    text.setString(u"There was an error opening the configuration file \"");
    text.append(fileName);
    text.append(u"\". The configuration could not be loaded.\n\nIf Zolvane was trying to load the default "
                u"configuration file (for example, at startup) then it may have tried to load an incorrect or "
                u"missing configuration file.\n\nMake sure that the configuration file (with a full path) is "
                u"specified in the 'Config File' page of the Validator Engine Options.");
}

}  // namespace

int reportEngineError(std::uint32_t bits, std::int32_t jobHandle) {
    // Qt widgets may only be used on the main thread, so a call from another thread repeats itself
    // there with the same arguments and then passes this test. Capturing by reference works
    // because the caller waits until the report has been closed.
    if (!isMainThread()) {
        // Engine calls fail on the batch threads too; the report is shown on the main thread.
        synchronizeWithMainThread([&] { reportEngineError(bits, jobHandle); });
        return 0;
    }
    StrStoreW text;
    const char16_t* caption = nullptr;
    if (bits & kEngineErrorConfigFile) {
        configFileErrorText(text);
        caption = u"Zolvane: Error Opening Configuration File";
    }
    // Each matching row replaces the text and caption set before it, so with several bits the last
    // match in table order wins: 0x30 shows only the ZOLFreeHandle() report, and the job's error
    // text added for 0x10 is lost.
    for (const EngineErrorRow& row : kEngineErrors) {
        if ((bits & row.bit) == 0) continue;
        text.setString(row.text);
        caption = row.caption;
        // The error text is read from the job itself, so a caller must report a failed run before
        // it frees the job handle. A negative handle or an empty text leaves just the fixed
        // sentence.
        if (row.bit == kEngineErrorRunJob && jobHandle >= 0 && engineEntryPoints().ZOLGetStringW) {
            const char16_t* jobError = engineEntryPoints().ZOLGetStringW(jobHandle, ZOLENGINE_JOB_ERROR_TEXT);
            if (jobError && *jobError) {
                text.append(u"\n\n");
                text.append(jobError);
            }
        }
    }
    // The caption is set together with every text, so a null one means that no bit matched, as
    // with 0 or 0x400.
    if (!caption) return 0;

    KXTDInfo info;
    const std::u16string footer = engineErrorFooter();
    info.setFooterInformation(footer.c_str(), KXTDInfo::kTextIsMarkup);
    QWidget* active = QApplication::activeWindow();
    MainWindowServices* window = mainWindowServices();
    // The window is tested for null before its widget is compared. When another window of the
    // program is active, or none is, the report goes to the task dialog with whatever is active as
    // its owner.
    if (window && active == window->widget()) {
        window->showMessageDialog(active, text.c_str(), caption, MainWindowServices::kMessageError, nullptr, &info);
    } else {
        showTaskDialog(active, text.c_str(), caption, kMbSetForeground | kMbIconError, u"Function failure.", &info);
    }
    return 0;
}

// Handing code back unchanged lets a caller report and return its error value in one statement.
int reportFunctionError(int code, const char16_t* functionName, const char16_t* text) {
    StrStoreW message(u"Zolvane error in function or function call for ");
    message.append(functionName);
    message.append(u"(): ");
    message.append(text);
    showTaskDialog(nullptr, message.c_str(), u"Zolvane Error", kMbSetForeground | kMbIconError,
                   u"Error in function or function call.", nullptr);
    return code;
}

// For an unknown kind the report names ZOLError in place of functionName, which is then not shown;
// code still goes back to the caller.
int ZOLError(int code, const char16_t* functionName, int kind) {
    if (kind == kZolErrorNullParameter) return reportFunctionError(code, functionName, u"NULL passed for needed parameter");
    return reportFunctionError(code, u"ZOLError", u"internal error in ZOLError(); an error generated another error");
}

bool appendPrinterErrorHelp(const Exception& error, StrStoreW& message, KXTDInfo* info) {
    const std::u16string& what = error.message();
    if (what.empty()) return true;
    message.append(u"\n\nError: ");
    message.append(what.c_str(), static_cast<int>(what.size()));
    // The whole message must match, not just a part of it, so the same words with a printer name
    // after them get no footer and answer true. The false below does not depend on info: a caller
    // that passes null still learns that the default printer is the cause.
    if (char16CompareNoCase(what.c_str(), u"Invalid (or not set) default system printer") != 0) return true;
    if (info) {
        info->setFooterInformation(u"Please make sure that at least one printer has been added (installed) and that "
                                   u"a default printer has been set.",
                                   0);
    }
    return false;
}

void buildSaveErrorText(StrStoreW& out, const char16_t* fileName, KXTDInfo* info, const ErrorStoreW* error) {
    out.setString(u"Error saving ");
    out.append(fileName);
    out.append(u".");
    // The message is a pointer inside the error object, so the object, the pointer and the text
    // are tested in that order.
    if (error && error->message && !error->message->isEmpty()) {
        out.append(u"\n\nMore info: ");
        out.append(*error->message);
    }
    if (info) {
        // The 0 leaves out kTextIsMarkup, which the engine footer sets.
        info->setFooterInformation(u"Check the path, filename, and disk access rights (is the file read-only?, is it "
                                   u"in use by another process?).",
                                   0);
    }
}

void buildDiskFullSaveText(StrStoreW& out, const char16_t* fileName, std::u16string_view keptCopy) {
    out.setString(u"Error saving ");
    if (fileName) out.append(fileName);
    out.append(u": ");
    // diskFullReason receives the phrases that fit a document save, and keptCopy goes through
    // unchanged. Its text is appended after the colon, so it has to read on from there.
    const std::u16string reason = diskFullReason(
        {.notDone = u"The document was not saved", .again = u"save", .doneWhen = u"the document is saved"}, keptCopy);
    out.append(reason.data(), static_cast<int>(reason.size()));
}
