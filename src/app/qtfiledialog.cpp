#include "app/qtfiledialog.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QScreen>
#include <QTreeView>

namespace tq {

namespace {

// The file model's column of the time a file was changed.
constexpr int kDateColumn = 3;

// The date column in the window's locale; the rest as the file model has it.
class LocalDates final : public QIdentityProxyModel {
public:
    LocalDates(QLocale locale, QObject* parent) : QIdentityProxyModel(parent), locale_(locale) {}

    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || index.column() != kDateColumn)
            return QIdentityProxyModel::data(index, role);
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!files) return QIdentityProxyModel::data(index, role);
        return locale_.toString(files->lastModified(mapToSource(index)), QLocale::ShortFormat);
    }

private:
    QLocale locale_;
};

// Every column as wide as what it shows, and the dialog as wide as they
// need where the screen has room.
void WidenColumns(QFileDialog& dialog) {
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view) return;
    view->header()->resizeSections(QHeaderView::ResizeToContents);
    const int missing = view->header()->length() - view->viewport()->width();
    if (missing <= 0) return;
    int width = dialog.width() + missing;
    if (const QScreen* screen = dialog.screen())
        width = std::min(width, screen->availableGeometry().width());
    dialog.resize(width, dialog.height());
}

}  // namespace

QLocale LocaleOf(Language language) {
    return language == Language::English ? QLocale(QLocale::English, QLocale::UnitedStates)
                                         : QLocale(QLocale::Chinese, QLocale::China);
}

void PrepareFileDialog(QFileDialog& dialog, Language language) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new LocalDates(LocaleOf(language), &dialog));
    // The file model reads a folder off the window's thread: the columns
    // widen once it is in.
    if (auto* files = dialog.findChild<QFileSystemModel*>())
        QObject::connect(files, &QFileSystemModel::directoryLoaded, &dialog,
                         [&dialog] { WidenColumns(dialog); });
}

}  // namespace tq
