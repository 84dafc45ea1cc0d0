// batchwiztargetclass.h - BatchWizTargetClass, one target of a batch run: a file, a folder or a URL.
#pragma once

#include "core/strstorew.h"

/// One batch target of the batch wizard's target list.
/// TODO(batch engine): flags, counts, result handle, report data, the request record and
/// normalizeTargetUrl come with the batch engine.
class BatchWizTargetClass {
public:
    StrStoreW target;  ///< the file name, folder or URL

    BatchWizTargetClass();
    ~BatchWizTargetClass();
    BatchWizTargetClass(const BatchWizTargetClass&) = delete;
    BatchWizTargetClass& operator=(const BatchWizTargetClass&) = delete;
};
