// volatileclass_printing.cpp - volatileclass's printer and print task, and the stored printer settings.
#include "program/volatileclass.h"

#include "core/exception.h"
#include "platform/edit/editprinting.h"
#include "support/kxregistryexw.h"

#include <string>

namespace {

constexpr const char16_t* kDefaultFooter = u"Page [Page] of [PagesCount] - [Title]";
constexpr double kDefaultMargin = 0.5;  // inches

}  // namespace

EditPrinter* volatileclass::GetPrinter() {
    if (printer) return printer.get();
    // Two rounds at most: stored settings that cannot be read are dropped and the second printer takes the
    // defaults without reading them again (so a store that cannot be written cannot make this go round for ever).
    for (bool readStored : {true, false}) {
        printer = std::make_unique<EditPrinter>();  // no default printer: its Exception passes
        printer->setUnits(EditPrinter::Units::Inches);
        printer->setMargins(kDefaultMargin, kDefaultMargin, kDefaultMargin, kDefaultMargin);
        printer->footer.assign(1, kDefaultFooter);
        if (!readStored) break;
        StrStoreW stored(u"");
        {
            KXRegistryExW registry(false);
            if (registry.openKey(kPrinterOptionsKey, true)) registry.readString(kPrinterOptionsValue, stored, 0);
        }
        if (stored.isEmpty()) break;
        try {
            printer->readSettingsText(stored.view());
            break;
        } catch (...) {
            // Settings that cannot be read never stop printing: they are dropped, and a new printer starts
            // from the defaults.
            savePrinterOptions(true);
            printTask.reset();
            printer.reset();
        }
    }
    if (!printer)
        throw Exception(u"volatileclass::GetPrinter(): printer error - can't get/create printer object - is a "
                        u"default printer available?");
    return printer.get();
}

EditPrintTask* volatileclass::GetPrintTask() {
    if (printTask) return printTask.get();
    if (EditPrinter* made = GetPrinter()) printTask = std::make_unique<EditPrintTask>(*made);
    if (!printTask) throw Exception(u"volatileclass::GetPrintTask(): print error - can't get/create print task object");
    return printTask.get();
}

void volatileclass::savePrinterOptions(bool empty) {
    if (!printer) return;
    const std::u16string text = empty ? std::u16string() : printer->settingsText();
    KXRegistryExW registry(false);
    if (registry.openKey(kPrinterOptionsKey, true)) registry.writeStringValue(kPrinterOptionsValue, text);
    registry.closeKey();
}

void volatileclass::storePrinterOptions() { savePrinterOptions(false); }
