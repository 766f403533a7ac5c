#pragma once

#include <atomic>
#include <cstdint>

#include "link/instrument_link.h"

// How a resynchronisation of the line ended.
enum class ResyncResult {
    InStep, // the instrument confirmed it: the next reply answers the next request
    NoConfirmation, // the line never went quiet, or the identity never came back within the bounds
    Broken, // the connection is gone
};

// Bounds of one resynchronisation. The identity query is confirmed only by a reply whose first
// field is the maker's name; any other line is a late reply of an earlier request and is thrown
// away. An instrument answers in order, so once its identity has come back nothing earlier can.
struct ResyncBounds {
    int QuietMs = 50; // the line must be silent this long before the identity is asked for
    int ConfirmMs = 1000; // silence allowed while waiting for the identity
    int TotalMs = 5000; // the whole resynchronisation, floods included
    // Cleared by whoever wants the resynchronisation given up (a Stop): seen between waits.
    const std::atomic<bool>* Running = nullptr;
};

// After a reply went missing the link is out of step: a reply may still be on its way and would be
// taken for the answer to whatever is asked next. This discards input until the line has been quiet,
// asks for the identity ("*idn?") and reads until the identity has come back. On InStep the link's
// OutOfStep is cleared and `roundTripMs` holds how long the identity took to come back.
[[nodiscard]] ResyncResult Resynchronise(CInstrumentLink& link, const ResyncBounds& bounds, int& roundTripMs);

// How the confirmation of an exchange ended.
enum class ConfirmResult {
    InStep, // every line read since the exchange began answered what was asked
    Unasked, // a line came that nobody asked for: a reply read in the exchange may be another's; the
             // line is in step again
    NoConfirmation, // the identity never came back within the bounds
    Broken, // the connection is gone
};

// Confirms that the replies of an exchange were its own: the identity is asked for ("*IDN?"), and as
// the instrument answers in order, a line that comes before it (a doubled reply, noise) shows that a
// reply read in the exchange may have been that line. `unaskedBefore` is the link's Unasked count
// when the exchange began: a line thrown away meanwhile makes the exchange as doubtful. A silent line
// is resynchronised (Unasked when that succeeds: the exchange still lost a reply).
[[nodiscard]] ConfirmResult ConfirmInStep(CInstrumentLink& link, const ResyncBounds& bounds, uint32_t unaskedBefore);
