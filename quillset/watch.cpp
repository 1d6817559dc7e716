// The held jobs followed through the server's news; see watch.h.
//
// Every job already waiting is announced first, as joining its list, so
// that a script sees each waiting job once before it leaves. After that
// the server's events name the jobs to read again, one Get-Job-Attributes
// each; the whole listing is read only when the subscription cannot tell
// (see ippclient/subscription.h).
#include "watch.h"

#include "catalogue.h"
#include "job_entries.h"
#include "json_output.h"
#include "listing.h"
#include "paged_jobs.h"
#include "request.h"
#include "state.h"
#include "terminal.h"

#include <ippclient/request.h>
#include <ippclient/subscription.h>
#include <printserver/jobs.h>
#include <terminal/output.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <poll.h>
#include <unistd.h>

namespace {

using Clock = ippclient::Subscription::Clock;
using printserver::JobWait;

struct watched_job
{
    JobWait wait;
    held_row row;
};

using held_jobs = std::map<int, watched_job>;

volatile std::sig_atomic_t caught_signal = 0;
int write_error = 0; // why standard output could not be written

void on_signal(int number)
{
    caught_signal = number;
}

const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t ending_signals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int number : kEndingSignals)
        sigaddset(&set, number);
    return set;
}

// One line, written at once: a script reads each event as it happens.
// False when standard output is gone.
bool announce(bool joined, JobWait wait, const held_row &row)
{
    const bool to_print = wait == JobWait::Printing;
    if (json_output) {
        const std::string line = json_line(wait_change_json(joined, to_print, row));
        fwrite(line.data(), 1, line.size(), stdout);
    } else {
        const char *list = joined ? (to_print ? _("joined: waiting to be printed")
                                              : _("joined: waiting to be marked"))
                                  : (to_print ? _("left: waiting to be printed")
                                              : _("left: waiting to be marked"));
        printf("%s %s\n", table_row(row).c_str(), list);
    }
    errno = 0;
    if (fflush(stdout) == 0 && !ferror(stdout))
        return true;
    write_error = errno ? errno : EIO;
    return false;
}

// Announces what changed for one job; false when standard output is gone.
bool change(held_jobs &held, int id, JobWait wait, const held_row &row)
{
    const auto known = held.find(id);
    const JobWait before = known == held.end() ? JobWait::None : known->second.wait;
    if (before != wait && before != JobWait::None && !announce(false, before, known->second.row))
        return false;
    if (wait == JobWait::None) {
        if (known != held.end())
            held.erase(known);
        return true;
    }
    held[id] = {wait, row};
    return before == wait || announce(true, wait, row);
}

JobWait wait_of(const job_entry *entry)
{
    return printserver::heldJobWait(entry->state, entry->marked != 0, entry->mac_label);
}

bool take_waiting_job(const job_entry *entry, void *jobs)
{
    const JobWait wait = wait_of(entry);
    if (wait != JobWait::None)
        (*static_cast<held_jobs *>(jobs))[entry->id] = {wait, shown_row_of(entry)};
    return true;
}

// The whole listing read again and compared with what was held: 0, 1 when
// standard output is gone, 2 when the read failed (said).
int read_all(held_jobs &held)
{
    held_jobs now;
    if (read_job_pages(take_waiting_job, &now) != 0)
        return 2;
    for (auto it = held.begin(); it != held.end();) {
        const int id = (it++)->first; // change() may erase it
        if (now.find(id) == now.end() && !change(held, id, JobWait::None, {}))
            return 1;
    }
    // As the tables show them: the jobs to print, then the jobs to mark.
    for (JobWait list : {JobWait::Printing, JobWait::Marking})
        for (const auto &[id, job] : now)
            if (job.wait == list && !change(held, id, job.wait, job.row))
                return 1;
    return 0;
}

// One job read again: as read_all.
int read_one(held_jobs &held, int id)
{
    const ippclient::Result<ippclient::Answer, int> answer = read_held_job(id);
    if (!answer && answer.failure() == 2)
        return 2;
    JobWait wait = JobWait::None;
    held_row row = {};
    if (answer) {
        cups_array_t *entries = split_job_entries(answer.value().get());
        if (auto *entry = static_cast<job_entry *>(cupsArrayFirst(entries))) {
            wait = wait_of(entry);
            row = shown_row_of(entry);
            row.id = id;
        }
        free_job_entries(entries);
    }
    return change(held, id, wait, row) ? 0 : 1;
}

void say(ippclient::WatchStep &step, const ippclient::WatchSettings &settings)
{
    using Notice = ippclient::WatchStep::Notice;
    switch (step.notice) {
    case Notice::None:
        break;
    case Notice::Resubscribed:
        fputs(_("The server had lost the subscription (it has restarted): subscribed again, "
                "the held jobs are read again\n"),
              stderr);
        break;
    case Notice::Refused: {
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(settings.rereadInterval).count();
        fprintf(stderr,
                ngettext("The server refuses subscriptions: the held jobs are read again every "
                         "%lld second\n",
                         "The server refuses subscriptions: the held jobs are read again every "
                         "%lld seconds\n",
                         static_cast<unsigned long>(seconds)),
                static_cast<long long>(seconds));
        break;
    }
    case Notice::Failing:
        fprintf(stderr, _("The server does not answer (%s); asking again\n"),
                printable_text(step.failure.data(), step.failure.size()).c_str());
        break;
    case Notice::Answering:
        fputs(_("The server answers again: the held jobs are read again\n"), stderr);
        break;
    }
}

// Waits until due or a signal, whichever comes first; the signals are let
// in only while waiting, so that none is missed between the check and the
// wait.
void wait_until(Clock::time_point due)
{
    const sigset_t ending = ending_signals();
    sigset_t open;
    sigprocmask(SIG_BLOCK, &ending, &open);
    const auto left = due - Clock::now();
    if (!caught_signal && left > Clock::duration::zero()) {
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        const struct timespec timeout = {static_cast<time_t>(ns / 1000000000),
                                         static_cast<long>(ns % 1000000000)};
        ppoll(nullptr, 0, &timeout, &open);
    }
    sigprocmask(SIG_SETMASK, &open, nullptr);
}

// Ends the process as the signal would have; standard output is flushed
// first.
[[noreturn]] void end_by(int number)
{
    fflush(stdout);
    signal(number, SIG_DFL);
    const sigset_t ending = ending_signals();
    sigprocmask(SIG_UNBLOCK, &ending, nullptr);
    raise(number);
    _exit(128 + number); // not reached
}

} // namespace

int watch_held_jobs()
{
    struct sigaction action = {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    for (int number : kEndingSignals)
        sigaction(number, &action, nullptr);

    const ippclient::WatchSettings settings = ippclient::watchSettings();
    const auto gone_after =
        std::chrono::seconds(ippclient::requestLimitSeconds(connection->timeouts()));
    ippclient::Subscription subscription(*connection, settings);
    held_jobs held;
    bool reread = false;
    // Since when our own reads have failed; max while they do not.
    Clock::time_point reads_failing = Clock::time_point::max();
    int status = 0;

    while (!caught_signal) {
        const Clock::time_point now = Clock::now();
        // A wait cut short by another signal asks nothing early.
        if (now < subscription.due()) {
            wait_until(subscription.due());
            continue;
        }
        ippclient::WatchStep step = subscription.step(now);
        say(step, settings);
        reread = reread || step.reread;
        int read = 0;
        if (reread) {
            read = read_all(held);
            ippclient::releaseFreedMemory();
        } else {
            for (int id : step.jobs)
                if ((read = read_one(held, id)) != 0)
                    break;
        }
        if (read == 1) {
            status = 1; // standard output is gone
            break;
        }
        // A failed read is made good by reading everything at the next step.
        reread = read == 2;
        if (read == 2)
            reads_failing = std::min(reads_failing, now);
        else if (read == 0)
            reads_failing = Clock::time_point::max();

        const Clock::time_point failing =
            std::min(subscription.failingSince().value_or(Clock::time_point::max()), reads_failing);
        if (failing != Clock::time_point::max() && now - failing > gone_after) {
            const unsigned seconds = ippclient::requestLimitSeconds(connection->timeouts());
            fprintf(stderr,
                    ngettext("The server has not answered for %u second; giving up\n",
                             "The server has not answered for %u seconds; giving up\n", seconds),
                    seconds);
            status = 2;
            break;
        }
        wait_until(subscription.due());
    }

    subscription.cancel();
    if (caught_signal)
        end_by(caught_signal);
    if (status == 1) {
        terminal::endOnClosedPipe(write_error);
        return 2; // standard output is in error: the caller says why
    }
    return status;
}
