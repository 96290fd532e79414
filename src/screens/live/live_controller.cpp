/*
 * Feeds a page of live channels from the catalogue state. A category pick or a catalogue change
 * sets the filter model, and its row signals lead to _updateInfo, which alone decides the channel
 * of the information panel and refills the guide for it. Rows that come from the view count within
 * the filtered model, so channelAt maps them to source rows before a channel is read. A timer
 * moves the present moment on, independently of those changes. The controller can exist without a
 * state, so methods test _state before they read through it.
 */
#include "live_controller.h"

#include "base/detached_task.h"
#include "data/iptv_models.h"
#include "player/screen/play_launcher.h"
#include "screens/common/category_entries.h"
#include "screens/common/snack.h"
#include "state/app_state.h"

#include <QPointer>
#include <algorithm>

namespace kivo {

namespace {

// Built from the stream id, so the focused channel is found again after a sort or a reload has
// moved it to another row.
QString channelKey(const LiveChannelItem& channel) {
    return ItemKey::live(channel.streamId).text();
}

} // namespace

LiveController::LiveController(QObject* parent)
    : ScreenController(parent), _clock(&Clock::system()), _channels(new CategoryFilterModel(this)),
      _guide(new GuideRowsModel(this)), _categories(new CategoryEntries(allChannelsEntry, this)) {
    connect(_categories, &CategoryEntries::labelsChanged, this, &LiveController::categoryLabelsChanged);
    connect(_categories, &CategoryEntries::indexChanged, this, &LiveController::categoryIndexChanged);
    // The count decides whether emptyText has anything to say, and the first row, the panel's
    // fallback, may now be another channel.
    connect(_channels, &CategoryFilterModel::countChanged, this, [this] {
        emit emptyTextChanged();
        _updateInfo();
    });
    // A reordering or a row that changed places moves the first channel too.
    connect(_channels, &QAbstractItemModel::modelReset, this, &LiveController::_updateInfo);
    connect(_channels, &QAbstractItemModel::layoutChanged, this, &LiveController::_updateInfo);
    connect(_channels, &QAbstractItemModel::rowsInserted, this, &LiveController::_updateInfo);
    connect(_channels, &QAbstractItemModel::rowsRemoved, this, &LiveController::_updateInfo);
    connect(_guide, &RowListModel::countChanged, this, &LiveController::guideEmptyTextChanged);
    setClock(Clock::system());
}

LiveController::~LiveController() = default;

// Only a pointer to the clock is kept, so the clock must outlive its use here. Assigning the new
// timer destroys the one before, which leaves a single timer driving _onTick.
void LiveController::setClock(Clock& clock) {
    _clock = &clock;
    _refreshTimer = _clock->makeTimer([this] { _onTick(); });
    _refreshTimer->start(refreshInterval, true);
}

// The models get their new source before _catalogChanged runs, because the filter applied there
// works on that source. Without a state both are detached.
void LiveController::followState() {
    _channels->setSourceModel(_state ? _state->catalogState()->channels() : nullptr);
    _guide->setCatalog(_state ? _state->catalogState() : nullptr);
    if (_state) {
        connect(_state->catalogState(), &CatalogState::catalogChanged, this,
                &LiveController::_catalogChanged);
        connect(_state->catalogState(), &CatalogState::epgLoadingChanged, this,
                &LiveController::guideEmptyTextChanged);
    }
    _catalogChanged();
}

QStringList LiveController::categoryLabels() const {
    return _categories->labels();
}

int LiveController::categoryIndex() const {
    return _categories->index();
}

void LiveController::_catalogChanged() {
    const QList<StreamCategory> none;
    // The fixed labels must stand in the order of favoritesEntry (0) and allChannelsEntry (1). The
    // function changes a copy of the name: "Sports;News" is shown as "Sports · News".
    _categories->setEntries(
        {tr("★ Favorites"), tr("All channels")},
        _state ? _state->catalogState()->catalog().liveCategories : none,
        [](const QString& name) { return QString(name).replace(QLatin1Char(';'), QStringLiteral(" · ")); });
    _applyFilter();
}

void LiveController::pickCategory(int index) {
    if (!_categories->pick(index))
        return;
    _applyFilter();
    // Needed besides the count signal: going from an empty category to empty favourites leaves the
    // count at 0 but changes the wording.
    emit emptyTextChanged();
}

// Both settings are written each time, since either may be left over from the entry before.
void LiveController::_applyFilter() {
    _channels->setFavoritesOnly(_categories->index() == favoritesEntry);
    _channels->setCategoryId(_categories->selectedCategoryId());
    _updateInfo();
}

QString LiveController::emptyText() const {
    if (_channels->count() > 0)
        return {};
    return _categories->index() == favoritesEntry ? tr("Hold OK on a channel to add it here.")
                                                  : tr("No channels");
}

// Walks the catalogue instead of the filtered model, so an entry can be asked for without being
// selected.
QList<LiveChannelItem> LiveController::channelsFor(int index) const {
    QList<LiveChannelItem> result;
    if (!_state)
        return result;
    const QString categoryId = _categories->categoryIdOf(index);
    for (const LiveChannelItem& channel : _state->catalogState()->catalog().liveChannels) {
        // Three cases: index 0 asks the library, index 1 takes every channel, and otherwise the
        // category id has to match.
        if (index == favoritesEntry ? _state->library()->isFavorite(channelKey(channel))
                                    : index == allChannelsEntry || channel.categoryId == categoryId)
            result.append(channel);
    }
    return result;
}

std::optional<LiveChannelItem> LiveController::channelAt(int row) const {
    const int sourceRow = _channels->sourceRow(row);
    if (!_state || sourceRow < 0)
        return std::nullopt;
    const QList<LiveChannelItem>& all = _state->catalogState()->channels()->channels();
    // Guards against a mapped row that lies beyond the end of the source's list.
    if (sourceRow >= all.size())
        return std::nullopt;
    return all.at(sourceRow);
}

void LiveController::focusChannel(int row) {
    const std::optional<LiveChannelItem> channel = channelAt(row);
    if (!channel)
        return;
    // An invalid row has returned above, so the last valid focus stays remembered.
    _focusedKey = channelKey(*channel);
    _updateInfo();
}

void LiveController::_updateInfo() {
    // The focused channel while it is in the list, else the list's first channel.
    // Looked up through the model's key index: a walk over the rows costs a whole
    // list of 30 000 channels for every change of the list.
    std::optional<LiveChannelItem> shown;
    // The key is kept when the filter hides its channel: the panel falls back to the first row,
    // and returns to the focused channel once that is listed again.
    if (_state && !_focusedKey.isEmpty()) {
        ChannelListModel* source = _state->catalogState()->channels();
        const QModelIndex row = _channels->mapFromSource(source->index(source->rowOf(_focusedKey)));
        if (row.isValid())
            shown = channelAt(row.row());
    }
    if (!shown)
        shown = channelAt(0);
    // One change of the list can bring several signals here. Stopping at an equal channel avoids
    // refilling the guide and asking for listings again; two empty values count as equal too.
    if (shown == _info)
        return;
    // Stored before the guide is touched, because _showArchive and guideEmptyText, which the
    // guide's count signal can trigger, both read it.
    _info = shown;
    _guide->setEpgChannelId(_info ? _info->epgChannelId : QString());
    _showArchive();
    emit infoChannelChanged();
    emit guideEmptyTextChanged();
}

void LiveController::_showArchive() {
    if (!_state || !_info || !_info->archive.exists()) {
        // Clears what the previous channel may have left in the guide.
        _guide->setArchive(0, {});
        return;
    }
    const QPointer<CatchupService> catchup(&_state->catchup());
    const LiveChannelItem channel = *_info;
    // The guide keeps this function, so it holds a copy of the channel and a guarded pointer: it
    // answers false once the service is gone.
    _guide->setArchive(pastProgrammesShown, [catchup, channel](const EpgProgramItem& programme) {
        return catchup && catchup->isPlayable(channel, {programme.start, programme.stop, {}, std::nullopt});
    });
    // The provider's own listing says which programmes it keeps: asked once per channel a
    // session, the marks follow when it comes.
    if (channel.archive.effectiveMode() == ArchiveMode::xtream && !catchup->cachedListings(channel.streamId))
        startDetached(_takeListing(catchup, channel));
}

// The arguments are taken by value because the coroutine outlives the call that started it.
QCoro::Task<void> LiveController::_takeListing(QPointer<CatchupService> catchup, LiveChannelItem channel) {
    // Taken before the wait, during which the controller may be destroyed.
    const QPointer<LiveController> self(this);
    co_await catchup->archiveListings(channel);
    // If the panel moved from channel A to B during the wait, the answer for A must not refresh
    // the guide of B. self is tested first, as _info is a member.
    if (self && _info && _info->streamId == channel.streamId)
        _guide->archiveChanged();
}

bool LiveController::infoHasCatchup() const {
    return _info && _info->archive.exists();
}

QString LiveController::infoTitle() const {
    return _info ? _info->name : QString();
}

QString LiveController::infoLogoUrl() const {
    return _info ? _info->logoUrl : QString();
}

// Depends on the shown channel, the guide's row count and the loading flag; a change of any of
// them emits guideEmptyTextChanged.
QString LiveController::guideEmptyText() const {
    if (!_info || _guide->rowCount() > 0)
        return {};
    return _state && _state->catalogState()->epgLoading() ? tr("Loading the TV guide…")
                                                          : tr("No guide data for this channel");
}

bool LiveController::play(int row) {
    if (row < 0 || row >= _channels->count())
        return false;
    QList<LiveChannelItem> list;
    for (int i = 0; i < _channels->count(); ++i) {
        if (std::optional<LiveChannelItem> channel = channelAt(i))
            list.append(*channel);
    }
    // row also serves as the index into list, so a skipped channel would shift it: with five rows
    // and row 1 missing, index 3 would start row 4.
    if (list.size() != _channels->count())
        return false;
    PlayLauncher::playChannel(list, row);
    return true;
}

void LiveController::toggleFavorite(int row) {
    // A copy, so the name is still there for the message when the toggle takes the row out of the
    // favourites list.
    const std::optional<LiveChannelItem> channel = channelAt(row);
    if (!_state || !channel)
        return;
    const bool added = _state->library()->toggleFavorite(
        LibraryItem{ItemKey::live(channel->streamId), channel->name, channel->logoUrl, channel->streamUrl});
    Snack::instance()->show(
        (added ? tr("%1 added to favorites") : tr("%1 removed from favorites")).arg(channel->name));
}

void LiveController::_onTick() {
    // Moving the moment on changes the now/next roles and the guide rows in place.
    if (_state)
        _state->catalogState()->refreshNowNext();
    // Comes after the state's moment has moved, since bindings that follow the tick call
    // progressOf again, which reads that moment.
    ++_tick;
    emit tickChanged();
}

// From 20:00 to 21:00, at 20:15, this gives 900 / 3600 = 0.25. Moments before the start give 0 and
// after the end 1; a stop at or before the start gives -1.
double LiveController::progressOf(const QDateTime& start, const QDateTime& stop) const {
    const qint64 length = start.secsTo(stop);
    if (length < 1)
        return -1;
    const QDateTime now = _state ? _state->catalogState()->now() : _clock->wallTime();
    return std::clamp(static_cast<double>(start.secsTo(now)) / static_cast<double>(length), 0.0, 1.0);
}

} // namespace kivo
