#pragma once

#include "ui/screen_controller.h"

#include <QtQml/qqmlregistration.h>

namespace kivo {

// The TV guide's rows of the Settings page: genre colours on the tiles and the mini
// preview, both on until the user turns them off. Kept in the preferences, where the
// guide page reads them when it opens.
class GuideSettings : public ScreenController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool genreColours READ genreColours NOTIFY changed)
    Q_PROPERTY(bool preview READ preview NOTIFY changed)
    Q_PROPERTY(QString genreColoursText READ genreColoursText NOTIFY changed)
    Q_PROPERTY(QString previewText READ previewText NOTIFY changed)
public:
    static constexpr const char* genreColoursKey = "guideGenreColours";
    static constexpr const char* previewKey = "guidePreview";

    using ScreenController::ScreenController;

    bool genreColours() const;
    bool preview() const;
    QString genreColoursText() const;
    QString previewText() const;
    Q_INVOKABLE void toggleGenreColours();
    Q_INVOKABLE void togglePreview();

    // The value of one of the keys, true when unset.
    static bool read(AppState* state, const char* key);
    static void write(AppState* state, const char* key, bool value);

signals:
    void changed();

protected:
    void followState() override { emit changed(); }
};

} // namespace kivo
