// batchwizardjobclass_reportparts.cpp - the report parts that the page compiler places: the master link report and
// the per-target link table (the summary, totals and duplicates have files of their own).
//
// The page compiler calls each of them at its place in a page; the parts themselves come with the summary, totals,
// duplicates and link-report writers.
#include "batch/batchwizardjobclass.h"

#include "batch/batchwiztargetclass.h"

void BatchWizardJobClass::reports_CompileMasterLinkReport_HTML() {
    // TODO(batch reports): the master link report lists are not written yet; the page compiler already places them.
}

void BatchWizTargetClass::ProcessLinkReport() {
    // TODO(batch reports): the target's link table is not written yet; the page compiler already calls it.
}
