#pragma once

#include "state/models/category_filter_model.h"
#include "ui/screen_controller.h"

#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace kivo {

class CategoryEntries;

// The Movies and Series pages' rules: the category entries ("All movies" or "All series",
// then the provider's categories of that kind, names unchanged), the posters of the
// selected entry as a filter over the state's movie or series model, the text shown when
// there is none, opening a poster's details screen and the favourite toggle with its
// confirmation (the window's Snack).
class LibraryController : public ScreenController {
    Q_OBJECT
    QML_ELEMENT
    // "movie" or "series".
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY kindChanged)
    Q_PROPERTY(QStringList categoryLabels READ categoryLabels NOTIFY categoryLabelsChanged)
    Q_PROPERTY(int categoryIndex READ categoryIndex NOTIFY categoryIndexChanged)
    Q_PROPERTY(kivo::CategoryFilterModel* items READ items CONSTANT)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY emptyTextChanged)
public:
    static constexpr int allEntry = 0;

    explicit LibraryController(QObject* parent = nullptr);
    ~LibraryController() override;

    QString kind() const { return _movies ? QStringLiteral("movie") : QStringLiteral("series"); }
    void setKind(const QString& kind);

    QStringList categoryLabels() const;
    int categoryIndex() const;
    CategoryFilterModel* items() const { return _items; }
    // The text last announced: the view reads it before its state is set.
    QString emptyText() const { return _emptyText; }

    // The focus passed over a category entry (or it was tapped): it is selected.
    Q_INVOKABLE void pickCategory(int index);
    // OK on a poster: its details screen opens. False when the row is out of range.
    Q_INVOKABLE bool open(int row);
    // Hold OK on a poster: the favourite mark flips and the user is told.
    Q_INVOKABLE void toggleFavorite(int row);

signals:
    void kindChanged();
    void categoryLabelsChanged();
    void categoryIndexChanged();
    void emptyTextChanged();

protected:
    void followState() override;

private:
    void _connectSource();
    void _catalogChanged();
    void _applyFilter();
    int _sourceRow(int row) const;
    bool _catalogueHasItems() const;
    QString _currentEmptyText() const;
    void _updateEmptyText();

    bool _movies = true;
    CategoryFilterModel* _items; // child
    QString _emptyText;
    CategoryEntries* _categories;
};

} // namespace kivo
