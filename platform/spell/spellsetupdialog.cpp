// spellsetupdialog.cpp - SpellSetupDialog, the spell checker's set-up dialog.
#include "platform/spell/spellsetupdialog.h"

#include "platform/ui/qtstrings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Builds the set-up form from a configuration and reads a new configuration back from its fields.
// The constructor fills the dictionary list, the option boxes and the word file field, and
// chosenConfiguration turns their present state into a fresh value. Nothing here touches a
// checker: the buttons just end the dialog, and the caller takes the result over. Member pointers
// refer to child widgets, so they are valid as long as the dialog is.
QCheckBox* addOptionBox(QVBoxLayout& layout, const char* objectName, const QString& caption, bool checked) {
    auto* box = new QCheckBox(caption);  // owned by the dialog once the layout places it
    box->setObjectName(QString::fromLatin1(objectName));
    box->setChecked(checked);
    layout.addWidget(box);
    return box;
}

}  // namespace

SpellSetupDialog::SpellSetupDialog(const SpellChecker::Configuration& current,
                                   const std::vector<std::u16string>& available, QWidget* owner)
    : QDialog(owner) {
    setWindowTitle(QStringLiteral("Spelling Set-up"));
    // Passing the dialog installs this as its layout, so widgets added to it become the dialog's
    // children and are deleted with it.
    auto* layout = new QVBoxLayout(this);

    auto* listLabel = new QLabel(QStringLiteral("&Main dictionaries:"));
    layout->addWidget(listLabel);
    dictionaries_ = new QListWidget;
    dictionaries_->setObjectName(QString::fromLatin1(kDictionaryListName));
    // A label takes no focus itself; the buddy lets its shortcut key move the focus to the list.
    listLabel->setBuddy(dictionaries_);
    auto addItem = [this](const std::u16string& name, bool checked) {
        // Constructing the item with the list appends it and gives the list ownership, so the
        // order of the calls is the order shown.
        auto* item = new QListWidgetItem(toQString(name), dictionaries_);
        // The flags leave out editing, since chosenConfiguration reads the dictionary name back
        // from the item's text.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    };
    for (const std::u16string& name : current.mainDictionaries) addItem(name, /*checked=*/true);
    // With de_DE and fr_FR configured and de_DE and en_US installed, the list shows de_DE and
    // fr_FR checked, then en_US unchecked; the search keeps de_DE from appearing twice.
    for (const std::u16string& name : available) {
        const auto& chosen = current.mainDictionaries;
        if (std::find(chosen.begin(), chosen.end(), name) == chosen.end()) addItem(name, /*checked=*/false);
    }
    layout->addWidget(dictionaries_);

    const std::uint32_t options = current.ignoreOptions;
    // The masked value converts to bool, so whichever bit is tested, a set one checks the box.
    ignoreDigits_ = addOptionBox(*layout, kDigitsBoxName, QStringLiteral("Ignore words with &digits"),
                                 options & SpellChecker::kIgnoreWordsWithDigits);
    ignoreAllCaps_ = addOptionBox(*layout, kAllCapsBoxName, QStringLiteral("Ignore words in &capitals"),
                                  options & SpellChecker::kIgnoreAllCaps);
    ignoreAddresses_ = addOptionBox(*layout, kAddressesBoxName, QStringLiteral("Ignore &internet addresses"),
                                    options & SpellChecker::kIgnoreInternetAddresses);

    const std::uint32_t spelling = current.spellOptions;
    liveSpelling_ = addOptionBox(*layout, kLiveSpellingBoxName, QStringLiteral("&Live spelling"),
                                 spelling & SpellChecker::kSpellLiveSpelling);
    twoCapitals_ = addOptionBox(*layout, kTwoCapitalsBoxName,
                                QStringLiteral("Words with &two leading capitals are errors"),
                                spelling & SpellChecker::kSpellTwoCapitalsAreErrors);
    skipMarkup_ = addOptionBox(*layout, kSkipMarkupBoxName, QStringLiteral("Skip &markup (tags and entities)"),
                               spelling & SpellChecker::kSpellSkipMarkup);
    // Bits this dialog does not show pass through unchanged.
    otherSpellOptions_ = spelling & ~(SpellChecker::kSpellLiveSpelling | SpellChecker::kSpellTwoCapitalsAreErrors |
                                      SpellChecker::kSpellSkipMarkup);

    auto* form = new QFormLayout;
    userWordFile_ = new QLineEdit(toQString(current.userWordFile));
    userWordFile_->setObjectName(QString::fromLatin1(kUserWordFileName));
    form->addRow(QStringLiteral("&User word file:"), userWordFile_);
    // The field was added while the form had no parent widget; joining the form to the dialog's
    // layout is what makes the field a child of the dialog.
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // Both slots only close the dialog with a result code, and the fields keep their state, so
    // chosenConfiguration can still be called afterwards.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

SpellChecker::Configuration SpellSetupDialog::chosenConfiguration() const {
    SpellChecker::Configuration chosen;
    // List order becomes dictionary order. A dictionary checked by the user comes after the
    // configured ones, because the constructor listed those first.
    for (int i = 0; i < dictionaries_->count(); ++i) {
        const QListWidgetItem* item = dictionaries_->item(i);
        if (item->checkState() == Qt::Checked) chosen.mainDictionaries.push_back(fromQString(item->text()));
    }
    // Digits and addresses checked with capitals unchecked gives 0x1 | 0x4 = 0x5.
    chosen.ignoreOptions = (ignoreDigits_->isChecked() ? SpellChecker::kIgnoreWordsWithDigits : 0) |
                           (ignoreAllCaps_->isChecked() ? SpellChecker::kIgnoreAllCaps : 0) |
                           (ignoreAddresses_->isChecked() ? SpellChecker::kIgnoreInternetAddresses : 0);
    chosen.userWordFile = fromQString(userWordFile_->text());
    // The kept bits contain none of the three shown here, so unchecking a box does clear its bit.
    // A starting value of 0x802 keeps 0x2, and with only live spelling checked the result is 0x3.
    chosen.spellOptions = otherSpellOptions_ | (liveSpelling_->isChecked() ? SpellChecker::kSpellLiveSpelling : 0) |
                          (twoCapitals_->isChecked() ? SpellChecker::kSpellTwoCapitalsAreErrors : 0) |
                          (skipMarkup_->isChecked() ? SpellChecker::kSpellSkipMarkup : 0);
    return chosen;
}
