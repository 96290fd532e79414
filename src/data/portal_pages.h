#pragma once

#include "data/portal_answers.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <coroutine>
#include <deque>
#include <exception>
#include <optional>
#include <vector>

namespace kivo::portal {

// Coroutines waiting for something another one does (a page queued, a new token): each
// goes on, from the event loop, once wakeAll() is called. (A signal awaiter would be
// resumed again by a second emission before it was gone.)
class Waiters : public QObject {
public:
    struct Wait {
        Waiters* waiters;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting) { waiters->_waiting.push_back(waiting); }
        void await_resume() const noexcept {}
    };
    Wait wait() { return Wait{this}; }
    void wakeAll();

private:
    std::vector<std::coroutine_handle<>> _waiting;
};

// The pages of a portal's film lists still to fetch, and what came back, for a few
// fetchers at once: each takes the next page when it is done with one, so a slow page
// holds only its own fetcher. A category's first page tells how many more it has.
class PageQueue {
public:
    struct Job {
        qsizetype category = 0; // index into the categories
        int page = 1;
    };

    explicit PageQueue(QList<Genre> categories);

    const QList<Genre>& categories() const { return _categories; }
    std::optional<Job> next();
    // Nothing is queued and no first page is still out (which could queue more).
    bool finished() const { return _jobs.empty() && _firstPagesOut == 0; }
    // Files a page's answer (none: it failed or was no list) and queues the category's
    // other pages after its first.
    void done(const Job& job, std::optional<VodPage> page);
    // A fetcher's failure that ends the whole load (an answer over its cap): nothing more
    // is handed out, and every fetcher stops.
    void abandon(std::exception_ptr failure);
    const std::exception_ptr& failure() const { return _failure; }
    // Films and series in category order, each category's pages in order; an item listed
    // again is left out.
    VodPage collected() const;

    // Awaited by a fetcher that found nothing to take while first pages are still out:
    // it goes on once done() or abandon() changed something.
    Waiters::Wait change() { return _changes.wait(); }

private:
    Waiters _changes;
    QList<Genre> _categories;
    std::deque<Job> _jobs;
    qsizetype _firstPagesOut = 0;
    std::exception_ptr _failure;
    QList<QList<std::optional<VodPage>>> _pages; // per category, per page
};

} // namespace kivo::portal
