// batchwizardjobclass_reportparts.cpp - the report parts that the page compiler places: the summary, the grand
// totals, the important messages and the duplicates reports (the link reports have their own file).
//
// The page compiler calls each of them at its place in a page; the parts themselves come with the summary, totals
// and duplicates writers.
#include "batch/batchwizardjobclass.h"

#include "batch/batchwiztargetclass.h"

void BatchWizardJobClass::reports_CompileSummary() {
    // TODO(batch reports): the summary lists (bad links, errors, warnings, clean targets) and Other Reports are not written yet;
    // the page compiler already places them.
}

void BatchWizardJobClass::reports_CompileGrandTotals(StrStoreW& out, std::int32_t /*page*/) {
    // TODO(batch reports): the grand totals table is not written yet; an empty text leaves it out of the page.
    out.setString(u"");
}

void BatchWizardJobClass::reports_CompileImportantMessages_HTML() {
    // TODO(batch reports): the important messages list is not written yet; the page compiler already places it.
}

void BatchWizardJobClass::reports_CompileDup_Work(int mode) {
    if (mode != 1 && mode != 2) throw Exception(u"BatchWizardJobClass::reports_CompileDup_Work(): bad mode");
    // TODO(batch reports): the duplicate titles and descriptions lists and their group counts are not written yet.
}
