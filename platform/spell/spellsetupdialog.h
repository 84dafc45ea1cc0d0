// spellsetupdialog.h - SpellSetupDialog, the spell checker's set-up dialog: which installed dictionaries are
// main dictionaries, the ignore options and the user's word file.
#pragma once

#include "platform/spell/spellchecker.h"

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;
class QListWidget;

class SpellSetupDialog : public QDialog {
    Q_OBJECT
public:
    /// Object names of the fields, for tests and scripted replies.
    static constexpr const char* kDictionaryListName = "dictionaryList";
    static constexpr const char* kDigitsBoxName = "ignoreDigitsBox";
    static constexpr const char* kAllCapsBoxName = "ignoreAllCapsBox";
    static constexpr const char* kAddressesBoxName = "ignoreAddressesBox";
    static constexpr const char* kUserWordFileName = "userWordFileEdit";
    static constexpr const char* kLiveSpellingBoxName = "liveSpellingBox";
    static constexpr const char* kTwoCapitalsBoxName = "twoCapitalsBox";
    static constexpr const char* kSkipMarkupBoxName = "skipMarkupBox";

    /// Shows current: its main dictionaries first, in order and checked, then the other available ones
    /// unchecked (a main dictionary that is not installed is listed all the same).
    SpellSetupDialog(const SpellChecker::Configuration& current, const std::vector<std::u16string>& available,
                     QWidget* owner);

    /// The configuration the fields show: the checked dictionaries in list order, the options, the word file.
    SpellChecker::Configuration chosenConfiguration() const;

private:
    QListWidget* dictionaries_ = nullptr;
    QCheckBox* ignoreDigits_ = nullptr;
    QCheckBox* ignoreAllCaps_ = nullptr;
    QCheckBox* ignoreAddresses_ = nullptr;
    QLineEdit* userWordFile_ = nullptr;
    QCheckBox* liveSpelling_ = nullptr;
    QCheckBox* twoCapitals_ = nullptr;
    QCheckBox* skipMarkup_ = nullptr;
    std::uint32_t otherSpellOptions_ = 0;
};
