// tzolqeform_datetime.cpp - TZOLQEForm: the Insert Time/Date submenu of the Tags menu: the current local date and
// time in the pictures of the engine's options or in fixed pictures, shown in the captions when the submenu opens.
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"

#include "core/datetime.h"
#include "editor/enginewindows.h"
#include "editor/tkxtipform.h"
#include "engine/include/zolengine_ids.h"
#include "platform/ui/qtstrings.h"
#include "program/enginebinding.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"

#include <QAction>
#include <QMenu>

#include <string>

namespace {

// The separators sit in quotes, so they are literal text and the locale does not replace them.
// With English names, 5 March 2024 at 14:07:09 reads 3/5/2024 in the first picture, Tuesday, March
// 5, 2024 in the second and 2:07:09 PM in the third.
constexpr const char16_t* kShortDatePicture = u"M'/'d'/'yyyy";
constexpr const char16_t* kLongDatePicture = u"dddd',' MMMM d',' yyyy";
constexpr const char16_t* kTimePicture = u"h':'mm':'ss tt";

/// A picture of the engine's options (ZOLENGINE_OPTION_..._PICTURE); empty when the engine has none.
std::u16string enginePicture(std::int32_t id) {
    // A missing entry point and a negative configuration handle end the same way, in an empty
    // picture, so the menu still works with the default formats when no engine is bound.
    const auto get = engineEntryPoints().ZOLGetStringW;
    const std::int32_t configuration = heldConfigurationHandle();
    if (!get || configuration < 0) return {};
    // The engine's text is copied into a string of our own before returning, so callers hold no
    // pointer into the engine. Null becomes an empty picture too.
    const char16_t* text = get(configuration, id);
    return text ? std::u16string(text) : std::u16string();
}

// An empty picture leaves the routine to its default (the locale's long date, its time).
std::u16string dateText(const std::u16string& picture, const SystemTime& now) {
    StrStoreW out;
    // An empty string's c_str() is still a valid pointer, to an empty text, so "no picture" has to
    // be turned into a null pointer explicitly.
    getDateString(out, picture.empty() ? nullptr : picture.c_str(), now);
    return std::u16string(out.c_str());
}

std::u16string timeText(const std::u16string& picture, const SystemTime& now) {
    StrStoreW out;
    getTimeString(out, picture.empty() ? nullptr : picture.c_str(), now);
    return std::u16string(out.c_str());
}

/// An item of the submenu: where it is kept, its form caption, the label its caption shows after the value, its
/// shortcut.
struct DateTimeEntry {
    // A pointer to member, because this table is static while the actions come into being in
    // buildDateTimeMenu. The same entry serves to store the action there and to find it again when
    // the submenu opens.
    QAction* TZOLQEFormUi::*item;
    TZOLQEForm::DateTimeItem kind;
    const char* caption;
    // Begins with the quote that closes the value, since the popup handler writes just the opening
    // one. The date 3/5/2024 thus shows as "3/5/2024" followed by a tab and (Date Only), the "&"
    // marking its key.
    const char16_t* label;
    // A default-built combination means no shortcut.
    QKeyCombination key;
};

// The order here is the order in the menu. The rows down to TimeDate use the option pictures and
// those after it the fixed ones; the Customize item is put between the two groups, so a row moved
// across that border would contradict its caption and the tip.
const DateTimeEntry kEntries[] = {
    {&TZOLQEFormUi::TagsDateTimeDate, TZOLQEForm::DateTimeItem::Date, "Date Only", u"\" \t(&Date Only)", {}},
    {&TZOLQEFormUi::TagsDateTimeTime, TZOLQEForm::DateTimeItem::Time, "Time Only", u"\" \t(&Time Only)", {}},
    {&TZOLQEFormUi::TagsDateTimeDateTime, TZOLQEForm::DateTimeItem::DateTime, "Date then Time",
     u"\" \t(D&ate then Time)", Qt::SHIFT | Qt::CTRL | Qt::Key_D},
    {&TZOLQEFormUi::TagsDateTimeTimeDate, TZOLQEForm::DateTimeItem::TimeDate, "Time then Date",
     u"\" \t(Ti&me then Date)", Qt::SHIFT | Qt::CTRL | Qt::Key_T},
    {&TZOLQEFormUi::TagsDateTimeDate2, TZOLQEForm::DateTimeItem::Date2, "Month/Day/Year", u"\" \t(Month/Day/Year)",
     {}},
    {&TZOLQEFormUi::TagsDateTimeDate3, TZOLQEForm::DateTimeItem::Date3, "Date with Full Names",
     u"\" \t(Date with Full Names)", {}},
    {&TZOLQEFormUi::TagsDateTimeDateTime2, TZOLQEForm::DateTimeItem::DateTime2, "Month/Day/Year Time",
     u"\" \t(Month/Day/Year Time)", {}},
    {&TZOLQEFormUi::TagsDateTimeDateTime3, TZOLQEForm::DateTimeItem::DateTime3, "Date (full names) Time", u"\"", {}},
};

}  // namespace

// The caller reads the clock once and passes it in, so both halves of a combined text belong to
// one moment. Two readings around midnight could pair the old date with the new time.
std::u16string TZOLQEForm::dateTimeText(DateTimeItem item, const SystemTime& now) {
    switch (item) {
    case DateTimeItem::Date: return dateText(enginePicture(ZOLENGINE_OPTION_DATE_PICTURE), now);
    case DateTimeItem::Time: return timeText(enginePicture(ZOLENGINE_OPTION_TIME_PICTURE), now);
    case DateTimeItem::DateTime:
        return dateText(enginePicture(ZOLENGINE_OPTION_DATE_PICTURE), now) + u" " +
               timeText(enginePicture(ZOLENGINE_OPTION_TIME_PICTURE), now);
    case DateTimeItem::TimeDate:
        return timeText(enginePicture(ZOLENGINE_OPTION_TIME_PICTURE), now) + u" " +
               dateText(enginePicture(ZOLENGINE_OPTION_DATE_PICTURE), now);
    case DateTimeItem::Date2: return dateText(kShortDatePicture, now);
    case DateTimeItem::Date3: return dateText(kLongDatePicture, now);
    case DateTimeItem::DateTime2: return dateText(kShortDatePicture, now) + u" " + timeText(kTimePicture, now);
    case DateTimeItem::DateTime3: return dateText(kLongDatePicture, now) + u" " + timeText(kTimePicture, now);
    }
    // Reached by a value that matches none of the cases; it yields empty text.
    return {};
}

// ui->TagsMenu must exist before this runs. The captions given here are placeholders: aboutToShow
// replaces them with the current values each time the submenu opens.
void TZOLQEForm::buildDateTimeMenu() {
    ui->TagsInsertTimeDateSubmenu = ui->TagsMenu->addMenu(QStringLiteral("Insert Time&/Date"));
    ui->TagsInsertTimeDateSubmenu->menuAction()->setStatusTip(QStringLiteral("Insert current time and date stamps."));
    connect(ui->TagsInsertTimeDateSubmenu, &QMenu::aboutToShow, this, [this] { TagsInsertTimeDateSubmenuPopup(); });
    for (const DateTimeEntry& entry : kEntries) {
        QAction* item = ui->TagsInsertTimeDateSubmenu->addAction(QString::fromLatin1(entry.caption));
        if (entry.key != QKeyCombination()) item->setShortcut(entry.key);
        const DateTimeItem kind = entry.kind;
        connect(item, &QAction::triggered, this, [this, item, kind] { TagsDateTimeClick(item, kind); });
        ui.get()->*entry.item = item;
        // Done inside the loop so that the Customize item, between two separators, lands right
        // after the last row that follows the option pictures.
        if (kind == DateTimeItem::TimeDate) {
            ui->TagsInsertTimeDateSubmenu->addSeparator();
            ui->TagsDateTimeSetFormat = ui->TagsInsertTimeDateSubmenu->addAction(
                QStringLiteral("Cu&stomize Time/Date Formats for Above Formats..."));
            connect(ui->TagsDateTimeSetFormat, &QAction::triggered, this, [this] { TagsDateTimeSetFormatClick(); });
            ui->TagsInsertTimeDateSubmenu->addSeparator();
        }
    }
}

void TZOLQEForm::TagsInsertTimeDateSubmenuPopup() {
    // One reading serves all captions, so they agree with each other. dateTimeClock, when set,
    // takes the place of the system time. A click reads the clock again, so the inserted time can
    // be a little later than the caption.
    const SystemTime now = dateTimeClock ? dateTimeClock() : currentLocalTime();
    for (const DateTimeEntry& entry : kEntries) {
        QAction* item = ui.get()->*entry.item;
        if (!item) continue;
        // The value is outside text: an "&" in it must show, not mark a key.
        QString caption = toQString(dateTimeText(entry.kind, now));
        // Done on the value before the label is joined to it, because the label's own "&" must go
        // on marking a key.
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The description takes the place after the tab where a menu shows an item's key: the key follows it.
        QString label = QString::fromUtf16(entry.label);
        if (!item->shortcut().isEmpty())
            label += QStringLiteral("  ") + item->shortcut().toString(QKeySequence::NativeText);
        item->setText(QLatin1Char('"') + caption + label);
    }
}

void TZOLQEForm::TagsDateTimeClick(QObject* sender, DateTimeItem item) {
    const SystemTime now = dateTimeClock ? dateTimeClock() : currentLocalTime();
    InsertTagItem(sender, dateTimeText(item, now), u"", kInsertKeepCase);
}

void TZOLQEForm::TagsDateTimeSetFormatClick() {
    volatileclass* state = prg ? prg->runtimeState : nullptr;
    // Checked before the tip because showTip is given the address of TipFlags inside
    // interfaceSettings.
    if (!state || !state->mainWindowReady || !prg->interfaceSettings) return;
    showTip(nullptr,
            u"Some of the time and date formats can be changed by changing the default time and date format strings "
            u"for the template tool. The appropriate options page will open after this tip is closed. See the help "
            u"for more information about how to change these format picture strings.\n\nSome time and date formats "
            u"are fixed and cannot be changed, like the formats below the \"Customize\" option.",
            &prg->interfaceSettings->TipFlags, interfaceclass::kTipDateTimeFormats, kShowTipModal);
    openValidatorOptions(this, ZOLENGINE_OPTIONS_PAGE_TOOLS);
}
