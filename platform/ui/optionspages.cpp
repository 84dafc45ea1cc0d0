// optionspages.cpp - the frame an options dialog is built in.
#include "platform/ui/optionspages.h"

#include "platform/ui/qtstrings.h"
#include "platform/ui/widgethelpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QString>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstddef>
#include <utility>

// Lays out an options dialog as a fixed-width tree beside a band over a stack of empty pages, and
// returns the parts for the caller to fill. The two helpers below append labels and edits to a
// layout such as a page's. Choosing a node only runs the callback: the code here neither switches
// the stack nor writes the band.
OptionsPages buildOptionsPages(QWidget* dialog, std::span<const OptionsPageNode> nodes, int treeWidth,
                               int pageCount, std::function<void()> onNodeChanged) {
    OptionsPages frame;
    frame.outer = new QVBoxLayout(dialog);
    auto* main = new QHBoxLayout;
    frame.outer->addLayout(main, 1);
    frame.tree = new QTreeWidget(dialog);
    frame.tree->setObjectName(QStringLiteral("TreeView1"));
    frame.tree->setHeaderHidden(true);
    frame.tree->setFixedWidth(scaleForDpi(treeWidth));
    std::vector<QTreeWidgetItem*> items;
    for (const OptionsPageNode& node : nodes) {
        // A parent must come before its children, since its index is looked up among the items
        // made so far: parents -1, 0, 0 give one root with two children.
        QTreeWidgetItem* item = node.parent < 0 ? new QTreeWidgetItem(frame.tree)
                                                : new QTreeWidgetItem(items[static_cast<std::size_t>(node.parent)]);
        item->setText(0, toQString(node.text));
        item->setData(0, Qt::UserRole, node.page);
        items.push_back(item);
    }
    frame.tree->expandAll();
    frame.tree->setItemsExpandable(false);
    // Connected after the nodes are in, so filling the tree does not run the callback, which must
    // not be empty.
    QObject::connect(frame.tree, &QTreeWidget::currentItemChanged, dialog,
                     [changed = std::move(onNodeChanged)] { changed(); });
    main->addWidget(frame.tree);

    auto* right = new QVBoxLayout;
    main->addLayout(right, 1);
    frame.band = makePageBand(dialog);
    right->addWidget(frame.band);
    frame.stack = new QStackedWidget(dialog);
    right->addWidget(frame.stack, 1);
    // One index serves the stack, pageWidgets and layouts alike.
    for (int page = 0; page < pageCount; ++page) {
        auto* widget = new QWidget(frame.stack);
        frame.layouts.push_back(new QVBoxLayout(widget));
        frame.stack->addWidget(widget);
        frame.pageWidgets.push_back(widget);
    }
    return frame;
}

QLabel* addOptionsLabel(QWidget* dialog, QVBoxLayout* layout, const QString& text) {
    auto* shown = new QLabel(text, dialog);
    shown->setWordWrap(true);
    layout->addWidget(shown);
    return shown;
}

QLineEdit* addOptionsEdit(QWidget* dialog, QVBoxLayout* layout, const char* name, const QString& caption) {
    QLabel* shown = addOptionsLabel(dialog, layout, caption);
    auto* field = new QLineEdit(dialog);
    field->setObjectName(QLatin1String(name));
    // An access key in the caption moves the focus to the edit.
    shown->setBuddy(field);
    layout->addWidget(field);
    return field;
}
