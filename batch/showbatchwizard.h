// showbatchwizard.h - showBatchWizard, the one way the program shows the batch wizard window, making it first when
// it does not exist yet; the command dispatcher and the main window's batch commands both use it.
#pragma once

#include <cstdint>

class QObject;

/// Bits of showBatchWizard.
inline constexpr std::uint32_t kWizardGivenFile = 0x1;  ///< a target list is coming: do not reopen the last one
inline constexpr std::uint32_t kWizardNoAutoAdd = 0x2;
/// Shows the batch wizard window, creating it (owned by the main window) when missing. Flags 1 or 2 keep it
/// from opening its add-target dialog by itself while its list is empty. A minimised window is restored; a new
/// one starts minimised under run flag 0x200 and shown otherwise. A new window without flag 1 reopens the batch
/// settings' last target list.
void showBatchWizard(QObject* sender, std::uint32_t flags);
