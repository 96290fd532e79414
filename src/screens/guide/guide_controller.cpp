/*
 * Drives a programme grid of channels by time: _rows holds the channels and their timelines, while
 * _navigator holds the focus and the visible part. A catalogue, category or favourites change goes
 * through _rebuildRows, and a key, tap or scroll changes the navigator directly. Both end in
 * _afterMove, which compares with the focus and view saved beforehand, sends the signals and tells
 * the preview policy what is focused. _nowMs is the shared idea of the present; it is read again
 * on each timer step, on a rebuild, on a jump to now and on activation.
 */
#include "guide_controller.h"

#include "guide_text.h"
#include "player/screen/play_launcher.h"
#include "screens/common/category_entries.h"
#include "screens/common/snack.h"
#include "state/app_state.h"
#include "state/preferences.h"

#include <QDateTime>
#include <algorithm>

namespace kivo {

namespace {

// The same form as the library's raw keys, so channel "7" gives "live:7". _openingRow takes this
// prefix off again.
QString channelKey(const LiveChannelItem& channel) {
    return QStringLiteral("live:") + channel.streamId;
}

// Until the view tells its size: a 1280-pixel canvas shows about this much.
constexpr int defaultRows = 8;
constexpr qint64 defaultVisibleMs = 2 * 60 * 60 * 1000;

} // namespace

// The order of the tests matters: a slot that contains now plays live even if it is a gap. At
// 12:00, a programme from 10:00 to 11:00 is catch-up if the channel has it, and otherwise shows
// details, as does one from 13:00.
GuideAction guideActionFor(const GuideSlot& slot, qint64 nowMs, bool channelHasCatchUp) {
    if (slot.contains(nowMs))
        return GuideAction::playLive;
    if (!slot.isGap() && slot.stopMs <= nowMs && channelHasCatchUp)
        return GuideAction::playCatchUp;
    return GuideAction::showDetails;
}

GuideController::GuideController(QObject* parent)
    : ScreenController(parent), _clock(&Clock::system()), _navigator(_rows, defaultRows, defaultVisibleMs),
      _categories(new CategoryEntries(allChannelsEntry, this)) {
    connect(_categories, &CategoryEntries::labelsChanged, this, &GuideController::categoryLabelsChanged);
    connect(_categories, &CategoryEntries::indexChanged, this, &GuideController::categoryIndexChanged);
    // Creates the timer and the preview policy, so _preview exists before any other method uses
    // it.
    setClock(Clock::system());
}

QStringList GuideController::categoryLabels() const {
    return _categories->labels();
}

int GuideController::categoryIndex() const {
    return _categories->index();
}

GuideController::~GuideController() = default;

void GuideController::setClock(Clock& clock) {
    _clock = &clock;
    _nowTimer = _clock->makeTimer([this] { _onNowStep(); });
    _nowTimer->start(nowStep, true);
    _preview = std::make_unique<GuidePreviewPolicy>(
        clock, GuidePreviewPolicy::Actions{[this](const QString&) { emit previewChanged(); },
                                           [this] { emit previewChanged(); }});
    // A new policy knows nothing of the settings held here, so both are handed over again after a
    // change of clock.
    _preview->setEnabled(_previewEnabled);
    _preview->setOtherStreamPlaying(_covered);
}

void GuideController::followState() {
    if (_state) {
        connect(_state->catalogState(), &CatalogState::catalogChanged, this,
                &GuideController::_catalogChanged);
        // Favourites change the "★ Favorites" rows and the hearts.
        connect(_state->library(), &UserLibrary::favoritesChanged, this, [this] {
            // With the favourites entry selected, the set of rows itself changes and must be
            // rebuilt around the focus. Elsewhere the rows stay, and a new revision is enough to
            // have the hearts read again.
            if (_categories->index() == favoritesEntry) {
                _rebuildRows(true);
            } else {
                ++_rowsRevision;
                emit rowsChanged();
            }
        });
        // Read straight into the members and not through the setters, which would write the values
        // back to the store.
        _genreColours = GuideSettings::read(_state, genreColoursKey);
        _previewEnabled = GuideSettings::read(_state, previewSettingKey);
        _preview->setEnabled(_previewEnabled);
    }
    // Another state may remember another category, so the choice is restored again with its first
    // catalogue that has channels.
    _categoryRestored = false;
    _catalogChanged();
    emit genreColoursChanged();
    emit previewEnabledChanged();
}

// Prefers the catalogue state's time, so the grid and the catalogue agree on what is on now. The
// system time serves only without a state.
qint64 GuideController::_readNow() const {
    return _state ? _state->catalogState()->now().toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch();
}

void GuideController::_catalogChanged() {
    const QList<StreamCategory> none;
    // The two fixed entries come before the catalogue's categories, which therefore start at index
    // 2. A name such as "News;Sport" is shown as "News · Sport".
    _categories->setEntries(
        {tr("★ Favorites"), tr("All channels")},
        _state ? _state->catalogState()->catalog().liveCategories : none,
        [](const QString& name) { return QString(name).replace(QLatin1Char(';'), QStringLiteral(" · ")); });
    // The category last chosen, once its entry exists (the first catalogue to show).
    const bool first = !_categoryRestored;
    // An empty catalogue does not use up the restoring: the remembered category would not be found
    // yet, and the choice would fall back to all channels.
    if (first && _state && !_state->catalogState()->catalog().liveChannels.isEmpty()) {
        _categoryRestored = true;
        _categories->pick(_rememberedCategory());
    }
    _rebuildRows(!first);
}

// The stored text is "all", "favorites" or "category:" with an id. From "category:12" the id 12 is
// looked for among the entries from index 2 on. Anything missing or unknown gives all channels,
// and the stored text is left as it is.
int GuideController::_rememberedCategory() const {
    Preferences* store = _state ? _state->preferences()->store() : nullptr;
    const std::optional<QString> saved = store ? store->textValue(categoryKey) : std::nullopt;
    if (!saved || *saved == QLatin1String("all"))
        return allChannelsEntry;
    if (*saved == QLatin1String("favorites"))
        return favoritesEntry;
    const QLatin1String prefix("category:");
    if (!saved->startsWith(prefix))
        return allChannelsEntry;
    const QString id = saved->mid(prefix.size());
    for (int index = 2; index < _categories->labels().size(); ++index) {
        if (_categories->categoryIdOf(index) == id)
            return index;
    }
    return allChannelsEntry;
}

void GuideController::_rememberCategory() {
    Preferences* store = _state ? _state->preferences()->store() : nullptr;
    if (!store)
        return;
    // A category is saved by its id and not by its index, which can shift when the catalogue's
    // list changes.
    const int index = _categories->index();
    const QString value = index == favoritesEntry ? QStringLiteral("favorites")
                          : index == allChannelsEntry
                              ? QStringLiteral("all")
                              : QStringLiteral("category:") + _categories->selectedCategoryId();
    store->setText(categoryKey, value);
}

void GuideController::pickCategory(int index) {
    // A refused index stops here, so nothing is stored and the rows and the focus stay.
    if (!_categories->pick(index))
        return;
    _rememberCategory();
    // The focus is not carried over: a newly picked category opens at the row that _openingRow
    // finds.
    _rebuildRows(false);
}

int GuideController::_openingRow() const {
    // The channel the grid played last, else the last live channel watched, else the first.
    Preferences* store = _state ? _state->preferences()->store() : nullptr;
    // A stored channel that is not among the current rows is passed over, and the search goes on
    // in the watch history.
    if (const std::optional<QString> played = store ? store->textValue(playedChannelKey) : std::nullopt) {
        if (const int row = _rows.rowOf(*played); row >= 0)
            return row;
    }
    if (_state) {
        for (const WatchHistoryEntry& entry : _state->library()->history()) {
            if (!entry.isLive)
                continue;
            const QString raw = _state->library()->rawKeyOf(entry);
            if (raw.startsWith(QLatin1String("live:"))) {
                // Drops the five characters of "live:", so "live:42" is looked up as "42". The
                // first history entry with a row in this category wins.
                if (const int row = _rows.rowOf(raw.mid(5)); row >= 0)
                    return row;
            }
        }
    }
    return 0;
}

// Replaces the rows and then restores or chooses the focus. The steps depend on each other: the
// old channel id is taken first, the rows are reset next, the navigator is opened on them, and the
// signals follow once all is consistent.
void GuideController::_rebuildRows(bool keepFocus) {
    const GuideFocus before = _navigator.focus();
    // Has to be read before the reset, since the row number may mean another channel afterwards.
    const QString focusedId =
        before.row >= 0 && before.row < _rows.rowCount() ? _rows.channel(before.row).streamId : QString();
    _nowMs = _readNow();
    if (!_state) {
        _rows.reset({}, std::nullopt, {}, guideSpanOf({}, _nowMs));
    } else {
        const CatalogSnapshot& catalog = _state->catalogState()->catalog();
        // Left unset for all channels. For any other entry it is set, and it may stay empty, which
        // keeps a category without channels apart from the full list.
        std::optional<std::vector<qsizetype>> picked;
        const int index = _categories->index();
        if (index != allChannelsEntry) {
            picked.emplace();
            const QString categoryId = _categories->selectedCategoryId();
            // Collects positions in the catalogue's list, in ascending order, so the rows keep the
            // catalogue's channel order.
            for (qsizetype i = 0; i < catalog.liveChannels.size(); ++i) {
                const LiveChannelItem& channel = catalog.liveChannels.at(i);
                if (index == favoritesEntry ? _state->library()->isFavorite(channelKey(channel))
                                            : channel.categoryId == categoryId)
                    picked->push_back(i);
            }
        }
        _rows.reset(catalog.liveChannels, std::move(picked), catalog.guide,
                    guideSpanOf(catalog.guide, _nowMs));
    }
    const GuideView viewBefore = _navigator.view();
    // The result is -1 when the focus is not to be kept, when nothing was focused, or when the
    // channel is gone; all three open the grid afresh.
    const int keptRow = keepFocus && !focusedId.isEmpty() ? _rows.rowOf(focusedId) : -1;
    if (keptRow >= 0) {
        // The same channel at the same time, where the catalogue still has it.
        _navigator.open(keptRow, _nowMs);
        // Opening alone would put the focus at the present, so the time held before is set again
        // afterwards.
        _navigator.focusAt(keptRow, before.keptMs);
    } else {
        _navigator.open(_openingRow(), _nowMs);
    }
    const QStringList days = guideDayLabels(_rows.span().startMs, _rows.span().stopMs, _nowMs);
    if (days != _dayLabels) {
        _dayLabels = days;
        emit daysChanged();
    }
    // Raised before the signal, so a handler that reads the revision finds the new number.
    ++_rowsRevision;
    emit rowsChanged();
    // Forced, because the tiles made so far belong to the old rows even if their time window still
    // fits.
    _updateTileWindow(true);
    emit nowChanged();
    _afterMove(before, viewBefore);
    // _afterMove signals the focus only if its value differs. The same row and slot may now stand
    // for another channel or title, so this signal goes out in any case.
    emit focusChanged();
}

QString GuideController::emptyText() const {
    if (_rows.rowCount() > 0)
        return {};
    return _categories->index() == favoritesEntry ? tr("Hold OK on a channel to add it here.")
                                                  : tr("No channels");
}

void GuideController::setWindow(int visibleRows, double visibleMs) {
    // The width is cut to whole milliseconds before comparing, so a change of a fraction causes no
    // work.
    if (visibleRows == _navigator.visibleRows() && qint64(visibleMs) == _navigator.visibleMs())
        return;
    const GuideFocus before = _navigator.focus();
    const GuideView viewBefore = _navigator.view();
    const bool wider = qint64(visibleMs) != _navigator.visibleMs();
    _navigator.resize(visibleRows, qint64(visibleMs));
    // A new width changes the size of the tile window itself, so it is remade even where the old
    // one still covers the view.
    if (wider)
        _updateTileWindow(true);
    _afterMove(before, viewBefore);
}

void GuideController::_updateTileWindow(bool force) {
    // Tiles are made for a window three screens wide around the one shown, so that most
    // steps along time move the tiles (a binding) rather than remake them.
    const qint64 view = _navigator.view().startMs;
    const qint64 width = _navigator.visibleMs();
    // With a view from 12:00 and a width of two hours the tiles run from 10:00 to 16:00. They are
    // kept while the view starts between 10:00 and 14:00, and remade around it after that.
    if (!force && view >= _tilesFromMs && view + width <= _tilesToMs)
        return;
    _tilesFromMs = view - width;
    _tilesToMs = view + 2 * width;
    emit tilesChanged();
}

void GuideController::tilesOf(int row, std::vector<GuideSlot>& out) const {
    // An invalid row leaves the caller's vector as it was.
    if (row < 0 || row >= _rows.rowCount())
        return;
    // Uses the wider tile window and not the visible part, so tiles just outside the view exist
    // before it moves to them.
    _rows.timeline(row).slotsBetween(_tilesFromMs, _tilesToMs, out);
}

bool GuideController::_apply(GuideMove move) {
    // Copies, because the navigator changes its focus and view in place and _afterMove needs the
    // old values to compare.
    const GuideFocus before = _navigator.focus();
    const GuideView viewBefore = _navigator.view();
    // The timer's value may be up to one step old, so a jump to now reads the time first.
    if (move == GuideMove::now)
        _nowMs = _readNow();
    const bool moved = _navigator.apply(move, _nowMs);
    _afterMove(before, viewBefore);
    return moved;
}

// The common end of every change of focus or view. The tile window is updated before viewChanged,
// so handlers find tiles that cover the new view. The preview is told even if nothing moved,
// because _nowMs may have changed.
void GuideController::_afterMove(const GuideFocus& focusBefore, const GuideView& viewBefore) {
    if (_navigator.view() != viewBefore) {
        _updateTileWindow(false);
        emit viewChanged();
    }
    if (_navigator.focus() != focusBefore) {
        emit focusChanged();
        emit detailProgressChanged();
    }
    _updatePreviewFocus();
}

void GuideController::_updatePreviewFocus() {
    const GuideFocus& focus = _navigator.focus();
    // Only a slot that is on now leads to a preview; a past or coming programme reports no
    // channel. A gap that contains now still counts, as its channel can be played.
    if (focus.row < 0 || !focus.slot.contains(_nowMs))
        _preview->focusChanged(std::nullopt);
    else
        _preview->focusChanged(channelKey(_rows.channel(focus.row)));
}

void GuideController::_onNowStep() {
    _nowMs = _readNow();
    emit nowChanged();
    emit detailProgressChanged();
    // The programme under the focus may have begun or ended: the preview follows.
    _updatePreviewFocus();
}

QString GuideController::channelName(int row) const {
    return row >= 0 && row < _rows.rowCount() ? _rows.channel(row).name : QString();
}

QString GuideController::channelLogo(int row) const {
    return row >= 0 && row < _rows.rowCount() ? _rows.channel(row).logoUrl : QString();
}

bool GuideController::channelIsFavorite(int row) const {
    return _state && row >= 0 && row < _rows.rowCount() &&
           _state->library()->isFavorite(channelKey(_rows.channel(row)));
}

QString GuideController::detailTitle() const {
    const GuideFocus& focus = _navigator.focus();
    if (focus.row < 0)
        return {};
    const EpgProgramItem* programme = _rows.timeline(focus.row).programme(focus.slot);
    // A gap has no programme behind its slot and gets a general title.
    return programme ? programme->title : guideGapTitle();
}

QString GuideController::detailChannel() const {
    return channelName(_navigator.focus().row);
}

QString GuideController::detailTime() const {
    const GuideFocus& focus = _navigator.focus();
    if (focus.row < 0)
        return {};
    return guideTimeRange(focus.slot.startMs, focus.slot.stopMs, _nowMs);
}

// Gives the elapsed part from 0 to 1, or -1 where there is nothing to measure: no focus, a gap, or
// a programme not on now. From 20:00 to 21:00, at 20:15, it is 0.25.
double GuideController::detailProgress() const {
    const GuideSlot& slot = _navigator.focus().slot;
    if (_navigator.focus().row < 0 || slot.isGap() || !slot.contains(_nowMs))
        return -1;
    return double(_nowMs - slot.startMs) / double(slot.stopMs - slot.startMs);
}

// Finds the last day that starts at or before the time the focus holds. With days starting Monday,
// Tuesday and Wednesday, Tuesday 15:00 gives 1; a time before the first start gives 0.
int GuideController::dayIndex() const {
    const QList<qint64> starts = guideDayStarts(_rows.span().startMs, _rows.span().stopMs);
    const qint64 kept = _navigator.focus().keptMs;
    int index = 0;
    for (int i = 0; i < starts.size(); ++i) {
        if (starts.at(i) <= kept)
            index = i;
    }
    return index;
}

void GuideController::pickDay(int index) {
    const QList<qint64> starts = guideDayStarts(_rows.span().startMs, _rows.span().stopMs);
    if (index < 0 || index >= starts.size())
        return;
    // The same time of day on the day picked.
    const qint64 kept = _navigator.focus().keptMs;
    // Counts local calendar dates instead of dividing milliseconds, so a day of 23 or 25 hours at
    // a clock change still counts as one. From the 3rd to the 5th it is 2, hence two steps forward
    // below.
    const int days = int(QDateTime::fromMSecsSinceEpoch(kept).date().daysTo(
        QDateTime::fromMSecsSinceEpoch(starts.at(index)).date()));
    for (int i = 0; i < std::abs(days); ++i)
        _apply(days < 0 ? GuideMove::dayBack : GuideMove::dayForward);
}

void GuideController::tapAt(int row, double t) {
    const GuideFocus before = _navigator.focus();
    const GuideView viewBefore = _navigator.view();
    _navigator.focusAt(row, qint64(t));
    _afterMove(before, viewBefore);
}

void GuideController::scrollBy(int rows, double ms) {
    const GuideFocus before = _navigator.focus();
    const GuideView viewBefore = _navigator.view();
    _navigator.scrollTo({viewBefore.topRow + rows, viewBefore.startMs + qint64(ms)});
    _afterMove(before, viewBefore);
}

void GuideController::activate() {
    const GuideFocus& focus = _navigator.focus();
    if (focus.row < 0)
        return;
    // Read again at the moment of the press, since the focused programme may have ended after the
    // last timer step.
    _nowMs = _readNow();
    // Catch-up is not known for any channel yet: a past programme shows its details.
    switch (guideActionFor(focus.slot, _nowMs, false)) {
    case GuideAction::playLive: {
        // The preview lets go of the player first: one connection at a time.
        _preview->release();
        // Stored so that _openingRow can return to this channel the next time the grid opens
        // afresh.
        if (Preferences* store = _state ? _state->preferences()->store() : nullptr)
            store->setText(playedChannelKey, _rows.channel(focus.row).streamId);
        PlayLauncher::playChannel(_rows.channels(), focus.row);
        break;
    }
    case GuideAction::playCatchUp:
        emit catchUpRequested(focus.row, double(focus.slot.startMs));
        break;
    case GuideAction::showDetails:
        emit detailsRequested();
        break;
    }
}

void GuideController::toggleFavorite() {
    const int row = _navigator.focus().row;
    if (!_state || row < 0)
        return;
    // A copy, because the toggle can rebuild the rows while favourites are shown, and the name is
    // still needed for the message.
    const LiveChannelItem channel = _rows.channel(row);
    const bool added = _state->library()->toggleFavorite(
        LibraryItem{ItemKey::live(channel.streamId), channel.name, channel.logoUrl, channel.streamUrl});
    Snack::instance()->show(
        (added ? tr("%1 added to favorites") : tr("%1 removed from favorites")).arg(channel.name));
}

QString GuideController::clockText(double t) const {
    return guideClock(qint64(t));
}

void GuideController::setGenreColours(bool on) {
    if (on == _genreColours)
        return;
    _genreColours = on;
    GuideSettings::write(_state, genreColoursKey, on);
    emit genreColoursChanged();
}

void GuideController::setPreviewEnabled(bool on) {
    // An unchanged value is neither written to the store nor signalled.
    if (on == _previewEnabled)
        return;
    _previewEnabled = on;
    GuideSettings::write(_state, previewSettingKey, on);
    _preview->setEnabled(on);
    emit previewEnabledChanged();
}

void GuideController::setCovered(bool covered) {
    if (covered == _covered)
        return;
    _covered = covered;
    _preview->setOtherStreamPlaying(covered);
    // Once uncovered, the policy is given the current focus again, so the preview can resume
    // without a key press.
    if (!covered)
        _updatePreviewFocus();
    emit coveredChanged();
    emit previewChanged();
}

// Returns whether the key was used up here; false hands it on to whatever surrounds the grid.
bool GuideController::remoteKey(RemoteKey key, KeyPhase phase) {
    if (key == RemoteKey::Ok) {
        // OK acts on release; its first repeat is the hold (the favourite). A release
        // whose press began elsewhere does nothing.
        if (phase == KeyPhase::Press) {
            _okDown = true;
            _okHeld = false;
        } else if (phase == KeyPhase::Repeat && _okDown && !_okHeld) {
            // Marks the hold, so further repeats do not toggle again and the release does not
            // activate. Press, repeat, repeat, release toggles once; press, release activates.
            _okHeld = true;
            toggleFavorite();
        } else if (phase == KeyPhase::Release) {
            const bool act = _okDown && !_okHeld;
            // Cleared before activate runs, so the key state is already at rest when another
            // screen opens.
            _okDown = false;
            if (act)
                activate();
        }
        return true;
    }
    // Movement happens on press and on each repeat, so a held key keeps moving and its release has
    // nothing to do.
    if (phase == KeyPhase::Release)
        return false;
    std::optional<GuideMove> move;
    switch (key) {
    case RemoteKey::Left:
        move = GuideMove::left;
        break;
    case RemoteKey::Right:
        move = GuideMove::right;
        break;
    case RemoteKey::Up:
        move = GuideMove::up;
        break;
    case RemoteKey::Down:
        move = GuideMove::down;
        break;
    case RemoteKey::ChannelUp:
        move = GuideMove::pageUp;
        break;
    case RemoteKey::ChannelDown:
        move = GuideMove::pageDown;
        break;
    case RemoteKey::Play:
    case RemoteKey::PlayPause:
        move = GuideMove::now;
        break;
    case RemoteKey::Rewind:
        move = GuideMove::dayBack;
        break;
    case RemoteKey::FastForward:
        move = GuideMove::dayForward;
        break;
    default:
        return false;
    }
    // The switch has either set a move or returned, so the optional holds a value here.
    const bool moved = _apply(*move);
    // Up from the first channel and Left from the guide's first tile go on to what is
    // around the grid (the categories, the rail).
    if (!moved && (move == GuideMove::up || move == GuideMove::left))
        return false;
    // Other keys count as used even at an edge, so Down on the last row or Right at the end does
    // not leave the grid.
    return true;
}

} // namespace kivo
