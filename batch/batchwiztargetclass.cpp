// batchwiztargetclass.cpp - BatchWizTargetClass, one target of a batch run: a file, a folder or a URL.
#include "batch/batchwiztargetclass.h"

BatchWizTargetClass::BatchWizTargetClass() : target(u"") {}

BatchWizTargetClass::~BatchWizTargetClass() = default;
