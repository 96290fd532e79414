#pragma once

#include <chrono>

namespace kivo {

// How long a client of the phone server may take to send its request, and to take the
// answer. A phone on the home network sends its whole request at once.
struct RequestLimits {
    std::chrono::milliseconds idle{3000};   // between two pieces of a request
    std::chrono::milliseconds total{10000}; // for the whole request, from the connection's start
    std::chrono::milliseconds write{5000};  // for each piece of the answer to go out
    std::chrono::milliseconds linger{1000}; // draining what a client still sends after the answer
};

} // namespace kivo
