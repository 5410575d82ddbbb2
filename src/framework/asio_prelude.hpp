#pragma once
// Include this before any Boost.Asio header: Boost 1.74's awaitable.hpp uses
// std::exchange without including <utility>, which GCC 12 rejects.
#include <utility>

#include <boost/asio.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace velbrook {
namespace asio = boost::asio;
}
