/*
 * Turns the open panel into a flat list of rows, each with its text, its state and the function
 * that runs when it is chosen. State changes are followed by rebuild, which makes the rows afresh
 * from the player, the preferences and the search results. Searching, downloading and the
 * automatic fetch are coroutines, so the panel may be gone or a new item may have started when one
 * resumes; they test a QPointer first, then _generation or whether the screen is open. The
 * subtitle offset is kept here and reaches the player after a short delay.
 */
#include "player/screen/player_panels.h"

#include "player/kivo_player.h"
#include "player/screen/playback_rules.h"
#include "player/screen/player_controller.h"
#include "player/track_info.h"
#include "state/app_state.h"
#include "subtitles/opensubtitles_service.h"

#include <QPointer>
#include <qcoro/qcorofuture.h>

namespace kivo {

namespace {

QString languageName(const QString& code) {
    return TrackInfo::languageName(code);
}

// The search languages: the preference, then English (once when the preference is English).
QStringList searchLanguages(const QString& preferred) {
    QStringList languages{preferred};
    if (preferred != QLatin1String("en"))
        languages << QStringLiteral("en");
    return languages;
}

} // namespace

PlayerPanels::PlayerPanels(PlayerController& screen)
    : _screen(screen), _offsetTimer(screen.clock().makeTimer([this] { _sendOffset(); })) {}

PlayerPanels::~PlayerPanels() = default;

QString PlayerPanels::heading() const {
    switch (_panel) {
    case Panel::Subtitles:
        return tr("SUBTITLES");
    case Panel::Audio:
        return tr("AUDIO");
    case Panel::OnlineResults:
        return tr("ONLINE SUBTITLES");
    case Panel::None:
        break;
    }
    return {};
}

// Stays empty while a search runs. A failed search and one without matches leave the same empty
// list; _searchFailed tells them apart.
QString PlayerPanels::message() const {
    if (_panel == Panel::OnlineResults && !_searching && _results.isEmpty())
        return _searchFailed ? tr("Could not search online subtitles.") : tr("Nothing found for this title.");
    return {};
}

QStringList PlayerPanels::rowTexts() const {
    QStringList texts;
    for (const Row& row : _rows)
        texts << row.text;
    return texts;
}

int PlayerPanels::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(_rows.size());
}

QVariant PlayerPanels::data(const QModelIndex& index, int role) const {
    // Rejects an index that is out of range or has a parent, so the _rows.at below needs no check
    // of its own.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = _rows.at(index.row());
    switch (role) {
    case TextRole:
        return row.text;
    case DetailRole:
        return row.detail;
    case CheckedRole:
        return row.checked;
    case IsSwitchRole:
        return row.isSwitch;
    case SwitchOnRole:
        return row.switchOn;
    default:
        return {};
    }
}

QHash<int, QByteArray> PlayerPanels::roleNames() const {
    return {{TextRole, "text"},
            {DetailRole, "detail"},
            {CheckedRole, "checked"},
            {IsSwitchRole, "isSwitch"},
            {SwitchOnRole, "switchOn"}};
}

// The actions run after this call has returned, so they capture this plus copies of a track or
// result, and ask _screen for the player and the state again.
QList<PlayerPanels::Row> PlayerPanels::_buildRows() {
    QList<Row> rows;
    const KivoPlayer& player = _screen.player();
    AppState* app = _screen.state();
    switch (_panel) {
    case Panel::None:
        break;
    case Panel::Subtitles: {
        // This overrides the tracks' own selected flag: with text off, only the Off row is
        // checked, even if a track still reports itself selected.
        const bool on = player.textOn();
        rows << Row{.text = tr("Off"), .checked = !on, .action = [this] {
                        _screen.subtitlesChosen();
                        _screen.player().selectText(std::nullopt);
                    }};
        for (const TrackInfo& track : player.textTracks()) {
            rows << Row{.text = track.title(), .checked = on && track.selected(), .action = [this, track] {
                            _screen.subtitlesChosen();
                            _screen.player().selectText(track);
                        }};
        }
        if (on) {
            rows << Row{.text = tr("Show later  (+0.5 s)"), .action = [this] { moveSubtitles(+500); }};
            rows << Row{.text = tr("Show earlier  (−0.5 s)"), .action = [this] { moveSubtitles(-500); }};
            // Moving away from zero adds this row, which makes _setRows reset the model instead of
            // updating it in place.
            if (_offsetMs != 0) {
                rows << Row{.text = tr("Timing %1 · OK to reset").arg(playback::offsetLabel(_offsetMs)),
                            .action = [this] { moveSubtitles(0); }};
            }
        }
        if (!_screen.live()) {
            rows << Row{.text = tr("Search online now…"), .action = [this] { searchOnline(); }};
            // Without an app state the switch reads off. Any preference other than "fa" is shown
            // as English.
            const bool autoOn = app && app->preferences()->autoSubtitles();
            const QString language = app && app->preferences()->subtitleLang() == QLatin1String("fa")
                                         ? tr("Persian")
                                         : tr("English");
            rows << Row{.text = tr("Auto-download online"),
                        .detail =
                            autoOn ? tr("On · %1 first").arg(language) : tr("Off · only built-in subtitles"),
                        .isSwitch = true,
                        .switchOn = autoOn,
                        .action = [this] {
                            if (AppState* state = _screen.state())
                                state->preferences()->setAutoSubtitles(
                                    !state->preferences()->autoSubtitles());
                            rebuild();
                        }};
        }
        const double scale = app ? app->preferences()->subtitleScale() : 1.0;
        rows << Row{.text = tr("Size · %1").arg(playback::subtitleSizeName(scale)), .action = [this] {
                        // The scale is read at activation, not captured. The preference keeps the
                        // choice and the player applies it; without a state the step starts from
                        // 1.0 and goes to the player alone.
                        AppState* state = _screen.state();
                        const double next =
                            playback::nextSubtitleScale(state ? state->preferences()->subtitleScale() : 1.0);
                        if (state)
                            state->preferences()->setSubtitleScale(next);
                        _screen.player().setSubtitleScale(next);
                        rebuild();
                    }};
        break;
    }
    case Panel::Audio:
        for (const TrackInfo& track : player.audioTracks()) {
            rows << Row{.text = track.title(), .checked = track.selected(), .action = [this, track] {
                            _screen.player().selectAudio(track);
                        }};
        }
        break;
    case Panel::OnlineResults:
        if (_searching)
            break;
        // The single Back row gives the focus somewhere to land, while message supplies the reason
        // for the empty list.
        if (_results.isEmpty()) {
            rows << Row{.text = tr("Back"), .action = [this] { back(); }};
            break;
        }
        for (const OnlineSubtitleResult& result : _results) {
            rows << Row{.text = languageName(result.lang) + QStringLiteral(" · ") + result.title,
                        .action = [this, result] {
                            _screen.subtitlesChosen();
                            useOnline(result, true);
                        }};
        }
        break;
    }
    return rows;
}

// With an unchanged row count, views can keep their delegates, so only changed data is reported; a
// different count needs a full reset. An equal count does not mean equal content, hence the whole
// range is reported.
void PlayerPanels::_setRows(QList<Row> rows) {
    if (rows.size() == _rows.size()) {
        _rows = std::move(rows);
        if (!_rows.isEmpty())
            emit dataChanged(index(0), index(int(_rows.size()) - 1));
    } else {
        beginResetModel();
        _rows = std::move(rows);
        endResetModel();
    }
    // The focus keeps its row number and moves only when that row is gone: focus 7 with 5 rows
    // left becomes 4, and with no rows min(0, 40) - 1 gives -1, which means no focus.
    if (_focusedRow >= std::min<int>(int(_rows.size()), maxFocusableRows))
        _setFocusedRow(std::min<int>(int(_rows.size()), maxFocusableRows) - 1);
}

void PlayerPanels::rebuild() {
    _setRows(_buildRows());
}

void PlayerPanels::_setFocusedRow(int row) {
    if (_focusedRow == row)
        return;
    _focusedRow = row;
    emit focusedRowChanged();
}

void PlayerPanels::_focusFirst() {
    _setFocusedRow(_rows.isEmpty() ? -1 : 0);
}

void PlayerPanels::openPanel(Panel panel) {
    _screen.cancelHide();
    _panel = panel;
    // Dropping the focus first keeps the old panel's row number from carrying over to the new
    // rows. panelChanged is raised once rows and focus are in place.
    _setFocusedRow(-1);
    rebuild();
    _focusFirst();
    emit panelChanged();
    emit _screen.overlayChanged();
}

void PlayerPanels::dismiss() {
    if (_panel == Panel::None)
        return;
    _panel = Panel::None;
    _setFocusedRow(-1);
    rebuild();
    emit panelChanged();
}

void PlayerPanels::closePanel() {
    dismiss();
    _screen.showOverlay(true);
}

void PlayerPanels::back() {
    if (_panel == Panel::OnlineResults) {
        ++_generation; // a search still running no longer matters
        // Cleared here because the abandoned search returns at its generation check, before it
        // would clear the flag itself.
        _searching = false;
        openPanel(Panel::Subtitles);
        return;
    }
    closePanel();
}

void PlayerPanels::moveFocus(int step) {
    // With 50 rows the reachable ones are 0 to 39, so Down stops at 39. The ends hold; the focus
    // does not wrap.
    const int reachable = std::min<int>(int(_rows.size()), maxFocusableRows);
    if (reachable == 0)
        return;
    // Without a valid focus, a step in either direction lands on the first row.
    if (_focusedRow < 0 || _focusedRow >= reachable) {
        _setFocusedRow(0);
        return;
    }
    _setFocusedRow(std::clamp(_focusedRow + step, 0, reachable - 1));
}

void PlayerPanels::activateFocused() {
    activateRow(_focusedRow);
}

void PlayerPanels::activateRow(int row) {
    if (row < 0 || row >= _rows.size())
        return;
    // A row past the reachable range still runs its action, but the focus stays where it was,
    // since moveFocus would treat that row as out of range.
    _setFocusedRow(row < maxFocusableRows ? row : _focusedRow);
    // Called through a copy, because replacing _rows would destroy the stored function while it is
    // still running.
    const auto action = _rows.at(row).action; // the action may rebuild the rows
    if (action)
        action();
}

// Raising _generation makes a search or automatic fetch begun for the previous item return at its
// next check. Stopping the timer drops that item's delayed offset.
void PlayerPanels::resetForItem() {
    ++_generation;
    _offsetMs = 0;
    _offsetTimer->stop();
    _results.clear();
    _searching = false;
    rebuild();
}

// The rows and the message show the new offset at once; the player gets it when the timer fires.
void PlayerPanels::moveSubtitles(int deltaMs) {
    _offsetMs = playback::movedOffset(_offsetMs, deltaMs);
    rebuild();
    _screen.say(tr("Subtitle timing %1").arg(playback::offsetLabel(_offsetMs)));
    _offsetTimer->start(offsetDelay);
}

// Reads _offsetMs when the timer fires, not when it was started, so the player receives the latest
// offset.
void PlayerPanels::_sendOffset() {
    _screen.player().setSubtitleOffset(std::chrono::milliseconds(_offsetMs));
}

QString PlayerPanels::_query() const {
    const PlayItem& item = _screen.item();
    return item.searchTitle.isEmpty() ? item.title : item.searchTitle;
}

QCoro::Task<void> PlayerPanels::searchOnline() {
    AppState* app = _screen.state();
    if (!app)
        co_return;
    // This number marks the search. Another search, Back or a new item raises _generation, and the
    // comparison after the wait then ends this one.
    const quint64 generation = ++_generation;
    // Set before openPanel, whose rebuild would otherwise show the previous search's rows.
    _searching = true;
    _searchFailed = false;
    _results.clear();
    openPanel(Panel::OnlineResults);

    // The coroutine can resume after either object is destroyed. self must be tested before
    // _generation, which is a member of the panel.
    QPointer<PlayerPanels> self(this);
    QPointer<AppState> state(app);
    const QString query = _query();
    QList<OnlineSubtitleResult> found;
    bool failed = false;
    for (const QString& language : searchLanguages(app->preferences()->subtitleLang())) {
        if (!state)
            co_return;
        QList<OnlineSubtitleResult> results;
        // A failure in one language does not end the loop: results stays empty and the next
        // language is still asked.
        try {
            QCoro::Task<QList<OnlineSubtitleResult>> finding =
                state->subtitles().findSubtitles(language, query);
            results = co_await std::move(finding);
        } catch (const SubtitleSearchError&) {
            // The services could not be asked: that says nothing about this title.
            failed = true;
        }
        if (!self || generation != _generation)
            co_return;
        found << results;
    }
    // The preferred language was asked first, so it survives the cut: 9 results in Persian and 8
    // in English leave 9 and 3.
    _results = found.mid(0, maxResults);
    _searchFailed = failed && _results.isEmpty();
    _searching = false;
    rebuild();
    _focusFirst();
    // The searching and message properties use this signal too, so it is raised although the panel
    // stays the same.
    emit panelChanged();
}

// result is taken by value so that the coroutine owns it across its waits, even if the row that
// started it is replaced. The answer tells autoFetch, through downloadFirst, whether to go on.
QCoro::Task<bool> PlayerPanels::useOnline(OnlineSubtitleResult result, bool closeAfter) {
    AppState* app = _screen.state();
    if (!app)
        co_return false;
    QPointer<PlayerPanels> self(this);
    QString path;
    try {
        path = co_await app->subtitles().downloadSubtitleToLocalFile(result);
    } catch (const std::exception&) {
        co_return false; // the results stay so that another one can be tried
    }
    if (!self || !_screen.open())
        co_return false;
    const SubtitleFile file{.path = path, .label = tr("Online"), .lang = result.lang};
    co_await _screen.player().addSubtitle(file);
    // Still true, since the file has already been handed to the player; only the offset, the
    // message and the rows are left.
    if (!self || !_screen.open())
        co_return true;
    // An offset tuned for the previous subtitles does not carry over to a new file. The zero is
    // sent directly, without the delay.
    _offsetMs = 0;
    _offsetTimer->stop();
    _screen.player().setSubtitleOffset(std::chrono::milliseconds(0));
    _screen.say(tr("%1 subtitles downloaded").arg(languageName(result.lang)));
    // A panel left open is rebuilt so that its rows match the player's tracks.
    if (closeAfter && _panel != Panel::None)
        closePanel();
    else
        rebuild();
    co_return true;
}

bool PlayerPanels::hasEmbedded(const QString& lang) const {
    const QList<TrackInfo>& tracks = _screen.player().textTracks();
    return std::any_of(tracks.begin(), tracks.end(), [&lang](const TrackInfo& track) {
        return playback::languageMatches(track.language(), lang);
    });
}

// Tries the sources in order: a text track already present ends the fetch, then a file offered
// through pending, then a download in the preferred language and finally in English.
QCoro::Task<void> PlayerPanels::autoFetch(std::optional<QFuture<QList<SubtitleSource>>> pending) {
    AppState* app = _screen.state();
    if (!app)
        co_return;
    const QString lang = app->preferences()->subtitleLang();
    if (hasEmbedded(lang))
        co_return;
    QPointer<PlayerPanels> self(this);
    // Read without raising it: this fetch gives way to a manual search or a new item, but does not
    // cancel a search.
    const quint64 generation = _generation;

    QList<SubtitleSource> offered;
    if (pending) {
        // Launchers always finish the future with a list (empty after their time limit).
        QList<SubtitleSource> arrived = co_await *pending;
        if (!self || generation != _generation || !_screen.open())
            co_return;
        offered = std::move(arrived);
    }
    for (const SubtitleSource& source : offered) {
        // The prefix match lets regional codes through: with "en" preferred, "EN-us" becomes
        // "en-us" and fits.
        if (source.url.isEmpty() || !source.lang.toLower().startsWith(lang))
            continue;
        const SubtitleFile file{.path = source.url,
                                .label = source.title.isEmpty() ? tr("Provider") : source.title,
                                .lang = lang};
        co_await _screen.player().addSubtitle(file);
        if (self && _screen.open()) {
            _offsetMs = 0;
            _offsetTimer->stop();
            _screen.player().setSubtitleOffset(std::chrono::milliseconds(0));
        }
        // The first fitting source ends the fetch, so no download is added on top of it.
        co_return;
    }
    for (const QString& language : searchLanguages(lang)) {
        // The preferred language was already checked at the start. With "fa" preferred and an
        // English track present, Persian is searched and English is skipped.
        if (language != lang && hasEmbedded(QStringLiteral("en")))
            co_return; // English is there already
        const bool found = co_await downloadFirst(language);
        if (!self || generation != _generation)
            co_return;
        if (found)
            co_return;
    }
}

QCoro::Task<bool> PlayerPanels::downloadFirst(QString lang) {
    AppState* app = _screen.state();
    if (!app)
        co_return false;
    QPointer<PlayerPanels> self(this);
    // _query is evaluated before the wait, so the search uses the title of the item current at the
    // call.
    const QList<OnlineSubtitleResult> results = co_await app->subtitles().searchSubtitles(lang, _query());
    if (!self || !_screen.open() || results.isEmpty())
        co_return false;
    // Only the first result is tried. If its download fails, false sends autoFetch on to the next
    // language.
    const bool used = co_await useOnline(results.first(), false);
    co_return used;
}

} // namespace kivo
