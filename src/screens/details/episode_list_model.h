#pragma once

#include "state/models/row_list_model.h"

#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kivo {

// One row of a season's episode list, as the screen shows it.
struct EpisodeRow {
    QString key; // the episode's raw item key
    QString code;
    QString title;
    QString resumeText; // empty unless it was watched past ten seconds
    QString duration;
    bool operator==(const EpisodeRow&) const = default;
};

// The episodes of the selected season. A new season or a new resume text changes the
// rows in place, so the focused row keeps its focus.
class EpisodeListModel : public RowListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the series details screen.")
public:
    enum Role { KeyRole = Qt::UserRole + 1, CodeRole, TitleRole, ResumeTextRole, DurationRole };

    using RowListModel::RowListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setRows(const QList<EpisodeRow>& rows);
    const QList<EpisodeRow>& rows() const { return _rows; }

private:
    QList<EpisodeRow> _rows;
};

} // namespace kivo
