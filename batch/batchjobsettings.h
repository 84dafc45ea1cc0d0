// batchjobsettings.h - BatchJobSettings, the copy of the batch settings and of the open target list's options
// that one batch job works with.
//
// The program's settings and the current list options belong to the main thread, which changes them whenever
// the user does. A job's threads read this copy instead: it is taken on the main thread when the job begins
// and belongs to the job from then on. The one setting meant to act at once, the verbosity, is read live from
// the program's settings through their atomic verbosityBits.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "program/batchwizclass.h"

class BatchJobSettings {
public:
    /// Copies live (null: no settings, the job then uses its defaults) with its default scripts and last report
    /// file, and the current list options (none when no target list is open). Run it on the main thread. live
    /// must outlive the copy: a job reads its verbosity.
    explicit BatchJobSettings(const batchwizclass* live);
    BatchJobSettings(const BatchJobSettings&) = delete;
    BatchJobSettings& operator=(const BatchJobSettings&) = delete;

    /// The copy of the settings; null when the job has none.
    std::unique_ptr<batchwizclass> settings;
    /// The copy of the list options; null when no target list was open.
    std::unique_ptr<batchwizclass2> listOptions;

    /// getOptionString of the copy against the copied list options; raises as that does, and also for a copy
    /// without settings.
    StrStoreW& optionString(std::uint16_t which);
    /// The live verbosity bits (batchwizclass::verbosityBits); without settings Moderate (neither bit).
    std::uint32_t verbosity() const noexcept;

private:
    const std::atomic<std::uint32_t>* liveVerbosity_ = nullptr;  ///< borrowed from the program's settings
};
