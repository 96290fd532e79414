/*
 * Keeps the labels in one flat list, the page's own entries before the categories, and holds the
 * category ids in a second list that starts at the first category. Once constructed, the object
 * moves its selection only through _select, which stays silent when the index is already current.
 */
#include "screens/common/category_entries.h"

#include "data/iptv_models.h"

namespace kivo {

CategoryEntries::CategoryEntries(int homeEntry, QObject* parent)
    : QObject(parent), _homeEntry(homeEntry), _index(homeEntry) {}

void CategoryEntries::setEntries(const QStringList& ownEntries, const QList<StreamCategory>& categories,
                                 const Naming& naming) {
    QStringList labels = ownEntries;
    QStringList ids;
    for (const StreamCategory& category : categories) {
        labels.append(naming ? naming(category.categoryName) : category.categoryName);
        ids.append(category.categoryId);
    }
    // Stored before labelsChanged goes out, so a slot that asks for a category id gets one that
    // matches the new labels.
    _ownEntries = static_cast<int>(ownEntries.size());
    _categoryIds = ids;
    if (labels != _labels) {
        _labels = labels;
        emit labelsChanged();
    }
    // The catalogue changed under the selection: back to the home entry.
    if (_index >= _labels.size())
        _select(_homeEntry);
}

bool CategoryEntries::pick(int index) {
    if (index == _index || index < 0 || index >= _labels.size())
        return false;
    _select(index);
    return true;
}

void CategoryEntries::goHome() {
    _select(_homeEntry);
}

QString CategoryEntries::categoryIdOf(int index) const {
    // With 2 own entries, index 3 reads id 1; an index past the end gives an empty string.
    return index >= _ownEntries ? _categoryIds.value(index - _ownEntries) : QString();
}

void CategoryEntries::_select(int index) {
    if (index == _index)
        return;
    _index = index;
    emit indexChanged();
}

} // namespace kivo
