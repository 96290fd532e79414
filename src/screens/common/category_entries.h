#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

namespace kivo {

struct StreamCategory;

// The entries of a page's category column and the one selected: the page's own entries
// first ("★ Favorites", "All channels"; "All movies"), then the provider's categories of
// the page's kind in catalogue order. A new catalogue keeps the selection while its entry
// still exists; otherwise the page goes back to its home entry.
class CategoryEntries : public QObject {
    Q_OBJECT
public:
    using Naming = std::function<QString(const QString& categoryName)>;

    // homeEntry: the entry the page starts on and goes back to.
    CategoryEntries(int homeEntry, QObject* parent);

    const QStringList& labels() const { return _labels; }
    int index() const { return _index; }

    // The page's entries, then one a category, named by `naming` (the provider's name
    // when none). labelsChanged and indexChanged go out for what changed.
    void setEntries(const QStringList& ownEntries, const QList<StreamCategory>& categories,
                    const Naming& naming = {});
    // The focus passed over an entry (or it was tapped). True when the selection moved:
    // indexChanged has gone out before the page changes its rows, so the view stores the
    // old entry's scroll position first.
    bool pick(int index);
    // Back to the home entry.
    void goHome();

    // The provider's category id of an entry; empty for the page's own entries.
    QString categoryIdOf(int index) const;
    QString selectedCategoryId() const { return categoryIdOf(_index); }

signals:
    void labelsChanged();
    void indexChanged();

private:
    void _select(int index);

    int _homeEntry;
    int _ownEntries = 0;
    QStringList _labels;
    QStringList _categoryIds; // of the provider's categories, in catalogue order
    int _index;
};

} // namespace kivo
