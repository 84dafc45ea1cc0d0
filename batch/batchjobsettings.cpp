// batchjobsettings.cpp - BatchJobSettings, the copy of the batch settings that one batch job works with.
#include "batch/batchjobsettings.h"

#include "core/exception.h"

BatchJobSettings::BatchJobSettings(const batchwizclass* live) {
    if (const batchwizclass2* list = currentListOptions()) {
        listOptions = std::make_unique<batchwizclass2>();
        *listOptions = *list;
    }
    if (!live) return;
    settings = std::make_unique<batchwizclass>();
    settings->copyValues(*live);
    // The settings reader and tests set the words' bits directly: the live copy of them is brought up to date
    // here, on the main thread, before the job reads it.
    live->publishVerbosity();
    liveVerbosity_ = &live->verbosityBits;
}

StrStoreW& BatchJobSettings::optionString(std::uint16_t which) {
    if (!settings) throw Exception(u"BatchJobSettings::optionString(): the job has no settings");
    return settings->getOptionString(which, listOptions.get());
}

std::uint32_t BatchJobSettings::verbosity() const noexcept {
    return liveVerbosity_ ? liveVerbosity_->load(std::memory_order_relaxed) : 0;
}
