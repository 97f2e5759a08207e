// The end of a connection as its heartbeat sees it: a finished reader is noticed at the next
// tick, as the peer's silence is, and only then is the writer stopped.
#include <gtest/gtest.h>

#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <future>
#include <thread>

#include "src/collab/net/ws_connection.hpp"
#include "tests/collab/collab_fixture.hpp"

namespace sorvel::collab {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

TEST(ConnectionEnd, APeerThatClosedIsLetGoAtTheNextTick) {
  asio::io_context peer_io;
  tcp::acceptor acceptor(peer_io, {asio::ip::make_address("127.0.0.1"), 0});
  std::thread peer([&] {
    beast::websocket::stream<tcp::socket> ws(acceptor.accept());
    ws.accept();
    beast::error_code ec;
    ws.close(beast::websocket::close_code::normal, ec);
  });

  testing::ManualClock clock;
  ConnectionOptions options;
  options.clock = clock.clock();
  options.clock_poll = 1ms;
  NetRuntime runtime(2);
  auto address = parse_ws_address("ws://127.0.0.1:" + std::to_string(acceptor.local_endpoint().port()) + "/");
  ASSERT_TRUE(address.has_value());
  auto opened = connect_ws(runtime.io(), *address, 10s, options);
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<WsConnection>>(opened));
  auto connection = std::get<std::shared_ptr<WsConnection>>(opened);
  std::string text;
  EXPECT_EQ(connection->inbound().pop(text, std::chrono::steady_clock::now() + 60s),
            InboundQueue::Status::Ended);
  peer.join();
  // The clock stands before the first tick: many polls pass and the writer is still there.
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(connection->writes_done());
  clock.advance(10s);
  while (!connection->writes_done()) std::this_thread::sleep_for(1ms);
}

TEST(ConnectionEnd, TheReaderStopsWhenNoOneTakesWhatItReads) {
  asio::io_context peer_io;
  tcp::acceptor acceptor(peer_io, {asio::ip::make_address("127.0.0.1"), 0});
  std::promise<void> receiver_gone;
  std::thread peer([&] {
    beast::websocket::stream<tcp::socket> ws(acceptor.accept());
    ws.accept();
    receiver_gone.get_future().wait();
    ws.text(true);
    ws.write(asio::buffer(std::string("{}")));
    beast::flat_buffer buffer;
    beast::error_code ec;
    ws.read(buffer, ec);  // until the other side lets go
  });

  testing::ManualClock clock;
  ConnectionOptions options;
  options.clock = clock.clock();
  options.clock_poll = 1ms;
  NetRuntime runtime(2);
  auto address = parse_ws_address("ws://127.0.0.1:" + std::to_string(acceptor.local_endpoint().port()) + "/");
  ASSERT_TRUE(address.has_value());
  auto opened = connect_ws(runtime.io(), *address, 10s, options);
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<WsConnection>>(opened));
  auto connection = std::get<std::shared_ptr<WsConnection>>(opened);
  connection->inbound().drop_receiver();
  receiver_gone.set_value();
  // The clock stands before the first tick, so only the reader itself can have stopped.
  for (int i = 0; i < 5000 && !connection->reads_done(); ++i) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(connection->reads_done());
  connection->abort();
  peer.join();
}

TEST(ConnectionEnd, TheWriterEndsOnceItHasSentTheCloseEvenIfThePeerNeverAnswers) {
  asio::io_context peer_io;
  tcp::acceptor acceptor(peer_io, {asio::ip::make_address("127.0.0.1"), 0});
  std::promise<void> done;
  std::thread peer([&] {
    beast::websocket::stream<tcp::socket> ws(acceptor.accept());
    ws.accept();
    done.get_future().wait();  // reads nothing, so the close is never answered
  });

  testing::ManualClock clock;
  ConnectionOptions options;
  options.clock = clock.clock();
  options.clock_poll = 1ms;
  NetRuntime runtime(2);
  auto address = parse_ws_address("ws://127.0.0.1:" + std::to_string(acceptor.local_endpoint().port()) + "/");
  ASSERT_TRUE(address.has_value());
  // The library would wait this long for the close's answer.
  auto opened = connect_ws(runtime.io(), *address, 120s, options);
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<WsConnection>>(opened));
  auto connection = std::get<std::shared_ptr<WsConnection>>(opened);
  connection->send("{}");
  connection->close();
  for (int i = 0; i < 5000 && !connection->writes_done(); ++i) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(connection->writes_done());
  EXPECT_EQ(connection->frames_written(), 1u);
  // The reader still waits for the answer; the next tick lets the connection go.
  EXPECT_FALSE(connection->reads_done());
  clock.advance(10s);
  std::string text;
  EXPECT_EQ(connection->inbound().pop(text, std::chrono::steady_clock::now() + 60s),
            InboundQueue::Status::Ended);
  done.set_value();
  peer.join();
}

}  // namespace
}  // namespace sorvel::collab
