#include "data/portal_pages.h"

#include <QSet>

namespace kivo::portal {

PageQueue::PageQueue(QList<Genre> categories) : _categories(std::move(categories)) {
    _pages.resize(_categories.size());
    for (qsizetype i = 0; i < _categories.size(); ++i)
        _jobs.push_back(Job{i, 1});
    _firstPagesOut = _categories.size();
}

std::optional<PageQueue::Job> PageQueue::next() {
    if (_jobs.empty())
        return std::nullopt;
    const Job job = _jobs.front();
    _jobs.pop_front();
    return job;
}

void PageQueue::done(const Job& job, std::optional<VodPage> page) {
    if (_failure)
        return;
    QList<std::optional<VodPage>>& pages = _pages[job.category];
    if (job.page == 1) {
        --_firstPagesOut;
        const int count = page && page->isList ? pageCount(*page) : 1;
        pages.resize(count);
        for (int more = 2; more <= count; ++more)
            _jobs.push_back(Job{job.category, more});
    }
    if (job.page - 1 < pages.size())
        pages[job.page - 1] = std::move(page);
    _changes.wakeAll();
}

void Waiters::wakeAll() {
    for (const std::coroutine_handle<> waiting : std::exchange(_waiting, {}))
        QMetaObject::invokeMethod(
            this, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
}

void PageQueue::abandon(std::exception_ptr failure) {
    if (!_failure)
        _failure = std::move(failure);
    _jobs.clear();
    _firstPagesOut = 0;
    _changes.wakeAll();
}

VodPage PageQueue::collected() const {
    // A film listed in two categories (or on two pages, as a list shifts while it is
    // read) is one film: favourites and watch positions are keyed by its id.
    VodPage all;
    QSet<QString> movieIds;
    QSet<QString> seriesIds;
    for (const QList<std::optional<VodPage>>& pages : _pages) {
        for (const std::optional<VodPage>& page : pages) {
            if (!page || !page->isList)
                continue;
            all.isList = true;
            for (const VodMovieItem& movie : page->movies) {
                if (!movieIds.contains(movie.streamId)) {
                    movieIds.insert(movie.streamId);
                    all.movies.append(movie);
                }
            }
            for (const SeriesItem& series : page->series) {
                if (!seriesIds.contains(series.seriesId)) {
                    seriesIds.insert(series.seriesId);
                    all.series.append(series);
                }
            }
        }
    }
    return all;
}

} // namespace kivo::portal
