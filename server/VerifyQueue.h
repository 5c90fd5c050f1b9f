#pragma once
// The fairness rule of the queue of submissions waiting for verification, which lives in the
// board's database and is shared by every instance on it: one client address holds at most a few
// waiting submissions, and when the queue is full a newcomer takes the place of the newest
// submission of the address with the most waiting, never of an address with fewer than its own.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace lbserver {

struct WaitingSubmission {
    std::string ticketId;
    std::string client;  // The address that took the ticket.
};

struct QueueBounds {
    size_t capacity = 32;   // Submissions waiting at most (not counting those being verified).
    size_t perAddress = 2;  // Of them, from one client address.
};

enum class Admission { Room, AddressFull, QueueFull };

struct AdmissionPlan {
    Admission admission = Admission::Room;
    std::optional<std::string> evicted;  // The submission that gives up its place, when the queue is full.
};

// Whether a submission of `client` may join `waiting` (in arrival order), and whose place it takes.
AdmissionPlan PlanAdmission(std::span<const WaitingSubmission> waiting, const std::string& client,
                            const QueueBounds& bounds);

// How a submission came out of VerifiedStore::Enqueue.
struct Enqueued {
    Admission admission = Admission::Room;  // Not Room: nothing changed.
    bool queued = false;                    // False with Room: the ticket was not started (any more).
    std::optional<std::string> evicted;     // The submission whose ticket is started again for it.
};

// A store's Enqueue inside its transaction: `submit` makes the started ticket queued (false when it
// was not started), `unqueue` gives the evicted submission's ticket back (false when it was no
// longer queued).
Enqueued EnqueueFairly(std::span<const WaitingSubmission> waiting, const std::string& client, const QueueBounds& bounds,
                       const std::function<bool()>& submit, const std::function<bool(const std::string&)>& unqueue);

}  // namespace lbserver
